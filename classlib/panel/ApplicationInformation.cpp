// The application-information binding: each operation loads the library from the maker's
// shared folder and looks its entry point up by name.
#include "panel/ApplicationInformation.h"

#include "files/LoadSharedLibrary.h"

namespace {

constexpr LONG kMissing = -1;

template <typename Entry>
Entry FindEntry(HMODULE module, LPCSTR name) {
    FARPROC address = GetProcAddress(module, name);
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address));
}

// Calls a notice entry point; the library is kept loaded once it took a notice, so that it
// remembers it.
template <typename Entry>
LONG Notify(LPCSTR entryName, LONG value) {
    HMODULE module = LoadSharedLibraryReg(kApplicationInformationLibrary, nullptr, 0);
    if (module == nullptr) {
        return static_cast<LONG>(GetLastError());
    }
    auto entry = FindEntry<Entry>(module, entryName);
    if (entry == nullptr) {
        const DWORD error = GetLastError();
        FreeLibrary(module);
        return static_cast<LONG>(error);
    }
    return entry(value);
}

}  // namespace

LONG QueryApplicationInformation(ApplicationInformation* information) {
    if (information == nullptr) {
        return kMissing;
    }
    *information = ApplicationInformation{};
    information->dwSize = sizeof(ApplicationInformation);
    HMODULE module = LoadSharedLibraryReg(kApplicationInformationLibrary, nullptr, 0);
    if (module == nullptr) {
        return kMissing;
    }
    auto entry = FindEntry<GetApplicationInformationAEntry>(module, "GetApplicationInformationA");
    const LONG result = entry != nullptr ? entry(information) : kMissing;
    FreeLibrary(module);
    return result;
}

LONG NotifyMultiStreamApp(LONG value) {
    return Notify<SetMultiStreamAppEntry>("SetMultiStreamApp", value);
}

LONG NotifyBatchSepApp(LONG value) {
    return Notify<SetBatchSepAppEntry>("SetBatchSepApp", value);
}
