// The holder of a choice that a tag built: it owns the choice and deletes it when it goes out of
// scope. An empty holder (a tag that offers no choice) fails with PIX_ERR_SOFTWARE when used.
#pragma once

#include <memory>

#include "tags/values/SDKChoiceBaseC.h"

class SDKChoicePtrC {
public:
    SDKChoicePtrC() = default;
    SDKChoicePtrC(SDKChoiceBaseC* choice) : m_pChoice(choice) {}  // NOLINT: takes ownership
    SDKChoicePtrC(SDKChoicePtrC&&) noexcept = default;
    SDKChoicePtrC& operator=(SDKChoicePtrC&&) noexcept = default;
    // Takes ownership; a choice held before is deleted.
    SDKChoicePtrC& operator=(SDKChoiceBaseC* choice) {
        m_pChoice.reset(choice);
        return *this;
    }

    SDKChoiceBaseC* operator->() const {
        if (m_pChoice == nullptr) {
            throw PIX_ERR_SOFTWARE;
        }
        return m_pChoice.get();
    }
    SDKChoiceBaseC* Get() const { return m_pChoice.get(); }
    explicit operator bool() const { return m_pChoice != nullptr; }

private:
    std::unique_ptr<SDKChoiceBaseC> m_pChoice;
};
