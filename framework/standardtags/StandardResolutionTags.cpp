// The standard resolution tags.
#include "standardtags/StandardResolutionTags.h"

namespace {

// Builds the resolution choices from the model's groups and keeps the X and Y resolutions in step.
// Image type t uses group t for X and group t + 3 for Y. A new X value is passed on to Y, and a Y
// that shares the X resolution passes its value back to X, so a flag in the X tag ends the circle.
// The scan area is reset after the values are stored, if UseOldAffects asks for it.
constexpr LONG YGroupOffset = 3;
constexpr LONG SharedResolutionGroup = 2;

// A group outside the table gives -1 instead of a read past the array.
LONG GroupType(const SDKCapabilitiesC& capabilities, LONG group) {
    return group >= 0 && group < SDKResolutionGroupCount ? capabilities.m_lResolutionType[group]
                                                         : -1;
}

// A driver without the UseOldAffects tag keeps its scan area, just as with the value 0.
void ResetAreaWhenAsked(SDKDriverBaseC& driver) {
    SDKTagBaseC* useOldAffects = driver.NamedTag(SDKNamedTag::UseOldAffects);
    if (useOldAffects != nullptr && useOldAffects->GetLong(0) != 0) {
        driver.ResetInchAreaTags();
    }
}

// Clears a flag when its scope ends, also when an error passes.
class FlagClearer {
public:
    // The end of the scope sets the flag to false and does not restore an earlier value, so a flag
    // that is already set must be tested before this is built.
    explicit FlagClearer(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~FlagClearer() { m_Flag = false; }
    FlagClearer(const FlagClearer&) = delete;
    FlagClearer& operator=(const FlagClearer&) = delete;

private:
    bool& m_Flag;
};

}  // namespace

// A range group holds {default, minimum, maximum, step}; a list group {default, listed ...}.
// A list without entries offers its default alone.
SDKChoiceBaseC* SDKResolutionGroupChoice(const SDKCapabilitiesC& capabilities, LONG group,
                                         CNodeListManager<SDKRatC>* modifications) {
    const LONG type = GroupType(capabilities, group);
    // Four entries are needed because indexes 0 to 3 are read. {200, 100, 600, 1} gives 100 to 600
    // in steps of 1 with 200 as default.
    if (type == SDKResolutionRange && capabilities.m_pResolutions[group].size() >= 4) {
        const std::vector<SDKRatC>& range = capabilities.m_pResolutions[group];
        return new SDKChoiceRangeC(range[1], range[2], range[3], range[0], 1, modifications);
    }
    if (type == SDKResolutionList && !capabilities.m_pResolutions[group].empty()) {
        // The choice borrows the driver's list, which stays until the capabilities are read
        // again.
        const std::vector<SDKRatC>& list = capabilities.m_pResolutions[group];
        const LONG count = capabilities.m_nResolutions[group];
        // The count leaves out the default at index 0, so {200, 100, 200, 300} goes with a count
        // of 3. A count of 4 would run past its end, and the default is offered alone.
        if (count < 1 || static_cast<size_t>(count) + 1 > list.size()) {
            return new SDKChoiceOneRatC(list[0]);
        }
        return new SDKChoiceListRatC(count, list.data() + 1, list[0], modifications);
    }
    // A range with fewer than four entries and an empty list end here too.
    throw PIX_ERR_SOFTWARE;
}

SDKChoicePtrC SDKTagXResolutionC::GetChoice() {
    return SDKResolutionGroupChoice(Capabilities(), Driver().GetImageType(),
                                    GetChoiceModifications());
}

void SDKTagXResolutionC::SetRational(LONG element, const SDKRatC& value) {
    // Y calls back into this method when it shares the X resolution. Returning here stops the two
    // from calling each other without end.
    if (m_bSetting) {
        return;
    }
    FlagClearer setting(m_bSetting);
    SDKTagRatC::SetRational(element, value);
    Required(SDKNamedTag::YResolution).SetRational(element, value);
    ResetAreaWhenAsked(Driver());
}

SDKChoicePtrC SDKTagYResolutionC::GetChoice() {
    const LONG group = Driver().GetImageType() + YGroupOffset;
    const LONG type = GroupType(Capabilities(), group);
    if (type == SDKResolutionRange || type == SDKResolutionList) {
        return SDKResolutionGroupChoice(Capabilities(), group, GetChoiceModifications());
    }
    SDKChoicePtrC choice = Required(SDKNamedTag::XResolution).GetChoice();
    // X's choice comes with X's modifications, and those of Y are applied on top.
    if (GetChoiceModifications() != nullptr) {
        choice->FigureOutChoices(GetChoiceModifications());
    }
    return choice;
}

SDKRatC SDKTagYResolutionC::GetRational(LONG element) {
    if (SharesXResolution()) {
        return Required(SDKNamedTag::XResolution).GetRational(element);
    }
    return SDKTagRatC::GetRational(element);
}

void SDKTagYResolutionC::SetRational(LONG element, const SDKRatC& value) {
    SDKTagRatC::SetRational(element, value);
    // The shared case leaves the reset to X, which does it once both values are stored.
    if (SharesXResolution()) {
        Required(SDKNamedTag::XResolution).SetRational(element, value);
    } else {
        ResetAreaWhenAsked(Driver());
    }
}

bool SDKTagYResolutionC::SharesXResolution() {
    return GroupType(Capabilities(), Driver().GetImageType() + YGroupOffset) ==
           SharedResolutionGroup;
}

SDKChoicePtrC SDKTagUseOldAffectsC::GetChoice() {
    static const SDKLongC values[] = {0, 1};
    return ListOf(2, values, 1);
}
