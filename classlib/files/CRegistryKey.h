// CRegistryKey: one open registry key and the registry calls the driver makes on it: create or
// open keys, read and write values of a few fixed sizes, read with a default, delete values,
// keys and whole trees. Every operation returns the Windows error code of its call (0 for
// success) unless it says otherwise; nothing throws.
#pragma once

#include "windows.h"

class CRegistryKey {
public:
    CRegistryKey() = default;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    ~CRegistryKey() { Close(); }

    // Takes the handle (an open key is not closed first).
    void Attach(HKEY key) { m_key = key; }
    HKEY Detach();
    HKEY GetKey() const { return m_key; }
    LONG Close();

    // On success the old key is closed and the new one kept; on failure the old one stays.
    LONG Create(HKEY parent, LPCSTR subkey, LPSTR keyClass, DWORD options, REGSAM access,
                LPSECURITY_ATTRIBUTES security, LPDWORD disposition);
    LONG Create(HKEY parent, LPCSTR subkey);
    LONG CreateCurrentUser(LPCSTR subkey) { return Create(HKEY_CURRENT_USER, subkey); }
    LONG CreateLocalMachine(LPCSTR subkey) { return Create(HKEY_LOCAL_MACHINE, subkey); }
    LONG CreateClassesRoot(LPCSTR subkey) { return Create(HKEY_CLASSES_ROOT, subkey); }
    LONG Open(HKEY parent, LPCSTR subkey, REGSAM access);

    // Values into destinations of 4, 8 and 16 bytes; the type is not checked, a larger value
    // fails.
    LONG QueryDWORD(DWORD* destination, LPCSTR valueName);
    LONG QueryQWORD(ULONGLONG* destination, LPCSTR valueName);
    LONG Query16(BYTE (*destination)[16], LPCSTR valueName);
    // A text into the caller's buffer of *size bytes; the text read always ends in a zero.
    LONG QueryString(LPSTR destination, LPCSTR valueName, DWORD* size);

    LONG SetDWORD(DWORD value, LPCSTR valueName);
    // Not served: ERROR_INVALID_PARAMETER, nothing written.
    LONG SetQWORD(DWORD low, DWORD high, LPCSTR valueName);
    LONG SetString(LPCSTR text, LPCSTR valueName);
    LONG SetBinary(const BYTE* data, LPCSTR valueName, DWORD size);
    // Creates or opens `subkey` under the parent (or this key), writes the text, closes it.
    static LONG WriteStringValue(HKEY parent, LPCSTR subkey, LPCSTR text, LPCSTR valueName);
    LONG WriteStringValue(LPCSTR subkey, LPCSTR text, LPCSTR valueName);

    LONG DeleteValue(LPCSTR valueName);
    // The subkey must have no subkeys.
    LONG DeleteKey(LPCSTR subkey);
    // The subkey with everything below it, depth first; stops at the first child that cannot
    // be deleted.
    LONG DeleteTree(LPCSTR subkey);

    // The value, or the default when the query fails.
    DWORD GetDWORD(LPCSTR valueName, DWORD defaultValue);
    ULONGLONG GetQWORD(LPCSTR valueName, DWORD defaultLow, DWORD defaultHigh);
    // The buffer filled by the query, or null when it fails.
    LPSTR GetString(LPCSTR valueName, LPSTR buffer, DWORD size);

private:
    LONG QueryFixed(LPBYTE destination, DWORD size, LPCSTR valueName);
    static LONG DeleteTreeBelow(HKEY parent, LPCSTR subkey);

    HKEY m_key = nullptr;
};
