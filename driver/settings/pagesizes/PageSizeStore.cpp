// The page-size store in the registry.
#include "settings/pagesizes/PageSizeStore.h"

#include <algorithm>
#include <cstring>

#include "files/CRegistryKey.h"

namespace PageSizes {

namespace {

constexpr LONG LargestPackedPart = 65535;

// A REG_DWORD of exactly four bytes: 1 read, 0 missing, -1 damaged (another type or size).
int ReadStoredDword(HKEY key, const char* name, DWORD& value) {
    // Reads into a local, so the caller's value keeps its default unless the result is 1. A value
    // longer than four bytes fails with ERROR_MORE_DATA and so counts as damaged, not as missing.
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        return 0;
    }
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) {
        return -1;
    }
    value = data;
    return 1;
}

// A flag of one byte, 0 or 1: as ReadStoredDword.
int ReadStoredFlag(HKEY key, const char* name, BYTE& value) {
    DWORD type = 0;
    // Room for more than the one byte expected: a value of two to four bytes is read and refused
    // by its size, a longer one by the error code.
    BYTE data[4] = {};
    DWORD size = sizeof data;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        return 0;
    }
    if (result != ERROR_SUCCESS || type != REG_BINARY || size != 1 || data[0] > 1) {
        return -1;
    }
    value = data[0];
    return 1;
}

// A text of at most MaxNameLength characters, stored with or without its terminator: as
// ReadStoredDword.
int ReadStoredName(HKEY key, const char* name, std::string& value) {
    DWORD type = 0;
    // The buffer holds one byte more than the size offered to the registry. That last byte stays
    // zero, so data ends in a terminator even when the stored text has none.
    char data[MaxNameLength + 2] = {};
    DWORD size = MaxNameLength + 1;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        return 0;
    }
    // At most MaxNameLength characters, with or without the terminator.
    if (result != ERROR_SUCCESS || type != REG_SZ ||
        (size == MaxNameLength + 1 && data[MaxNameLength] != '\0')) {
        return -1;
    }
    // The text is taken up to its first zero byte, and an empty one counts as missing, so
    // hasPartner is never set with an empty name.
    value = data;
    return value.empty() ? 0 : 1;
}

}  // namespace

// For example 910/254 packs to 0x00FE038E, the denominator 0xFE above the numerator 0x38E.
// 100000/1000 has too large a numerator and is halved once to 50000/500. Halving both parts keeps
// the ratio, apart from what integer division drops.
LONG PackRationalPair(LONG numerator, LONG denominator) {
    while (numerator > LargestPackedPart || denominator > LargestPackedPart) {
        numerator /= 2;
        denominator /= 2;
    }
    const DWORD packed = ((static_cast<DWORD>(denominator) & 0xFFFF) << 16) |
                         (static_cast<DWORD>(numerator) & 0xFFFF);
    return static_cast<LONG>(packed);
}

LONG PackRational(const SDKRatC& value) {
    return PackRationalPair(value.Numerator(), value.Denominator());
}

// A zero denominator gives 0/1 instead of an invalid fraction, so a missing dimension, read as the
// word 0, simply unpacks to 0.
SDKRatC UnpackRational(LONG packed) {
    const DWORD word = static_cast<DWORD>(packed);
    const LONG numerator = static_cast<LONG>(word & 0xFFFF);
    const LONG denominator = static_cast<LONG>(word >> 16);
    return denominator != 0 ? SDKRatC(numerator, denominator) : SDKRatC(0, 1);
}

bool IsValidName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    // The length is bounded first, so strchr runs only on a name known to end within 255
    // characters. A backslash would make the registry open or create a nested key instead of a
    // direct child.
    const size_t length = strnlen(name, MaxNameLength + 1);
    return length >= 1 && length <= MaxNameLength && std::strchr(name, '\\') == nullptr;
}

bool ReadEntry(HKEY parent, const std::string& name, StoredPageSize& entry) {
    if (!IsValidName(name.c_str())) {
        return false;
    }
    CRegistryKey key;
    if (key.Open(parent, name.c_str(), KEY_READ) != ERROR_SUCCESS) {
        return false;
    }
    // Everything is collected in a local and moved out at the end, so a false result leaves the
    // caller's entry untouched.
    StoredPageSize read;
    read.name = name;
    DWORD width = 0;
    DWORD length = 0;
    DWORD index = 0;
    // These two results are kept because missing and present must be told apart later; for the
    // other values a missing one just keeps its default of 0.
    const int indexRead = ReadStoredDword(key.GetKey(), "Index", index);
    const int partnerRead = ReadStoredName(key.GetKey(), "VsPageSize", read.partner);
    // Only negative results, meaning damaged values, reject the entry. Index is compared unsigned,
    // so a stored 0xFFFFFFFF is refused as too large rather than taken for -1.
    if (ReadStoredDword(key.GetKey(), "Width", width) < 0 ||
        ReadStoredDword(key.GetKey(), "Length", length) < 0 ||
        ReadStoredDword(key.GetKey(), "Units", read.units) < 0 ||
        ReadStoredFlag(key.GetKey(), "Custom", read.custom) < 0 ||
        ReadStoredFlag(key.GetKey(), "Rotation", read.rotation) < 0 || indexRead < 0 ||
        partnerRead < 0 || index > static_cast<DWORD>(MaxEntries)) {
        return false;
    }
    read.width = static_cast<LONG>(width);
    read.length = static_cast<LONG>(length);
    read.hasIndex = indexRead > 0;
    read.index = read.hasIndex ? static_cast<LONG>(index) : -1;
    read.hasPartner = partnerRead > 0;
    entry = std::move(read);
    return true;
}

