// The deskew switch and its combined view.
#include "settings/sheets/DeskewBehaviours.h"

#include <array>

#include "object/SDK_DRIVERC.h"

namespace {

using PaperPath::ValueText;

// Presents two separate switches, AutoDeskew and QorDeskew, as one combined value. DeskewExC keeps
// no value of its own: a read adds up what the two switches read, and a set splits the value back
// into them. The choice list is built from whichever switches are enabled, so it changes with
// them.
constexpr std::array DeskewExTexts{ValueText{0, "Disable"}, ValueText{1, "by Roller"},
                                   ValueText{2, "by Image"}, ValueText{3, "by Roller and Image"}};
constexpr LONG ByRoller = 1;
constexpr LONG ByImage = 2;

}  // namespace

bool AutoDeskewC::IsEnabled() {
    return pDriver->ModelFeatures().m_AutoDeskew.bOffered;
}

SDKChoicePtrC AutoDeskewC::GetChoice() {
    return ListOf({0, 1}, pDriver->ModelFeatures().m_AutoDeskew.lValue);
}

// The same model value that GetChoice passes as its default, not a fixed 0.
SDKLongC AutoDeskewC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_AutoDeskew.lValue;
}

bool DeskewExC::IsEnabled() {
    return pDriver->AutoDeskew.IsEnabled() || pDriver->QorDeskew.IsEnabled();
}

SDKChoicePtrC DeskewExC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    const bool roller = driver.AutoDeskew.IsEnabled();
    const bool image = driver.QorDeskew.IsEnabled();
    // Off is in the list in every case; with only the image deskew enabled the list is {0, 2}.
    std::vector<SDKLongC> values{0};
    if (roller) {
        values.push_back(ByRoller);
    }
    if (image) {
        values.push_back(ByImage);
    }
    if (roller && image) {
        values.push_back(ByRoller | ByImage);
    }
    // A disabled switch adds nothing, which keeps the default inside the list: with only the image
    // deskew enabled and both defaults 1, the result is 2, not 3.
    const LONG defaultValue = (roller && driver.AutoDeskew.GetLongDefault(0) == 1 ? ByRoller : 0) +
                              (image && driver.QorDeskew.GetLongDefault(0) == 1 ? ByImage : 0);
    return ListOf(std::move(values), defaultValue);
}

LONG DeskewExC::GetLong(LONG) {
    return (pDriver->AutoDeskew.GetLong(0) == 1 ? ByRoller : 0) +
           (pDriver->QorDeskew.GetLong(0) == 1 ? ByImage : 0);
}

void DeskewExC::SetLong(LONG, LONG value) {
    // A value of 2 sets AutoDeskew to 0 and QorDeskew to 1.
    PaperPath::Assign(pDriver->AutoDeskew, (value & ByRoller) != 0 ? 1 : 0);
    PaperPath::Assign(pDriver->QorDeskew, (value & ByImage) != 0 ? 1 : 0);
}

const char* DeskewExC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, DeskewExTexts, "unknown");
}
