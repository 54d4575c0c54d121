// The binding of the real low-level driver, KLDV3150.dll.org in the wrapper's own folder: one
// entry per operation the wrapper forwards, plus SetPowerControl for the power-off policy.
// Twenty entries are required; a real driver without one of them is not bound.
#pragma once

#include "CQorDll.h"
#include "KLDV3150Wrapper.h"

namespace lldwrapper {

// The real driver's entries, null until resolved (or when the driver lacks one).
struct LLDEntries {
    decltype(&::FindScannerEx) FindScannerEx = nullptr;
    decltype(&::InitializeDriver) InitializeDriver = nullptr;
    decltype(&::TerminateDriver) TerminateDriver = nullptr;
    decltype(&::InitializeScanner) InitializeScanner = nullptr;
    decltype(&::GetADFMode) GetADFMode = nullptr;
    decltype(&::GetScannerAbilityEx) GetScannerAbilityEx = nullptr;
    decltype(&::GetTPUMode) GetTPUMode = nullptr;
    decltype(&::SetTPUMode) SetTPUMode = nullptr;
    decltype(&::ResetScannerParameter) ResetScannerParameter = nullptr;
    decltype(&::SetScanParameter) SetScanParameter = nullptr;
    decltype(&::GetScanParameter) GetScanParameter = nullptr;
    decltype(&::DoCalibration) DoCalibration = nullptr;
    decltype(&::StartScan) StartScan = nullptr;
    decltype(&::ReadScan) ReadScan = nullptr;
    decltype(&::StopScan) StopScan = nullptr;
    decltype(&::GetDataStatus) GetDataStatus = nullptr;
    decltype(&::GetScannerStatus) GetScannerStatus = nullptr;
    decltype(&::GetCalibrationStatus) GetCalibrationStatus = nullptr;
    decltype(&::TestScanner) TestScanner = nullptr;
    decltype(&::InitialButton) InitialButton = nullptr;
    decltype(&::ReadPushButton) ReadPushButton = nullptr;
    decltype(&::SetFirstGamma) SetFirstGamma = nullptr;
    decltype(&::SetSecondGamma) SetSecondGamma = nullptr;
    decltype(&::StartScanEx) StartScanEx = nullptr;
    decltype(&::StopScanEx) StopScanEx = nullptr;
    decltype(&::SetBitmapData) SetBitmapData = nullptr;
    decltype(&::SetLCDBackLight) SetLCDBackLight = nullptr;
    decltype(&::DuplexReadScan) DuplexReadScan = nullptr;
    decltype(&::GetSensorStatus) GetSensorStatus = nullptr;
    decltype(&::SwitchSolenoid) SwitchSolenoid = nullptr;
    decltype(&::GetUsbPowerOnStatus) GetUsbPowerOnStatus = nullptr;
    decltype(&::SetUsbPowerOnStatus) SetUsbPowerOnStatus = nullptr;
    decltype(&::SetSwStopButton) SetSwStopButton = nullptr;
    decltype(&::SetPowerControl) SetPowerControl = nullptr;
};

class CLLDDll : public CQorDll {
public:
    // The wrapper's own module, whose folder holds the real driver.
    explicit CLLDDll(HMODULE wrapper) : wrapper_(wrapper) {}

    // Resolves every entry, then checks the required ones in the driver's order and stops at
    // the first missing with its lookup error; StartScan and SetPowerControl are optional.
    WrapperResult Load() override;
    // "<folder of the wrapper>\KLDV3150.dll.org".
    std::string GetPath() override;

    const LLDEntries& Entries() const { return entries_; }

private:
    HMODULE wrapper_;
    LLDEntries entries_;
};

}  // namespace lldwrapper
