// Processes: CreateProcessA starts the native program behind a Windows program name (found
// beside the running program, in the folder of its Windows path, or in TOVEX_PROGRAM_PATH),
// with its command line split the Windows way, in the folder and environment given. Its
// process and thread handles are signalled when it ends and keep its exit code, a Windows code
// when a signal ended it. OpenProcess reaches live processes, TerminateProcess ends them.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "windows.h"

namespace {

// What the fixture program's "report" command wrote.
struct Report {
    // Host path of the folder the program ran in. Tests compare it with
    // std::filesystem::equivalent, so its spelling may differ from the folder that was asked for.
    std::string folder;
    // The whole argument list in the order written, starting with the program's own name as the
    // command line gave it.
    std::vector<std::string> arguments;
    // The value of TOVEX_FIXTURE as the started program saw it.
    std::string variable;
};

// Gives each test a program search folder and the helpers to start FixtureChild, wait for it and
// read back what it saw. The usual path is RunToEnd, which goes through Start, followed by
// ReadReport. Tests that need the handles while the program is still running call Start themselves
// and must close both handles.
class Processes : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Lets a bare "FixtureChild.exe" be found in every test. A test that sets this variable
        // again replaces the folder for its own later starts.
        SetEnvironment("TOVEX_PROGRAM_PATH", FixtureFolder().string());
    }

    // Where the build put the test library (Fixture.dll) and program (FixtureChild).
    static std::filesystem::path FixtureFolder() { return TOVEX_PLATFORM_FIXTURES; }

    // Starts a program; the handles are closed by the caller.
    static bool Start(const char* application, std::string commandLine,
                      PROCESS_INFORMATION& started, LPVOID environment = nullptr,
                      const char* folder = nullptr) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // The string is taken by value because CreateProcessA wants a writable buffer, which a
        // literal is not. An empty string is passed on as null, so Start cannot express a command
        // line that is present but empty.
        return CreateProcessA(application, commandLine.empty() ? nullptr : commandLine.data(),
                              nullptr, nullptr, FALSE, CREATE_NO_WINDOW, environment, folder,
                              &startup, &started) != FALSE;
    }

    // Starts a program and waits for its end; its exit code.
    static DWORD RunToEnd(const char* application, const std::string& commandLine) {
        PROCESS_INFORMATION started{};
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot be used in a function that returns one. After a failed start the remaining calls
        // therefore still run, on null handles.
        EXPECT_TRUE(Start(application, commandLine, started)) << commandLine;
        EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
        // Preset to a value no test expects as an exit code, so a query that writes nothing is not
        // mistaken for a program that ended with 0.
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return code;
    }

    std::filesystem::path ReportFile() const { return Scratch() / "report.txt"; }

    // Parses the name=value lines of the report. Call it only after the program has ended, or
    // lines may still be lacking. A report that cannot be opened gives an empty Report, not an
    // error, so the caller's comparison is what fails.
    Report ReadReport() const {
        Report report;
        std::ifstream input(ReportFile());
        for (std::string line; std::getline(input, line);) {
            // Only the first '=' splits, so a value may hold more of them: "argument=a=b" gives
            // the key "argument" and the value "a=b". Without any '=', npos + 1 wraps to 0 and
            // both key and value become the whole line.
            const std::size_t equals = line.find('=');
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            // "argument" may occur many times and is appended, which keeps the order. For the
            // other two the last line wins, and unknown keys are skipped.
            if (key == "folder")
                report.folder = value;
            else if (key == "argument")
                report.arguments.push_back(value);
            else if (key == "variable")
                report.variable = value;
        }
        return report;
    }

    // Copies the fixture program into a folder of the machine.
    static void InstallFixtureProgram(const std::string& windowsFolder) {
        const auto folder = MachineFolder(windowsFolder);
        // The copy has no ".exe", while the tests ask for "FixtureChild.exe" or
        // "fixturechild.exe", so the lookup has to bridge both the ending and the letter case.
        std::filesystem::copy_file(FixtureFolder() / "FixtureChild", folder / "FixtureChild",
                                   std::filesystem::copy_options::overwrite_existing);
        // Replaces the permissions with read, write and execute for the owner alone; without the
        // execute right the program could not be started.
        std::filesystem::permissions(folder / "FixtureChild", std::filesystem::perms::owner_all);
    }
};

