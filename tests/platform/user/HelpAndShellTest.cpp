// Help and shell calls with nothing to show: WinHelpA and HtmlHelpA (also found as ordinal 14 of
// "hhctrl.ocx") are recorded and answer as a shown help does, HH_DISPLAY_TOPIC's stand-in
// viewer window going with HH_CLOSE_ALL; ShellExecuteA starts a program of the machine with
// its parameters as separate arguments (never through a command interpreter), only records a
// document or an address, and answers a queued failure; ShellExecuteExA checks its record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "htmlhelp.h"
#include "shellapi.h"
#include "support/ParameterNames.h"
#include "support/TemporaryMachine.h"
#include "tovex/ui_testing.h"
#include "windows.h"

namespace {

// The recorded help and shell requests outlive a single call, so the fixture resets the user
// interface before and after each test. The tests rely on this when they check exact request
// counts and read requests by index.
class HelpAndShell : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        tovex::platform::ResetUserInterface();
        // Lets the tests name "FixtureChild.exe" without a directory: programs are looked up among
        // the fixtures.
        SetEnvironment("TOVEX_PROGRAM_PATH", std::string(TOVEX_PLATFORM_FIXTURES));
    }
    void TearDown() override {
        tovex::platform::ResetUserInterface();
        MachineTest::TearDown();
    }

    // Reads back what the started program wrote to report.txt, keeping only lines that begin with
    // "argument=" and cutting off those nine characters, so "argument=$HOME" yields "$HOME". A
    // missing file gives an empty list, which the caller's size check catches. Call it only after
    // the program has ended, or the report may be incomplete.
    std::vector<std::string> ReportedArguments() const {
        std::vector<std::string> arguments;
        std::ifstream input(Scratch() / "report.txt");
        for (std::string line; std::getline(input, line);)
            if (line.rfind("argument=", 0) == 0)
                arguments.push_back(line.substr(9));
        return arguments;
    }
};

TEST_F(HelpAndShell, HelpIsRecordedAndAnsweredAsShown) {
    EXPECT_TRUE(WinHelpA(nullptr, "C:\\Help\\scan.hlp", HELP_CONTEXT, 1203));
    EXPECT_TRUE(WinHelpA(nullptr, "C:\\Help\\scan.hlp", HELP_FINDER, 0));

    using HtmlHelpEntry = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    HMODULE viewer = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(viewer, nullptr);
    // MAKEINTRESOURCEA puts 14 in the pointer's place, so GetProcAddress looks up by ordinal and
    // not by name.
    auto byOrdinal = reinterpret_cast<HtmlHelpEntry>(GetProcAddress(viewer, MAKEINTRESOURCEA(14)));
    ASSERT_NE(byOrdinal, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(byOrdinal),
              reinterpret_cast<void*>(GetProcAddress(viewer, "HtmlHelpA")));
    HWND shown = byOrdinal(nullptr, "C:\\Help\\scan.chm::/topic.htm", HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(IsWindow(shown));
    EXPECT_FALSE(IsWindowVisible(shown));
    // Closing goes through the directly linked function although the window was opened through the
    // ordinal, so both routes must share the same viewer state.
    EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
    EXPECT_FALSE(IsWindow(shown));
    FreeLibrary(viewer);

    const auto requests = tovex::platform::HelpRequestsShown();
    // Two WinHelpA calls and two HtmlHelpA calls, in call order; closing counts as a request too,
    // and its null file is recorded as an empty string. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].call, "WinHelp");
    EXPECT_EQ(requests[0].file, "C:\\Help\\scan.hlp");
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(requests[0].data, 1203u);
    EXPECT_EQ(requests[1].command, static_cast<UINT>(HELP_FINDER));
    EXPECT_EQ(requests[2].call, "HtmlHelp");
    EXPECT_EQ(requests[2].file, "C:\\Help\\scan.chm::/topic.htm");
    EXPECT_EQ(requests[3].command, static_cast<UINT>(HH_CLOSE_ALL));
    EXPECT_EQ(requests[3].file, "");
}

TEST_F(HelpAndShell, AProgramIsStartedWithItsParametersAsArguments) {
    const std::string report = (Scratch() / "report.txt").string();
    // A parameter with a shell's special characters reaches the program as it is.
    const std::string parameters = "report \"" + report + "\" \"a;b & c\" $HOME";
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Asks for the process handle to be left in hProcess; the caller then owns it and must close
    // it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = "FixtureChild.exe";
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&info));
    // As with ShellExecuteA, a value above 32 means success and lower ones are error codes.
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
    ASSERT_NE(info.hProcess, nullptr);
    // The report can be read only once the child has ended; 20000 ms is the upper limit, not a
    // fixed delay.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    // Starts as a value other than 0, so the check for exit code 0 cannot pass if nothing is
    // written here.
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hProcess);
    const std::vector<std::string> arguments = ReportedArguments();
    // One leading entry plus the four parameters. The quotes group "a;b & c" into one argument and
    // are removed, while $HOME stays unexpanded.
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[1], "report");
    EXPECT_EQ(arguments[2], report);
    EXPECT_EQ(arguments[3], "a;b & c");
    EXPECT_EQ(arguments[4], "$HOME");

    const auto requests = tovex::platform::ShellRequestsShown();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "open");
    EXPECT_EQ(requests[0].file, "FixtureChild.exe");
    // The record keeps the parameter string as passed, quotes included, unlike the split arguments
    // above.
    EXPECT_EQ(requests[0].parameters, parameters);
    EXPECT_TRUE(requests[0].started);
}

