// The behaviours of the device selection and the scan flow's limits.
#include "settings/paper/ScanFlowBehaviours.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// Fits the standard device and scan flow tags to what the driver can do at the moment of the call.
// The choices for the feeder and the limits are built anew on request. ScanAhead passes its stored
// value through a memory check and its set keeps the driver's scan stop request as it was;
// ScanAheadEx reads ScanAhead and so takes on the same check.
constexpr LONG FeederFlatbedBit = 0x2;

}  // namespace

std::string Config_1C::ChoiceTextOf(LONG entry) {
    SDKChoicePtrC choice = GetChoice();
    const char* text = choice ? choice->GetAscii(entry) : nullptr;
    // A std::string must not be built from a null pointer, so a missing choice or text gives an
    // empty string. The text is copied while the choice still exists.
    return text != nullptr ? text : "";
}

const char* Config_1C::GetChoiceText(LONG entry, LONG) {
    return KeepText(TextKind::Choice, ChoiceTextOf(entry));
}

SDKChoicePtrC FeederC::GetChoice() {
    SDKChoicePtrC model = SDKTagFeederC::GetChoice();
    LONG value = model ? static_cast<LONG>(model->GetLong(0)) : 0;
    if (!pDriver->IsFlatbedReported() || pDriver->TagSpreadSize.GetLong(0) != 0 ||
        pDriver->IsBizChuteOpened()) {
        // Clears the one bit and keeps the rest: a model value of 3 becomes 1.
        value &= ~FeederFlatbedBit;
    }
    return new SDKChoiceOneLongC(value);
}

SDKChoicePtrC ManualTimeoutC::GetChoice() {
    // The default is given explicitly, since the first value of the list is 0.
    return new SDKChoiceListLongC(std::vector<SDKLongC>{0, -1}, -1, GetChoiceModifications());
}

LONG ScanAheadC::GetLong(LONG element) {
    const LONG stored = Stored(element);
    // The store keeps its 1, so the tag reads 1 again when the scan has ended. The memory is asked
    // about last, for a stored 1 in a running scan.
    if (stored == 1 && pDriver->IsScanThreadRunning() && pDriver->WillBeMemoryNotEnough()) {
        DriverLogPrintf(
            "ScanAhead.GetLong() returns TAG_SCANAHEAD_NO because memory will be not enough");
        return 0;
    }
    return stored;
}

void ScanAheadC::SetLong(LONG element, LONG value) {
    DriverLogPrintf("ScanAhead.SetLong(%d, %d)", static_cast<int>(element),
                    static_cast<int>(value));
    // Saved before the base class's set, which may raise the request, and put back on both ways
    // out; an exception still reaches the caller.
    const bool stopRequested = pDriver->IsScanStopRequested();
    try {
        SDKTagScanAheadC::SetLong(element, value);
    } catch (...) {
        pDriver->SetScanStopRequest(stopRequested);
        throw;
    }
    pDriver->SetScanStopRequest(stopRequested);
    DriverLogPrintf("ScanAhead.SetLong finish");
}

void ScanAheadC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

SDKChoicePtrC ScanAheadMaxPagesC::GetChoice() {
    // A range from 0 to 0 leaves 0 as its one value, and no modifications are passed in.
    return new SDKChoiceRangeC(SDKRatC(0, 1), SDKRatC(0, 1), SDKRatC(1, 1), SDKRatC(0, 1), 1,
                               nullptr);
}

LONG ScanAheadExC::GetLong(LONG element) {
    return pDriver->ScanAhead.GetLong(element);
}