// Runs the program to its end and checks that the process handle and the thread handle both become
// signalled and both report the same code.
TEST_F(Processes, ExitCodeComesBackThroughBothHandles) {
    struct Case {
        const char* application;
        const char* commandLine;
        DWORD code;
    };
    // The names vary in ending, letter case and quoting, yet all lead to the same file. 255 is the
    // largest code an ordinary POSIX exit status can carry.
    const Case cases[] = {
        {nullptr, "FixtureChild.exe exit 7", 7},
        {nullptr, "fixturechild.EXE exit 0", 0},
        {nullptr, "FixtureChild exit 255", 255},
        {nullptr, "\"FixtureChild.exe\" exit 3", 3},
        // The application name picks the program; the command line is only its arguments.
        {"FixtureChild.exe", "whatever exit 42", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(Start(c.application, c.commandLine, started));
        EXPECT_NE(started.dwProcessId, 0u);
        EXPECT_NE(started.dwProcessId, GetCurrentProcessId());
        // The main thread is known by the id of its process, as on Linux.
        EXPECT_EQ(started.dwThreadId, started.dwProcessId);
        EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(started.hThread, INFINITE), WAIT_OBJECT_0);
        // Both start as STILL_ACTIVE because one case expects 0: a call that wrote nothing would
        // otherwise pass there.
        DWORD processCode = STILL_ACTIVE;
        DWORD threadCode = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &processCode));
        EXPECT_TRUE(GetExitCodeThread(started.hThread, &threadCode));
        EXPECT_EQ(processCode, c.code);
        EXPECT_EQ(threadCode, c.code);
        EXPECT_TRUE(CloseHandle(started.hThread));
        EXPECT_TRUE(CloseHandle(started.hProcess));
    }
}

