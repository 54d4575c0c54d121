// Profiles (INI files): values read as Windows reads them (trimmed, unquoted, case-insensitive
// names, first of duplicates), lists and truncation with Windows' counts, writes that keep
// every other line and cannot inject lines, file names resolved to the Windows folder or a
// machine path, and writers in several threads and processes that never lose each other's
// keys.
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

#include "errhandlingapi.h"
#include "profileapi.h"
#include "registry/StoreTestSupport.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "winerror.h"

namespace {

// A list returned by the profile functions: texts ending with NULs, the list with one more.
std::vector<std::string> SplitList(const char* buffer) {
    // Each step jumps over one text and its NUL, and the walk stops at a text of length zero,
    // which is the list's extra NUL. The bytes "S\0T\0\0" give S and T. A buffer without that
    // second NUL would send the loop past its end.
    std::vector<std::string> items;
    for (const char* item = buffer; *item != '\0'; item += std::strlen(item) + 1)
        items.emplace_back(item);
    return items;
}

// Profile and Text go straight to the host file, while Get goes through the profile functions. A
// test can therefore set up exact bytes, act through the API and compare exact bytes again, line
// breaks included.
class ProfileTest : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        windowsFolder_ = MachineFolder("C:\\Windows");
        // With an empty path, `windowsFolder_ / name` would be a bare relative name and the tests
        // would write into the current directory. A fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_FALSE(windowsFolder_.empty());
    }

    // Puts `content` into a profile in the Windows folder and returns its bare name.
    const char* Profile(std::string_view content, const char* name = "test.ini") {
        WriteWholeFile(windowsFolder_ / name, content);
        return name;
    }

    std::string Text(const char* name = "test.ini") { return ReadWholeFile(windowsFolder_ / name); }

    // The fallback "default" lets a caller tell a missing key from one whose value is empty. The
    // buffer limits this helper to values of at most 255 characters; longer ones would come back
    // cut.
    std::string Get(const char* section, const char* key, const char* fallback = "default",
                    const char* file = "test.ini") {
        char buffer[256];
        const DWORD count =
            GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, file);
        // The returned count leaves out the closing NUL, so it must equal the text's length.
        // Checking it here covers every test that reads through Get.
        EXPECT_EQ(count, std::strlen(buffer));
        return buffer;
    }

    std::filesystem::path windowsFolder_;
};

