// The shared words and the status key.
#include "lld/CQorSharedState.h"

#include <cstring>

// Passes 32-bit values between processes through named file mappings, and reads and writes
// stand-by settings in the registry. An access takes the word's mutex, gets the mapping handle on
// demand, maps a view, copies four bytes and unmaps, so the handle stays open between calls but
// the view does not. The mutex orders threads of one process; nothing orders a read followed by a
// write across processes.
CQorSharedWord::~CQorSharedWord() {
    Close();
}

void CQorSharedWord::Close() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_hMapping != nullptr)
        CloseHandle(m_hMapping);
    m_hMapping = nullptr;
}

// Tests and sets the handle without locking, so callers must already hold m_lock. A failed
// creation leaves it null and the next access tries again. A newly made mapping is zero-filled, so
// a word nobody has written reads 0.
HANDLE CQorSharedWord::Mapping() {
    if (m_hMapping == nullptr)
        m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(DWORD), m_name);
    return m_hMapping;
}

DWORD CQorSharedWord::Read() {
    std::lock_guard<std::mutex> hold(m_lock);
    const HANDLE mapping = Mapping();
    if (mapping == nullptr)
        return 0;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD));
    if (view == nullptr)
        return 0;
    DWORD value = 0;
    std::memcpy(&value, view, sizeof value);
    UnmapViewOfFile(view);
    return value;
}

void CQorSharedWord::Write(DWORD value) {
    std::lock_guard<std::mutex> hold(m_lock);
    const HANDLE mapping = Mapping();
    if (mapping == nullptr)
        return;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DWORD));
    if (view == nullptr)
        return;
    std::memcpy(view, &value, sizeof value);
    UnmapViewOfFile(view);
}

CQorSharedWord& SharedErrorWord() {
    static CQorSharedWord word("Local\\TarsinGlobalError");
    return word;
}

CQorSharedWord& SharedSolenoidWord() {
    static CQorSharedWord word("Local\\TarsinGlobalSolenoidState");
    return word;
}

void CloseSharedWords() {
    SharedErrorWord().Close();
    SharedSolenoidWord().Close();
}

namespace tovexstatus {

bool IsWow64() {
    using IsWow64ProcessProc = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const FARPROC entry = kernel != nullptr ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
    if (entry == nullptr)
        return false;
    BOOL wow64 = FALSE;
    const auto isWow64 = reinterpret_cast<IsWow64ProcessProc>(reinterpret_cast<void (*)()>(entry));
    return isWow64(GetCurrentProcess(), &wow64) && wow64;
}

const char* KeyPath() {
    return IsWow64() ? kKeyWow64 : kKey;
}

int ReadValue(HKEY root, const char* name, int defaultValue) {
    HKEY key = nullptr;
    // Creating instead of opening makes a missing key where rights allow; the query below then
    // fails and the default is returned.
    if (RegCreateKeyExA(root, KeyPath(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return defaultValue;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A longer value already fails the query; the size test catches a shorter one, which would
    // fill just part of the DWORD. The registry type is not checked.
    if (result != ERROR_SUCCESS || size != sizeof value)
        return defaultValue;
    return static_cast<int>(value);
}

void WriteValue(const char* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

}  // namespace tovexstatus