// Sends each argument text through a real start and compares what the program received, so
// splitting and handing over are tested together.
TEST_F(Processes, CommandLineIsSplitTheWindowsWay) {
    struct Case {
        const char* arguments;
        std::vector<std::string> expected;
    };
    // Backslashes count only in front of a quote. In a\\b they stay as they are; \" is a literal
    // quote; in backslash\\" the pair becomes one backslash and the quote closes the argument.
    // Inside quotes a doubled quote is one literal quote, so "say ""hi""" ends with a literal
    // quote and then the closing one. An empty pair of quotes is still an argument.
    const Case cases[] = {
        {"plain words", {"plain", "words"}},
        {"  spaced \t  out  ", {"spaced", "out"}},
        {"\"two words\" \"with\ttab\"", {"two words", "with\ttab"}},
        {"a\\b c\\\\d", {"a\\b", "c\\\\d"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"\"ends in a backslash\\\\\" next", {"ends in a backslash\\", "next"}},
        {"\"\" empty", {"", "empty"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"joined\"quoted part\"tail", {"joinedquoted parttail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The report path is quoted so that a space in it could not shift the arguments under
        // test.
        const std::string commandLine =
            "FixtureChild.exe report \"" + ReportFile().string() + "\" " + c.arguments;
        ASSERT_EQ(RunToEnd(nullptr, commandLine), 0u);
        std::vector<std::string> expected{"FixtureChild.exe", "report", ReportFile().string()};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // Compares the whole list, so an argument too many fails as well as a wrong one. This
        // relies on each run replacing the report of the run before.
        EXPECT_EQ(ReadReport().arguments, expected);
    }
}

TEST_F(Processes, RunningProcessIsStillActiveUntilTerminated) {
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(Start(nullptr, "FixtureChild.exe wait", started));
    // Starts at 0 so that STILL_ACTIVE below can only have come from the call.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A timeout of 0 asks for the state without blocking; the program would otherwise wait on and
    // hang the test.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(started.hThread, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    EXPECT_TRUE(TerminateProcess(started.hProcess, 42));
    // The end is awaited before the code is read, since a termination request may return before
    // the process is gone.
    EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(GetExitCodeThread(started.hThread, &code));
    EXPECT_EQ(code, 42u);
    // An ended process cannot be ended again.
    SetLastError(0);
    // Tries a different code, 1, on the process that ended with 42; the refusal must come with its
    // own error, hence the cleared last error.
    EXPECT_FALSE(TerminateProcess(started.hProcess, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

TEST_F(Processes, SignalDeathGivesTheWindowsCodeOfTheSameFailure) {
    struct Case {
        int signal;
        DWORD code;
    };
    // Pairs each POSIX signal with the code a Windows caller would look for. SIGSEGV is 11 on
    // Linux, so that case runs "FixtureChild.exe signal 11" and must see 0xC0000005, not a number
    // built from the 11.
    const Case cases[] = {
        {SIGSEGV, 0xC0000005u},  // access violation
        {SIGILL, 0xC000001Du},   // illegal instruction
        {SIGFPE, 0xC0000094u},   // integer division by zero
        {SIGABRT, 3u},           // abort()
        {SIGTERM, 0xC000013Au},  // ended from outside, as by Ctrl+C
        {SIGKILL, 1u},           // killed by another tool
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        EXPECT_EQ(RunToEnd(nullptr, "FixtureChild.exe signal " + std::to_string(c.signal)), c.code);
    }
}

TEST_F(Processes, ProgramIsFoundThroughItsWindowsFolder) {
    // Takes away the folder set in SetUp. The bare name must now fail, which shows that the later
    // successes come from the Windows path alone.
    SetEnvironment("TOVEX_PROGRAM_PATH", "");
    PROCESS_INFORMATION started{};
    SetLastError(0);
    EXPECT_FALSE(Start(nullptr, "FixtureChild.exe exit 1", started));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Both folder names hold a space, which is what makes the unquoted command line below
    // ambiguous.
    InstallFixtureProgram("C:\\Program Files\\Tovex Tools");
    struct Case {
        const char* application;
        const char* commandLine;
        DWORD code;
    };
    // In the first case the word after the program name is "Files\Tovex", taken as the command. In
    // the last one the application name alone picks the file, and "FixtureChild" merely fills the
    // place of the program name, so "exit 6" is still read as the command.
    const Case cases[] = {
        // Unquoted with spaces: "C:\Program" is tried first, then the longer names, and the
        // program is found. It gets the path as three arguments, as on Windows, and ends
        // with 2, its code for a command it does not know.
        {nullptr, "C:\\Program Files\\Tovex Tools\\FixtureChild.exe exit 4", 2},
        {nullptr, "\"C:\\Program Files\\Tovex Tools\\fixturechild.exe\" exit 5", 5},
        {"C:\\Program Files\\Tovex Tools\\FixtureChild.exe", "FixtureChild exit 6", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(RunToEnd(c.application, c.commandLine), c.code);
    }
}

TEST_F(Processes, ProgramStartsInTheFolderAndEnvironmentGiven) {
    const auto workFolder = MachineFolder("C:\\Work Folder");
    const std::string commandLine = "FixtureChild.exe report \"" + ReportFile().string() + "\"";
    // An environment block is a run of zero-ended name=value strings closed by one more zero. The
    // literal writes the zero after each entry, and the compiler's own terminator supplies the
    // closing one.
    char environment[] = "TOVEX_FIXTURE=from the block\0OTHER=1\0";
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(Start(nullptr, commandLine, started, environment, "C:\\Work Folder"));
    // The report is complete only once the program has ended.
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    Report report = ReadReport();
    // Asks whether both paths name the same folder, so links or another spelling do not matter.
    EXPECT_TRUE(std::filesystem::equivalent(report.folder, workFolder)) << report.folder;
    EXPECT_EQ(report.variable, "from the block");

    // Without a block the program gets this process's environment.
    SetEnvironment("TOVEX_FIXTURE", "inherited");
    // Reuses the same command line and report file, so the report read next must be the second
    // run's: "inherited" instead of "from the block".
    ASSERT_EQ(RunToEnd(nullptr, commandLine), 0u);
    report = ReadReport();
    EXPECT_EQ(report.variable, "inherited");
    // With no folder given, the program starts in this process's current folder.
    EXPECT_TRUE(std::filesystem::equivalent(report.folder, std::filesystem::current_path()));
}

// Each case breaks one thing only, so the error code it expects can be tied to that one cause.
TEST_F(Processes, RequestsThatCannotBeMetFailWithTheirError) {
    // A file that is executable but no program: it is never handed to a shell.
    const auto tools = Scratch() / "tools";
    std::filesystem::create_directories(tools);
    // The temporary stream is closed at the end of this statement, so the text is written before
    // anything tries to start the file. Linux also refuses to execute a file that is still open
    // for writing.
    std::ofstream(tools / "NotAProgram") << "echo this is not run\n";
    std::filesystem::permissions(tools / "NotAProgram", std::filesystem::perms::owner_all);
    // Folders in the list are separated by ':'. The fixture folder stays in it so that the cases
    // naming FixtureChild fail for their own reason and not because the program is missing.
    SetEnvironment("TOVEX_PROGRAM_PATH", FixtureFolder().string() + ":" + tools.string());

    struct Case {
        const char* name;
        const char* application;
        const char* commandLine;
        DWORD flags;
        const char* folder;
        bool withInformation;
        DWORD error;
    };
    const Case cases[] = {
        {"unknown program", nullptr, "NoSuchProgram.exe", 0, nullptr, true, ERROR_FILE_NOT_FOUND},
        {"unknown application", "NoSuchProgram.exe", nullptr, 0, nullptr, true,
         ERROR_FILE_NOT_FOUND},
        {"not a program", nullptr, "NotAProgram.exe", 0, nullptr, true, ERROR_BAD_EXE_FORMAT},
        {"no names", nullptr, nullptr, 0, nullptr, true, ERROR_INVALID_PARAMETER},
        {"suspended start", nullptr, "FixtureChild.exe exit 0", CREATE_SUSPENDED, nullptr, true,
         ERROR_INVALID_PARAMETER},
        {"no information record", nullptr, "FixtureChild.exe exit 0", 0, nullptr, false,
         ERROR_INVALID_PARAMETER},
        {"missing folder", nullptr, "FixtureChild.exe exit 0", 0, "C:\\Does\\Not\\Exist", true,
         ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string commandLine = c.commandLine != nullptr ? c.commandLine : "";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        SetLastError(0);
        // Calls CreateProcessA directly, because Start fixes the creation flags and always passes
        // an information record.
        EXPECT_FALSE(CreateProcessA(c.application,
                                    c.commandLine != nullptr ? commandLine.data() : nullptr,
                                    nullptr, nullptr, FALSE, c.flags, nullptr, c.folder, &startup,
                                    c.withInformation ? &started : nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        // The record was zeroed before the call, and a failed start must leave no process handle
        // in it.
        EXPECT_EQ(started.hProcess, nullptr);
    }
}

TEST_F(Processes, OpenedChildSharesItsExitCodeAndIsGoneOnceEnded) {
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(Start(nullptr, "FixtureChild.exe wait", started));
    // A second handle to the same child, reached by id alone. What is done through one handle must
    // show through the other.
    HANDLE opened = OpenProcess(PROCESS_ALL_ACCESS, FALSE, started.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(WaitForSingleObject(opened, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(TerminateProcess(opened, 9));
    EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
    // Ending the child through the opened handle signals both handles, and the code 9 is then read
    // from the one CreateProcessA did not return.
    EXPECT_EQ(WaitForSingleObject(opened, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, 9u);
    // All three handles have to go before the id is tried again, since an open handle can keep an
    // ended process reachable.
    CloseHandle(opened);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);

    // Once ended and its handles closed, the id names no process.
    for (DWORD id : {started.dwProcessId, DWORD{0}, DWORD{0xFFFFFFF0u}}) {
        SetLastError(0);
        // Besides the ended child's id, 0 and 0xFFFFFFF0 are tried. The latter is -16 as a signed
        // number, and POSIX calls such as kill read 0 and negative ids as process groups, so
        // neither may pass for a process.
        EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, id), nullptr) << id;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

// A process this one did not start through CreateProcessA is watched through its process
// descriptor; its exit code is known only when this process ended it.
TEST_F(Processes, OtherProcessesCanBeWaitedForAndTerminated) {
    const auto program = FixtureFolder() / "FixtureChild";
    tovex::test::HelperProcess waiting(program, {"wait"});
    ASSERT_TRUE(waiting.Started());
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(waiting.Id()));
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(TerminateProcess(process, 17));
    // A limit of ten seconds, so a missed end fails the test instead of hanging it.
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    // The code is known here because the termination, with 17, came from this process.
    EXPECT_EQ(code, 17u);
    CloseHandle(process);
    waiting.Wait();

    tovex::test::HelperProcess ending(program, {"exit", "3"});
    ASSERT_TRUE(ending.Started());
    process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(ending.Id()));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    SetLastError(0);
    // This program ended by itself with 3. The call has to fail rather than report a made-up code;
    // the variable still holds 17 from the first half.
    EXPECT_FALSE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    CloseHandle(process);
    ending.Wait();
}

TEST_F(Processes, CurrentProcessPseudoHandleStandsForThisProcess) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Polls with 0, because a process waiting without limit for its own end would never return.
    EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(GetExitCodeProcess(self, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A real handle to this process serves wherever the pseudo handle does.
    HANDLE duplicate = nullptr;
    // The real handle is used twice, as the source process and as the object to duplicate.
    EXPECT_TRUE(DuplicateHandle(self, self, GetCurrentProcess(), &duplicate, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(duplicate, nullptr);
    CloseHandle(duplicate);
    CloseHandle(self);

    // A handle that is no process is not taken for this one.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // One value that is no handle at all and one valid handle of the wrong kind.
    for (HANDLE notAProcess : {reinterpret_cast<HANDLE>(0x7777), event}) {
        SetLastError(0);
        // The object to duplicate is a valid event both times, so only the source process argument
        // can be the cause of the refusal.
        EXPECT_FALSE(DuplicateHandle(notAProcess, event, GetCurrentProcess(), &duplicate, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS));
        EXPECT_FALSE(GetExitCodeProcess(notAProcess, &code));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    CloseHandle(event);
}

}  // namespace