TEST_F(ProfileTest, ValuesAreReadTrimmedUnquotedAndByNameWithoutRegardToCase) {
    Profile(
        "orphan=before any section\r\n"
        "[Main]\r\n"
        "  Spaced  =   padded value   \r\n"
        "Quoted=\"  inside quotes  \"\r\n"
        "Single='single'\r\n"
        "Mismatched=\"half'\r\n"
        "Lonely=\"\r\n"
        ";Commented=no\r\n"
        "no equals sign here\r\n"
        "Twice=first\r\n"
        "twice=second\r\n"
        "Empty=\r\n"
        "Path=C:\\dir\\file.ini = x\r\n"
        "\xE9t\xE9=accented\r\n"
        "[main]\r\n"
        "Later=from the second [Main]\r\n");
    // A value loses one pair of quotes only when both ends carry the same kind: 'single' is
    // stripped, "half' is kept, and a lone quote is no pair. The blanks inside the quotes survive
    // because trimming happens before unquoting. Only the first '=' splits a line, so Path keeps
    // its " = x". The second [main] is not merged into the first, which is why Later is not found.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Main", "Spaced", "padded value"},
        {"MAIN", "spaced", "padded value"},
        {"  Main  ", "  Spaced ", "padded value"},
        {"Main", "Quoted", "  inside quotes  "},
        {"Main", "Single", "single"},
        {"Main", "Mismatched", "\"half'"},
        {"Main", "Lonely", "\""},
        {"Main", ";Commented", "default"},
        {"Main", "no equals sign here", "default"},
        {"Main", "Twice", "first"},
        {"Main", "Empty", ""},
        {"Main", "Path", "C:\\dir\\file.ini = x"},
        {"Main", "\xC9T\xC9", "accented"},
        {"Main", "Later", "default"},
        {"Main", "orphan", "default"},
        {"Missing", "Spaced", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

// Only trailing blanks go: "  fallback  " comes back as "  fallback" with its leading blanks. A
// null default counts as an empty text.
TEST_F(ProfileTest, TheDefaultComesBackWithoutTrailingBlanks) {
    Profile("[S]\nk=v\n");
    EXPECT_EQ(Get("S", "missing", "  fallback  "), "  fallback");
    EXPECT_EQ(Get("S", "missing", nullptr), "");
    // The last error is cleared first, so the code checked below can only come from this read. A
    // missing file still yields the default, and the error code is what tells the two situations
    // apart.
    SetLastError(0);
    EXPECT_EQ(Get("S", "k", "d", "absent.ini"), "d");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Names are compared without regard to case and the first spelling wins, so B=3 adds nothing after
// b=1. The comment line and the line d without '=' are no keys, and e belongs to the repeated
// section, which is not looked at.
TEST_F(ProfileTest, NullSectionOrKeyListsNamesEachOnceInFileOrder) {
    Profile("[First]\nb=1\nA=2\nB=3\n; c=4\nd\n[Second]\n[FIRST]\ne=5\n");
    char buffer[256];
    DWORD count =
        GetPrivateProfileStringA(nullptr, "ignored", "x", buffer, sizeof buffer, "test.ini");
    EXPECT_EQ(SplitList(buffer), (std::vector<std::string>{"First", "Second"}));
    // The count includes the NUL after each name but not the one that closes the list: 6 for First
    // and 7 for Second make 13.
    EXPECT_EQ(count, std::strlen("First") + 1 + std::strlen("Second") + 1);
    count = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, "test.ini");
    EXPECT_EQ(SplitList(buffer), (std::vector<std::string>{"First", "Second"}));
    count = GetPrivateProfileStringA("first", nullptr, "x", buffer, sizeof buffer, "test.ini");
    EXPECT_EQ(SplitList(buffer), (std::vector<std::string>{"b", "A"}));
    EXPECT_EQ(count, 4u);
    count = GetPrivateProfileStringA("Missing", nullptr, "x", buffer, sizeof buffer, "test.ini");
    EXPECT_EQ(count, 0u);
    // An empty list is still closed with two NULs, so a caller that walks it like SplitList stops
    // at once.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '\0');
}

TEST_F(ProfileTest, TruncationFollowsTheWindowsCounts) {
    Profile("[S]\nvalue=abcdef\n[T]\n");
    // A single value that is cut returns size - 1 and ends with one NUL, while a cut list returns
    // size - 2 and ends with two. The list of S and T needs five bytes: with size 4, two
    // characters are copied, "S\0", and two NULs follow. The last row shows that a cut may fall
    // inside a name, leaving "valu" of "value".
    const struct {
        const char* section;
        const char* key;  // null lists the keys, a null section lists the sections
        DWORD size;
        DWORD result;
        std::string buffer;  // the bytes written, NULs included
    } cases[] = {
        {"S", "value", 8, 6, std::string("abcdef\0", 7)},
        {"S", "value", 7, 6, std::string("abcdef\0", 7)},
        {"S", "value", 6, 5, std::string("abcde\0", 6)},
        {"S", "value", 1, 0, std::string("\0", 1)},
        {nullptr, "k", 6, 4, std::string("S\0T\0\0", 5)},  // "S\0T\0" and the final NUL
        {nullptr, "k", 5, 4, std::string("S\0T\0\0", 5)},  // fits exactly
        {nullptr, "k", 4, 2, std::string("S\0\0\0", 4)},   // cut: size - 2
        {nullptr, "k", 3, 1, std::string("S\0\0", 3)},
        {nullptr, "k", 2, 0, std::string("\0\0", 2)},
        {"S", nullptr, 6, 4, std::string("valu\0\0", 6)},
    };
    // The buffer is longer than every size in the table and filled with 'x', so a byte written
    // past the stated size shows up in the last check.
    for (const auto& c : cases) {
        std::string buffer(16, 'x');
        const DWORD result =
            GetPrivateProfileStringA(c.section, c.key, "", buffer.data(), c.size, "test.ini");
        EXPECT_EQ(result, c.result) << (c.key ? c.key : "keys") << " size " << c.size;
        EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer) << "size " << c.size;
        EXPECT_EQ(buffer.substr(c.size), std::string(16 - c.size, 'x'))
            << "nothing beyond the buffer";
    }
}

TEST_F(ProfileTest, IntegersAreReadAsWindowsReadsThem) {
    Profile(
        "[N]\nplain=42\nnegative=-5\nplus=+7\ntrailing=12abc\nletters=abc\nempty=\n"
        "hex=0x10\nquoted=\"9\"\npadded=   8   \nhexcapitals=0X1F\nnegativehex=-0x1f\n"
        "blank=   \nquotedempty=\"\"\n");
    // Reading stops at the first character that is no digit, so 12abc gives 12 and abc gives 0
    // rather than the default. Negative numbers come back as their unsigned bit pattern, which is
    // why the expected values are casts. With -1 as the default, a defaulted result cannot be
    // mistaken for the 0 of unreadable letters.
    const struct {
        const char* key;
        UINT expected;
    } cases[] = {
        {"plain", 42},
        {"negative", static_cast<UINT>(-5)},
        {"plus", 7},
        {"trailing", 12},
        {"letters", 0},
        {"quoted", 9},
        {"padded", 8},
        // Windows reads a "0x" prefix as hexadecimal.
        {"hex", 16},
        {"hexcapitals", 31},
        {"negativehex", static_cast<UINT>(-31)},
        // A value with nothing in it gives the default, as a missing key does.
        {"empty", static_cast<UINT>(-1)},
        {"blank", static_cast<UINT>(-1)},
        {"quotedempty", static_cast<UINT>(-1)},
        {"missing", static_cast<UINT>(-1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, -1, "test.ini"), c.expected) << c.key;
    EXPECT_EQ(GetPrivateProfileIntA("N", "plain", 3, "absent.ini"), 3u);
}

TEST_F(ProfileTest, ASectionIsReadAsItsLinesAndCutWithTwoNuls) {
    // A line without '=' is listed as it stands (trimmed), as Windows lists it; comments and
    // blank lines are not.
    Profile("[S]\n; note\n a = 1 \n  plain line \nb=\"2\"\n\n[T]\nc=3\n");
    // Blanks around the '=' disappear, so " a = 1 " is listed as a=1. The quotes of b stay, unlike
    // in a read of the single value.
    const std::vector<std::string> expected = {"a=1", "plain line", "b=\"2\""};
    char buffer[64];
    DWORD count = GetPrivateProfileSectionA("s", buffer, sizeof buffer, "test.ini");
    EXPECT_EQ(SplitList(buffer), expected);
    EXPECT_EQ(count,
              std::strlen("a=1") + 1 + std::strlen("plain line") + 1 + std::strlen("b=\"2\"") + 1);

    // Callers grow the buffer while the count is size - 2.
    DWORD size = 4;
    std::vector<char> grown;
    // The three lines take 4 + 11 + 6 = 21 characters. Sizes 4, 8 and 16 return 2, 6 and 14, each
    // size - 2, so the loop doubles again; size 32 returns 21 and ends it.
    for (;; size *= 2) {
        grown.assign(size, 'x');
        count = GetPrivateProfileSectionA("S", grown.data(), size, "test.ini");
        if (count + 2 != size)
            break;
        EXPECT_EQ(grown[size - 2], '\0');
        EXPECT_EQ(grown[size - 1], '\0');
    }
    EXPECT_EQ(SplitList(grown.data()), expected);
    EXPECT_EQ(GetPrivateProfileSectionA("Missing", buffer, sizeof buffer, "test.ini"), 0u);
}

// A NUL byte in a file ends what its line says, as it ends the text a caller gets; the rest of
// the line stays in the file (tests/fuzz/corpus/tag_restore_file/nul_in_value).
TEST_F(ProfileTest, ANulByteEndsWhatALineSays) {
    using namespace std::string_literals;
    // The `s` suffix is needed: it builds the string from the literal's full length, whereas a
    // conversion from a plain char pointer would stop at the first embedded NUL.
    const std::string content = "[S]\r\nSize=A4\r\0x=1\r\nplain\0y=2\r\nz=3\r\n"s;
    Profile(content);
    EXPECT_EQ(Get("S", "Size"), "A4");
    EXPECT_EQ(Get("S", "x"), "default");
    EXPECT_EQ(Get("S", "y"), "default");
    char buffer[64];
    GetPrivateProfileSectionA("S", buffer, sizeof buffer, "test.ini");
    EXPECT_EQ(SplitList(buffer), (std::vector<std::string>{"Size=A4", "plain", "z=3"}));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "z", "4", "test.ini"));
    // Only the line of z differs. The bytes behind the NULs, which no read returns, are still in
    // the file after the rewrite.
    EXPECT_EQ(Text(), "[S]\r\nSize=A4\r\0x=1\r\nplain\0y=2\r\nz=4\r\n"s);
}

