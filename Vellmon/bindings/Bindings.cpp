// The four bindings (Bindings.h): their paths and entry tables.
#include "bindings/Bindings.h"

#include <cstring>

#include "log/LogPrint.h"

namespace vellmon {
namespace {

// Fills in what CDll leaves open for each library: path() says where it lies and bind() which
// entries it must have. CDll::load calls path() first and bind() only once the library is loaded.
// The addresses arrive as untyped FARPROC values, which As turns into callable pointers. Three
// bindings do this in bind() and publish the typed pointer, while CLLDDll keeps its table and
// casts at each call.
template <class Function>
Function As(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Gives a name without a folder, for the libraries that are looked up in the system folder only. A
// length equal to size fails too, because the terminating zero needs a byte.
bool BareName(char* buffer, std::size_t size, const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= size) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(buffer, name, length + 1);
    return true;
}

void LogMissingDrabnelEntry(const char* name) {
    LogPrint("GetProcAddress error proc_name is %s", name);
}

}  // namespace

// --- CDrabnelDll ---

DWORD CDrabnelDll::bind() {
    Entry entries[std::size(drabnel::kEntries)];
    for (std::size_t index = 0; index < std::size(entries); ++index)
        entries[index] = {drabnel::kEntries[index], &m_entries[index]};
    const DWORD code = bindEntries(entries, std::size(entries), LogMissingDrabnelEntry);
    // The cast takes the last address in the table, so the order of drabnel::kEntries decides
    // which function this pointer calls.
    StiProbeDeviceList = As<decltype(StiProbeDeviceList)>(m_entries.back());
    return code;
}

bool CDrabnelDll::path(char* buffer, std::size_t size) {
    // The folder is cut at 246 characters before the name is appended; a longer folder would
    // name another one, so it fails instead.
    if (m_folder.size() > kFolderLimit) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // The longest folder gives 246 + 1 + 11 = 258 characters, which with the terminating zero fits
    // MAX_PATH (260).
    return joinPath(buffer, size, m_folder, "Drabnel.dll");
}

// --- CLLDDll ---

CLLDDll::~CLLDDll() {
    // The driver has to be terminated while the library is still loaded, hence before unload(). A
    // cleared flag, as CScannerMonitor::release leaves it after success, prevents a second call.
    if (m_driverInitialized && loaded() && TerminateDriver() != 0)
        m_driverInitialized = false;
    unload();
}

DWORD CLLDDll::bind() {
    Entry entries[std::size(kEntries)];
    for (std::size_t index = 0; index < std::size(entries); ++index)
        entries[index] = {kEntries[index], &m_entries[index]};
    return bindEntries(entries, std::size(entries));
}

bool CLLDDll::path(char* buffer, std::size_t size) {
    return joinPath(buffer, size, m_folder, "KLDV3150.dll");
}

// Null stands both for a name outside kEntries and for an entry that was not resolved. The calls
// below turn either into 0, the value the scanner watch takes as failure.
FARPROC CLLDDll::EntryNamed(const char* name) const {
    for (std::size_t index = 0; index < std::size(kEntries); ++index) {
        if (std::strcmp(kEntries[index], name) == 0)
            return m_entries[index];
    }
    return nullptr;
}

int CLLDDll::FindScannerEx(const char* port) {
    const FARPROC entry = EntryNamed("FindScannerEx");
    return entry != nullptr ? As<int(WINAPI*)(const char*)>(entry)(port) : 0;
}
int CLLDDll::InitializeDriver() {
    const FARPROC entry = EntryNamed("InitializeDriver");
    return entry != nullptr ? As<int(WINAPI*)()>(entry)() : 0;
}
int CLLDDll::InitializeScanner() {
    const FARPROC entry = EntryNamed("InitializeScanner");
    return entry != nullptr ? As<int(WINAPI*)()>(entry)() : 0;
}
int CLLDDll::TerminateDriver() {
    const FARPROC entry = EntryNamed("TerminateDriver");
    return entry != nullptr ? As<int(WINAPI*)()>(entry)() : 0;
}
int CLLDDll::ReadPushButton(BYTE* report) {
    const FARPROC entry = EntryNamed("ReadPushButton");
    return entry != nullptr ? As<int(WINAPI*)(BYTE*)>(entry)(report) : 0;
}
int CLLDDll::SetBitmapData(BYTE* record, int length) {
    const FARPROC entry = EntryNamed("SetBitmapData");
    return entry != nullptr ? As<int(WINAPI*)(BYTE*, int)>(entry)(record, length) : 0;
}

// --- CStiDll ---

DWORD CStiDll::bind() {
    FARPROC address = nullptr;
    const Entry entries[] = {{"StiCreateInstanceW", &address}};
    const DWORD code = bindEntries(entries, std::size(entries));
    StiCreateInstance = As<decltype(StiCreateInstance)>(address);
    return code;
}

bool CStiDll::path(char* buffer, std::size_t size) {
    return BareName(buffer, size, "sti.dll");
}

// --- CWtsapi32Dll ---

DWORD CWtsapi32Dll::bind() {
    FARPROC addresses[2] = {};
    const Entry entries[] = {{"WTSRegisterSessionNotification", &addresses[0]},
                             {"WTSUnRegisterSessionNotification", &addresses[1]}};
    const DWORD code = bindEntries(entries, std::size(entries));
    // This runs after a failed bindEntries too: if the first name is missing, the second is not
    // looked up and both pointers become null.
    WTSRegisterSessionNotification = As<decltype(WTSRegisterSessionNotification)>(addresses[0]);
    WTSUnRegisterSessionNotification = As<decltype(WTSUnRegisterSessionNotification)>(addresses[1]);
    return code;
}

bool CWtsapi32Dll::path(char* buffer, std::size_t size) {
    return BareName(buffer, size, "Wtsapi32.dll");
}

}  // namespace vellmon
