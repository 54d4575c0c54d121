// The registry: keys and values under the predefined roots with Windows' error numbers and
// buffer rules, case-insensitive names, deterministic enumeration, handles that die with
// their key, hive files that keep every byte and survive damage, and writers in several
// threads and processes that never lose each other's changes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "handleapi.h"
#include "registry/StoreTestSupport.h"
#include "support/TemporaryMachine.h"
#include "synchapi.h"
#include "winerror.h"
#include "winreg.h"

namespace {

// The length comes from the view, so Bytes("abc") has three bytes and no NUL. Callers that want
// embedded or closing NULs pass a string_view with an explicit length.
std::vector<BYTE> Bytes(std::string_view text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// The status starts at -1, which is not ERROR_SUCCESS, so a result that was never filled in cannot
// pass for a successful read.
struct Queried {
    LONG status = -1;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Reads a value the way careful callers do: its size first, then its data.
Queried Query(HKEY key, const char* name) {
    Queried result;
    DWORD size = 0;
    // A null data pointer asks for the size and type only. A failure here, such as a missing
    // value, is returned at once with empty data.
    result.status = RegQueryValueExA(key, name, nullptr, &result.type, nullptr, &size);
    if (result.status != ERROR_SUCCESS)
        return result;
    result.data.resize(size);
    // For a value without bytes the vector is empty and its pointer may be null, which makes this
    // call a second size query; it succeeds all the same, and the data stays empty.
    result.status = RegQueryValueExA(key, name, nullptr, &result.type, result.data.data(), &size);
    result.data.resize(size);
    return result;
}

// An empty vector passes size 0, perhaps with a null pointer. That is a valid way to store no
// bytes, whereas a null pointer with a nonzero size is refused.
LONG Set(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data) {
    return RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// Handles made through Create and Open are collected in opened_ and closed after the test, so test
// bodies close only the handles they obtain directly. A failed call still adds its null handle;
// closing that returns an error which TearDown ignores.
class RegistryTest : public tovex::test::MachineTest {
protected:
    void TearDown() override {
        for (HKEY key : opened_)
            RegCloseKey(key);
    }

    // Creates (or opens) a key that the fixture closes at the end.
    HKEY Create(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        opened_.push_back(key);
        return key;
    }

    // Unlike Create, this fails the test when the key is missing, so tests also use it as a check
    // that a path exists.
    HKEY Open(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(parent, path, 0, access, &key), ERROR_SUCCESS) << path;
        opened_.push_back(key);
        return key;
    }

    // Each root has one file named after it, for example registry/HKEY_CURRENT_USER.reg below the
    // machine's root folder. Tests that work under another root must pass its name.
    std::filesystem::path HiveFile(const char* hive = "HKEY_CURRENT_USER") const {
        return RootFolder() / "registry" / (std::string(hive) + ".reg");
    }

    // Gives the hive file a new identity, as a write by another process would, so that the
    // next call reads it from the disk again.
    void TouchHiveFromOutside() {
        const auto content = ReadWholeFile(HiveFile());
        // Removing the file first forces the write below to create a new one instead of refilling
        // the old one in place. The content stays the same, so only the file's identity tells a
        // reader that it changed.
        std::filesystem::remove(HiveFile());
        WriteWholeFile(HiveFile(), content);
    }

    // Asks for index 0, 1, 2 and so on until the end is reported. Any other status fails the test
    // and returns the names found so far, so the loop cannot run on after an error.
    std::vector<std::string> SubkeyNames(HKEY key) {
        std::vector<std::string> names;
        for (DWORD index = 0;; ++index) {
            char name[256];
            // This must be set again on each round, because the call replaces the capacity with
            // the length of the name. The 256 bytes hold the longest key name, 255 characters, and
            // its NUL.
            DWORD length = sizeof name;
            const LONG status =
                RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    // Works like SubkeyNames, but value names may be far longer than key names. One of 256
    // characters or more would not fit and would end the list with a failed check, so use this
    // only for keys with short value names.
    std::vector<std::string> ValueNames(HKEY key) {
        std::vector<std::string> names;
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD length = sizeof name;
            const LONG status =
                RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    std::vector<HKEY> opened_;
};

// The constants are 32-bit numbers with the top bit set, widened as signed values. 0x80000001
// therefore becomes 0xFFFFFFFF80000001 in a 64-bit handle; widening it as unsigned would leave the
// upper half zero and fail the comparison.
TEST(RegistryConstants, PredefinedKeysHaveTheirSignExtendedValues) {
    const struct {
        HKEY key;
        std::uint64_t value;
    } cases[] = {
        {HKEY_CLASSES_ROOT, 0xFFFFFFFF80000000u},
        {HKEY_CURRENT_USER, 0xFFFFFFFF80000001u},
        {HKEY_LOCAL_MACHINE, 0xFFFFFFFF80000002u},
        {HKEY_USERS, 0xFFFFFFFF80000003u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.key), c.value);
}

TEST_F(RegistryTest, CreateMakesEveryMissingKeyOfAPathAndTellsWhetherItWasNew) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Maker\\Driver", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    opened_.push_back(key);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

    HKEY again = nullptr;
    // The same path in other letter case and with a trailing backslash must find the existing key.
    // The disposition variable still holds "created" from the first call, so the check below
    // proves that this call wrote it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\maker\\DRIVER\\", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    opened_.push_back(again);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // Every open gives a handle of its own, so closing one leaves the other usable. The value set
    // through one and read through the other shows that both lead to the same key.
    EXPECT_NE(again, key);

    // Each level exists on its own, and the same key is reached through either handle.
    HKEY maker = Open(HKEY_CURRENT_USER, "Software\\Maker");
    EXPECT_EQ(SubkeyNames(maker), std::vector<std::string>{"Driver"});
    ASSERT_EQ(Set(key, "Probe", REG_DWORD, {1, 2, 3, 4}), ERROR_SUCCESS);
    EXPECT_EQ(Query(again, "probe").data, (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST_F(RegistryTest, KeyPathsAreCheckedBeforeAnythingIsMade) {
    const std::string longName(256, 'k');
    // The limit for one key name is 255 characters: 256 is refused and 255 accepted. A single
    // trailing backslash is allowed, while a leading or doubled one is a bad path for creating and
    // for opening alike.
    const struct {
        std::string path;
        LONG create;
        LONG open;
    } cases[] = {
        {"\\Leading", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {"Double\\\\Backslash", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {longName, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {"Fine\\Path\\", ERROR_SUCCESS, ERROR_SUCCESS},
        {std::string(255, 'n'), ERROR_SUCCESS, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  c.create)
            << c.path;
        // After a refused create the handle is still null, and closing null merely returns an
        // error, so the loop needs no branch here.
        RegCloseKey(key);
        // The handle starts as a value that is not null, so the check below shows that a failed
        // open actively clears it.
        key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &key), c.open)
            << c.path;
        if (c.open != ERROR_SUCCESS) {
            EXPECT_EQ(key, nullptr) << "a failed open leaves no handle behind";
        }
        RegCloseKey(key);
    }
    // Only the two sound paths made keys.
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER),
              (std::vector<std::string>{"Fine", std::string(255, 'n')}));
}

TEST_F(RegistryTest, OpeningAMissingKeyFailsWithFileNotFound) {
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\Missing", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // The same path exists under HKEY_LOCAL_MACHINE at this point, so a lookup that mixed up the
    // roots would succeed here.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Maker", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND)
        << "hives are separate";
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, BadHandlesAreRefusedWithInvalidHandle) {
    HKEY closed = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Closed", &closed), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // The bad handles are a null one, a registry handle already closed, an arbitrary number, a
    // live handle of another kind, and a number one past HKEY_USERS that is not sign-extended.
    const HKEY badKeys[] = {nullptr, closed, reinterpret_cast<HKEY>(0x1234),
                            reinterpret_cast<HKEY>(event),
                            reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000004u))};

    // The calls pass arguments that would be acceptable with a good handle, so the handle is the
    // only thing to refuse. Twelve calls with five handles make sixty combinations, and the
    // failure message names the pair.
    const std::vector<std::function<LONG(HKEY)>> calls = {
        [](HKEY k) { return RegCloseKey(k); },
        [](HKEY k) { return RegFlushKey(k); },
        [](HKEY k) {
            HKEY out;
            return RegOpenKeyExA(k, "A", 0, KEY_READ, &out);
        },
        [](HKEY k) {
            HKEY out;
            return RegCreateKeyExA(k, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr);
        },
        [](HKEY k) { return RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, nullptr); },
        [](HKEY k) {
            const DWORD one = 1;
            return RegSetValueExA(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
        },
        [](HKEY k) { return RegDeleteValueA(k, "v"); },
        [](HKEY k) { return RegDeleteKeyA(k, "A"); },
        [](HKEY k) { return RegDeleteTreeA(k, nullptr); },
        [](HKEY k) {
            char name[8];
            DWORD length = sizeof name;
            return RegEnumKeyExA(k, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY k) {
            char name[8];
            DWORD length = sizeof name;
            return RegEnumValueA(k, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        },
        [](HKEY k) {
            DWORD count;
            return RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr);
        },
    };
    for (HKEY bad : badKeys) {
        for (std::size_t call = 0; call < calls.size(); ++call)
            EXPECT_EQ(calls[call](bad), ERROR_INVALID_HANDLE)
                << "call " << call << " with handle " << bad;
    }
    // RegCloseKey was among the calls made with this event, so a successful close here proves that
    // the registry refused the handle without closing it.
    EXPECT_TRUE(CloseHandle(event)) << "the kernel handle was not touched";
}

// A handle belongs to the key it was opened on and not to the path. Once the key is deleted, the
// handle keeps answering ERROR_KEY_DELETED, even after another key takes the same name.
TEST_F(RegistryTest, AHandleToADeletedKeyStaysDeadEvenWhenTheKeyIsMadeAgain) {
    HKEY doomed = Create(HKEY_CURRENT_USER, "Doomed");
    ASSERT_EQ(Set(doomed, "v", REG_BINARY, {1}), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "doomed"), ERROR_SUCCESS);

    EXPECT_EQ(Query(doomed, "v").status, ERROR_KEY_DELETED);
    EXPECT_EQ(Set(doomed, "v", REG_BINARY, {2}), ERROR_KEY_DELETED);
    Create(HKEY_CURRENT_USER, "Doomed");
    // This write is the risky one: if handles were looked up by path, it would land in the new
    // key.
    EXPECT_EQ(Set(doomed, "v", REG_BINARY, {3}), ERROR_KEY_DELETED);
    char name[8];
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(doomed, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyA(doomed, "Child", &child), ERROR_KEY_DELETED);
    // ERROR_FILE_NOT_FOUND means the new key is alive and has no such value, unlike the
    // ERROR_KEY_DELETED that the old handle gives.
    EXPECT_EQ(Query(Open(HKEY_CURRENT_USER, "Doomed"), "v").status, ERROR_FILE_NOT_FOUND)
        << "the new key does not inherit the old one's values";
}

TEST_F(RegistryTest, ValuesOfEveryTypeComeBackAsStored) {
    HKEY key = Create(HKEY_CURRENT_USER, "Types");
    const struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"Text", REG_SZ, Bytes(std::string_view("C:\\Program Files\\\0", 18))},
        {"Empty text", REG_SZ, {0}},
        {"Expand", REG_EXPAND_SZ, Bytes(std::string_view("%TEMP%\\x\0", 9))},
        {"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Blob", REG_BINARY, {0x00, 0xFF, 0x7F, 0x80}},
        {"No bytes", REG_BINARY, {}},
        {"List", REG_MULTI_SZ, Bytes(std::string_view("one\0two\0\0", 9))},
        {"Odd number", REG_DWORD, {1, 2}},
        {"None", REG_NONE, {9}},
        {"Private type", 0x12345678u, {1, 2, 3}},
    };
    for (const auto& c : cases)
        ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    // Reading starts only after all values are written, so a write that damaged an earlier value
    // would be noticed.
    for (const auto& c : cases) {
        const Queried read = Query(key, c.name);
        EXPECT_EQ(read.status, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(read.type, c.type) << c.name;
        EXPECT_EQ(read.data, c.data) << c.name;
    }
    EXPECT_EQ(Query(key, "Missing").status, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AShortBufferGetsMoreDataAndTheSizeNeeded) {
    HKEY key = Create(HKEY_CURRENT_USER, "Sizes");
    ASSERT_EQ(Set(key, "Text", REG_SZ, Bytes(std::string_view("hello\0", 6))), ERROR_SUCCESS);
    const struct {
        DWORD capacity;
        LONG status;
        DWORD sizeAfter;
    } cases[] = {{0, ERROR_MORE_DATA, 6},
                 {5, ERROR_MORE_DATA, 6},
                 {6, ERROR_SUCCESS, 6},
                 {64, ERROR_SUCCESS, 6}};
    for (const auto& c : cases) {
        // The extra byte keeps the pointer from being null when the capacity is 0. A null pointer
        // would turn the call into a size query, which succeeds instead of reporting
        // ERROR_MORE_DATA.
        std::vector<BYTE> buffer(c.capacity + 1, 'x');
        DWORD size = c.capacity;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, buffer.data(), &size), c.status)
            << c.capacity;
        EXPECT_EQ(size, c.sizeAfter) << c.capacity;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << "the type comes back even when short";
        // A short buffer receives nothing, not even the part that would fit, so callers must not
        // use its content after ERROR_MORE_DATA. The needed size, 6, has replaced the capacity and
        // can be used for the next try.
        if (c.status == ERROR_MORE_DATA)
            EXPECT_EQ(buffer[0], 'x') << "nothing is copied into a short buffer";
        else
            EXPECT_STREQ(reinterpret_cast<char*>(buffer.data()), "hello");
    }
}

TEST_F(RegistryTest, ATextStoredWithoutItsNulIsTerminatedOnlyWhereThereIsRoom) {
    HKEY key = Create(HKEY_CURRENT_USER, "Unterminated");
    ASSERT_EQ(Set(key, "Text", REG_SZ, Bytes("abc")), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "List", REG_MULTI_SZ, Bytes(std::string_view("a\0b", 3))), ERROR_SUCCESS);
    // The stored bytes are "abc" and "a\0b", three each. A text gets one NUL if a fourth byte is
    // free. A list wants two, so with capacity 4 it gets one and only with capacity 5 both.
    // Without room the call still succeeds, and the caller has a text without an end.
    const struct {
        const char* name;
        DWORD capacity;
        std::vector<BYTE> expected;  // the buffer after the call; 'x' was never written
    } cases[] = {
        {"Text", 3, {'a', 'b', 'c', 'x', 'x'}},
        {"Text", 4, {'a', 'b', 'c', 0, 'x'}},
        {"List", 4, {'a', 0, 'b', 0, 'x'}},
        {"List", 5, {'a', 0, 'b', 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> buffer(5, 'x');
        DWORD size = c.capacity;
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, buffer.data(), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(buffer, c.expected) << c.name << " into " << c.capacity;
        EXPECT_EQ(size, 3u) << "the size stays the stored size";
    }
}

TEST_F(RegistryTest, BadValueArgumentsAreRefused) {
    HKEY key = Create(HKEY_CURRENT_USER, "Arguments");
    ASSERT_EQ(Set(key, "v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    BYTE buffer[4];
    DWORD reserved = 0;
    DWORD size = sizeof buffer;
    // A buffer without a size is refused because the call could not know how much it may write.
    // The reserved argument must be null, even if it points to a zero.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, buffer, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "v", &reserved, nullptr, buffer, &size),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    // The longest value name is 16383 characters, so this one is a single character too long.
    EXPECT_EQ(RegSetValueExA(key, std::string(16384, 'n').c_str(), 0, REG_BINARY, buffer, 1),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Query(key, "v").data, (std::vector<BYTE>{1, 0, 0, 0})) << "nothing was changed";
}

TEST_F(RegistryTest, NamesIgnoreCaseKeepTheirSpellingAndNeverTouchTheFileSystem) {
    HKEY key = Create(HKEY_CURRENT_USER, "MiXed\\\xE9t\xE9");  // "été" in Windows-1252
    Open(HKEY_CURRENT_USER, "mixed\\\xC9T\xC9");               // "ÉTÉ"
    ASSERT_EQ(Set(key, "Value", REG_BINARY, {1}), ERROR_SUCCESS);
    // The second write finds the value despite its capitals and replaces the data but not the
    // name. One value remains, spelled as it was first written.
    ASSERT_EQ(Set(key, "VALUE", REG_BINARY, {2}), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Value"});
    EXPECT_EQ(Query(key, "vAlUe").data, std::vector<BYTE>{2});
    EXPECT_EQ(SubkeyNames(Open(HKEY_CURRENT_USER, "MIXED")), std::vector<std::string>{"\xE9t\xE9"});

    // Dots, slashes and backslashes are plain characters of names.
    const char* oddKeys[] = {"..", ".", "a/b", "..%2F..", "con"};
    for (const char* name : oddKeys)
        Create(key, name);
    // A value name is not split at backslashes as a key path is. This one is a single name, so the
    // shorter "..\.." below finds nothing.
    ASSERT_EQ(Set(key, "..\\..\\escape.reg", REG_BINARY, {7}), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "..\\..\\escape.reg").data, std::vector<BYTE>{7});
    EXPECT_EQ(Query(key, "..\\..").status, ERROR_FILE_NOT_FOUND);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RootFolder()))
        files.push_back(std::filesystem::relative(entry.path(), RootFolder()).string());
    // The walk lists a folder before its contents, so the whole machine holds just the registry
    // folder and one hive file. No key name became a path on the host, and no helper file was left
    // behind.
    EXPECT_EQ(files, (std::vector<std::string>{"registry", "registry/HKEY_CURRENT_USER.reg"}));
}

TEST_F(RegistryTest, SubkeysEnumerateInCaseInsensitiveOrderAndValuesInTheirOrder) {
    HKEY key = Create(HKEY_CURRENT_USER, "Order");
    for (const char* name : {"b", "_x", "A", "C", "a2"})
        Create(key, name);
    // By capital letters, byte by byte: '2' < 'B' < 'C' < '_'.
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"A", "a2", "b", "C", "_x"}));

    for (const char* name : {"zeta", "Alpha", "mid", ""})
        ASSERT_EQ(Set(key, name, REG_BINARY, {1}), ERROR_SUCCESS);
    // This overwrites Alpha with another type as well, and the value still keeps both its place
    // and its first spelling. Deleting mid closes the gap without reordering the rest.
    ASSERT_EQ(Set(key, "ALPHA", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(key, "MID"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"zeta", "Alpha", ""}))
        << "an overwritten value keeps its place";
    EXPECT_EQ(RegDeleteValueA(key, "mid"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationBuffersFollowTheCharacterCountRules) {
    HKEY key = Create(HKEY_CURRENT_USER, "Buffers");
    Create(key, "Five5");
    ASSERT_EQ(Set(key, "Name4", REG_BINARY, {1, 2, 3}), ERROR_SUCCESS);
    // On entry the length is the buffer's capacity with room for the NUL, and on return it is the
    // name's length without it. A five-character name therefore fails with capacity 5, although
    // the reported length is also 5; a caller has to add one before trying again.
    const struct {
        DWORD capacity;
        LONG status;
        DWORD lengthAfter;
    } cases[] = {{5, ERROR_MORE_DATA, 5}, {6, ERROR_SUCCESS, 5}, {40, ERROR_SUCCESS, 5}};
    for (const auto& c : cases) {
        char name[40] = {};
        DWORD length = c.capacity;
        EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  c.status);
        EXPECT_EQ(length, c.lengthAfter);
        length = c.capacity;
        EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  c.status);
        EXPECT_EQ(length, c.lengthAfter);
    }
    char name[40];
    DWORD length = sizeof name;
    BYTE data[2];
    DWORD size = sizeof data;
    DWORD type = 0;
    // The name fits, but the data needs three bytes and the buffer has two. The call reports
    // ERROR_MORE_DATA for the data, along with the needed size and the type.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(RegEnumValueA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyExA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, QueryInfoReportsCountsAndLongestNames) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Info");
    Create(key, "short");
    Create(key, "a much longer name");
    // The largest data and the longest name are put on different values on purpose. Each maximum
    // is taken over all values on its own, so 40 comes from v and the name length from the other.
    ASSERT_EQ(Set(key, "v", REG_BINARY, std::vector<BYTE>(40, 1)), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "longest value name", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, largestData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr,
                               &values, &longestName, &largestData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    // The lengths leave out the closing NUL, so a caller must add one when it sizes a name buffer
    // from them.
    EXPECT_EQ(longestSubkey, std::strlen("a much longer name"));
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(longestName, std::strlen("longest value name"));
    EXPECT_EQ(largestData, 40u);
}

TEST_F(RegistryTest, DeleteKeyTakesOnlyKeysWithoutSubkeysAndDeleteTreeTakesAll) {
    Create(HKEY_CURRENT_USER, "Top\\Middle\\Leaf");
    HKEY topKey = Open(HKEY_CURRENT_USER, "Top");
    ASSERT_EQ(Set(topKey, "kept", REG_BINARY, {1}), ERROR_SUCCESS);
    // A key that still has subkeys is refused with the same code as a missing right. Once Leaf is
    // gone, the identical call succeeds.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Top\\Middle"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Top\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED)
        << "a hive's root cannot go";
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Top\\Middle\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Top\\Middle"), ERROR_SUCCESS);

    Create(topKey, "A\\B\\C");
    Create(topKey, "D");
    EXPECT_EQ(RegDeleteTreeA(topKey, "A"), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(topKey), std::vector<std::string>{"D"});
    EXPECT_EQ(RegDeleteTreeA(topKey, "A"), ERROR_FILE_NOT_FOUND);
    // Without a subkey name the call empties the key behind the handle, subkeys and values alike,
    // but keeps the key. With a name, as above, the named key goes too.
    EXPECT_EQ(RegDeleteTreeA(topKey, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(topKey).empty());
    EXPECT_TRUE(ValueNames(topKey).empty());
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Top"})
        << "the key itself stays";
}

// Rights are fixed when a handle is opened and are checked on each call. KEY_SET_VALUE does not
// include reading, so the writer cannot even query the value it has just set.
TEST_F(RegistryTest, HandlesHoldOnlyTheRightsTheyWereOpenedWith) {
    Create(HKEY_CURRENT_USER, "Rights\\Existing");
    HKEY reader = Open(HKEY_CURRENT_USER, "Rights", KEY_READ);
    HKEY writer = Open(HKEY_CURRENT_USER, "Rights", KEY_SET_VALUE);
    EXPECT_EQ(Set(reader, "v", REG_BINARY, {1}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Set(writer, "v", REG_BINARY, {1}), ERROR_SUCCESS);
    EXPECT_EQ(Query(writer, "v").status, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Query(reader, "v").data, std::vector<BYTE>{1});

    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    // The parent handle has only KEY_READ, yet the handle asked for here may have full access: its
    // rights come from this call and not from the parent.
    EXPECT_EQ(
        RegCreateKeyExA(reader, "Existing", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
        ERROR_SUCCESS)
        << "opening what exists takes no right to create";
    RegCloseKey(sub);
    EXPECT_EQ(SubkeyNames(reader), std::vector<std::string>{"Existing"});
}

// The old forms return the caller's own handle when no subkey is named, so it must not be closed a
// second time. That is why `same` is neither closed here nor added to opened_.
TEST_F(RegistryTest, TheOldFormsHandBackTheSameHandleForNoSubkey) {
    HKEY key = Create(HKEY_CURRENT_USER, "Old");
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyA(key, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, key);
    EXPECT_EQ(RegCreateKeyA(key, "", &same), ERROR_SUCCESS);
    EXPECT_EQ(same, key);
    HKEY fresh = nullptr;
    EXPECT_EQ(RegOpenKeyExA(key, nullptr, 0, KEY_READ, &fresh), ERROR_SUCCESS);
    EXPECT_NE(fresh, key) << "the Ex form opens a new handle";
    EXPECT_EQ(RegCloseKey(fresh), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Old"})
        << "a predefined key stays usable after a close";
}

TEST_F(RegistryTest, EveryByteOfNamesAndValuesSurvivesTheHiveFile) {
    std::string allBytes;
    // Covers every byte a key name can carry. NUL would end the name and a backslash would split
    // the path, so the backslash is swapped for 'b'. That keeps the length at 255, the limit for
    // one name.
    for (int byte = 1; byte < 256; ++byte)
        allBytes += static_cast<char>(byte == '\\' ? 'b' : byte);
    // Values have no such limits, so this data begins with a NUL and ends with characters that
    // also occur as syntax in hive files, such as quotes, brackets and '%'.
    std::string allBytesWithNul = std::string(1, '\0') + allBytes + "\"%[]@=";
    ASSERT_EQ(allBytes.size(), 255u);  // the longest key name
    HKEY key = Create(HKEY_CURRENT_USER, allBytes.c_str());
    const struct {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"", REG_SZ, Bytes(allBytesWithNul + '\0')},
        {allBytes + "\\\"", REG_BINARY, Bytes(allBytesWithNul)},
        {"expand", REG_EXPAND_SZ, Bytes(allBytesWithNul)},  // not terminated
        {"unterminated", REG_SZ, Bytes("abc")},
        {"no bytes", REG_SZ, {}},
        {"list", REG_MULTI_SZ, Bytes(std::string_view("x\0\0y\0\0", 6))},
        {"short dword", REG_DWORD, {1, 2, 3}},
        {"qword", REG_QWORD, {0xFF, 0, 0, 0, 0, 0, 0, 0x80}},
    };
    for (const auto& c : cases)
        ASSERT_EQ(Set(key, c.name.c_str(), c.type, c.data), ERROR_SUCCESS);

    // Without this the values could be answered from memory, and the test would say nothing about
    // how they are written to the file and read back.
    TouchHiveFromOutside();
    HKEY reopened = Open(HKEY_CURRENT_USER, allBytes.c_str());
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{allBytes});
    for (const auto& c : cases) {
        const Queried read = Query(reopened, c.name.c_str());
        EXPECT_EQ(read.status, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.data, c.data);
    }
    // The file itself stays plain printable text.
    for (char byte : ReadWholeFile(HiveFile()))
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << int(byte);
}

TEST_F(RegistryTest, AChangeMadeByAnotherProcessIsSeenAtTheNextCall) {
    HKEY key = Create(HKEY_CURRENT_USER, "Shared");
    ASSERT_EQ(Set(key, "v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    // The child opens the key itself and reports success only if all three steps return 0. The
    // parent keeps the handle it opened before the child ran.
    ASSERT_TRUE(RunInChildProcesses(1, [](int) {
        HKEY child = nullptr;
        const DWORD two = 2;
        return RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_ALL_ACCESS, &child) == 0 &&
               RegSetValueExA(child, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4) ==
                   0 &&
               RegCreateKeyA(child, "FromChild", &child) == 0;
    }));
    // The old handle must show the new data without being opened again, so its key has to be found
    // again after the hive is reread.
    EXPECT_EQ(Query(key, "v").data, (std::vector<BYTE>{2, 0, 0, 0}));
    EXPECT_EQ(SubkeyNames(key), std::vector<std::string>{"FromChild"});
}

// The threads share one handle for the values while each also creates a subkey and holds its own
// handle, so value writes and key creation overlap in the same hive.
TEST_F(RegistryTest, WritersInSeveralThreadsLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kValuesEach = 20;
    HKEY key = Create(HKEY_CURRENT_USER, "Threads");
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([key, t] {
            HKEY own = nullptr;
            RegCreateKeyA(HKEY_CURRENT_USER, ("Threads\\Own" + std::to_string(t)).c_str(), &own);
            for (int i = 0; i < kValuesEach; ++i) {
                // The number names its writer: thread 2 stores 2005 for i = 5. A value that ended
                // up under another thread's name would therefore be noticed, not just a missing
                // one.
                const DWORD number = static_cast<DWORD>(t * 1000 + i);
                const auto name = "t" + std::to_string(t) + "v" + std::to_string(i);
                RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&number), 4);
            }
            RegCloseKey(own);
        });
    }
    for (auto& writer : writers)
        writer.join();
    TouchHiveFromOutside();  // count what reached the file, not what this process remembers
    // Expects 4 * 20 = 80 values and, below, one subkey per thread. The handle from before the
    // threads still works after the file is read again.
    EXPECT_EQ(ValueNames(key).size(), static_cast<std::size_t>(kThreads * kValuesEach));
    EXPECT_EQ(SubkeyNames(key).size(), static_cast<std::size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kValuesEach; ++i) {
            const auto name = "t" + std::to_string(t) + "v" + std::to_string(i);
            const DWORD number = static_cast<DWORD>(t * 1000 + i);
            // The expected bytes are taken from the number's own memory, just as the writers
            // passed them, so the comparison holds for either byte order.
            EXPECT_EQ(Query(key, name.c_str()).data,
                      std::vector<BYTE>(reinterpret_cast<const BYTE*>(&number),
                                        reinterpret_cast<const BYTE*>(&number) + 4));
        }
    }
}

TEST_F(RegistryTest, WritersInSeveralProcessesLoseNothing) {
    constexpr int kProcesses = 3;
    constexpr int kValuesEach = 15;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Processes");
    // Every child opens a handle of its own with only the right to set values, which is all it
    // needs. A failed step returns false and so fails the parent's assertion.
    ASSERT_TRUE(RunInChildProcesses(kProcesses, [](int process) {
        HKEY own = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Processes", 0, KEY_SET_VALUE, &own) != 0)
            return false;
        for (int i = 0; i < kValuesEach; ++i) {
            const auto name = "p" + std::to_string(process) + "v" + std::to_string(i);
            const BYTE data = static_cast<BYTE>(process);
            if (RegSetValueExA(own, name.c_str(), 0, REG_BINARY, &data, 1) != 0)
                return false;
        }
        return RegCloseKey(own) == 0;
    }));
    // The parent reads through the handle it opened before the children ran and must find all 3 *
    // 15 = 45 values.
    const auto names = ValueNames(key);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kProcesses * kValuesEach));
    for (int process = 0; process < kProcesses; ++process) {
        for (int i = 0; i < kValuesEach; ++i) {
            const auto name = "p" + std::to_string(process) + "v" + std::to_string(i);
            EXPECT_EQ(Query(key, name.c_str()).data, std::vector<BYTE>{static_cast<BYTE>(process)})
                << name;
        }
    }
}

