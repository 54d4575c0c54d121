// Registry cases: dispositions, Windows' error numbers and buffer rules, case-insensitive
// names, keys with subkeys, enumeration ends and closed handles.
#include "Win32Cases.h"

namespace {

// Calls the registry functions on small keys below HKEY_CURRENT_USER and answers with the status
// codes, sizes and types they return. Most cases get an emptied key from FreshKey, store what they
// need, make the call in question and close the key. A failing status is an answer here and not an
// error, so it is reported like any other. Each case uses a key name of its own, which keeps them
// independent of each other and of their order.
constexpr const char* kCaseRoot = "Software\\TovexWin32Cases";

// A fresh key under the cases' root, emptied first.
HKEY FreshKey(const char* name) {
    const std::string path = std::string(kCaseRoot) + "\\" + name;
    // Both results are ignored, since on a first run there is nothing to delete. The tree goes
    // first because RegDeleteKey refuses a key that still has subkeys.
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    HKEY key = nullptr;
    // Creates missing parents as well, so the root needs no step of its own. The caller has to
    // close the returned key.
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// The size is in bytes and is stored as given: "hello" needs 6 to include its NUL, and a smaller
// size stores the text without one.
LONG SetText(HKEY key, const char* name, const char* text, DWORD size) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

// Deletes the key first, so the first call should report REG_CREATED_NEW_KEY (1) and the second
// REG_OPENED_EXISTING_KEY (2). FreshKey wouldn't do, as it creates the key itself and drops the
// disposition.
std::string CreateTwice() {
    const std::string path = std::string(kCaseRoot) + "\\Twice";
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    DWORD first = 0, second = 0;
    HKEY one = nullptr, two = nullptr;
    const LONG a = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &one, &first);
    const LONG b = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &two, &second);
    // Each successful call gives its own handle, even for the same key, so both are closed.
    RegCloseKey(one);
    RegCloseKey(two);
    return Answer("first", a, "disposition", first, "second", b, "disposition", second);
}

std::string OpenMissing() {
    // Starts as null so that the answer shows whether a failed open touches it.
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExA(
        HKEY_CURRENT_USER, "Software\\TovexWin32Cases\\Missing\\Deeper", 0, KEY_READ, &key);
    return Answer("status", status, "key", key == nullptr ? "null" : "set");
}

std::string QueryMissingValue() {
    HKEY key = FreshKey("MissingValue");
    DWORD size = 0;
    // Without type or data pointers this asks only whether the value exists; a missing one gives
    // ERROR_FILE_NOT_FOUND.
    const LONG status = RegQueryValueExA(key, "Nothing", nullptr, nullptr, nullptr, &size);
    RegCloseKey(key);
    return Answer("status", status);
}

std::string SmallBuffer() {
    HKEY key = FreshKey("SmallBuffer");
    SetText(key, "Text", "hello", 6);
    // Three bytes for a value of six: the call should return ERROR_MORE_DATA and set size to the 6
    // bytes needed.
    BYTE buffer[3] = {'x', 'x', 'x'};
    DWORD size = sizeof buffer, type = 0;
    const LONG status = RegQueryValueExA(key, "Text", nullptr, &type, buffer, &size);
    RegCloseKey(key);
    return Answer("status", status, "size", size, "type", type);
}

std::string SizeOnly() {
    HKEY key = FreshKey("SizeOnly");
    SetText(key, "Text", "hello", 6);
    DWORD size = 0, type = 0;
    // A null data pointer with a size pointer is a question for the size, so it succeeds where the
    // short buffer above fails.
    const LONG status = RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    return Answer("status", status, "size", size, "type", type);
}

std::string NamesIgnoreCase() {
    HKEY key = FreshKey("Case");
    SetText(key, "MixedName", "v", 2);
    DWORD size = 0;
    // Only the status matters here: success means the value was found under its differently cased
    // name.
    const LONG value = RegQueryValueExA(key, "MIXEDNAME", nullptr, nullptr, nullptr, &size);
    HKEY again = nullptr;
    // The path repeats kCaseRoot and the key name in other case, so changing either means changing
    // this text too.
    const LONG open =
        RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\tovexwin32cases\\CASE", 0, KEY_READ, &again);
    RegCloseKey(again);
    RegCloseKey(key);
    return Answer("value", value, "key", open);
}

std::string TextWithoutTerminator() {
    HKEY key = FreshKey("Unterminated");
    // Three bytes store the letters without their NUL.
    SetText(key, "Text", "abc", 3);
    // Filled with z, so the fourth character shows whether a NUL was added after the text: 0 if
    // so, 122 if the place was left alone.
    char buffer[8] = "zzzzzzz";
    DWORD size = sizeof buffer;
    const LONG status =
        RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return Answer("status", status, "size", size, "fourth", static_cast<int>(buffer[3]));
}

