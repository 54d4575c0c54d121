// The range choice: counting, indexing and turning a modified range into a list.
#include "tags/values/SDKChoiceRangeC.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "tags/values/ChoiceSurvivors.h"

// The filtering runs last because it reads the members set above. It may build m_pList, and from
// then on the getters answer from that list instead of the range.
SDKChoiceRangeC::SDKChoiceRangeC(const SDKRatC& minimum, const SDKRatC& maximum,
                                 const SDKRatC& step, const SDKRatC& defaultValue,
                                 LONG defaultCount, CNodeListManager<SDKRatC>* modifications)
    : m_Minimum(minimum),
      m_Maximum(maximum),
      m_Step(step),
      m_Default(defaultValue),
      m_lDefaultCount(defaultCount) {
    FigureOutChoices(modifications);
}

// (maximum - minimum) / step + 1, at least 1: an empty or inverted range still offers its
// minimum, and no step makes the count negative.
LONG SDKChoiceRangeC::GetCount() {
    if (m_pList != nullptr) {
        return m_pList->GetCount();
    }
    // A zero step would be a division by zero below, so such a range has a fixed count instead.
    if (m_Step.Numerator() == 0) {
        return CountWithoutStep;
    }
    // From 0 to 100 by 25 there are 4 steps and 5 values. From 10 down to 0 by 5 the result is -2
    // steps, and -1 is raised to 1. The sum is 64-bit so that adding 1 cannot overflow before the
    // clamp.
    const std::int64_t steps = ((m_Maximum - m_Minimum) / m_Step).ToLong();
    return static_cast<LONG>(
        std::clamp<std::int64_t>(steps + 1, 1, std::numeric_limits<LONG>::max()));
}

// A range that was turned into a list reports itself as a list, so callers must go by the flags
// and not by the class.
LONG SDKChoiceRangeC::GetFlags() {
    return m_pList != nullptr ? m_pList->GetFlags() : SDKChoiceFlagRange;
}

SDKLongC SDKChoiceRangeC::GetLong(LONG index) {
    return GetRational(index).ToLong();
}

// The three codes are handled before ResolveIndex, which would throw for the step and turn last
// into count - 1. The last value is the maximum itself, even when the steps do not land on it.
// Once there is a list, its rules apply and the step code throws.
SDKRatC SDKChoiceRangeC::GetRational(LONG index) {
    if (m_pList != nullptr) {
        return m_pList->GetRational(index);
    }
    if (IsStepIndex(index)) {
        return m_Step;
    }
    if (IsFirstIndex(index)) {
        return m_Minimum;
    }
    if (IsLastIndex(index)) {
        return LastValue();
    }
    return ValueAt(ResolveIndex(index, GetCount()));
}

SDKLongC SDKChoiceRangeC::GetLongDefault(LONG index) {
    return GetRationalDefault(index).ToLong();
}

SDKRatC SDKChoiceRangeC::GetRationalDefault(LONG index) {
    return m_pList != nullptr ? m_pList->GetRationalDefault(index) : m_Default;
}

LONG SDKChoiceRangeC::GetDefaultCount() {
    return m_pList != nullptr ? m_pList->GetDefaultCount() : m_lDefaultCount;
}

void SDKChoiceRangeC::FigureOutChoices(CBaseChoiceManager* modifications) {
    // A range is converted at most once: when the list exists, further modifications are ignored.
    if (modifications == nullptr || m_pList != nullptr) {
        return;
    }
    auto* lists = dynamic_cast<CNodeListManager<SDKRatC>*>(modifications);
    if (lists == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    const LONG count = GetCount();
    // A range with more values than this stays a range and the modifications have no effect on it;
    // this bounds the candidates built below.
    if (count > LargestListedCount) {
        return;
    }
    if (count < 1) {
        CouldNotFigureOutChoices();
    }
    // Whole steps from a whole minimum: a running sum instead of rational arithmetic per value.
    std::vector<SDKRatC> candidates(static_cast<size_t>(count));
    // The sum is 64-bit because it is advanced once more after the last candidate, past the end of
    // the range.
    if (HasWholeSteps()) {
        std::int64_t running = m_Minimum.Numerator();
        for (SDKRatC& candidate : candidates) {
            candidate.SetFrom64(running, 1);
            running += m_Step.Numerator();
        }
    } else {
        for (LONG index = 0; index < count; ++index) {
            candidates[static_cast<size_t>(index)] = ValueAt(index);
        }
    }
    const SDKRatC defaultValue = m_Default;
    // From 1 to 5 by 1 with default 3, excluding 3 and 4 leaves 1, 2 and 5, and the default
    // becomes 1.
    ChoiceSurvivors<SDKRatC> survivors = SelectChoiceSurvivors(
        candidates.data(), count, [lists](const SDKRatC& value) { return lists->Admits(value); },
        [&defaultValue](const SDKRatC& value) { return value == defaultValue; });
    // Read before the next statement moves the values out of the survivors.
    const SDKRatC listDefault = survivors.defaultKept ? m_Default : survivors.values.front();
    m_pList = std::make_unique<SDKChoiceListRatC>(std::move(survivors.values), listDefault);
}

// The maximum does not matter here, since values are counted up from the minimum.
bool SDKChoiceRangeC::HasWholeSteps() const {
    return m_Step.Denominator() == 1 && m_Minimum.Denominator() == 1;
}

SDKRatC SDKChoiceRangeC::ValueAt(LONG index) const {
    // Without a step the values are spread evenly over the range: index 0 gives the minimum, index
    // CountWithoutStep - 1 the maximum.
    if (m_Step.Numerator() == 0) {
        SDKRatC fraction;
        fraction.Set(index, CountWithoutStep - 1);
        return m_Minimum + (m_Maximum - m_Minimum) * fraction;
    }
    if (HasWholeSteps()) {
        SDKRatC value;
        value.SetFrom64(
            std::int64_t{m_Minimum.Numerator()} + std::int64_t{index} * m_Step.Numerator(), 1);
        return value;
    }
    // Minimum 1/2 with step 1/4 gives 1 at index 2.
    return m_Minimum + m_Step * SDKRatC(index);
}

// An inverted range offers just its minimum, in line with the count of 1 that GetCount gives it
// when it has a positive step.
SDKRatC SDKChoiceRangeC::LastValue() const {
    return m_Maximum < m_Minimum ? m_Minimum : m_Maximum;
}
