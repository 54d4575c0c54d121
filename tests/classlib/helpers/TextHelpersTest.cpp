// The text helpers: roots of drive and network paths, character search, null-safe lengths, and
// texts naming the running module.
#include <gtest/gtest.h>

#include <string>

#include "files/ModuleNameFormatter.h"
#include "helpers/TextHelpers.h"

namespace {

// A root counts only with its closing backslash: \\server\share\dir has one after the share, while
// \\server\share and C:file do not and are refused.
TEST(TextHelpers, GetRootPathGivesTheDriveOrShareRoot) {
    struct Case {
        const char* path;
        bool found;
        const char* root;
    };
    const Case cases[] = {
        {"C:\\dir\\file", true, "C:\\"},
        {"\\\\server\\share\\dir", true, "\\\\server\\share\\"},
        {"\\\\server\\share", false, ""},
        {"\\\\server", false, ""},
        {"dir\\file", false, ""},
        {"C:file", false, ""},
        {"", false, ""},
    };
    for (const auto& root : cases) {
        char destination[64] = {};
        EXPECT_EQ(GetRootPath(root.path, destination, sizeof(destination)), root.found)
            << root.path;
        // The destination is compared only on success; what a failure leaves in it is not fixed
        // here.
        if (root.found) {
            EXPECT_STREQ(destination, root.root);
        }
    }
}

TEST(TextHelpers, GetRootPathRefusesADestinationTooSmall) {
    char destination[4] = {};
    EXPECT_FALSE(GetRootPath("\\\\server\\share\\dir", destination, sizeof(destination)));
    EXPECT_TRUE(GetRootPath("D:\\x", destination, sizeof(destination)));
    EXPECT_STREQ(destination, "D:\\");
}

TEST(TextHelpers, FindCharGivesTheFirstAndLastOccurrence) {
    const char* path = "C:\\a\\b.txt";
    // The backslashes stand at offsets 2 and 4, so the two searches must give different pointers
    // into the same text.
    EXPECT_EQ(FindChar(path, '\\'), path + 2);
    EXPECT_EQ(FindLastChar(path, '\\'), path + 4);
    EXPECT_EQ(FindChar(path, '/'), nullptr);
    EXPECT_EQ(FindLastChar(path, '/'), nullptr);
    EXPECT_EQ(FindChar(nullptr, 'a'), nullptr);
}

TEST(TextHelpers, NullTextsAreEmpty) {
    EXPECT_EQ(SafeStrLen(nullptr), 0u);
    EXPECT_EQ(SafeStrLen("abc"), 3u);
    char buffer[8] = "ab";
    // Adding a null text changes nothing, and the destination comes back as the result, so the
    // calls can be nested.
    EXPECT_EQ(SafeStrCat(buffer, nullptr), buffer);
    EXPECT_STREQ(SafeStrCat(buffer, "cd"), "abcd");
    EXPECT_STREQ(SafeStrCopy(buffer, "x"), "x");
}

TEST(ModuleNameFormatter, FillsTheFormatWithTheModulesTitle) {
    // A null handle selects the running program.
    SetModuleNameHandle(nullptr);
    char title[MAX_PATH];
    ASSERT_TRUE(GetModuleTitle(title, sizeof(title)));
    // The test program's module name is "classlib_tests.exe".
    EXPECT_STREQ(title, "classlib_tests");
    // Only the %s is an insert; the single percent sign before the bracket has to come through
    // unchanged.
    SetModuleNameFormat("%s settings (100%)");
    char text[MAX_PATH];
    ASSERT_TRUE(FormatModuleName(text, sizeof(text)));
    EXPECT_STREQ(text, "classlib_tests settings (100%)");
    // Eight bytes cannot hold the finished text, which is refused.
    char small[8];
    EXPECT_FALSE(FormatModuleName(small, sizeof(small)));
    // A format without an insert is refused too, even though the buffer is large enough.
    SetModuleNameFormat("no insert");
    EXPECT_FALSE(FormatModuleName(text, sizeof(text)));
}

}  // namespace
