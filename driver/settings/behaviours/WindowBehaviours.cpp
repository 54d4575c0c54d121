// The behaviour classes of the scan-window members.
#include "settings/behaviours/WindowBehaviours.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "tags/values/SDKChoiceOneC.h"
#include "tags/values/SDKChoiceRangeC.h"

namespace {

constexpr LONG CapabilityOptions = 11100;
constexpr LONG OptionDuplex = 0x80;

// A range of window numbers or counts, step 1; the application's modifications do not apply.
SDKChoiceBaseC* WholeRange(LONG minimum, LONG maximum, LONG defaultValue) {
    return new SDKChoiceRangeC(SDKRatC(minimum, 1), SDKRatC(maximum, 1), SDKRatC(1, 1),
                               SDKRatC(defaultValue, 1), 1, nullptr);
}

// The driver's window maxima are at least 1; a smaller one is a fault of the model's set-up,
// which the log tells, and the choice is built anyway.
void CheckWindowMaximum(LONG maximum, const char* condition) {
    if (maximum < 1) {
        DriverLogPrintf("assertion failed: %s", condition);
    }
}

}  // namespace

WORD WindowC::GetTagID() {
    return Row.number;
}

SDKChoicePtrC WindowC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    if ((driver.GetPropertyLong(CapabilityOptions, 0) & OptionDuplex) != 0 ||
        driver.WindowCountFrontMax() > 1) {
        return WholeRange(-driver.WindowCountBackMax(), driver.WindowCountFrontMax(), 0);
    }
    return new SDKChoiceOneLongC(0);
}

const char* WindowC::GetChoiceText(LONG, LONG) {
    return " ";
}

LONG WindowC::GetTwainInfo() {
    return 0x8034;
}

SDKChoicePtrC WindowCountFrontC::GetChoice() {
    CheckWindowMaximum(pDriver->WindowCountFrontMax(), "pDriver->m_nWindowCountFrontMax >= 1");
    return WholeRange(1, pDriver->WindowCountFrontMax(), 1);
}

void WindowCountFrontC::SetLong(LONG element, LONG value) {
    DriverLogPrintf("WindowCountFront.SetLong(%d)", static_cast<int>(value));
    SDKTagWindowCountFrontC::SetLong(element, value);
}

LONG WindowCountFrontC::GetTwainInfo() {
    return 0x8049;
}

SDKChoicePtrC WindowCountBackC::GetChoice() {
    CheckWindowMaximum(pDriver->WindowCountBackMax(), "pDriver->m_nWindowCountBackMax >= 1");
    return WholeRange(1, pDriver->WindowCountBackMax(), 1);
}

void WindowCountBackC::SetLong(LONG element, LONG value) {
    DriverLogPrintf("WindowCountBack.SetLong(%d)", static_cast<int>(value));
    SDKTagWindowCountBackC::SetLong(element, value);
}

LONG WindowCountBackC::GetTwainInfo() {
    return 0x804A;
}
