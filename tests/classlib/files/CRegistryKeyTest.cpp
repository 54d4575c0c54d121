// The registry key: values of fixed sizes with defaults, texts that always end in a zero,
// whole trees deleted depth first, and a failed create or open that keeps the key held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/CRegistryKey.h"
#include "TestMachine.h"

namespace {

// Gives each test an open key under the current user. The other keys in the tests are opened
// relative to it through GetKey.
class RegistryKeyTest : public TestMachine {
protected:
    void SetUp() override {
        // The base class goes first here and last in TearDown, so the key is opened and closed
        // while the test machine is set up.
        TestMachine::SetUp();
        ASSERT_EQ(key_.CreateCurrentUser("Software\\Varkon Electronics Inc.\\Test"), 0);
    }
    void TearDown() override {
        key_.Close();
        TestMachine::TearDown();
    }
    CRegistryKey key_;
};

TEST_F(RegistryKeyTest, GetDWORDGivesTheValueOrTheDefault) {
    EXPECT_EQ(key_.GetDWORD("Missing", 77), 77u);
    ASSERT_EQ(key_.SetDWORD(0x12345678, "Number"), 0);
    EXPECT_EQ(key_.GetDWORD("Number", 77), 0x12345678u);
    const BYTE two[] = {0x34, 0x12};
    ASSERT_EQ(key_.SetBinary(two, "Short", 2), 0);
    // A value shorter than four bytes is filled up with zeros: 0x34, 0x12 reads as 0x1234, lowest
    // byte first.
    EXPECT_EQ(key_.GetDWORD("Short", 77), 0x1234u);
    const BYTE five[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(key_.SetBinary(five, "Long", 5), 0);
    // Five bytes do not fit into a DWORD, so the default is returned rather than the first four.
    // The 64-bit read below takes the same five and fills up with zeros.
    EXPECT_EQ(key_.GetDWORD("Long", 77), 77u);
    EXPECT_EQ(key_.GetQWORD("Long", 1, 2), 0x0000000504030201ull);
    // The defaults are passed as low and high half: 1 and 2 make 0x0000000200000001.
    EXPECT_EQ(key_.GetQWORD("Missing", 1, 2), 0x0000000200000001ull);
}

TEST_F(RegistryKeyTest, TextsKeepTheirTerminatingZero) {
    ASSERT_EQ(key_.SetString("", "Empty"), 0);
    DWORD type = 0;
    DWORD size = 16;
    BYTE data[16];
    // Reads past the class to see what is really stored: an empty text takes one byte, its zero.
    ASSERT_EQ(RegQueryValueExA(key_.GetKey(), "Empty", nullptr, &type, data, &size), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 0);

    key_.SetString("scanner", "Name");
    char text[16];
    EXPECT_STREQ(key_.GetString("Name", text, sizeof(text)), "scanner");
    char small[4];
    // "scanner" needs eight bytes with its zero. A buffer of four gives null instead of a cut
    // text.
    EXPECT_EQ(key_.GetString("Name", small, sizeof(small)), nullptr);

    // A stored text without its zero is still handed out terminated.
    ASSERT_EQ(
        RegSetValueExA(key_.GetKey(), "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
        0);
    // Filled with 'x' so that a missing terminator would show up in the comparison.
    std::memset(text, 'x', sizeof(text));
    EXPECT_STREQ(key_.GetString("Bare", text, sizeof(text)), "abc");
    char exact[3];
    // The three stored bytes would fit, but the zero to be added would not, so the call fails.
    EXPECT_EQ(key_.GetString("Bare", exact, sizeof(exact)), nullptr);
}

TEST_F(RegistryKeyTest, QwordsAreNotWritten) {
    EXPECT_EQ(key_.SetQWORD(1, 2, "Big"), ERROR_INVALID_PARAMETER);
    // The default of 5 comes back, so the refused write left no value behind.
    EXPECT_EQ(key_.GetDWORD("Big", 5), 5u);
}

TEST_F(RegistryKeyTest, DeleteTreeRemovesGrandchildrenFirst) {
    CRegistryKey grandchild;
    // One call makes all three levels, Tree, Child and Grandchild.
    ASSERT_EQ(grandchild.Create(key_.GetKey(), "Tree\\Child\\Grandchild"), 0);
    grandchild.SetDWORD(1, "Value");
    grandchild.Close();
    CRegistryKey sibling;
    ASSERT_EQ(sibling.Create(key_.GetKey(), "Tree\\Sibling"), 0);
    sibling.Close();
    // A plain delete refuses a key that still has subkeys, so DeleteTree has to remove the lower
    // levels first.
    EXPECT_NE(key_.DeleteKey("Tree"), 0);
    EXPECT_EQ(key_.DeleteTree("Tree"), 0);
    CRegistryKey gone;
    EXPECT_EQ(gone.Open(key_.GetKey(), "Tree", KEY_READ), ERROR_FILE_NOT_FOUND);
    // The second call finds nothing and reports that, so callers must expect this code when the
    // tree may already be gone.
    EXPECT_EQ(key_.DeleteTree("Tree"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, FailedOpenKeepsTheKeyAndCloseWithoutKeyIsFine) {
    HKEY held = key_.GetKey();
    EXPECT_EQ(key_.Open(HKEY_CURRENT_USER, "Software\\No such key", KEY_READ),
              ERROR_FILE_NOT_FOUND);
    // A failed open must not close or replace the held key, and the write that follows shows it
    // still works.
    EXPECT_EQ(key_.GetKey(), held);
    EXPECT_EQ(key_.SetDWORD(3, "StillUsable"), 0);

    CRegistryKey empty;
    EXPECT_EQ(empty.Close(), 0);
}

TEST_F(RegistryKeyTest, CreateReportsWhetherTheKeyIsNew) {
    CRegistryKey key;
    DWORD disposition = 0;
    ASSERT_EQ(key.Create(key_.GetKey(), "Fresh", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &disposition),
              0);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The same object is used again without a Close. The key exists by now, so the disposition
    // changes from created to opened.
    ASSERT_EQ(key.Create(key_.GetKey(), "Fresh", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &disposition),
              0);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
}

TEST_F(RegistryKeyTest, WriteStringValueMakesTheSubkey) {
    // The arguments are subkey, text and value name, in that order. The subkey does not exist
    // before the call, which makes it and leaves the text to be read through a key of its own.
    EXPECT_EQ(key_.WriteStringValue("General", "C:\\Folder", "Path"), 0);
    CRegistryKey general;
    ASSERT_EQ(general.Open(key_.GetKey(), "General", KEY_READ), 0);
    char text[32];
    EXPECT_STREQ(general.GetString("Path", text, sizeof(text)), "C:\\Folder");
}

}  // namespace
