// The log interface of the panel library and the application-information library: the log
// enabled and disabled, with the library, without it and with an older one lacking the log
// functions; the log file's name; constant names and the memory map; the application record
// and the notices of multi-stream output and batch separation.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "panel/ApplicationInformation.h"
#include "PanelTestSupport.h"
#include "QorChkApTesting.h"
#include "logs/QorLogC.h"

namespace {

// This is the path of the running test program, which some bindings report in place of the path
// they were constructed with.
std::string ProgramPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
// returned.
std::string ProgramFileName() {
    const std::string path = ProgramPath();
    return path.substr(path.find_last_of('\\') + 1);
}

using LogBinding = PanelMachine;

// Wrapping each write in a function with one signature lets the tests below run the same checks
// over all of them.
struct WriteCase {
    const char* operation;
    std::function<LONG(QorLogC&)> call;
};

const WriteCase kWriteCases[] = {
    {"WriteLog", [](QorLogC& log) { return log.WriteLog("line"); }},
    {"WriteLog without text", [](QorLogC& log) { return log.WriteLog(nullptr); }},
    {"WriteHandleMessageLog",
     [](QorLogC& log) { return log.WriteHandleMessageLog(nullptr, 0x310, 1, 2, nullptr); }},
    {"WriteMemoryLog", [](QorLogC& log) { return log.WriteMemoryLog(1, 2); }},
};

// Without the library, or with one lacking the log functions, the writes give 0 while the log
// is disabled and -1 while it is enabled.
TEST_F(LogBinding, WithoutLogFunctionsWritesGiveTheirFixedResults) {
    for (const char* built : {"", "qorpanel_minimal.dll"}) {
        if (*built != '\0') {
            InstallPanelLibrary(built);
        }
        QorLogC log("C:\\Apps\\Scan.exe");
        // Being loaded says nothing about the log functions: the minimal library counts as loaded,
        // yet an enabled write through it still gives -1.
        EXPECT_EQ(log.IsLibraryLoaded(), *built != '\0') << built;
        for (bool enabled : {false, true}) {
            log.Enable(enabled);
            for (const auto& write : kWriteCases) {
                EXPECT_EQ(write.call(log), enabled ? -1 : 0) << built << write.operation;
            }
        }
        char text[32];
        // The log is still enabled from the loop above. Each call has its own value for a missing
        // function: -1 for the text and the size, a null pointer for the file name, and 0 for
        // setting it.
        EXPECT_EQ(log.GetConstantString(-4523, text, sizeof text, kConstantErrorCode, 0), -1);
        EXPECT_EQ(log.GetLogMaxSize(), -1);
        EXPECT_EQ(log.GetLogFile(), nullptr);
        EXPECT_EQ(log.SetLogFile("x.exe"), 0);
    }
}

TEST_F(LogBinding, BindingNamesTheLogAfterTheApplicationAndLimitsItsSize) {
    QorPanelTesting* testing = InstallPanelLibrary();
    ASSERT_NE(testing, nullptr);
    {
        QorLogC log("C:\\Apps\\Scan.exe");
        // The folder is dropped and the file name alone identifies the log. A new binding also
        // sets the size limit, 0x80000 bytes, and starts disabled.
        EXPECT_STREQ(log.GetLogFile(), "Scan.exe");
        EXPECT_EQ(log.GetLogMaxSize(), 0x80000);
        EXPECT_FALSE(log.IsEnabled());
    }
    QorLogC fromProgram;
    EXPECT_EQ(std::string(fromProgram.GetLogFile()), ProgramFileName());
    // A module handle names the log after that module's file instead of the program's.
    QorLogC fromModule(pinned_);
    EXPECT_STREQ(fromModule.GetLogFile(), "qorpanel.dll");
    // The library remembers one log file, so the latest binding decides the name even though the
    // earlier one still exists.
    EXPECT_EQ(testing->Record().logFile, "qorpanel.dll");
}

TEST_F(LogBinding, WritesReachTheLibraryOnlyWhileEnabled) {
    QorPanelTesting* testing = InstallPanelLibrary();
    QorLogC log("C:\\Apps\\Scan.exe");
    for (const auto& write : kWriteCases) {
        // A write while disabled returns 0 and the library sees nothing of it, which the two empty
        // records confirm.
        EXPECT_EQ(write.call(log), 0) << write.operation;
    }
    EXPECT_TRUE(testing->Record().logLines.empty());
    EXPECT_TRUE(testing->Record().handleMessages.empty());

    log.Enable(true);
    EXPECT_EQ(log.WriteLog("opened"), 1);
    // A null text is not skipped; it reaches the library as the line "(null)".
    EXPECT_EQ(log.WriteLog(nullptr), 1);
    int handle = 0;
    LONG result = -4501;
    // The result is passed by pointer so that "no result yet" and "result 0" can be told apart.
    // The first call passes none and the second passes -4501. The address of handle serves as a
    // recognisable value.
    log.WriteHandleMessageLog(&handle, 0x321, 0x1234, 5, nullptr);
    log.WriteHandleMessageLog(&handle, 0x321, 0x1234, 5, &result);
    log.WriteMemoryLog(3, 4);
    const auto record = testing->Record();
    EXPECT_EQ(record.logLines, (std::vector<std::string>{"opened", "(null)"}));
    ASSERT_EQ(record.handleMessages.size(), 2u);
    EXPECT_EQ(record.handleMessages[0].handle, &handle);
    EXPECT_EQ(record.handleMessages[0].message, 0x321);
    EXPECT_EQ(record.handleMessages[0].first, 0x1234);
    EXPECT_EQ(record.handleMessages[0].second, 5);
    EXPECT_FALSE(record.handleMessages[0].hasResult);
    EXPECT_TRUE(record.handleMessages[1].hasResult);
    EXPECT_EQ(record.handleMessages[1].result, -4501);
    EXPECT_EQ(record.memoryLogs, (std::vector<std::pair<LONG, LONG>>{{3, 4}}));
}

TEST_F(LogBinding, TerminateLogsTheEndWhenEnabledAndReleasesTheLibrary) {
    QorPanelTesting* testing = InstallPanelLibrary();
    QorLogC quiet("C:\\Apps\\Scan.exe");
    // A disabled log is released without a closing line, so the library's record stays empty.
    quiet.Terminate();
    EXPECT_FALSE(quiet.IsLibraryLoaded());
    EXPECT_TRUE(testing->Record().logLines.empty());

    QorLogC log("C:\\Apps\\Scan.exe");
    log.Enable(true);
    // The closing line has to be written before the library is let go. It names the running
    // program, not the path given to the constructor.
    log.Terminate();
    EXPECT_FALSE(log.IsLibraryLoaded());
    EXPECT_EQ(testing->Record().logLines,
              std::vector<std::string>{"\tout\t\tTerminate\t" + ProgramPath()});
    // The log is still enabled but has no library left, so a write gives -1. Terminating a second
    // time must do no harm.
    EXPECT_EQ(log.WriteLog("after"), -1);
    log.Terminate();
}

TEST_F(LogBinding, ConstantNamesAndTheMemoryMapAreNotGated) {
    QorPanelTesting* testing = InstallPanelLibrary();
    QorLogC log("C:\\Apps\\Scan.exe");
    char text[64] = {};
    // The log was never enabled here, yet the lookup works. The result is the text length without
    // the terminating zero, and an unknown constant gives a negative value.
    const LONG length = log.GetConstantString(-4523, text, sizeof text, kConstantErrorCode, 0);
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(text));
    EXPECT_LT(log.GetConstantString(12345, text, sizeof text, kConstantErrorCode, 0), 0);

