// What callers of the wrapper KLDV3150.dll see beyond the low-level driver's own interface
// (interface/KLDV3150.h): its file name, the real driver's file name beside it, the exports
// that exist only in the wrapper. Its 43 exports and their ordinals are its ordinal table
// (WrapperExports.cpp).
#pragma once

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

}  // namespace kldv3150wrapper
