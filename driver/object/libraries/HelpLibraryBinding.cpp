// The maker's help library qorhelp.dll: the open hands it the driver's module and the language
// the run-time module shows, so that the help it opens is the driver's, in that language. Only a
// copy already loaded in the process is asked; the driver never loads it for this.
#include "runtime/IsisRuntime.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* HelpLibrary = "qorhelp.dll";

using SetModuleHandleEntry = void(WINAPI*)(HINSTANCE module);
using SetLanguageEntry = void(WINAPI*)(WORD languageId);

template <class Entry>
Entry LoadedHelpEntry(const char* name) {
    HMODULE module = GetModuleHandleA(HelpLibrary);
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

void SDK_DRIVERC::HandHelpLibraryDriverContext() {
    if (auto setModule = LoadedHelpEntry<SetModuleHandleEntry>("QorSetModuleHandle")) {
        setModule(g_hModule);
    }
    if (auto setLanguage = LoadedHelpEntry<SetLanguageEntry>("QorSetLanguageID")) {
        setLanguage(IsisRuntime::CurrentLanguage());
    }
}