// A hive file with damage in it: the sound part still loads, the damage is reported with the
// file and line, and the damaged file is kept aside untouched.
TEST_F(RegistryTest, ADamagedHiveKeepsItsSoundPartAndSetsTheDamagedFileAside) {
    const std::string head =
        "TOVEX-REGISTRY-HIVE 1\n"
        "next-serial 5\n"
        "[]\n"
        "[Software] #1\n"
        "\"Before\"=dword:00000007\n";
    // The tail begins with its own key line, so it can be understood whatever went wrong before
    // it. END marks a complete file.
    const std::string tail =
        "[Software\\Later] #2\n"
        "\"After\"=sz:\"still here\"\n"
        "END\n";
    // Each case adds one fault between head and tail or leaves the tail's end off. A missing END
    // is reported on the line after the last one: 6 when only the head is there, and 8 when two
    // more lines follow it. The two length cases go one character over the limits, 256 for a key
    // name and 16384 for a value name.
    const struct {
        const char* what;
        std::string content;
        std::size_t damagedLine;
        bool tailSurvives;
    } cases[] = {
        {"a line of unknown kind", head + "garbage\n" + tail, 6, true},
        {"bad hex", head + "\"Bad\"=binary:0g\n" + tail, 6, true},
        {"an unterminated quote", head + "\"Bad\"=sz:\"open\n" + tail, 6, true},
        {"a short dword", head + "\"Bad\"=dword:0001\n" + tail, 6, true},
        {"a broken key line", head + "[Software\\Broken\n\"Orphan\"=dword:00000001\n" + tail, 6,
         true},
        // A key that no call could name, and whose name would open its parent
        // (tests/fuzz/corpus/registry_hive/key_name_with_nul.reg).
        {"a key name with a NUL", head + "[Software\\A%00B] #3\n\"Orphan\"=dword:00000001\n" + tail,
         6, true},
        // Names no call could open, query or delete
        // (tests/fuzz/corpus/registry_hive/key_name_too_long.reg).
        {"a key name too long",
         head + "[Software\\" + std::string(256, 'k') + "] #3\n\"Orphan\"=dword:00000001\n" + tail,
         6, true},
        {"a value name too long",
         head + "\"" + std::string(16384, 'v') + "\"=dword:00000001\n" + tail, 6, true},
        {"a cut-short file", head + "[Software\\Later] #2\n\"After\"=sz:\"sti", 8, false},
        {"a file cut at a line end", head, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder also removes the damaged file set aside by the previous case.
        // Otherwise this case's copy would get a numbered name, and the check for the plain
        // .damaged name would read the old one.
        std::filesystem::remove_all(RootFolder() / "registry");
        std::filesystem::create_directories(RootFolder() / "registry");
        WriteWholeFile(HiveFile(), c.content);

        // Capturing must start before the open, because that first call loads the hive and reports
        // the damage.
        testing::internal::CaptureStderr();
        HKEY software = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software),
                  ERROR_SUCCESS);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(HiveFile().string() + ":" + std::to_string(c.damagedLine) + ":"),
                  std::string::npos)
            << log;

        EXPECT_EQ(Query(software, "Before").data, (std::vector<BYTE>{7, 0, 0, 0}));
        // The handle starts as null because some cases do not require this open to succeed, and it
        // is closed further down in either case.
        HKEY later = nullptr;
        const LONG opened =
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Later", 0, KEY_READ, &later);
        if (c.tailSurvives) {
            ASSERT_EQ(opened, ERROR_SUCCESS);
            // The file holds the text without its NUL, and loading adds it back: ten characters
            // and the NUL make 11 bytes.
            EXPECT_EQ(Query(later, "After").data, Bytes(std::string_view("still here\0", 11)));
        }
        RegCloseKey(later);
        RegCloseKey(software);

        // `+=` appends to the file name itself, giving HKEY_CURRENT_USER.reg.damaged; `/=` would
        // have made it a name inside a folder.
        auto aside = HiveFile();
        aside += ".damaged";
        EXPECT_EQ(ReadWholeFile(aside), c.content);
        // The hive was written back whole: it loads again without a complaint.
        TouchHiveFromOutside();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software),
                  ERROR_SUCCESS);
        RegCloseKey(software);
        // The tolerated damage must be gone from the hive after one load. If it were only skipped
        // in memory, each later load would report it again.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(RegistryTest, EachNewDamageIsKeptAsideUnderItsOwnName) {
    std::filesystem::create_directories(RootFolder() / "registry");
    const std::string damaged[] = {"not a hive at all", ""};
    // Creating the key after each damaged file makes the registry load it, set it aside and write
    // a sound hive in its place. The next round then overwrites that hive with the second damage.
    for (const auto& content : damaged) {
        WriteWholeFile(HiveFile(), content);
        testing::internal::CaptureStderr();
        Create(HKEY_CURRENT_USER, "Fresh");
        // The captured text is dropped on purpose: the damage report is expected here and checked
        // in the test above, and this only keeps it out of the test output.
        testing::internal::GetCapturedStderr();
    }
    auto first = HiveFile();
    first += ".damaged";
    auto second = HiveFile();
    second += ".damaged.2";
    // The first copy still has its own content, so setting the second aside did not overwrite it;
    // the second took the next free name.
    EXPECT_EQ(ReadWholeFile(first), damaged[0]);
    EXPECT_EQ(ReadWholeFile(second), damaged[1]);
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Fresh"});
}

}  // namespace
