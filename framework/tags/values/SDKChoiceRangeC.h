// The range choice: rational values from a minimum to a maximum in steps. A step of 0 offers
// 1201 values in 1200 equal intervals. The first element is the minimum, the last the maximum
// (which need not lie on a step), and the step code answers the step. A range whose maximum
// lies below its minimum, or whose step points away from the maximum, offers the minimum alone.
//
// Given the application's choice modifications, a range of fewer than 64000 values becomes an
// explicit list of its surviving values (it then reports the list flag but still IsRange); a
// larger range is offered unchanged.
#pragma once

#include <memory>

#include "tags/values/CNodeListManager.h"
#include "tags/values/SDKChoiceBaseC.h"
#include "tags/values/SDKChoiceListC.h"

class SDKChoiceRangeC : public SDKChoiceBaseC {
public:
    static constexpr LONG CountWithoutStep = 1201;
    static constexpr LONG LargestListedCount = 63999;

    SDKChoiceRangeC(const SDKRatC& minimum, const SDKRatC& maximum, const SDKRatC& step,
                    const SDKRatC& defaultValue, LONG defaultCount,
                    CNodeListManager<SDKRatC>* modifications);

    LONG GetCount() override;
    LONG GetFlags() override;
    SDKLongC GetLong(LONG index) override;
    SDKRatC GetRational(LONG index) override;
    SDKLongC GetLongDefault(LONG index) override;
    SDKRatC GetRationalDefault(LONG index) override;
    LONG GetDefaultCount() override;
    void FigureOutChoices(CBaseChoiceManager* modifications) override;
    bool IsRange() override { return true; }

    // The explicit list the modifications made, or null while the range is a range.
    SDKChoiceListRatC* GetList() const { return m_pList.get(); }

private:
    bool HasWholeSteps() const;
    // Value `index` (0 <= index < count) of the range without explicit list.
    SDKRatC ValueAt(LONG index) const;
    SDKRatC LastValue() const;

    SDKRatC m_Minimum;
    SDKRatC m_Maximum;
    SDKRatC m_Step;
    SDKRatC m_Default;
    LONG m_lDefaultCount;
    std::unique_ptr<SDKChoiceListRatC> m_pList;
};