TEST_F(ProfileTest, WritesChangeOnlyTheLinesTheyMust) {
    Profile(
        "; machine settings\n"
        "[Main]\n"
        "Key=old\n"
        "; keep this comment\n"
        "odd line without equals\n"
        "\n"
        "[Other]\n"
        "x=1\n");
    // The key is found despite its other case, and the line keeps the spelling already in the
    // file, so the result is Key=new and not KEY=new.
    ASSERT_TRUE(WritePrivateProfileStringA("main", "KEY", "new", "test.ini"));
    // A new key goes after the section's last line that is not blank, so it lands before the empty
    // line that separates [Main] from [Other]. The value is stored with its blanks, and only
    // reading trims them.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Added", " spaced ", "test.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", "test.ini"));
    // A null value deletes the key's line but leaves the header [Other] in place, even with no
    // keys under it. Deleting a key that does not exist, as the next call does, also counts as
    // success.
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "x", nullptr, "test.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "never there", nullptr, "test.ini"));
    EXPECT_EQ(Text(),
              "; machine settings\n"
              "[Main]\n"
              "Key=new\n"
              "; keep this comment\n"
              "odd line without equals\n"
              "Added= spaced \n"
              "\n"
              "[Other]\n"
              "[New]\n"
              "k=v\n");
    EXPECT_EQ(Get("Main", "Added"), "spaced");

    // A null key deletes the whole section, header included.
    ASSERT_TRUE(WritePrivateProfileStringA("OTHER", nullptr, nullptr, "test.ini"));
    EXPECT_EQ(Text().find("[Other]"), std::string::npos);
    EXPECT_EQ(Get("New", "k"), "v");
}

