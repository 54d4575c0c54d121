// The storage of the typed tags: one value set per index combination, live, plus the scan
// thread's working copy while a scan runs, and a stack of saved values for each.
//
// Every value access picks its value sets first: the working copy when the caller is the
// driver's scan thread while a scan runs, the live values otherwise. So a scan works on a
// snapshot of the settings taken when it started, and the application may change the live
// values meanwhile. Within those value sets the index tags' values pick the current set.
// Element numbers that lie outside the current value set fail with PIX_ERR_PARAM.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "tags/values/SDKAsciiC.h"
#include "tags/values/SDKLongC.h"
#include "tags/values/SDKRatC.h"
#include "tags/SDKTagBaseC.h"
#include "tags/SDKTagRefC.h"
#include "tags/SDKTagVersionC.h"

template <class T>
class SDKTagC : public SDKTagBaseC {
public:
    SDKTagC() = default;
    explicit SDKTagC(SDKDriverBaseC* driver) : SDKTagBaseC(driver) {}
    ~SDKTagC() override = default;

    // Builds the index table and one default value set per index combination. Running it again
    // starts afresh (and drops any working copy and saved values).
    void Initialize() override;
    // A deep copy of the live value sets becomes the working copy, replacing any earlier one.
    void CreateCopy() override;
    void DeleteCopy() override;
    // Saving covers every value set at once; restore and flush fail with PIX_ERR_PARAM when
    // nothing is saved.
    void SaveValue() override;
    void RestoreValue() override;
    void FlushValue() override;
    // The element count of the current value set; other value sets keep theirs.
    LONG GetLength() override;
    void SetLength(LONG count) override;

    // References to the tag's values: one element of the current value set; every element of
    // every value set; every element at one or two index coordinates (window 1: AtIndex(1)).
    // Reads at coordinates of a LONG or RATIONAL tag suspend the driver's value cache; a text
    // has one element, so its coordinate forms designate element 0.
    SDKTagRefC Element(LONG element) { return SDKTagRefC(this, element); }
    SDKTagRefC AllElements() { return SDKTagRefC(this, SDKTagRefC::Every); }
    SDKTagRefC AtIndex(LONG first) {
        return SDKTagRefC(this, CoordinateElement(), first).SuspendingCacheOf(CacheDriver());
    }
    SDKTagRefC AtIndex2(LONG first, LONG second) {
        return SDKTagRefC(this, CoordinateElement(), first, second)
            .SuspendingCacheOf(CacheDriver());
    }

    bool HasWorkingCopy() const { return m_pWorkingCopy != nullptr; }
    // Element `element` of the live value set `version` (the value set's place among all
    // index combinations), read without the tag's operations and without moving the index
    // tags. PIX_ERR_SOFTWARE before Initialize; PIX_ERR_PARAM for a value set or element the
    // tag does not hold.
    T StoredValue(LONG version, LONG element);
    // Number of saved entries of the value sets in use.
    LONG GetSavedCount();

protected:
    // PIX_ERR_SOFTWARE before Initialize; PIX_ERR_PARAM when the index tags select no set.
    SDKTagVersionC<T>& CurrentValueSet();
    T& StoredElement(LONG element) { return CurrentValueSet().At(element); }

private:
    using ValueSets = std::vector<SDKTagVersionC<T>>;
    static constexpr bool IsText = std::is_same_v<T, SDKAsciiC>;

    static LONG CoordinateElement() { return IsText ? 0 : SDKTagRefC::Every; }
    SDKDriverBaseC* CacheDriver() const { return IsText ? nullptr : GetDriver(); }

    // Only the scan thread reads the copy pointer, which it drops when it ends.
    bool WorksOnCopy() const { return UsesWorkingCopy() && m_pWorkingCopy != nullptr; }
    ValueSets& ActiveValueSets() { return WorksOnCopy() ? *m_pWorkingCopy : m_Versions; }
    std::vector<ValueSets>& ActiveSavedValues() {
        return WorksOnCopy() ? m_SavedWorkingCopy : m_SavedVersions;
    }

    ValueSets m_Versions;
    std::unique_ptr<ValueSets> m_pWorkingCopy;
    std::vector<ValueSets> m_SavedVersions;
    std::vector<ValueSets> m_SavedWorkingCopy;
};

extern template class SDKTagC<SDKLongC>;
extern template class SDKTagC<SDKRatC>;
extern template class SDKTagC<SDKAsciiC>;
