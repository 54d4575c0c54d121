// The driver log and its relatives: rotation of the numbered logs as each WriteLog mode says,
// line stamps with the thread's tag and the log clock, the error log written whatever the
// switches say, the debug image dumps (one file per page), the switches read from setscan.ini,
// and no writing through links planted in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "image/DebugImageDump.h"
#include "logs/DriverLog.h"
#include "logs/LogClock.h"
#include "support/BuildFolder.h"
#include "tovex/module_testing.h"
#include "tovex/wait_testing.h"
#include "TestMachine.h"
#include "shlobj.h"
#include "windows.h"

namespace {

// The log's switches, its line count and the current debug image name live outside the fixture and
// would carry over from one test to the next, so both ends of a test reset them.
class DriverLogTest : public TestMachine {
protected:
    // The base class goes first because the temporary folder is looked up on the machine it sets
    // up. Host then turns the Windows path into one that std::filesystem can use.
    void SetUp() override {
        TestMachine::SetUp();
        CloseDriverLog();
        ClearDebugImageName();
        char folder[MAX_PATH + 1] = {};
        ASSERT_GT(GetTempPathA(sizeof(folder), folder), 0u);
        temporary_ = Host(folder);
        ASSERT_FALSE(temporary_.empty());
    }
    // The switches go off and the log is closed before the base class takes the machine down.
    void TearDown() override {
        SetDriverLogSwitches(0, 0, false);
        CloseDriverLog();
        TestMachine::TearDown();
    }

    // An empty suffix names the current log; "0" is the most recently rotated one and "10" the
    // oldest used in these tests.
    std::filesystem::path LogPath(const std::string& suffix = "") const {
        return temporary_ / (std::string(kDriverLogBaseName) + suffix + ".LOG");
    }
    static std::string ReadAll(const std::filesystem::path& path) { return ReadHostFile(path); }
    // Existing content is replaced. Binary mode keeps line ends as given, and the temporary stream
    // closes at the end of the statement, so the bytes are in the file when the call returns.
    static void WriteAll(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A line counts once its CR LF is there; text after the last line end is dropped. "a\r\nb"
    // gives one line, "a", so a half-written line would show up as a missing one.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    std::filesystem::path temporary_;
};

// True when `text` has the shape: '#' stands for one digit, '*' for one or more digits, '%'
// for one lower-case hexadecimal digit; every other character stands for itself.
bool HasShape(const std::string& text, const std::string& shape) {
    size_t at = 0;
    for (char wanted : shape) {
        if (wanted == '#' || wanted == '*') {
            size_t digits = 0;
            // For '#' the loop stops after one digit, while '*' takes the whole run. A digit that
            // follows '*' in a shape can therefore never match. The cast is needed because isdigit
            // is undefined for negative char values.
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
                   (wanted == '*' || digits == 0)) {
                ++at;
                ++digits;
            }
            if (digits == 0) {
                return false;
            }
        } else if (wanted == '%') {
            // isxdigit accepts both cases, so upper-case letters are excluded separately.
            if (at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])) ||
                std::isupper(static_cast<unsigned char>(text[at]))) {
                return false;
            }
            ++at;
        } else {
            if (at >= text.size() || text[at] != wanted) {
                return false;
            }
            ++at;
        }
    }
    // The whole text must be used up; anything left after the shape makes it a mismatch.
    return at == text.size();
}

