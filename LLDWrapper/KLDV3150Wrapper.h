// What callers of the wrapper KLDV3150.dll see beyond the low-level driver's own interface
// (interface/KLDV3150.h): its file name, the real driver's file name beside it, the exports
// that exist only in the wrapper, and its 43 exports by ordinal.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "KLDV3150.h"

// Exports of the wrapper alone; each returns 0 whatever it is given. The last three are one
// routine under three names (WrapperExports.cpp), which cannot throw.
KLDV3150_API int WINAPI SendLogInUserInfo(void* user, int length);
KLDV3150_API int WINAPI SetPowerOffTime(void* minutes) noexcept;
KLDV3150_API int WINAPI GetServiceParameter(void* parameter) noexcept;
KLDV3150_API int WINAPI SetServiceParameter(void* parameter) noexcept;

namespace kldv3150wrapper {

inline constexpr const char* kLibraryName = "KLDV3150.dll";
// Loaded by full path from the wrapper's own folder.
inline constexpr const char* kRealDriverName = "KLDV3150.dll.org";
// Under the current user: PowerOffTime (read), PowerOffTimeSupported (written).
inline constexpr const char* kStatusKey = "SOFTWARE\\Varkon Electronics Inc.\\TovexStatus";
inline constexpr const char* kStatusKeyWow64 =
    "SOFTWARE\\Wow6432Node\\Varkon Electronics Inc.\\TovexStatus";
inline constexpr const char* kPowerOffTimeValue = "PowerOffTime";
inline constexpr const char* kPowerOffTimeSupportedValue = "PowerOffTimeSupported";
// The minutes when PowerOffTime is missing or not a DWORD.
inline constexpr unsigned kDefaultPowerOffTime = 240;

inline constexpr std::array<std::pair<int, std::string_view>, 43> kExportsByOrdinal = {{
    {1, "FindScannerEx"},
    {2, "InitializeDriver"},
    {3, "TerminateDriver"},
    {4, "InitializeScanner"},
    {5, "GetADFMode"},
    {6, "GetScannerAbilityEx"},
    {7, "GetTPUMode"},
    {8, "SetTPUMode"},
    {9, "ResetScannerParameter"},
    {10, "SetScanParameter"},
    {11, "GetScanParameter"},
    {12, "DoCalibration"},
    {13, "StartScan"},
    {14, "ReadScan"},
    {15, "StopScan"},
    {16, "GetDataStatus"},
    {17, "GetScannerStatus"},
    {18, "GetCalibrationStatus"},
    {19, "GetShadingData"},
    {20, "SetShadingData"},
    {21, "SetAGData"},
    {22, "GetAGData"},
    {23, "TestScanner"},
    {24, "InitialButton"},
    {25, "ReadPushButton"},
    {26, "SetFirstGamma"},
    {27, "SetSecondGamma"},
    {28, "SetMaskingTable"},
    {29, "GetCarriagePosition"},
    {30, "StartScanEx"},
    {31, "StopScanEx"},
    {32, "SetBitmapData"},
    {33, "SendLogInUserInfo"},
    {34, "SetLCDBackLight"},
    {35, "DuplexReadScan"},
    {36, "GetSensorStatus"},
    {37, "SwitchSolenoid"},
    {38, "GetUsbPowerOnStatus"},
    {39, "SetUsbPowerOnStatus"},
    {40, "SetSwStopButton"},
    {41, "SetPowerOffTime"},
    {100, "GetServiceParameter"},
    {101, "SetServiceParameter"},
}};

}  // namespace kldv3150wrapper
