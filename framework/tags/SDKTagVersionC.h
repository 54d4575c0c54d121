// The elements of one value set of a typed tag: a counted, owned array of values. A tag keeps
// one value set per combination of its index tags (per window, per settings area).
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>

#include "IsisDefinitions.h"

template <class T>
class SDKTagVersionC {
public:
    // One default element: 0, 0/1 or no text.
    SDKTagVersionC() : m_lCount(1), m_pValues(std::make_unique<T[]>(1)) {}
    SDKTagVersionC(const SDKTagVersionC& other) : m_lCount(0) { *this = other; }
    SDKTagVersionC(SDKTagVersionC&& other) noexcept = default;
    SDKTagVersionC& operator=(SDKTagVersionC&& other) noexcept = default;
    ~SDKTagVersionC() = default;

    // A deep copy, element by element with T's assignment (rationals stay as stored).
    SDKTagVersionC& operator=(const SDKTagVersionC& other) {
        if (this != &other) {
            auto values = std::make_unique<T[]>(static_cast<size_t>(other.m_lCount));
            for (LONG index = 0; index < other.m_lCount; ++index) {
                values[index] = other.m_pValues[index];
            }
            m_pValues = std::move(values);
            m_lCount = other.m_lCount;
        }
        return *this;
    }

    // Keeps the first min(count, old count) elements; new elements take their default. A
    // negative count counts as 0.
    void Resize(LONG count) {
        count = std::max<LONG>(count, 0);
        auto values = std::make_unique<T[]>(static_cast<size_t>(count));
        for (LONG index = std::min(count, m_lCount) - 1; index >= 0; --index) {
            values[index] = m_pValues[index];
        }
        m_pValues = std::move(values);
        m_lCount = count;
    }

    LONG Count() const { return m_lCount; }

    // Element access for indexes known to lie below the count.
    T& operator[](LONG index) { return m_pValues[index]; }
    const T& operator[](LONG index) const { return m_pValues[index]; }

    // Element access for indexes that come from outside: PIX_ERR_PARAM when out of range.
    T& At(LONG index) {
        if (index < 0 || index >= m_lCount) {
            throw PIX_ERR_PARAM;
        }
        return m_pValues[index];
    }

private:
    LONG m_lCount;
    std::unique_ptr<T[]> m_pValues;
};
