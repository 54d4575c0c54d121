// Jam-less feeding and compressed transfer.
#include "settings/sheets/FeederModeBehaviours.h"

#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG AutomaticPlace = 32;
constexpr LONG FeederSkipBlank = 6;
constexpr LONG DuplexBit = 0x2;
constexpr LONG Uncompressed = 1;
constexpr LONG Bitonal = 0;

}  // namespace

bool FeederJamlessC::IsEnabled() {
    return pDriver->ModelFeatures().m_bFeederJamlessOffered && pDriver->ScanType.GetLong(0) != 0;
}

bool FeederJamlessC::IsSaveable() {
    return pDriver->ModelFeatures().m_bFeederJamlessOffered;
}

SDKChoicePtrC FeederJamlessC::GetChoice() {
    return ListOf({0, 1});
}

// Switching it on while the place is automatic moves the scan side to the feeder's first (each
// through ScanSide's own set); a change clears the preference before the value is stored.
void FeederJamlessC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = driver.FeederJamless.GetLong(element);
    if (value != before) {
        if (driver.FeederFlatbed.GetLong(0) == AutomaticPlace && before == 0) {
            const LONG side = driver.TagBlankSkip.GetLong(0) != 0
                                  ? FeederSkipBlank
                                  : driver.ScanSide.GetLong(0) & DuplexBit;
            driver.ScanSide.SetLong(element, side);
        }
        PaperPath::ClearPreference(driver);
    }
    Store(element, value);
}

bool TransferModeC::IsEnabled() {
    return pDriver->ModelFeatures().m_bTransferModeOffered;
}

SDKChoicePtrC TransferModeC::GetChoice() {
    return ListOf({0, 1});
}

LONG TransferModeC::GetLong(LONG element) {
    const LONG stored = SDKTagLongC::GetLong(element);
    SDK_DRIVERC& driver = *pDriver;
    if (stored == 1 && (UsesWorkingCopy() || driver.InPanelPrescan()) &&
        (driver.IsImageType(Bitonal) || driver.Compression.GetLong(0) != Uncompressed)) {
        return 0;
    }
    return stored;
}
