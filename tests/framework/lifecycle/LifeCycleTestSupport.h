// Shared by the life-cycle and tag-message tests: a fresh machine per test, the test driver
// with knobs for what a test needs to break, and an application's view of a driver instance
// through ZirAdar.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "IsisHandleBlock.h"
#include "TestDriverC.h"
#include "ZirAdar.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

// A page-size tag whose entries are the configured model's page sizes, as the capability table
// gives them (the name, the packed width and the packed length).
class CapabilityPageSizeTagC : public SDKTagAsciiC {
public:
    explicit CapabilityPageSizeTagC(SDKDriverBaseC* driver) : SDKTagAsciiC(driver) {}
    WORD GetTagID() override { return 1294; }
    const char* GetName() override { return "PageSize"; }
    SDKChoicePtrC GetChoice() override;
    const char* UserGetAscii() override { return GetAscii(); }
    void UserSetAscii(const char* text) override { SetAscii(text); }
};

// The test driver as the factory of this suite builds it, with the scan and data orientation
// tags added.
class LifeCycleTestDriver : public TestDriverC {
public:
    // The tag that the next driver leaves out of its tag list (empty: none).
    static std::string omittedTagName;
    // The capability table of the next driver (null: the test driver's own), and whether its
    // page sizes come from that table.
    static const SDKCapabilityPair* capabilityTable;
    static bool pageSizesFromTable;
    // What the next Open of any driver throws (0: nothing).
    static LONG openThrows;
    // Whether the next driver has the window-count tags (one front window, no back window),
    // which the preview counts its windows by.
    static bool withWindowCounts;
    // Where a hook throws an exception that is not an ISIS code, once, and which one.
    enum class ThrowPlace { None, Message, ScanThread, FilterThread, CustomFilterThread };
    enum class ThrowKind { Runtime, Memory, Size };
    static inline std::atomic<ThrowPlace> throwPlace{ThrowPlace::None};
    static inline std::atomic<ThrowKind> throwKind{ThrowKind::Runtime};
    // Throws the exception of throwKind when `place` is the one asked for (and asks no more).
    static void ThrowIfAskedAt(ThrowPlace place);
    // The message entry's hook: PIX_DRV_ENDORSER_PRINT_STRING.
    LONG EndorserPrintString(LONG_PTR parameters) override {
        ThrowIfAskedAt(ThrowPlace::Message);
        return TestDriverC::EndorserPrintString(parameters);
    }
    void ScanPageStart(DWORD scanFlags) override {
        ThrowIfAskedAt(ThrowPlace::ScanThread);
        TestDriverC::ScanPageStart(scanFlags);
    }

    LifeCycleTestDriver();
    const SDKCapabilityPair* GetCapabilityTable() override;
    // Device opens ("open <name>") and closes ("close"), in order.
    void Open(const char* deviceName) override;
    void Close() override;
    std::vector<std::string> deviceCalls;

    SDKTagBaseC* Tag(const char* name) { return FindTagByName(name); }
    // Takes a tag that a test registered out of the list again.
    void ForgetTag(SDKTagBaseC* tag) {
        std::erase_if(m_TagRegistry.m_TagList,
                      [tag](const TagListEntry& entry) { return entry.tag == tag; });
    }
    // A scan thread that runs `body` and that the driver waits for on a cancel.
    void StartScanThread(LPTHREAD_START_ROUTINE body, LPVOID argument);
    // The scan thread while it runs (null before and after), for WaitUntilThreadWaits.
    HANDLE ScanThread() const { return m_Batch.m_hScanThread; }
    SDKScanQueueC& Queue() { return m_Batch.m_qScan; }
    // The custom filter stage, which the test driver starts in every batch: how often it ran
    // (all drivers of the process), and whether it runs now.
    static inline std::atomic<int> customStageRuns{0};
    void CustomFilterPages() override {
        ++customStageRuns;
        ThrowIfAskedAt(ThrowPlace::CustomFilterThread);
        TestDriverC::CustomFilterPages();
    }
    bool IsCustomStageRunning() const { return m_Batch.m_bCustomFilterRunning; }
    // How often the filter stage ran (all drivers of the process).
    static inline std::atomic<int> filterStageRuns{0};
    void FilterPages() override {
        ++filterStageRuns;
        ThrowIfAskedAt(ThrowPlace::FilterThread);
        TestDriverC::FilterPages();
    }
    // The page the driver keeps for a preview pipe run (0: none, the kit's answer) and the
    // container the run hands back.
    LONG_PTR keptPage = 0;
    LONG_PTR rerunPage = 0;
    LONG NoPageHook(LONG_PTR* container) override {
        if (keptPage == 0) {
            return TestDriverC::NoPageHook(container);
        }
        *container = keptPage;
        return 0;
    }
    LONG SpareHookA(LONG_PTR container) override {
        rerunPage = container;
        return 0;
    }
    bool HasStageThreads() const {
        return m_Batch.m_hAdditionalFilterThread != nullptr || m_Batch.m_hFilterThread != nullptr;
    }

private:
    const SDKCapabilityPair* m_pCapabilityTable;
    TestListTagC m_ScanOrientation{this, 275, "ScanOrientation", {1, 2, 3, 4}, 1};
    TestListTagC m_DataOrientation{this, 276, "DataOrientation", {1, 2, 3, 4}, 1};
    CapabilityPageSizeTagC m_PageSizeFromTable{this};
    TestLongRangeTagC m_WindowCountFront{this, 1708, "WindowCountFront", 0, 8, 1};
    TestLongRangeTagC m_WindowCountBack{this, 1707, "WindowCountBack", 0, 8, 0};
};

// A next module that records the messages it receives and answers with a chosen value.
struct RecordingModule {
    struct Call {
        DWORD message;
        LONG_PTR parameter1;
        LONG_PTR parameter2;
        std::vector<WORD> values;  // the colour map's values, for message 0x371
    };
    static std::vector<Call> calls;
    static LONG answer;
    static LONG Receive(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);
};

class FreshMachine : public tovex::test::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings section of this driver library (its module base name).
    static std::string SettingsSection();
    void Configure(const char* model, const char* connection);

    // Opens an instance; the handle, or null.
    PIXHANDLE Open();
    // Opens, configures for the test driver's model on the simulated device and starts.
    PIXHANDLE OpenAndStart();
    void Close(PIXHANDLE handle);
    void LinkRecordingModule(PIXHANDLE handle);
    static LifeCycleTestDriver& DriverOf(PIXHANDLE handle);

    std::vector<PIXHANDLE> open_;
    // Every test runs on the auto-advancing clock: time moves only when the test's thread and
    // the scan thread both wait.
    std::optional<tovex::platform::AutoAdvancingClock> clock_;
};

// The ISIS code of a ZirAdar result (0 for success).
LONG CodeOf(LONG result);
