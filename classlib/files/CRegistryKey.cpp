// CRegistryKey: one open registry key and the registry calls the driver makes on it.
#include "files/CRegistryKey.h"

#include <cstring>

#include "base/ByteFields.h"

namespace {
// Key names are at most 255 characters.
constexpr DWORD kLongestKeyName = 256;
}  // namespace

// Gives the handle up without closing it: the caller now has to close it, and the destructor finds
// null and does nothing.
HKEY CRegistryKey::Detach() {
    HKEY key = m_key;
    m_key = nullptr;
    return key;
}

LONG CRegistryKey::Close() {
    if (m_key == nullptr) {
        return ERROR_SUCCESS;
    }
    LONG result = RegCloseKey(m_key);
    // Cleared even when RegCloseKey fails, so that the destructor does not close the same handle
    // twice.
    m_key = nullptr;
    return result;
}

LONG CRegistryKey::Create(HKEY parent, LPCSTR subkey, LPSTR keyClass, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, LPDWORD disposition) {
    HKEY created = nullptr;
    DWORD createdDisposition = 0;
    LONG result = RegCreateKeyExA(parent, subkey, 0, keyClass, options, access, security, &created,
                                  &createdDisposition);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // Closed only now, after the call has used `parent`: the parent may be this object's own key,
    // which lets a caller step down into a subkey.
    Close();
    m_key = created;
    if (disposition != nullptr) {
        *disposition = createdDisposition;
    }
    return result;
}

LONG CRegistryKey::Create(HKEY parent, LPCSTR subkey) {
    return Create(parent, subkey, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                  nullptr);
}

