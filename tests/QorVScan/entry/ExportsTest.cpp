// QorVSTarsin.dll as the driver loads it: every export by name and by its ordinal at one
// address, the records the exports accept and refuse (on the low-level road: the wrapper
// KLDV3150.dll and KLDV3150.dll.org beside the library, the simulated scanner on a port of this
// process), nothing passed back to the driver, the null tests of the command exports, INQUIRY
// answered by the library, sense data, destroy and create, the trace file that WriteLog switches
// on (also for the library installed under another name), and thread names that end with their
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QorVSTarsin.h"
#include "RecordingHost.h"
#include "SimulatedScanner.h"
#include "TraceFiles.h"
#include "protocol/StandardInquiry.h"
#include "support/BuildFolder.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/wait_testing.h"

using qorvs_test::RecordingHost;
using tovex::test::MachineTest;

namespace {

struct ExportName {
    WORD ordinal;
    const char* name;
};

constexpr ExportName kExports[] = {
    {1, "ExecWrite"},
    {2, "ExecRead"},
    {3, "ExecNone"},
    {4, "CreateVirtualScan"},
    {5, "DestroyVirtualScan"},
    {6, "SetDriverInformation"},
    {7, "SetSenseData"},
    {8, "GetSenseData"},
    {9, "SetSimulationMode"},
    {10, "IsSimulationMode"},
    {11, "SetNotifyErrorInfo"},
    {100, "SetDriverInformationEx"},
    {200, "RestartLLD"},
};

class Exports : public MachineTest {
protected:
    void TearDown() override {
        if (library_ != nullptr) {
            Bind<VSNoArgumentProc>("DestroyVirtualScan")();
            FreeLibrary(library_);
        }
        scanner_.reset();
    }
    // The simulated scanner on \\.\usbscan0 of this process, found by the low-level driver.
    void PlugScanner() {
        scanner_ = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner_->PlugIn(0));
    }
    // The library beside the test program, or a copy elsewhere (a host path).
    void Load(const std::filesystem::path& path = tovex::test::BuildFolder() / "QorVSTarsin.dll") {
        library_ = LoadLibraryA(tovex::platform::WindowsPath(path).c_str());
        ASSERT_NE(library_, nullptr) << GetLastError();
    }
    template <class Proc>
    Proc Bind(const char* name) {
        FARPROC address = GetProcAddress(library_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
    }
    void SetWriteLog(const std::string& title, DWORD value) {
        HKEY key = nullptr;
        const std::string path = "Software\\Varkon Electronics Inc.\\QorVScan\\" + title;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "WriteLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }

    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
    HMODULE library_ = nullptr;
    RecordingHost host_;
};

}  // namespace

TEST_F(Exports, EveryExportResolvesByNameAndByItsOrdinal) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& entry : kExports) {
        SCOPED_TRACE(entry.name);
        const FARPROC byName = GetProcAddress(library_, entry.name);
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(entry.ordinal)), byName);
    }
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(12)), nullptr);
}

