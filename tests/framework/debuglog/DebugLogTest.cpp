// The framework's debug print: the category mask decides which lines are written, lines carry
// the time, thread and category prefix and end in one CRLF, hex dumps are framed and shortened
// unless SDKDebugMaxLogging is set, and SDKDebugAppend 0 starts the file afresh.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "debuglog/SDKDebugLogC.h"

namespace {

// Each test writes the Scanner settings into a fresh root, builds an SDKDebugLogC in an inner
// block, prints through it and reads the result back once the block has ended. The end of the
// block matters, because the unload line belongs to the expected output. LogText returns the raw
// bytes of the log and LogLines cuts them into lines, so both depend on Configure having named
// C:\debug.log. The last test names no file and looks at the captured standard error instead.
class DebugLog : public FreshRoot {
protected:
    // The default append value "0" keeps the passes of a loop apart: a marker line written by one
    // case must not be found by the next.
    void Configure(const char* mask, const char* maxLogging = "0", const char* append = "0") {
        WriteSetting("Scanner", "SDKDebug", mask);
        WriteSetting("Scanner", "SDKDebugFile", "C:\\debug.log");
        WriteSetting("Scanner", "SDKDebugMaxLogging", maxLogging);
        WriteSetting("Scanner", "SDKDebugAppend", append);
    }
    std::string LogText() {
        // Binary mode keeps the CR LF pairs that the tests check. A file that can't be opened
        // gives an empty string, just as an empty file does.
        std::ifstream file(RootFolder() / "drive_c" / "debug.log", std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::string text = LogText();
        size_t start = 0;
        // Only text closed by CR LF counts as a line, so an unfinished tail is dropped and a lone
        // line feed stays inside its line. With "ab\r\ncd\r\n" the ends are found at 2 and 6, and
        // the search stops from 8.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
};

__attribute__((format(printf, 3, 4))) void Print(SDKDebugLogC& log, DWORD category,
                                                 const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log.PrintV(category, format, arguments);
    va_end(arguments);
}

TEST_F(DebugLog, MaskSelectsCategories) {
    struct Case {
        const char* mask;
        DWORD category;
        bool written;
    };
    // Mask 6 is 2 + 4, the masks with which later tests print SCSI_CMD and dump SCSI_DATA.
    // Category 0 shares no bit with a mask, so even -1 leaves it out and only -2 writes it.
    const Case cases[] = {
        {"6", SDK_DEBUG_SCSI_CMD, true},
        {"6", SDK_DEBUG_SCSI_DATA, true},
        {"6", SDK_DEBUG_ISIS_MSG, false},
        {"-1", SDK_DEBUG_PROFILE, true},
        {"-2", 0, true},
        {"-1", 0, false},
        {"8", SDK_DEBUG_EVERY_CATEGORY, true},
        {"0", SDK_DEBUG_EVERY_CATEGORY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mask ") + c.mask + " category " + std::to_string(c.category));
        Configure(c.mask);
        {
            SDKDebugLogC log;
            Print(log, c.category, "marker line %d", 42);
        }
        EXPECT_EQ(LogText().find("marker line 42") != std::string::npos, c.written);
    }
}

TEST_F(DebugLog, MaskZeroWritesNotEvenTheLoadLine) {
    Configure("0");
    {
        SDKDebugLogC log;
        Print(log, SDK_DEBUG_UNKNOWN, "nothing");
    }
    EXPECT_EQ(LogText(), "");
}

TEST_F(DebugLog, LineHasPrefixAndOneLineEnd) {
    Configure("8");
    {
        SDKDebugLogC log;
        Print(log, SDK_DEBUG_ISIS_MSG, "two line ends\n\n");
    }
    const std::vector<std::string> lines = LogLines();
    // Fatal on purpose, as the checks below index the three lines.
    ASSERT_EQ(lines.size(), 3u);  // load line, our line, unload line
    EXPECT_NE(lines[0].find("Driver "), std::string::npos);
    EXPECT_NE(lines[0].find(" loaded on "), std::string::npos);
    const std::string& line = lines[1];
    char thread[16];
    // The thread id is hexadecimal and padded to five places: 0x1a4 gives "t1a4" and three blanks.
    std::snprintf(thread, sizeof thread, "t%-5x ", GetCurrentThreadId());
    EXPECT_EQ(line.substr(4, 1), ".");
    EXPECT_NE(line.find(std::string(thread) + "ISIS_MSG  two line ends"), std::string::npos);
    // "two line ends" has 13 characters, so a line feed left at the end would shift this
    // comparison and fail it.
    EXPECT_EQ(line.substr(line.size() - 13), "two line ends");
    EXPECT_NE(lines[2].find("Driver unloaded on "), std::string::npos);
}

TEST_F(DebugLog, LongTextIsCutToTheLineBuffer) {
    Configure("1");
    {
        SDKDebugLogC log;
        Print(log, SDK_DEBUG_UNKNOWN, "%s", std::string(1000, 'x').c_str());
    }
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    const size_t marks = std::count(lines[1].begin(), lines[1].end(), 'x');
    EXPECT_GT(marks, 200u);
    EXPECT_LT(marks, 260u);
}

TEST_F(DebugLog, HexDumpIsShortenedUnlessMaxLogging) {
    std::vector<BYTE> data(600);
    for (size_t index = 0; index < data.size(); ++index) {
        // The values wrap at 256, so the byte at offset 592 is 592 - 512 = 80, or 0x50, the letter
        // P.
        data[index] = static_cast<BYTE>(index);
    }
    struct Case {
        const char* maxLogging;
        size_t rows;
        bool etc;
    };
    // 600 bytes at 16 to a row make 37 full rows and one of 8. The full dump has to come last,
    // because the check after the loop reads the file it leaves.
    for (const Case& c : {Case{"0", 4, true}, Case{"1", 38, false}}) {
        SCOPED_TRACE(c.maxLogging);
        Configure("4", c.maxLogging);
        {
            SDKDebugLogC log;
            log.HexDump(SDK_DEBUG_SCSI_DATA, "block", data.data(), 600);
        }
        const std::string text = LogText();
        EXPECT_NE(text.find("Description: block, Len 600"), std::string::npos);
        size_t rows = 0;
        // Rows are counted by the " - " behind each offset, so no other logged line may contain
        // that text.
        for (size_t place = text.find(" - "); place != std::string::npos;
             place = text.find(" - ", place + 1)) {
            ++rows;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(text.find("...etc...") != std::string::npos, c.etc);
        EXPECT_NE(text.find(" 16 - 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f ......"),
                  std::string::npos);
    }
    // The last of 38 rows holds the remaining 8 bytes and blanks.
    const std::string lastRow =
        "592 - 50 51 52 53 54 55 56 57 " + std::string(24, ' ') + "PQRSTUVW";
    // Each of the eight absent bytes takes three columns, hence the 24 blanks.
    EXPECT_NE(LogText().find(lastRow), std::string::npos);
}

TEST_F(DebugLog, AppendZeroStartsTheFileAfresh) {
    for (const char* append : {"0", "1"}) {
        Configure("1", "0", append);
        // The log is destroyed at the end of each pass, so the two texts come from two separate
        // runs on the same file.
        for (const char* text : {"first run", "second run"}) {
            SDKDebugLogC log;
            Print(log, SDK_DEBUG_UNKNOWN, "%s", text);
        }
        const std::string content = LogText();
        EXPECT_EQ(content.find("first run") != std::string::npos, std::string(append) == "1");
        EXPECT_NE(content.find("second run"), std::string::npos);
    }
}

TEST_F(DebugLog, WithoutFileLinesGoToTheDebuggerOutput) {
    WriteSetting("Scanner", "SDKDebug", "2");
    // The debugger output is seen only when asked for.
    setenv("TOVEX_DEBUG_OUTPUT", "1", 1);
    // Capturing has to start before the log is built and ends after it is destroyed.
    testing::internal::CaptureStderr();
    {
        SDKDebugLogC log;
        Print(log, SDK_DEBUG_SCSI_CMD, "to the debugger");
        Print(log, SDK_DEBUG_ISIS_MSG, "left out");
    }
    const std::string output = testing::internal::GetCapturedStderr();
    unsetenv("TOVEX_DEBUG_OUTPUT");
    EXPECT_NE(output.find("SCSI_CMD  to the debugger\r\n"), std::string::npos);
    EXPECT_EQ(output.find("left out"), std::string::npos);
}

}  // namespace