// The expected bytes show how the break is chosen: a file made by the write gets CR LF, and an
// existing CR LF file gets its new line in the same style. The test above covers a file with bare
// LF.
TEST_F(ProfileTest, ANewFileGetsWindowsLineBreaksAndAnOldOneKeepsItsOwn) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "fresh.ini"));
    EXPECT_EQ(Text("fresh.ini"), "[S]\r\nk=v\r\n");
    Profile("[S]\r\nk=v\r\n", "crlf.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "j", "w", "crlf.ini"));
    EXPECT_EQ(Text("crlf.ini"), "[S]\r\nk=v\r\nj=w\r\n");
}

TEST_F(ProfileTest, WritingASectionReplacesAllOfItAndItsDuplicates) {
    Profile("[A]\nold=1\n; gone too\n\n[B]\nb=1\n[a]\ndup=1\n");
    // The literal's own hidden NUL follows the written one and closes the list, so the explicit
    // `\0` at the end is needed.
    const char entries[] = "x=1\0y = 2\0plain\0";
    ASSERT_TRUE(WritePrivateProfileSectionA("A", entries, "test.ini"));
    // Everything up to the section's trailing blank line is replaced, comment included, and the
    // later [a] goes entirely. Entries are stored as given, so "y = 2" keeps its blanks in the
    // file and reads back as 2.
    EXPECT_EQ(Text(), "[A]\nx=1\ny = 2\nplain\n\n[B]\nb=1\n");
    EXPECT_EQ(Get("A", "y"), "2");

    ASSERT_TRUE(WritePrivateProfileSectionA("C", "c=3\0", "test.ini"));
    EXPECT_EQ(Get("C", "c"), "3");
    // With null entries the section is removed together with its trailing blank line, so [B]
    // becomes the first line of the file.
    ASSERT_TRUE(WritePrivateProfileSectionA("A", nullptr, "test.ini"));
    EXPECT_EQ(Text(), "[B]\nb=1\n[C]\nc=3\n");
}