TEST_F(Exports, AcceptAndRefuseRecordsAsTheDriverExpects) {
    tovex::platform::AutoAdvancingClock clock;
    ASSERT_NO_FATAL_FAILURE(PlugScanner());
    ASSERT_NO_FATAL_FAILURE(Load());
    auto create = Bind<VSNoArgumentProc>("CreateVirtualScan");
    auto setEx = Bind<VSInformationProc>("SetDriverInformationEx");
    auto setOlder = Bind<VSInformationProc>("SetDriverInformation");
    auto isSimulated = Bind<VSNoArgumentProc>("IsSimulationMode");
    ASSERT_EQ(create(), 1);
    struct Case {
        const char* title;
        DWORD maximumTransfer;
        bool noNoneCallback;
        BYTE simulated;
        int expected;
    };
    const Case cases[] = {
        {"2,000,000 accepted", 2000000, false, 0, 1},
        {"maximum transfer 0 refused", 0, false, 0, 0},
        {"no no-data call-back refused", 4096, true, 0, 0},
        {"simulated, empty device name accepted", 4096, false, 1, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        VSInformation record = host_.Record(test.maximumTransfer);
        if (test.noNoneCallback)
            record.ExecNoneCallback = nullptr;
        record.bSimulated = test.simulated;
        EXPECT_EQ(setEx(&record), test.expected);
        EXPECT_EQ(isSimulated(), test.simulated);
    }
    EXPECT_EQ(setEx(nullptr), 0);
    EXPECT_EQ(setOlder(nullptr), 0);
    VSInformation older = host_.Record(2000000);
    host_.calls.clear();
    EXPECT_EQ(setOlder(&older), 1);
    // The library answers for the scanner: nothing went back to the driver.
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(Exports, WithoutAScannerOrBesideNoLowLevelDriverTheRecordIsRefused) {
    tovex::platform::AutoAdvancingClock clock;
    // No scanner on any port: the low-level driver finds none.
    ASSERT_NO_FATAL_FAILURE(Load());
    VSInformation record = host_.Record();
    EXPECT_EQ(Bind<VSInformationProc>("SetDriverInformationEx")(&record), 0);
    Bind<VSNoArgumentProc>("DestroyVirtualScan")();
    FreeLibrary(library_);
    library_ = nullptr;
    // A scanner, but the library in a folder without the wrapper.
    ASSERT_NO_FATAL_FAILURE(PlugScanner());
    const std::filesystem::path copy = Scratch() / "Alone" / "QorVSTarsin.dll";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(tovex::test::BuildFolder() / "QorVSTarsin.dll", copy);
    ASSERT_NO_FATAL_FAILURE(Load(copy));
    EXPECT_EQ(Bind<VSInformationProc>("SetDriverInformationEx")(&record), 0);
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(Exports, CommandExportsRefuseNullArgumentsAndSenseDataFollowTheirLengths) {
    tovex::platform::AutoAdvancingClock clock;
    ASSERT_NO_FATAL_FAILURE(PlugScanner());
    ASSERT_NO_FATAL_FAILURE(Load());
    auto setEx = Bind<VSInformationProc>("SetDriverInformationEx");
    auto read = Bind<VSExecDataProc>("ExecRead");
    auto none = Bind<VSExecNoneProc>("ExecNone");
    auto notify = Bind<VSSetNotifyErrorInfoProc>("SetNotifyErrorInfo");
    auto getSense = Bind<VSGetSenseDataProc>("GetSenseData");
    auto setSense = Bind<VSSetSenseDataProc>("SetSenseData");
    VSInformation record = host_.Record();
    ASSERT_EQ(setEx(&record), 1);
    notify(&RecordingHost::Notify, &host_);
    BYTE command[10] = {0x28, 0, 0x8E};
    EXPECT_EQ(read(command, nullptr, 16), -4998);
    EXPECT_EQ(host_.notified, std::vector<int>{-4998});
    EXPECT_EQ(none(nullptr, 6), -4996);
    // INQUIRY is the library's: the standard answer, the revision from the low-level driver's
    // version 0.0.8.0; nothing goes back to the driver.
    BYTE inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    BYTE answer[36] = {};
    EXPECT_EQ(read(inquiry, answer, sizeof answer), 0);
    EXPECT_TRUE(std::equal(answer, answer + 32, tovex::protocol::kStandardInquiryData.begin()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer) + 32, 4), "0080");
    EXPECT_TRUE(host_.calls.empty());

    BYTE sense[20];
    std::memset(sense, 0xEE, sizeof sense);
    EXPECT_EQ(getSense(sense, 14), 1);
    EXPECT_EQ(sense[0], 0xF0);
    EXPECT_EQ(getSense(sense, 20), 0);
    EXPECT_EQ(sense[14], 0xEE);
    EXPECT_EQ(setSense(sense, 0), 0);
    EXPECT_EQ(setSense(nullptr, 14), 0);
    EXPECT_EQ(setSense(sense, 14), 1);
}

TEST_F(Exports, DestroyThenCreateGivesAFreshObject) {
    ASSERT_NO_FATAL_FAILURE(Load());
    auto create = Bind<VSNoArgumentProc>("CreateVirtualScan");
    auto destroy = Bind<VSNoArgumentProc>("DestroyVirtualScan");
    auto setSimulation = Bind<VSSetSimulationModeProc>("SetSimulationMode");
    auto isSimulated = Bind<VSNoArgumentProc>("IsSimulationMode");
    auto restart = Bind<VSNoArgumentProc>("RestartLLD");
    ASSERT_EQ(create(), 1);
    setSimulation(7);
    EXPECT_EQ(isSimulated(), 7);
    EXPECT_EQ(restart(), 1);
    EXPECT_EQ(destroy(), 1);
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(isSimulated(), 0);
}

// A driver that frees the library without destroying the object first: the object's control
// thread ends and the wrapper it holds is freed at the library's detach, so no thread of the
// library runs its timer through a low-level driver that goes, or in code that goes.
TEST_F(Exports, FreeingTheLibraryWithTheObjectMadeEndsItsThreadAndFreesTheWrapper) {
    tovex::platform::AutoAdvancingClock clock;
    ASSERT_NO_FATAL_FAILURE(PlugScanner());
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_EQ(Bind<VSNoArgumentProc>("CreateVirtualScan")(), 1);
    VSInformation record = host_.Record(2000000);
    ASSERT_EQ(Bind<VSInformationProc>("SetDriverInformationEx")(&record), 1);
    const std::string wrapper =
        tovex::platform::WindowsPath(tovex::test::BuildFolder() / "KLDV3150.dll");
    ASSERT_NE(GetModuleHandleA(wrapper.c_str()), nullptr);
    EXPECT_TRUE(FreeLibrary(library_));
    library_ = nullptr;
    EXPECT_EQ(GetModuleHandleA(wrapper.c_str()), nullptr);
}

// The application's own end of the driver at the process's exit, a static object's destructor
// registered before the library loads: it runs after the static destructors of everything
// loaded later (the low-level driver, its wrapper, the wrapper's logging library). The process
// ends with 0 when the virtual scanner's object had ended before it (the wrapper freed, which
// its control thread is waited for first), 1 when the wrapper was still loaded.
namespace {
std::string wrapperAtExit;
void CheckAtTheApplicationsEnd() {
    std::_Exit(GetModuleHandleA(wrapperAtExit.c_str()) == nullptr ? 0 : 1);
}
}  // namespace

TEST_F(Exports, TheProcessExitEndsTheObjectBeforeTheLibrariesItLoadedLoseTheirStaticObjects) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    wrapperAtExit = tovex::platform::WindowsPath(tovex::test::BuildFolder() / "KLDV3150.dll");
    EXPECT_EXIT(
        {
            // The module table is made before the handler is registered, so it outlives it.
            GetModuleHandleA(wrapperAtExit.c_str());
            std::atexit(&CheckAtTheApplicationsEnd);
            tovex::platform::AutoAdvancingClock clock;
            PlugScanner();
            Load();
            if (Bind<VSNoArgumentProc>("CreateVirtualScan")() != 1)
                std::_Exit(2);
            VSInformation record = host_.Record(2000000);
            if (Bind<VSInformationProc>("SetDriverInformationEx")(&record) != 1 ||
                GetModuleHandleA(wrapperAtExit.c_str()) == nullptr)
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Exports, WriteLogStartsTheTraceFileNamedAfterTheLibrary) {
    // Off: no file.
    Load();
    Bind<VSNoArgumentProc>("CreateVirtualScan")();
    Bind<VSNoArgumentProc>("DestroyVirtualScan")();
    FreeLibrary(library_);
    library_ = nullptr;
    EXPECT_FALSE(qorvs_test::MachineFileExists(qorvs_test::TempFolder() + "QorVSTarsin.log"));

    // The library installed as Example.dll reads its own key and writes Example.log.
    const std::filesystem::path copy = Scratch() / "Example.dll";
    std::filesystem::create_directories(Scratch());
    std::filesystem::copy_file(tovex::test::BuildFolder() / "QorVSTarsin.dll", copy);
    SetWriteLog("Example", 1);
    Load(copy);
    ASSERT_EQ(Bind<VSNoArgumentProc>("CreateVirtualScan")(), 1);
    const auto lines = qorvs_test::MachineFileLines(qorvs_test::TempFolder() + "Example.log");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[0].find("[APPLI   :"), std::string::npos);
    EXPECT_EQ(qorvs_test::LineText(lines[0]), "-----------------------------------------------");
    EXPECT_EQ(qorvs_test::LineText(lines[1]), "Name = Example.log");
    EXPECT_EQ(qorvs_test::LineText(lines[2]).substr(0, 9), "Module = ");
    EXPECT_EQ(qorvs_test::LineText(lines[3]), "CreateVirtualScan() start");
    EXPECT_EQ(qorvs_test::LineText(lines[4]), "CreateVirtualScan() end");
}

namespace {

struct ThreadWork {
    VSSetSimulationModeProc setSimulation;
};

DWORD WINAPI NamedThread(LPVOID parameter) {
    // Any export writes a line; a line of a thread that ran the attach would say APPLI.
    static_cast<ThreadWork*>(parameter)->setSimulation(1);
    return 0;
}

}  // namespace

TEST_F(Exports, AThreadThatEndsTakesItsTraceNameWithIt) {
    tovex::platform::AutoAdvancingClock clock;
    SetWriteLog("QorVSTarsin", 1);
    // The thread loads the library, so the attach names it APPLI; it ends while loaded.
    struct Loader {
        HMODULE library = nullptr;
    } loader;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            static_cast<Loader*>(parameter)->library = LoadLibraryA("QorVSTarsin.dll");
            return 0;
        },
        &loader, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    library_ = loader.library;
    ASSERT_NE(library_, nullptr);
    // Later threads (which may get the ended thread's storage) are unnamed.
    ThreadWork work{Bind<VSSetSimulationModeProc>("SetSimulationMode")};
    for (int i = 0; i < 3; ++i) {
        HANDLE worker = CreateThread(nullptr, 0, &NamedThread, &work, 0, nullptr);
        ASSERT_NE(worker, nullptr);
        ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
        CloseHandle(worker);
    }
    const auto lines = qorvs_test::MachineFileLines(qorvs_test::TempFolder() + "QorVSTarsin.log");
    ASSERT_EQ(lines.size(), 3u + 6u);
    for (std::size_t i = 3; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("[KOBA    :"), std::string::npos) << lines[i];
}

TEST_F(Exports, ThreadsEndWhileAnotherThreadLoadsAndFreesLibraries) {
    tovex::platform::AutoAdvancingClock clock;
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::filesystem::path copy = Scratch() / "Churn.dll";
    std::filesystem::create_directories(Scratch());
    std::filesystem::copy_file(tovex::test::BuildFolder() / "QorVSTarsin.dll", copy);
    SetWriteLog("Churn", 1);  // each attach names the loading thread
    const std::string churnPath = tovex::platform::WindowsPath(copy);
    std::atomic<int> loads{0};
    tovex::platform::TestThread churn([&] {
        for (int i = 0; i < 20; ++i) {
            HMODULE library = LoadLibraryA(churnPath.c_str());
            if (library != nullptr) {
                ++loads;
                FreeLibrary(library);
            }
        }
    });
    ThreadWork work{Bind<VSSetSimulationModeProc>("SetSimulationMode")};
    for (int i = 0; i < 20; ++i) {
        HANDLE worker = CreateThread(nullptr, 0, &NamedThread, &work, 0, nullptr);
        ASSERT_NE(worker, nullptr);
        ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
        CloseHandle(worker);
    }
    churn.join();
    EXPECT_EQ(loads.load(), 20);
}
