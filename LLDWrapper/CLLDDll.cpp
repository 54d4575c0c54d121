// Binding the real low-level driver: its path beside the wrapper and its entries.
#include "CLLDDll.h"

namespace lldwrapper {

// LoadLibraryAndEntries calls this once module_ is set. On failure, the entries found so far stay
// in entries_ and the module stays loaded until the binding is destroyed.
WrapperResult CLLDDll::Load() {
    LLDEntries& e = entries_;
    const HMODULE m = module_;
    Resolve(m, e.FindScannerEx, "FindScannerEx");
    Resolve(m, e.InitializeDriver, "InitializeDriver");
    Resolve(m, e.TerminateDriver, "TerminateDriver");
    Resolve(m, e.InitializeScanner, "InitializeScanner");
    Resolve(m, e.GetADFMode, "GetADFMode");
    Resolve(m, e.GetScannerAbilityEx, "GetScannerAbilityEx");
    Resolve(m, e.GetTPUMode, "GetTPUMode");
    Resolve(m, e.SetTPUMode, "SetTPUMode");
    Resolve(m, e.ResetScannerParameter, "ResetScannerParameter");
    Resolve(m, e.SetScanParameter, "SetScanParameter");
    Resolve(m, e.GetScanParameter, "GetScanParameter");
    Resolve(m, e.DoCalibration, "DoCalibration");
    Resolve(m, e.ReadScan, "ReadScan");
    Resolve(m, e.StopScan, "StopScan");
    Resolve(m, e.GetDataStatus, "GetDataStatus");
    Resolve(m, e.GetScannerStatus, "GetScannerStatus");
    Resolve(m, e.GetCalibrationStatus, "GetCalibrationStatus");
    Resolve(m, e.TestScanner, "TestScanner");
    Resolve(m, e.InitialButton, "InitialButton");
    Resolve(m, e.ReadPushButton, "ReadPushButton");
    Resolve(m, e.SetFirstGamma, "SetFirstGamma");
    Resolve(m, e.SetSecondGamma, "SetSecondGamma");
    Resolve(m, e.StartScanEx, "StartScanEx");
    Resolve(m, e.StopScanEx, "StopScanEx");
    Resolve(m, e.SetBitmapData, "SetBitmapData");
    Resolve(m, e.SetLCDBackLight, "SetLCDBackLight");
    Resolve(m, e.DuplexReadScan, "DuplexReadScan");
    Resolve(m, e.GetSensorStatus, "GetSensorStatus");
    Resolve(m, e.SwitchSolenoid, "SwitchSolenoid");
    Resolve(m, e.GetUsbPowerOnStatus, "GetUsbPowerOnStatus");
    Resolve(m, e.SetUsbPowerOnStatus, "SetUsbPowerOnStatus");
    Resolve(m, e.SetSwStopButton, "SetSwStopButton");

    // The fields already show what is missing, but each required name is looked up again so that
    // the failed lookup is the latest system call when LastErrorResult reads its error. A missing
    // export normally gives ERROR_PROC_NOT_FOUND (127), returned as 0x8007007F.
    const char* const required[] = {
        "FindScannerEx",   "InitializeDriver",     "InitializeScanner",
        "TerminateDriver", "GetScannerAbilityEx",  "GetTPUMode",
        "SetTPUMode",      "SetScanParameter",     "GetScanParameter",
        "DoCalibration",   "GetCalibrationStatus", "StartScanEx",
        "ReadScan",        "StopScanEx",           "GetScannerStatus",
        "ReadPushButton",  "SetSecondGamma",       "GetDataStatus",
        "StopScan",        "GetADFMode",
    };
    for (const char* name : required) {
        if (GetProcAddress(m, name) == nullptr)
            return LastErrorResult();
    }
    // Neither result is tested here, so code that uses these two must expect null: Forward answers
    // 0 for a missing StartScan, and PowerOffPolicy::Apply skips a missing SetPowerControl.
    Resolve(m, e.StartScan, "StartScan");
    Resolve(m, e.SetPowerControl, "SetPowerControl");
    return 0;
}

std::string CLLDDll::GetPath() {
    char path[MAX_PATH + 1] = {};
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH means truncation. The extra zeroed byte keeps the text terminated even then.
    const DWORD length = GetModuleFileNameA(wrapper_, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return kldv3150wrapper::kRealDriverName;  // fails to load: not a full path
    std::string folder(path, length);
    // The backslash itself is kept: in "C:\Scan\KLDV3150.dll" the last one is at index 7, and
    // erasing from 8 leaves "C:\Scan\". Without a backslash, npos + 1 wraps to 0 and the whole
    // text goes.
    folder.erase(folder.find_last_of('\\') + 1);
    return folder + kldv3150wrapper::kRealDriverName;
}

}  // namespace lldwrapper