// The limit is 0x80000 bytes: a log of exactly that size is rotated, one byte less is left alone.
// Rotation moves the current log to 0 and 9 to 10, and the former 10 is lost.
TEST_F(DriverLogTest, ModeOneChecksTheSizeOnThe101stLine) {
    struct Case {
        size_t size;  // of the current log when the 101st line comes
        bool rotated;
    };
    for (const Case& log : {Case{0x7FFFF, false}, Case{0x80000, true}}) {
        // Closing the log restarts its line count, so both rounds reach the check on the same
        // line.
        CloseDriverLog();
        std::filesystem::remove(LogPath());
        std::filesystem::remove(LogPath("0"));
        // The two oldest logs are planted without an 8. After a rotation 9 must therefore be
        // missing and 10 must hold "nine"; without one, both keep their text.
        WriteAll(LogPath("9"), "nine");
        WriteAll(LogPath("10"), "ten");
        SetDriverLogSwitches(1, 0, false);
        for (int line = 1; line <= 100; ++line) {
            WriteDriverLog("line");
        }
        EXPECT_EQ(Lines(ReadAll(LogPath())).size(), 100u);
        // The hundred lines are replaced by a log of exactly the size under test just before the
        // line that triggers the check.
        WriteAll(LogPath(), std::string(log.size, 'x'));
        WriteDriverLog("line 101");
        EXPECT_EQ(std::filesystem::exists(LogPath("0")), log.rotated) << log.size;
        if (log.rotated) {
            EXPECT_EQ(std::filesystem::file_size(LogPath("0")), log.size);
            EXPECT_EQ(Lines(ReadAll(LogPath())).size(), 1u);
            EXPECT_EQ(ReadAll(LogPath("10")), "nine");
            EXPECT_FALSE(std::filesystem::exists(LogPath("9")));
        } else {
            std::string current = ReadAll(LogPath());
            ASSERT_GT(current.size(), log.size);
            EXPECT_EQ(current.substr(0, log.size), std::string(log.size, 'x'));
            EXPECT_EQ(Lines(current.substr(log.size)).size(), 1u);
            EXPECT_EQ(ReadAll(LogPath("10")), "ten");
        }
        // The next check is 101 lines later.
        WriteAll(LogPath(), std::string(0x80000, 'x'));
        for (int line = 1; line <= 100; ++line) {
            WriteDriverLog("line");
        }
        EXPECT_EQ(std::filesystem::exists(LogPath("0")), log.rotated);
    }
}