std::vector<StoredPageSize> ReadPageSizeList(const std::string& keyPath) {
    std::vector<StoredPageSize> entries;
    const LONG counted = std::min<LONG>(CountEntries(keyPath), static_cast<LONG>(MaxEntries));
    if (counted <= 0) {
        return entries;
    }
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, keyPath.c_str(), KEY_READ) != ERROR_SUCCESS) {
        return entries;
    }
    bool everyIndex = true;
    // Ends when as many entries are accepted as were counted or when the enumeration runs out.
    // Skipped keys still advance the position, so one bad key can't stall the loop.
    for (DWORD position = 0; entries.size() < static_cast<size_t>(counted); ++position) {
        char name[MaxNameLength + 2] = {};
        // Set anew in each pass, because RegEnumKeyExA overwrites it with the length of the name
        // it found.
        DWORD nameLength = sizeof name;
        const LONG result = RegEnumKeyExA(key.GetKey(), position, name, &nameLength, nullptr,
                                          nullptr, nullptr, nullptr);
        // The key's name doesn't fit the buffer, so only that key is passed over; any other error,
        // the normal end of the list included, stops the loop.
        if (result == ERROR_MORE_DATA) {
            continue;
        }
        if (result != ERROR_SUCCESS) {
            break;
        }
        StoredPageSize entry;
        if (!ReadEntry(key.GetKey(), name, entry)) {
            continue;
        }
        // Noted before the dimensions are checked, so an entry without an Index prevents sorting
        // even if it is then left out itself. Damaged entries have no say.
        everyIndex = everyIndex && entry.hasIndex;
        // A word can be nonzero and still mean 0, for instance with numerator 0 and denominator
        // 254, hence the second test on the unpacked value.
        if (entry.width != 0 && entry.length != 0 && UnpackRational(entry.width) > SDKRatC(0) &&
            UnpackRational(entry.length) > SDKRatC(0)) {
            entries.push_back(std::move(entry));
        }
    }
    // A built-in size with Index 5 comes before a custom one with Index 0. Entries with equal
    // Index keep the registry's order because the sort is stable.
    if (everyIndex) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const StoredPageSize& a, const StoredPageSize& b) {
                             if (a.custom != b.custom) {
                                 return a.custom == 0;
                             }
                             return a.index < b.index;
                         });
    }
    return entries;
}

// The caller must have set index: the default of -1 would be stored as 0xFFFFFFFF, which ReadEntry
// refuses.
LONG WriteEntry(const std::string& keyPath, const StoredPageSize& entry) {
    if (entry.name.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!IsValidName(entry.name.c_str())) {
        return ERROR_INVALID_NAME;
    }
    CRegistryKey key;
    LONG result = key.CreateCurrentUser((keyPath + '\\' + entry.name).c_str());
    if (result != ERROR_SUCCESS) {
        return result;
    }
    const BYTE custom = entry.custom;
    const BYTE rotation = entry.rotation;
    // The first failing step ends the loop and its code is returned. Values written before it stay
    // in the key; nothing is rolled back.
    for (LONG step = 0; step < 7 && result == ERROR_SUCCESS; ++step) {
        switch (step) {
            case 0:
                result = key.SetDWORD(static_cast<DWORD>(entry.width), "Width");
                break;
            case 1:
                result = key.SetDWORD(static_cast<DWORD>(entry.length), "Length");
                break;
            case 2:
                result = key.SetDWORD(entry.units, "Units");
                break;
            case 3:
                result = key.SetBinary(&custom, "Custom", 1);
                break;
            case 4:
                result = key.SetDWORD(static_cast<DWORD>(entry.index), "Index");
                break;
            case 5:
                result = key.SetBinary(&rotation, "Rotation", 1);
                break;
            default:
                if (entry.hasPartner) {
                    // Written without the terminator, which ReadStoredName accepts.
                    result = RegSetValueExA(key.GetKey(), "VsPageSize", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(entry.partner.data()),
                                            static_cast<DWORD>(entry.partner.size()));
                }
                break;
        }
    }
    return result;
}

// Counts every subkey, including those ReadPageSizeList leaves out, so it can exceed the length of
// that list.
LONG CountEntries(const std::string& keyPath) {
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, keyPath.c_str(), KEY_READ) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD count = 0;
    if (RegQueryInfoKeyA(key.GetKey(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    return static_cast<LONG>(std::min<DWORD>(count, 0x7FFFFFFF));
}

LONG DeleteKeyTree(const std::string& keyPath) {
    CRegistryKey root;
    // The wrapper only borrows the predefined key. Detach takes it back before the destructor
    // runs, so the wrapper doesn't end holding a handle it never opened.
    root.Attach(HKEY_CURRENT_USER);
    const LONG result = root.DeleteTree(keyPath.c_str());
    root.Detach();
    return result;
}

}  // namespace PageSizes
