// The maker's helper library Pradlet.dll: the exchange record saved and restored and the
// multi-start question, asked only of a copy already loaded in the process, and the crash
// handler, which loads the library from the maker's shared folder when setscan.ini asks for it.
#include "files/LoadSharedLibrary.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

constexpr const char* PradletLibrary = "Pradlet.dll";
constexpr DWORD ExchangeRecordSize = 8;

using BufferEntry = LONG(WINAPI*)(LPVOID record, DWORD size);
using MultiStartEntry = BOOL(WINAPI*)();
using ExceptionHandlerEntry = LONG(WINAPI*)(LONG, LONG, LONG);

template <class Entry>
Entry Bind(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The entry point of the copy already loaded, else null.
template <class Entry>
Entry LoadedEntry(const char* name) {
    return Bind<Entry>(GetModuleHandleA(PradletLibrary), name);
}

}  // namespace

LONG SDK_DRIVERC::SuSaveBuffer() {
    auto save = LoadedEntry<BufferEntry>("SuSaveBuffer");
    if (save == nullptr) {
        return 0;
    }
    m_Libraries.m_PradletRecord[0] = ExchangeRecordSize;
    return save(m_Libraries.m_PradletRecord.data(), ExchangeRecordSize);
}

LONG SDK_DRIVERC::SuRestoreBuffer() {
    auto restore = LoadedEntry<BufferEntry>("SuRestoreBuffer");
    if (restore == nullptr) {
        return 0;
    }
    m_Libraries.m_PradletRecord = {};
    return restore(m_Libraries.m_PradletRecord.data(), ExchangeRecordSize);
}

BOOL SDK_DRIVERC::SuIsMultiStartChecked() {
    auto ask = LoadedEntry<MultiStartEntry>("SuIsMultiStartChecked");
    return ask != nullptr ? ask() : TRUE;
}

// Only from the maker's shared folder, never through the system's search order: a library of
// that name planted in the program's folder or the working folder is never loaded.
LONG SDK_DRIVERC::InstallExceptionHandler() {
    if (SetupProfile().GetSetupProfileInt("Options", "ExceptionHandler", 0) == 0) {
        return 0;
    }
    HMODULE module = LoadSharedLibrary(PradletLibrary, nullptr, 0);
    if (module == nullptr) {
        return 0;
    }
    auto install = Bind<ExceptionHandlerEntry>(module, "SuSetExceptionHandler");
    if (install == nullptr) {
        FreeLibrary(module);
        return 0;
    }
    return install(1, 1, 1);
}