struct ShellOpenCase {
    const char* title;
    const char* verb;
    const char* file;
    int queuedFailure;  // 0: none
    // The HINSTANCE answer compared as a number: 42 for an accepted request, an SE_ERR_ code for a
    // failure.
    INT_PTR wantAnswer;
    bool wantStarted;
};

// No row starts a program; that path is covered by the test above. The last row names a program
// that exists, so its failure comes from the verb alone.
const ShellOpenCase kShellOpenCases[] = {
    {"an address is only recorded", "open", "https://example.invalid/scanners", 0, 42, false},
    {"a document is only recorded", nullptr, "C:\\Docs\\manual.pdf", 0, 42, false},
    {"a batch file is not run through an interpreter", "open", "C:\\Tools\\setup.bat", 0, 42,
     false},
    {"a program that is not there", "open", "C:\\Tools\\NoSuchProgram.exe", 0, SE_ERR_FNF, false},
    {"a queued failure answers first", "open", "https://example.invalid/", SE_ERR_ACCESSDENIED,
     SE_ERR_ACCESSDENIED, false},
    {"a program has no verb but open here", "print", "FixtureChild.exe", 0, SE_ERR_NOASSOC, false},
};

class ShellOpen : public HelpAndShell, public ::testing::WithParamInterface<ShellOpenCase> {};

TEST_P(ShellOpen, AnswersAndRecords) {
    const ShellOpenCase& test = GetParam();
    // The failure has to be queued before the call that is to consume it.
    if (test.queuedFailure != 0)
        tovex::platform::QueueShellFailure(test.queuedFailure);
    HINSTANCE answer = ShellExecuteA(nullptr, test.verb, test.file, nullptr, nullptr, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(answer), test.wantAnswer);
    const auto requests = tovex::platform::ShellRequestsShown();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file, test.file);
    // A null verb is recorded as an empty string, and the comparison must not be handed a null
    // pointer.
    EXPECT_EQ(requests[0].verb, test.verb != nullptr ? test.verb : "");
    EXPECT_EQ(requests[0].started, test.wantStarted);
    EXPECT_EQ(requests[0].answer, test.wantAnswer);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShellOpenCase; failures then show the row's title instead of its raw bytes.
void PrintTo(const ShellOpenCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellOpen, ::testing::ValuesIn(kShellOpenCases),
                         tovex::test::TitleName{});

TEST_F(HelpAndShell, ShellExecuteExChecksItsRecordAndReportsFailures) {
    SHELLEXECUTEINFOA info{};
    // A size that doesn't match the structure must be refused before anything is recorded, as the
    // empty request list below confirms.
    info.cbSize = sizeof info - 8;
    info.lpFile = "https://example.invalid/";
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(ShellExecuteExA(nullptr));
    EXPECT_TRUE(tovex::platform::ShellRequestsShown().empty());

    // The same record is reused with a valid size; the mask set here also applies to the document
    // call at the end.
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "C:\\Tools\\NoSuchProgram.exe";
    EXPECT_FALSE(ShellExecuteExA(&info));
    // The failure is reported twice: as the thread's last error and as an SE_ERR_ code in
    // hInstApp.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
    EXPECT_EQ(info.hProcess, nullptr);

    // A document opened: done, without a process.
    info.lpFile = "C:\\Docs\\manual.pdf";
    EXPECT_TRUE(ShellExecuteExA(&info));
    EXPECT_EQ(info.hProcess, nullptr);
}

}  // namespace
