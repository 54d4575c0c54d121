// The page parameter block's driver-log dump (the block is FltParam, imaging/records/FltParam.h)
// and the two scanner-state words that summarise which processing a page needs (bit numbers
// below; SDK_DRIVERC::GetScannerState fills them).
#pragma once

#include <windows.h>

#include "imaging/records/FltParam.h"

namespace ScannerState {

// First word.
inline constexpr DWORD Deskew = 1u << 0;          // QorDeskew on
inline constexpr DWORD DeskewInUse = 1u << 1;     // the scan flow's deskew test
inline constexpr DWORD AutoSize = 1u << 3;        // automatic size (by the kind, see there)
inline constexpr DWORD PreScan = 1u << 4;         // TagPreScan on
inline constexpr DWORD KeepWindow = 1u << 5;      // TagReadPage bit 2
inline constexpr DWORD ContrastAuto = 1u << 6;    // ContrastAuto on
inline constexpr DWORD BrightnessAuto = 1u << 7;  // automatic brightness in use
inline constexpr DWORD Margin = 1u << 8;          // Margin on
inline constexpr DWORD NotchErase = 1u << 9;      // TagNotchErase on
inline constexpr DWORD Front = 1u << 11;          // the side in work is the front
inline constexpr DWORD ErrorDiffusion = 1u << 12;
inline constexpr DWORD Gamma = 1u << 13;
inline constexpr DWORD Median = 1u << 17;
inline constexpr DWORD TextEnhanced = 1u << 18;
inline constexpr DWORD EnhancedColor = 1u << 21;
inline constexpr DWORD RotationPage = 1u << 22;
inline constexpr DWORD SpreadSize = 1u << 23;
inline constexpr int FeatureShift = 24;  // bits 24-27: the model's four feature bytes

// Second word.
inline constexpr DWORD KeepWindow2 = 1u << 0;
inline constexpr DWORD PreScan2 = 1u << 1;
inline constexpr DWORD IncreaseThinLine = 1u << 2;
inline constexpr DWORD DeleteHole = 1u << 4;
inline constexpr DWORD PagePacking = 1u << 5;

}  // namespace ScannerState

// While the driver log is on: "Parameters are", then one line per field in the block's order
// ("  Name=value"; the resolutions and ratios as numerator/denominator, the state words and
// addresses as 0x%08x), ending with FilterIndex. TextEnhancedContrast and the rotation are not
// dumped. Nothing is written while the log is off.
void DumpPageParameters(const FltParam& block);
