// The registry: keys and values under the predefined root keys, kept in hive files under the
// machine's root folder and shared by every process.
#pragma once

#include "windef.h"
#include "winnt.h"
#include "winerror.h"
#include "minwinbase.h"

// Registry functions return their error code directly, with zero for success, so a result tested
// like a BOOL reads the wrong way round.
typedef LONG LSTATUS;

// The predefined keys, with the values they have in 64-bit programs (sign-extended).
#define TOVEX_PREDEFINED_KEY(value) \
    (reinterpret_cast<HKEY>(        \
        static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(value)))))
// The cast through LONG makes the value negative, so widening fills the upper half with ones: this
// key is 0xFFFFFFFF80000000 on a 64-bit host. A plain 0x80000000 widened without the sign would
// not compare equal to it.
#define HKEY_CLASSES_ROOT TOVEX_PREDEFINED_KEY(0x80000000u)
#define HKEY_CURRENT_USER TOVEX_PREDEFINED_KEY(0x80000001u)
#define HKEY_LOCAL_MACHINE TOVEX_PREDEFINED_KEY(0x80000002u)
#define HKEY_USERS TOVEX_PREDEFINED_KEY(0x80000003u)

// Access rights of a key handle.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
// The mask of both view flags, 0x0100 | 0x0200, not a third view to ask for.
#define KEY_WOW64_RES 0x0300
// Read control 0x20000 plus query 0x1, enumerate 0x8 and notify 0x10. KEY_WRITE likewise adds set
// 0x2 and create 0x4 to 0x20000, so neither one includes the other.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
// The standard rights 0xF0000 plus the six key rights, which add up to 0x3F. The view flags are
// not included and must be added separately.
#define KEY_ALL_ACCESS 0xF003F

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
// The same number as REG_DWORD, so a switch cannot have a case for both.
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Options of RegCreateKeyExA.
#define REG_OPTION_RESERVED 0x00000000L
// Zero, so it cannot be tested with a bit mask; a key is non-volatile when REG_OPTION_VOLATILE is
// absent.
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L

// Dispositions of RegCreateKeyExA.
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// A key path that begins with a backslash or holds an empty key name.

WINADVAPI LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                         DWORD dwOptions, REGSAM samDesired,
                                         const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                         PHKEY phkResult, LPDWORD lpdwDisposition);
WINADVAPI LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
WINADVAPI LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions,
                                       REGSAM samDesired, PHKEY phkResult);
WINADVAPI LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
WINADVAPI LSTATUS WINAPI RegCloseKey(HKEY hKey);
WINADVAPI LSTATUS WINAPI RegFlushKey(HKEY hKey);

// lpcbData goes in as the buffer's size in bytes and comes out as the data's size, so set it again
// before reusing it. Stored text may lack a terminator, so readers should not rely on one.
WINADVAPI LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                          LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// For text, cbData counts the terminator: "abc" is 4 bytes.
WINADVAPI LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                        const BYTE* lpData, DWORD cbData);
WINADVAPI LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Refuses a key that still has subkeys; RegDeleteTreeA is the one that removes a whole branch.
WINADVAPI LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
WINADVAPI LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

// lpcchName counts the terminator going in but not coming out, so reset it before each call.
// Deleting keys while counting dwIndex upwards skips some, because later keys move down.
WINADVAPI LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                       LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                       PFILETIME lpftLastWriteTime);
WINADVAPI LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                       LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                       LPBYTE lpData, LPDWORD lpcbData);
// The longest name lengths leave out the terminator, so a buffer needs one character more.
WINADVAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass,
                                          LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                          LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                          LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                          LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                          PFILETIME lpftLastWriteTime);
