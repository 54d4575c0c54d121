// Our stand-in of the maker's still-image utility library, Drabnel.dll. Only the device walk
// that the monitor uses does anything; the other thirteen entries exist so that a caller binds
// the whole library, and each answers 0 (failure) with ERROR_CALL_NOT_IMPLEMENTED.
#include <string>

#include "Drabnel.h"
#include "sti.h"
#include "windows.h"

namespace {

// Converts to the process's ANSI code page. A null pointer gives an empty string, so callers may
// pass optional device fields unchecked.
std::string Narrow(const WCHAR* text) {
    std::string narrow;
    if (text == nullptr)
        return narrow;
    // A length of -1 makes the reported size include the terminating null: "abc" gives 4, the
    // string grows to 4 for the second call and is then cut to 3. Size 0 (failure) and 1 (empty
    // text) both leave the result empty.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
        narrow.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
        narrow.resize(static_cast<std::size_t>(size - 1));
    }
    return narrow;
}

// The one answer of every entry this library does not work.
int Refused() {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

}  // namespace

DRABNEL_API int WINAPI StiProbeDeviceList(DrabnelDeviceProc proc) {
    try {
        IStillImageW* service = nullptr;
        if (FAILED(StiCreateInstanceW(GetModuleHandleA(nullptr), STI_VERSION, &service, nullptr)) ||
            service == nullptr)
            return -1;
        DWORD count = 0;
        void* list = nullptr;
        int walked = 0;
        // A failed list query is not an error to the caller: it skips the walk and answers 0,
        // while -1 is kept for a service that could not be created.
        if (SUCCEEDED(service->GetDeviceList(0, 0, &count, &list)) && list != nullptr) {
            const auto* entries = static_cast<const STI_DEVICE_INFORMATIONW*>(list);
            for (DWORD index = 0; index < count; ++index) {
                // Counted before the callback runs, so the device that stops the walk is included:
                // stopping at the second of three answers 2. With a null callback the walk simply
                // counts the devices.
                ++walked;
                // Both strings die at the end of this pass, so a callback that wants to keep a
                // name must copy it.
                const std::string internalName = Narrow(entries[index].szDeviceInternalName);
                const std::string friendlyName = Narrow(entries[index].pszLocalName != nullptr
                                                            ? entries[index].pszLocalName
                                                            : entries[index].pszDeviceDescription);
                if (proc != nullptr && proc(internalName.c_str(), friendlyName.c_str()) == -1)
                    break;
            }
        }
        // The list belongs to the caller of GetDeviceList and is freed only after the walk,
        // because the entries are read in place.
        if (list != nullptr)
            LocalFree(list);
        service->Release();
        return walked;
    } catch (...) {
        // No C++ exception may cross the C interface, so one thrown during the walk, by the
        // callback too, becomes -1.
        return -1;
    }
}

DRABNEL_API int WINAPI GetStiTwainDSName() {
    return Refused();
}
DRABNEL_API int WINAPI GetStiISISDriverName() {
    return Refused();
}
DRABNEL_API int WINAPI StiRegisterLaunchApplication() {
    return Refused();
}
DRABNEL_API int WINAPI StiUnregisterLaunchApplication() {
    return Refused();
}
DRABNEL_API int WINAPI StiOpen() {
    return Refused();
}
DRABNEL_API int WINAPI StiClose() {
    return Refused();
}
DRABNEL_API int WINAPI StiRelease() {
    return Refused();
}
DRABNEL_API int WINAPI StiRead() {
    return Refused();
}
DRABNEL_API int WINAPI StiWrite() {
    return Refused();
}
DRABNEL_API int WINAPI StiNone() {
    return Refused();
}
DRABNEL_API int WINAPI StiGetSenseCode() {
    return Refused();
}
DRABNEL_API int WINAPI StiRescan() {
    return Refused();
}
DRABNEL_API int WINAPI StiProbeDeviceID() {
    return Refused();
}