LONG CRegistryKey::Open(HKEY parent, LPCSTR subkey, REGSAM access) {
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExA(parent, subkey, 0, access, &opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    Close();
    m_key = opened;
    return result;
}

LONG CRegistryKey::QueryFixed(LPBYTE destination, DWORD size, LPCSTR valueName) {
    // RegQueryValueExA takes a null buffer as a question for the size and would report success
    // without any data. `size` is a copy, so the stored length does not reach the caller.
    if (destination == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD type = 0;
    return RegQueryValueExA(m_key, valueName, nullptr, &type, destination, &size);
}

LONG CRegistryKey::QueryDWORD(DWORD* destination, LPCSTR valueName) {
    if (destination == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // A shorter value fills the low bytes of what the destination held.
    BYTE bytes[4];
    tovex::base::WriteLittle32(bytes, 0, *destination);
    LONG result = QueryFixed(bytes, sizeof(bytes), valueName);
    // Decoded only on success, so a failed query leaves the destination as it was.
    if (result == ERROR_SUCCESS) {
        *destination = tovex::base::ReadLittle32(bytes, 0);
    }
    return result;
}

LONG CRegistryKey::QueryQWORD(ULONGLONG* destination, LPCSTR valueName) {
    if (destination == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    BYTE bytes[8];
    tovex::base::WriteLittle64(bytes, 0, *destination);
    LONG result = QueryFixed(bytes, sizeof(bytes), valueName);
    if (result == ERROR_SUCCESS) {
        *destination = tovex::base::ReadLittle64(bytes, 0);
    }
    return result;
}

LONG CRegistryKey::Query16(BYTE (*destination)[16], LPCSTR valueName) {
    // A null pointer must not be dereferenced, so it is passed on as null and QueryFixed refuses
    // it. A shorter value leaves the remaining bytes of the array untouched.
    return QueryFixed(destination != nullptr ? *destination : nullptr, 16, valueName);
}

LONG CRegistryKey::QueryString(LPSTR destination, LPCSTR valueName, DWORD* size) {
    if (destination == nullptr || size == nullptr || *size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // The call overwrites *size with the stored length, so the buffer's size is kept for the check
    // below.
    DWORD capacity = *size;
    DWORD type = 0;
    LONG result = RegQueryValueExA(m_key, valueName, nullptr, &type,
                                   reinterpret_cast<LPBYTE>(destination), size);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // A stored text need not end in a zero; the caller's text always does.
    if (*size == 0 || destination[*size - 1] != '\0') {
        // With a buffer of 4 bytes, an unterminated "abc" gets its zero at index 3, while "abcd"
        // leaves no room and fails. *size does not count a zero added here.
        if (*size >= capacity) {
            return ERROR_MORE_DATA;
        }
        destination[*size] = '\0';
    }
    return result;
}

LONG CRegistryKey::SetDWORD(DWORD value, LPCSTR valueName) {
    BYTE bytes[4];
    tovex::base::WriteLittle32(bytes, 0, value);
    return RegSetValueExA(m_key, valueName, 0, REG_DWORD, bytes, sizeof(bytes));
}

LONG CRegistryKey::SetQWORD(DWORD /*low*/, DWORD /*high*/, LPCSTR /*valueName*/) {
    return ERROR_INVALID_PARAMETER;
}

LONG CRegistryKey::SetString(LPCSTR text, LPCSTR valueName) {
    if (text == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The stored size includes the terminating zero, as REG_SZ expects: "abc" is written as 4
    // bytes.
    return RegSetValueExA(m_key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
}

LONG CRegistryKey::SetBinary(const BYTE* data, LPCSTR valueName, DWORD size) {
    return RegSetValueExA(m_key, valueName, 0, REG_BINARY, data, size);
}

LONG CRegistryKey::WriteStringValue(HKEY parent, LPCSTR subkey, LPCSTR text, LPCSTR valueName) {
    CRegistryKey key;
    LONG result = key.Create(parent, subkey);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    result = key.SetString(text, valueName);
    LONG closed = key.Close();
    // The write's error goes first; a failed close is reported only when the write succeeded.
    return result != ERROR_SUCCESS ? result : closed;
}

LONG CRegistryKey::WriteStringValue(LPCSTR subkey, LPCSTR text, LPCSTR valueName) {
    return WriteStringValue(m_key, subkey, text, valueName);
}

LONG CRegistryKey::DeleteValue(LPCSTR valueName) {
    return RegDeleteValueA(m_key, valueName);
}

LONG CRegistryKey::DeleteKey(LPCSTR subkey) {
    return RegDeleteKeyA(m_key, subkey);
}

LONG CRegistryKey::DeleteTree(LPCSTR subkey) {
    return DeleteTreeBelow(m_key, subkey);
}

LONG CRegistryKey::DeleteTreeBelow(HKEY parent, LPCSTR subkey) {
    CRegistryKey opened;
    LONG result = opened.Open(parent, subkey, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    for (;;) {
        char child[kLongestKeyName];
        DWORD length = kLongestKeyName;
        // Index 0 each time: the child just deleted is gone, so another one takes its place, and
        // counting upwards would skip keys. Any error ends the loop, not just the end of the list;
        // RegDeleteKeyA below then fails if subkeys are left.
        if (RegEnumKeyExA(opened.GetKey(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        result = DeleteTreeBelow(opened.GetKey(), child);
        if (result != ERROR_SUCCESS) {
            return result;
        }
    }
    // Windows removes a deleted key only when its last handle is closed, so this handle goes
    // first.
    opened.Close();
    return RegDeleteKeyA(parent, subkey);
}

DWORD CRegistryKey::GetDWORD(LPCSTR valueName, DWORD defaultValue) {
    // A shorter value fills the low bytes; the rest stays zero.
    DWORD value = 0;
    // A missing value and one longer than 4 bytes both give the default.
    return QueryDWORD(&value, valueName) == ERROR_SUCCESS ? value : defaultValue;
}

ULONGLONG CRegistryKey::GetQWORD(LPCSTR valueName, DWORD defaultLow, DWORD defaultHigh) {
    ULONGLONG value = 0;
    if (QueryQWORD(&value, valueName) == ERROR_SUCCESS) {
        return value;
    }
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 2
    // give 0x100000002.
    return (static_cast<ULONGLONG>(defaultHigh) << 32) | defaultLow;
}

LPSTR CRegistryKey::GetString(LPCSTR valueName, LPSTR buffer, DWORD size) {
    return QueryString(buffer, valueName, &size) == ERROR_SUCCESS ? buffer : nullptr;
}
