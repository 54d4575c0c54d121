// The measurement unit and the option units.
#include "settings/periphery/UnitBehaviours.h"

#include <array>

#include "object/SDK_DRIVERC.h"

namespace {

constexpr std::array<PaperPath::ValueText, 4> UnitTexts{{
    {0, "Pixels"},
    {1, "Inches"},
    {2, "Centimeters"},
    {3, "Points"},
}};

}  // namespace

SDKChoicePtrC UnitsC::GetChoice() {
    return ListOf({0, 1, 2}, 1);
}

const char* UnitsC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, UnitTexts, "unknown");
}

void UnitsC::SetLong(LONG element, LONG value) {
    // The qualified call inside the lambda stores through the base class; an unqualified SetLong
    // would come back here without end.
    NoticeChange(
        element, [&] { SDKTagUnitsC::SetLong(element, value); },
        [this] { PaperPath::ClearPreference(*pDriver); });
}

void UnitsC::RestoreValue() {
    NoticeChange(
        0, [this] { SDKTagUnitsC::RestoreValue(); },
        [this] { PaperPath::ClearPreference(*pDriver); });
}

void UnitsC::SetDefaultOne() {
    const LONG unit = pDriver->PageSize.DefaultUnit();
    // The kit's default gives the tag its length.
    SDKTagUnitsC::SetDefaultOne();
    // The base SetLong is used so that a default does not clear the selected preference, as this
    // class's own SetLong may.
    for (LONG element = 0; element < GetLength(); ++element) {
        SDKTagUnitsC::SetLong(element, unit);
    }
}

LONG OptionUnitC::GetLong(LONG) {
    // A model value of 0x9 makes HasFirstUnit and HasRotationUnit true and HasSecondUnit false;
    // before the start all three are false.
    return pDriver->IsStarted() ? pDriver->ModelFeatures().m_lOptionUnits : 0;
}
