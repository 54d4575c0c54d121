// The profile entry points of our qorpanel.dll stand-in: the driver's settings file
// (setscan.ini) read through the same three places the framework reads (the user's own copy,
// the copy for all users, the Windows folder's) and written to the user's own copy, so that
// the driver, the framework and the host program share one file. The minimal build has no
// writer.
#include <string>
#include <type_traits>

#include "QorPanelInterface.h"
#include "tovex/export.h"
#include "SettingsFile.h"

extern "C" {

TOVEX_EXPORT DWORD WINAPI GetPixProfileName(LPSTR buffer, DWORD size) try {
    const std::string path = SDKUserSettingsFilePath();
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const DWORD length = static_cast<DWORD>(path.size() < size ? path.size() : size - 1);
    path.copy(buffer, length);
    buffer[length] = '\0';
    return length;
}
TOVEX_EXPORT_FAILS(0u)

TOVEX_EXPORT UINT WINAPI GetPixProfileInt(LPCSTR section, LPCSTR key, INT defaultValue) try {
    return static_cast<UINT>(SDKReadProfileInt(section, key, defaultValue));
}
TOVEX_EXPORT_FAILS(static_cast<UINT>(defaultValue))

TOVEX_EXPORT DWORD WINAPI GetPixProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                              LPSTR buffer, DWORD size) try {
    return SDKReadProfileString(section, key, defaultText, buffer, size);
}
TOVEX_EXPORT_FAILS(0u)

#ifndef QORPANEL_MINIMAL
TOVEX_EXPORT BOOL WINAPI WritePixProfileString(LPCSTR section, LPCSTR key, LPCSTR text) try {
    return SDKWriteProfileString(section, key, text);
}
TOVEX_EXPORT_FAILS(FALSE)
#endif

}  // extern "C"

static_assert(std::is_same_v<decltype(&GetPixProfileName), GetPixProfileNameEntry>);
static_assert(std::is_same_v<decltype(&GetPixProfileInt), GetPixProfileIntEntry>);
static_assert(std::is_same_v<decltype(&GetPixProfileString), GetPixProfileStringEntry>);
#ifndef QORPANEL_MINIMAL
static_assert(std::is_same_v<decltype(&WritePixProfileString), WritePixProfileStringEntry>);
#endif