std::string DwordValue() {
    HKEY key = FreshKey("Dword");
    const DWORD stored = 0x12345678;
    RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), 4);
    DWORD read = 0, size = 8, type = 0;
    const LONG status =
        RegQueryValueExA(key, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
    RegCloseKey(key);
    return Answer("status", status, "type", type, "size", size, "value", read);
}

std::string DeleteKeyWithSubkey() {
    HKEY key = FreshKey("Parent");
    HKEY child = nullptr;
    RegCreateKeyExA(key, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
    // Both handles are closed before deleting, because a deleted key lingers until its last handle
    // is closed.
    RegCloseKey(child);
    RegCloseKey(key);
    // Expected to fail, as the key still has a subkey; it must run before the tree is deleted.
    const LONG plain = RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TovexWin32Cases\\Parent");
    const LONG tree = RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\TovexWin32Cases\\Parent");
    // Shows whether RegDeleteTree took the Parent key itself along with its contents.
    const LONG gone = RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TovexWin32Cases\\Parent");
    return Answer("delete", plain, "tree", tree, "again", gone);
}

std::string EnumerationEnds() {
    HKEY key = FreshKey("Enumerate");
    SetText(key, "LongValueName", "v", 2);
    // Far too short for the 13 characters of LongValueName, so the call should return
    // ERROR_MORE_DATA.
    char name[4];
    DWORD nameSize = sizeof name;
    const LONG small = RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    char big[64];
    DWORD bigSize = sizeof big;
    const LONG first = RegEnumValueA(key, 0, big, &bigSize, nullptr, nullptr, nullptr, nullptr);
    // Saved before the next call overwrites it; the length counts the name without its NUL.
    const DWORD firstSize = bigSize;
    // The size is both input and output, so it has to be set back to the full buffer before each
    // call.
    bigSize = sizeof big;
    // The key has one value, at index 0, so index 1 should give ERROR_NO_MORE_ITEMS. The subkey
    // call below meets the same end at index 0.
    const LONG past = RegEnumValueA(key, 1, big, &bigSize, nullptr, nullptr, nullptr, nullptr);
    DWORD keySize = sizeof big;
    const LONG keys = RegEnumKeyExA(key, 0, big, &keySize, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return Answer("small", small, "first", first, "length", firstSize, "past", past, "keys", keys);
}

std::string QueryInfo() {
    HKEY key = FreshKey("Info");
    SetText(key, "A", "1", 2);
    SetText(key, "Longer", "12345", 6);
    HKEY child = nullptr;
    RegCreateKeyExA(key, "SubKeyName", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
    // Closing the handle doesn't remove the subkey, so it still counts in the query.
    RegCloseKey(child);
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    // Expected are one subkey, two values and the longest name lengths without their NUL: 10 for
    // SubKeyName and 6 for Longer.
    const LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey,
                                         nullptr, &values, &maxName, &maxData, nullptr, nullptr);
    RegCloseKey(key);
    return Answer("status", status, "subkeys", subkeys, "maxsubkey", maxSubkey, "values", values,
                  "maxname", maxName, "maxdata", maxData);
}

std::string ClosedHandle() {
    HKEY key = FreshKey("Closed");
    const LONG first = RegCloseKey(key);
    // Closes the same handle again on purpose. Nothing may open a handle between the two calls,
    // since Windows could reuse the number and this would close the new one.
    const LONG second = RegCloseKey(key);
    return Answer("first", first, "second", second);
}

std::string DeleteMissingValue() {
    HKEY key = FreshKey("DeleteValue");
    // The key is new and empty, so the status is the one for a value that doesn't exist.
    const LONG status = RegDeleteValueA(key, "Nothing");
    RegCloseKey(key);
    return Answer("status", status);
}

}  // namespace

// Pairs each case with its name; a function left out of this table is not run from here.
std::vector<Win32Case> RegistryCases() {
    return {
        {"registry.create_twice", CreateTwice},
        {"registry.open_missing", OpenMissing},
        {"registry.query_missing_value", QueryMissingValue},
        {"registry.small_buffer", SmallBuffer},
        {"registry.size_only", SizeOnly},
        {"registry.names_ignore_case", NamesIgnoreCase},
        {"registry.text_without_terminator", TextWithoutTerminator},
        {"registry.dword_value", DwordValue},
        {"registry.delete_key_with_subkey", DeleteKeyWithSubkey},
        {"registry.enumeration_ends", EnumerationEnds},
        {"registry.query_info", QueryInfo},
        {"registry.closed_handle", ClosedHandle},
        {"registry.delete_missing_value", DeleteMissingValue},
    };
}
