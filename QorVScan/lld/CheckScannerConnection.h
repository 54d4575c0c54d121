// The scanner's device path asked of the still-image service: the first present device whose
// friendly name begins with "VARKON Tovex USB" is created, locked (5 s) and sent the port-name
// escape 0x8003, whose answer is the path (\\.\usbscanN). Used to find the scanner again after it
// was switched off and on.
#pragma once

#include "windows.h"

// The friendly name's beginning that marks our scanner.
inline constexpr const char* kScannerFriendlyName = "VARKON Tovex USB";
inline constexpr DWORD kPortNameEscape = 0x8003;
inline constexpr DWORD kDeviceLockMs = 5000;

// True with the terminated path in `buffer`; false on every failure, and when the answer holds
// no terminating zero within the buffer (at most 256 bytes are asked for).
bool CheckScannerConnection(char* buffer, DWORD size);