    // The callback is a plain function pointer, so the lambda cannot capture anything; a static
    // vector is reachable without a capture. It is cleared first because it keeps its content if
    // the test is repeated in one process.
    static std::vector<std::string> lines;
    lines.clear();
    log.VMMap(
        [](LPCSTR line) {
            lines.emplace_back(line);
            return 0;
        },
        0, 0);
    // Process 0 in the call above stands for the current process, as the recorded ids show. Here
    // an explicit id is passed through unchanged, and a missing callback is accepted.
    log.VMMap(nullptr, 4242, 0);
    EXPECT_EQ(testing->Record().memoryMapProcesses,
              (std::vector<DWORD>{GetCurrentProcessId(), 4242}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "Virtual memory map of process " + std::to_string(GetCurrentProcessId()));
}

class ApplicationInformationMachine : public MakerMachine {
protected:
    // The stand-in's settings file beside the installed library.
    void DescribeApplication(const std::string& lines) {
        // The file is rewritten on each call, so a later description replaces the earlier one. The
        // temporary stream closes at once and the next query finds the full text.
        std::ofstream(Host(std::string(kTestSharedFolder) + "\\qorchkap.ini")) << lines;
    }
};

TEST_F(ApplicationInformationMachine, WithoutTheLibraryTheRecordIsEmpty) {
    ApplicationInformation information;
    // The record is filled with a pattern so that any byte the query leaves untouched shows in the
    // comparison. Even on failure it must come back zeroed, with its size set to 588.
    std::memset(&information, 0xAB, sizeof information);
    EXPECT_EQ(QueryApplicationInformation(&information), -1);
    ApplicationInformation expected{};
    expected.dwSize = 588;
    EXPECT_EQ(std::memcmp(&information, &expected, sizeof information), 0);
    // The notices report failure as a Windows error code, unlike the query with its -1.
    EXPECT_EQ(NotifyMultiStreamApp(1), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(NotifyBatchSepApp(1), ERROR_MOD_NOT_FOUND);
}

TEST_F(ApplicationInformationMachine, LibraryWithoutTheFunctionsGivesTheirFixedResults) {
    // The panel library is installed under the other library's name, so loading succeeds but the
    // functions are not found. That changes the notices' code from ERROR_MOD_NOT_FOUND to
    // ERROR_PROC_NOT_FOUND.
    InstallShared("qorpanel.dll", "qorchkap.dll");
    ApplicationInformation information;
    EXPECT_EQ(QueryApplicationInformation(&information), -1);
    EXPECT_EQ(information.dwSize, 588u);
    EXPECT_EQ(NotifyMultiStreamApp(1), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(NotifyBatchSepApp(1), ERROR_PROC_NOT_FOUND);
}

TEST_F(ApplicationInformationMachine, KnownApplicationGetsItsSwitches) {
    InstallShared("qorchkap.dll", "qorchkap.dll");
    // The section carries the running program's file name, which is how the library recognises the
    // application. Values not listed, such as lManualContrast, stay 0.
    DescribeApplication("[" + ProgramFileName() + "]\nValue468=1\nValue504=7\nValue564=-2\n");
    ApplicationInformation information;
    EXPECT_EQ(QueryApplicationInformation(&information), 1);
    EXPECT_EQ(information.dwSize, 588u);
    EXPECT_EQ(information.lAutoPageSize, 1);
    EXPECT_EQ(information.lNoCloseCommand, 7);
    EXPECT_EQ(information.lPreHandling564, -2);
    EXPECT_EQ(information.lManualContrast, 0);
    EXPECT_EQ(std::string(information.szApplication), ProgramPath());

    DescribeApplication("[Other.exe]\nValue468=1\n");
    // An unknown application gives 0, as opposed to 1 for a known one and -1 without the library.
    // The same record is reused, so lAutoPageSize falling from 1 to 0 shows that old values are
    // cleared.
    EXPECT_EQ(QueryApplicationInformation(&information), 0);
    EXPECT_EQ(information.lAutoPageSize, 0);
}

TEST_F(ApplicationInformationMachine, NoticesAreKeptByTheLibrary) {
    const std::string path = InstallShared("qorchkap.dll", "qorchkap.dll");
    EXPECT_EQ(NotifyMultiStreamApp(1), 1);
    EXPECT_EQ(NotifyBatchSepApp(1), 1);
    EXPECT_EQ(NotifyMultiStreamApp(2), 1);
    // GetModuleHandleA loads nothing, so a valid handle means the library is still loaded after
    // the notices. Otherwise the values it keeps would have been lost between calls.
    HMODULE module = GetModuleHandleA(path.c_str());
    ASSERT_NE(module, nullptr);
    QorChkApTesting* testing = QorChkApTesting::Of(module);
    ASSERT_NE(testing, nullptr);
    // The two kinds are kept apart and in order of arrival, although the batch notice came between
    // the two others.
    EXPECT_EQ(testing->MultiStreamNotices(), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(testing->BatchSeparationNotices(), std::vector<LONG>{1});
}

}  // namespace
