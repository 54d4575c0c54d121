// The platen length, the document-detected question and the feeder's largest sheet.
#include "settings/sheets/FeederLimitBehaviours.h"

#include "commands/ScannerInformation.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The device's largest extent in inches: with a started driver the INQUIRY record's window in
// dots over its basic resolution, as last read (no command is sent from a tag), else (or where
// the record has none) the model's table.
SDKRatC MaxExtentInches(SDK_DRIVERC& driver, bool length) {
    if (driver.IsStarted()) {
        ScannerInquiryInfo info{};
        if (ScannerInformation::CopyStoredRecord(&info, false, true)) {
            const LONG dots =
                length ? static_cast<LONG>(info.WindowLength) : static_cast<LONG>(info.WindowWidth);
            const LONG basic = length ? static_cast<LONG>(info.Basic_Y_Resolution)
                                      : static_cast<LONG>(info.Basic_X_Resolution);
            if (dots > 0 && basic > 0) {
                return SDKRatC(dots, basic);
            }
        }
    }
    const SDKCapabilitiesC& table = driver.Capabilities();
    return length ? table.m_MaxLength : table.m_MaxWidth;
}

}  // namespace

namespace FeederLimits {

LONG MaxExtentMillimetres(SDK_DRIVERC& driver, bool length, LONG orientationCode) {
    const bool turned = orientationCode == 2 || orientationCode == 4;
    const SDKRatC inches = MaxExtentInches(driver, turned ? !length : length);
    const LONG millimetres = (inches * SDKRatC(254, 10)).ToLong();
    return millimetres < 0x7FFFFFFF ? millimetres + 1 : millimetres;
}

}  // namespace FeederLimits

SDKChoicePtrC PlatenLengthC::GetChoice() {
    const PaperPath::ScanUnits units = PaperPath::UnitsOf(*pDriver, true);
    LONG dots = 0;
    if (units.flatbed) {
        dots = (pDriver->ModelFeatures().m_PlatenLength * pDriver->YResolution.GetRational(0))
                   .ToLong();
    }
    return new SDKChoiceOneLongC(dots);
}

SDKChoicePtrC DocumentDetectedC::GetChoice() {
    return ListOf({0, 1});
}

LONG DocumentDetectedC::GetLong(LONG) {
    try {
        pDriver->ObjectPosition(1);
        return 1;
    } catch (...) {
        return 0;
    }
}

SDKChoicePtrC FeederMaxWidthC::GetChoice() {
    return new SDKChoiceOneLongC(FeederLimits::MaxExtentMillimetres(
        *pDriver, false, pDriver->QorScanOrientation.GetLong(0)));
}

SDKChoicePtrC FeederMaxLengthC::GetChoice() {
    return new SDKChoiceOneLongC(
        FeederLimits::MaxExtentMillimetres(*pDriver, true, pDriver->QorScanOrientation.GetLong(0)));
}