// Mode two ignores the size: even a small old log is moved to 0 before the first line. A second
// rotation would have pushed it on to 1, which must not exist.
TEST_F(DriverLogTest, ModeTwoRotatesBeforeItsFirstLineOnly) {
    WriteAll(LogPath(), "small old log\r\n");
    SetDriverLogSwitches(2, 0, false);
    WriteDriverLog("first");
    WriteDriverLog("second");
    EXPECT_EQ(ReadAll(LogPath("0")), "small old log\r\n");
    CloseDriverLog();
    auto lines = Lines(ReadAll(LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("second"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(LogPath("1")));
}

TEST_F(DriverLogTest, OtherModesAppendWithoutRotation) {
    // This log is large enough for mode one to rotate, and 150 lines go past the 101st. The filler
    // ends in CR LF and counts as one line, so 1 + 150 = 151 lines are expected.
    WriteAll(LogPath(), std::string(0x80000, 'x') + "\r\n");
    SetDriverLogSwitches(3, 0, false);
    for (int line = 0; line < 150; ++line) {
        WriteDriverLog("more");
    }
    CloseDriverLog();
    EXPECT_FALSE(std::filesystem::exists(LogPath("0")));
    EXPECT_EQ(Lines(ReadAll(LogPath())).size(), 151u);
}

TEST_F(DriverLogTest, LinesCarryTheTimeAndTheThreadsTag) {
    SetDriverLogSwitches(1, 0, false);
    std::thread unnamed([] { WriteDriverLog("from an unnamed thread"); });
    // Joining before the next write fixes the order of the two lines in the file.
    unnamed.join();
    SetLogThreadName("SCAN    ");
    EXPECT_EQ(DriverLogPrintf("page %d of %s", 3, "batch"), 0);
    // The tag is read while the name is still set, and compared further down with one built from
    // this thread's id in eight hexadecimal digits. Once the name is cleared the tag starts with
    // "unknown :" again.
    std::string named = GetLogThreadTag();
    ClearLogThreadName();
    auto lines = Lines(ReadAll(LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        HasShape(lines[0], "####/##/## ##:##:##.###  [unknown :%%%%%%%%]  from an unnamed thread"))
        << lines[0];
    char tag[32];
    std::snprintf(tag, sizeof(tag), "SCAN    :%08x", static_cast<unsigned>(GetCurrentThreadId()));
    EXPECT_EQ(named, tag);
    EXPECT_NE(lines[1].find(std::string("[") + tag + "]  page 3 of batch"), std::string::npos)
        << lines[1];
    EXPECT_EQ(GetLogThreadTag().rfind("unknown :", 0), 0u);
}

TEST_F(DriverLogTest, ElapsedStampsCountFromThePageStart) {
    // Virtual time stands still, so only Advance moves the stamps.
    tovex::platform::AutoAdvancingClock standsStill;
    SetDriverLogSwitches(1, 1, false);
    // Time passes before the reset so that a reset without effect would be noticed: the first
    // stamp would then read 7.000 instead of 0.000.
    tovex::platform::Clock::Advance(7000);
    ResetLogElapsedTime();
    WriteDriverLog("page start");
    tovex::platform::Clock::Advance(1500);
    WriteDriverLog("later");
    auto lines = Lines(ReadAll(LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 looks at the start of the line and nowhere else, so this is a prefix
    // test. The seconds are right-aligned in twelve characters.
    EXPECT_EQ(lines[0].rfind("       0.000  [unknown :", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("       1.500  [unknown :", 0), 0u) << lines[1];
}

TEST_F(DriverLogTest, TheLogClockTellsTheTimeByThePlatformClock) {
    tovex::platform::AutoAdvancingClock standsStill;
    LogClock clock;
    // The clock starts when it is constructed, so the hundred milliseconds count from there.
    // CurrentTime is the start time plus the elapsed time, and Start sets the elapsed time back to
    // zero.
    tovex::platform::Clock::Advance(100);
    EXPECT_EQ(clock.ElapsedMilliseconds(), 100u);
    SYSTEMTIME now = clock.CurrentTime();
    SYSTEMTIME expected = LogClock::AddElapsed(clock.StartTime(), 100);
    EXPECT_EQ(now.wSecond, expected.wSecond);
    EXPECT_EQ(now.wMilliseconds, expected.wMilliseconds);
    clock.Start();
    EXPECT_EQ(clock.ElapsedMilliseconds(), 0u);
}

// Each overflow moves into the next larger unit: 10:59:59.900 plus 100 ms becomes 11:00:00.000,
// while 99 ms stops at 10:59:59.999. Hours wrap at 24, so 25 hours after 01:02:03.004 gives
// 02:02:03.004.
TEST(LogClock, TheCarryRunsFromMillisecondsToHours) {
    struct Case {
        WORD hour, minute, second, millisecond;
        ULONGLONG elapsed;
        WORD expectedHour, expectedMinute, expectedSecond, expectedMillisecond;
    };
    const Case cases[] = {
        {10, 59, 59, 900, 100, 11, 0, 0, 0}, {10, 59, 59, 900, 99, 10, 59, 59, 999},
        {10, 0, 0, 0, 61001, 10, 1, 1, 1},   {10, 59, 30, 500, 30000, 11, 0, 0, 500},
        {23, 59, 59, 999, 1, 0, 0, 0, 0},    {1, 2, 3, 4, 3600000ull * 25, 2, 2, 3, 4},
    };
    for (const auto& carry : cases) {
        // SYSTEMTIME has the day of the week between month and day, so 3 is the weekday and 16 the
        // day checked below.
        SYSTEMTIME start{
            2026, 12, 3, 16, carry.hour, carry.minute, carry.second, carry.millisecond};
        SYSTEMTIME now = LogClock::AddElapsed(start, carry.elapsed);
        EXPECT_EQ(now.wHour, carry.expectedHour);
        EXPECT_EQ(now.wMinute, carry.expectedMinute);
        EXPECT_EQ(now.wSecond, carry.expectedSecond);
        EXPECT_EQ(now.wMilliseconds, carry.expectedMillisecond);
        // The date stays the start's, also past midnight.
        EXPECT_EQ(now.wDay, 16);
        EXPECT_EQ(now.wYear, 2026);
    }
}

TEST_F(DriverLogTest, TheErrorLogIsWrittenWhateverTheSwitches) {
    SetDriverLogSwitches(0, 0, false);
    // With the log switched off the call still returns 0: an unwritten line is not an error.
    EXPECT_EQ(WriteDriverLog("not written"), 0);
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(ErrorLogPrintf("TOVEX", "Scanner hardware problem: %03X", 0x1A), 0);
    EXPECT_EQ(ErrorLogPrintf("TOVEX", "Scanner hardware problem: %03X", 0x2B), 0);
    char localAppData[MAX_PATH] = {};
    ASSERT_GE(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, localAppData), 0);
    auto path = Host(std::string(localAppData) + "\\Varkon Electronics\\Driver\\TOVEX.LOG");
    auto lines = Lines(ReadAll(path));
    // Both messages must be there, which shows that the error log is appended to and not started
    // afresh for each message.
    ASSERT_EQ(lines.size(), 2u) << path;
    // The stamp uses a twelve-hour clock without leading zeros in month, day and hour, hence '*'
    // for those. Both halves of the day are accepted because the test may run at any time.
    EXPECT_TRUE(HasShape(lines[1], "*/*/####  *:##:## AM  Scanner hardware problem: 02B") ||
                HasShape(lines[1], "*/*/####  *:##:## PM  Scanner hardware problem: 02B"))
        << lines[1];
    // A log name that climbs out of its folder is refused with an error code.
    EXPECT_EQ(WriteErrorLog("..\\elsewhere", "refused"), ERROR_INVALID_NAME);
}

// The folder lookup takes SHFolder.dll, else shell32.dll, from the system folder and from
// nowhere else: a library of that name put on the library path is never loaded.
TEST_F(DriverLogTest, TheFolderLookupLoadsItsLibrariesFromTheSystemFolderOnly) {
    // The library counts as missing for the lifetime of this object, and the destructor restores
    // it even when an assertion leaves the scope early. The name is kept as a pointer, so it must
    // outlive the object; the literals below do.
    struct MissingSystemLibrary {
        const char* name;
        explicit MissingSystemLibrary(const char* library) : name(library) {
            tovex::platform::SetSystemLibraryMissing(name, true);
        }
        ~MissingSystemLibrary() { tovex::platform::SetSystemLibraryMissing(name, false); }
    };
    // A library that lacks the function: loaded, it would answer TYPE_E_DLLFUNCTIONNOTFOUND.
    const auto planted = tovex::test::BuildFolder() / "qorpanel_minimal.dll";
    const auto elsewhere = Host("C:\\Elsewhere");
    const auto system = Host("C:\\Windows\\System32");
    std::filesystem::create_directories(elsewhere);
    // The planted copies are now within reach of a search along the library path, so a lookup that
    // used it would return a different code below.
    SetEnvironment("TOVEX_LIBRARY_PATH", elsewhere.string());
    for (const char* name : {"SHFolder.dll", "shell32.dll"})
        std::filesystem::copy_file(planted, elsewhere / name);

    char path[MAX_PATH + 1] = {};
    char expected[MAX_PATH + 1] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, expected), S_OK);
    {
        // Without the folder library, the shell's (the stand-in's own) serves.
        MissingSystemLibrary folderLibrary("shfolder.dll");
        // Success rules out the planted shell32.dll, which lacks the function and would have given
        // TYPE_E_DLLFUNCTIONNOTFOUND.
        EXPECT_EQ(GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
        EXPECT_STREQ(path, expected);
        MissingSystemLibrary shellLibrary("shell32.dll");
        // With both system libraries missing the lookup fails to load anything, although files
        // with both names are still in the other folder.
        EXPECT_EQ(GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path),
                  TYPE_E_CANTLOADLIBRARY);
        // A shell32.dll in the system folder is the one taken.
        std::filesystem::copy_file(planted, system / "shell32.dll");
        EXPECT_EQ(GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path),
                  TYPE_E_DLLFUNCTIONNOTFOUND);
    }
    // The scope has ended and the folder library is back. It is tried first, so the useless
    // shell32.dll left in the system folder does no harm.
    EXPECT_EQ(GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
}

TEST_F(DriverLogTest, DebugImagesGoToOneFilePerPage) {
    SetDriverLogSwitches(0, 0, true);
    // The third argument marks the last block of a page and the fourth selects JPEG. Blocks are
    // appended to one file until the last one arrives, so two pages make two files here.
    WriteDebugImage("page one ", 9, false, false);
    // The name must be taken between the blocks, because the last block clears it.
    std::string first = GetDebugImageName();
    WriteDebugImage("end", 3, true, false);
    EXPECT_TRUE(GetDebugImageName().empty());
    WriteDebugImage("jpeg page", 9, true, true);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(temporary_)) {
        if (entry.path().filename().string().rfind("Img", 0) == 0) {
            files.push_back(entry.path());
        }
    }
    ASSERT_EQ(files.size(), 2u);
    // Directory order is unspecified; sorting by extension puts the .jpg file first.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.extension().string() < b.extension().string();
    });
    EXPECT_EQ(files[0].extension(), ".jpg");
    EXPECT_EQ(ReadAll(files[0]), "jpeg page");
    EXPECT_EQ(ReadAll(files[1]), "page one end");
    // The two paths may be spelled differently, so the files themselves are compared rather than
    // their names.
    EXPECT_TRUE(std::filesystem::equivalent(files[1], Host(first)));

    SetDriverLogSwitches(0, 0, false);
    WriteDebugImage("ignored", 7, true, false);
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temporary_)) {
        count += entry.path().filename().string().rfind("Img", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(count, 2u);
}

TEST_F(DriverLogTest, SwitchesComeFromTheDriversSectionOfSetscanIni) {
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof(windows)), 0u);
    WriteAll(Host(std::string(windows) + "\\setscan.ini"),
             "[Tovex]\r\nWriteLog=2\r\nLogTimeMode=1\r\nWriteImage=1\r\n[Other]\r\nWriteLog=5\r\n");
    ReadDriverLogSwitches("Tovex");
    EXPECT_EQ(GetWriteLog(), 2);
    EXPECT_EQ(GetLogTimeMode(), 1);
    EXPECT_TRUE(IsWriteImageOn());
    // A section that does not exist sets the switches to zero instead of leaving the values read
    // before. The 5 in the other section must not show up in either read.
    ReadDriverLogSwitches("Missing");
    EXPECT_EQ(GetWriteLog(), 0);
    EXPECT_EQ(GetLogTimeMode(), 0);
    EXPECT_FALSE(IsWriteImageOn());
}

TEST_F(DriverLogTest, LinksPlantedInTheTemporaryFolderAreNotWrittenThrough) {
    auto outside = Folder() / "outside.txt";
    WriteAll(outside, "precious");
    // The link stands exactly where the current log would be created, so a plain open for
    // appending would write to the target. The test asks that the target stays as it was, whatever
    // the log call returns.
    std::filesystem::create_symlink(outside, LogPath());
    SetDriverLogSwitches(1, 0, false);
    WriteDriverLog("must not reach the target");
    EXPECT_EQ(ReadAll(outside), "precious");
}

}  // namespace