TEST_F(ProfileTest, NothingWrittenCanBreakTheFileIntoOtherLines) {
    Profile("[S]\nk=1\n");
    // The value is cut at its first line break and the write still succeeds, so the caller gets no
    // sign that text was dropped.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "first\r\n[Evil]\r\nkey=x", "test.ini"));
    EXPECT_EQ(Get("S", "k"), "first");
    EXPECT_EQ(Get("Evil", "key"), "default");

    // Names are refused rather than cut, because each of these would read back as something else:
    // "a=b" would become key a with value "b=v", "[Section" a header and ";comment" a comment.
    const struct {
        const char* section;
        const char* key;
    } refused[] = {
        {"Bad]Name", "k"}, {"Two\nLines", "k"}, {"S", "a=b"},
        {"S", "[Section"}, {"S", ";comment"},   {"S", "line\rbreak"},
    };
    for (const auto& c : refused) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, "v", "test.ini")) << c.key;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    // The sound first entry is not written either: one bad entry refuses the whole call.
    EXPECT_FALSE(WritePrivateProfileSectionA("S", "ok=1\0[Injected]\0", "test.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Text(), "[S]\nk=first\n") << "refused writes changed nothing";
}

TEST_F(ProfileTest, FileNamesResolveToTheWindowsFolderOrAMachinePath) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "bare", "Bare.ini"));
    EXPECT_TRUE(std::filesystem::exists(windowsFolder_ / "Bare.ini"));
    // The bare name and the full path reach the same file, and the path is matched without regard
    // to case even though the host file was created as Bare.ini.
    EXPECT_EQ(Get("S", "k", "", "C:\\WINDOWS\\bare.INI"), "bare");

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\No Such Folder\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A write creates a missing file but never its folder, which is why C:\Data is made by hand
    // below.
    EXPECT_FALSE(std::filesystem::exists(RootFolder() / "drive_c" / "No Such Folder"));

    const auto data = tovex::platform::HostPath("C:\\Data");
    ASSERT_TRUE(data.has_value());
    std::filesystem::create_directories(*data);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "pathed", "C:\\Data\\x.ini"));
    EXPECT_EQ(ReadWholeFile(*data / "x.ini"), "[S]\r\nk=pathed\r\n");

    const char* refusedNames[] = {"..", "", "C:\\..\\..\\outside.ini", "bad|name.ini"};
    for (const char* name : refusedNames) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", name)) << name;
        EXPECT_NE(GetLastError(), 0u) << name;
        // A refused name acts like a missing file for a reader: the default comes back.
        EXPECT_EQ(Get("S", "k", "unread", name), "unread") << name;
    }
}

TEST_F(ProfileTest, TheWinIniFormsUseWinIniInTheWindowsFolder) {
    ASSERT_TRUE(WriteProfileStringA("Devices", "Scanner", "1"));
    EXPECT_EQ(Text("win.ini"), "[Devices]\r\nScanner=1\r\n");
    char buffer[16];
    EXPECT_EQ(GetProfileStringA("devices", "SCANNER", "", buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(GetProfileIntA("Devices", "Scanner", 0), 1u);
    // A null file name means win.ini here, so this call sees the key written through the form
    // without a file name.
    EXPECT_EQ(GetPrivateProfileIntA("Devices", "Scanner", 0, nullptr), 1u);
}

TEST_F(ProfileTest, ReadsSeeWhatWasWrittenFromOutsideAtOnce) {
    Profile("[S]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 0, "test.ini"), 1u);
    // The new content has the same length as the old one, so a check of the file's size alone
    // would miss the change and still return 1.
    Profile("[S]\nk=2\n");
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 0, "test.ini"), 2u);
}

// Each write changes one line of a file all threads share, so two overlapping writers could drop
// each other's key if reading, changing and replacing the file were not one step.
TEST_F(ProfileTest, WritersInSeveralThreadsLoseNoKey) {
    constexpr int kThreads = 4;
    constexpr int kKeysEach = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable moves on while the
        // thread runs.
        writers.emplace_back([t] {
            for (int i = 0; i < kKeysEach; ++i) {
                const auto key = "t" + std::to_string(t) + "k" + std::to_string(i);
                WritePrivateProfileStringA("Shared", key.c_str(), std::to_string(i).c_str(),
                                           "threads.ini");
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeysEach; ++i) {
            const auto key = "t" + std::to_string(t) + "k" + std::to_string(i);
            // The default -1 matches no written number, so a lost key cannot pass as a stored one.
            EXPECT_EQ(GetPrivateProfileIntA("Shared", key.c_str(), -1, "threads.ini"),
                      static_cast<UINT>(i))
                << key;
        }
    }
}

TEST_F(ProfileTest, WritersInSeveralProcessesLoseNoKey) {
    constexpr int kProcesses = 3;
    constexpr int kKeysEach = 20;
    Profile("; shared by several processes\n[Shared]\n", "processes.ini");
    // The return value is the child's verdict: a failed write makes it false, which must reach the
    // parent because a gtest failure recorded in another process would not.
    ASSERT_TRUE(RunInChildProcesses(kProcesses, [](int process) {
        for (int i = 0; i < kKeysEach; ++i) {
            const auto key = "p" + std::to_string(process) + "k" + std::to_string(i);
            if (!WritePrivateProfileStringA("Shared", key.c_str(), std::to_string(process).c_str(),
                                            "processes.ini"))
                return false;
        }
        return true;
    }));
    // Sixty names of four or five characters, each with its NUL, take 330 bytes, so this list is
    // not cut and the count below is complete.
    char buffer[4096];
    GetPrivateProfileStringA("Shared", nullptr, "", buffer, sizeof buffer, "processes.ini");
    EXPECT_EQ(SplitList(buffer).size(), static_cast<std::size_t>(kProcesses * kKeysEach));
    for (int process = 0; process < kProcesses; ++process) {
        for (int i = 0; i < kKeysEach; ++i) {
            const auto key = "p" + std::to_string(process) + "k" + std::to_string(i);
            EXPECT_EQ(GetPrivateProfileIntA("Shared", key.c_str(), -1, "processes.ini"),
                      static_cast<UINT>(process))
                << key;
        }
    }
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the comment is still the first line after all the rewriting.
    EXPECT_EQ(Text("processes.ini").rfind("; shared by several processes\n", 0), 0u);
}

}  // namespace
