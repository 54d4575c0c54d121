// The driver's start and end: the busy mutexes (taken by one create-and-test, only by the
// process's sole open driver, given back at the end), the transfer size, the still-image
// thread and the keep-alive timer, the start that goes on when the scanner does not answer, the
// end of a driver that was never started, the filter job the start clears, and the one-touch
// notices of the start and the end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "PradletTesting.h"
#include "TrellvaneTesting.h"
#include "SettingsFile.h"
#include "imaging/records/ForwardTagsC.h"
#include "runtime/ModuleBaseName.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"

namespace {

std::string Section() {
    char section[MAX_PATH] = {};
    SDKGetModuleBaseName(section, sizeof section);
    return section;
}

// True when a mutex of that name exists now (asked without taking it).
bool MutexExists(const std::string& name) {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex == nullptr) {
        return false;
    }
    CloseHandle(mutex);
    return true;
}

// A driver whose scanner answers nothing yet: the scanner initialisation fails, the transfer
// length is the test's.
class StartingDriver : public TestMakerDriver {
public:
    explicit StartingDriver(std::vector<SDKCapabilityPair> pairs = TestModel())
        : TestMakerDriver(std::move(pairs)) {}
    void InitializeScanner() override {
        ++initializeCalls;
        throw PIX_ERR_SOFTWARE - 1;
    }
    void InitializeVariable() override { ++variableCalls; }
    LONG GetMaxTransferLength(BYTE) override { return transferLength; }
    LONG TestUnitReady() override {
        ++readyTests;
        return 0;
    }
    void SetScanThreadRunning(bool running) { m_Batch.m_bScanThreadRunning = running; }

    int initializeCalls = 0;
    int variableCalls = 0;
    int readyTests = 0;
    LONG transferLength = 0x20000;
};

class DriverStart : public MakerDriverTest {
protected:
    StartingDriver& Open(std::vector<SDKCapabilityPair> pairs = TestModel()) {
        auto made = std::make_unique<StartingDriver>(std::move(pairs));
        StartingDriver& opened = *made;
        driver = std::move(made);
        opened.ApplicationOpen();
        return opened;
    }
    static void Setting(const char* key, const char* value) {
        ASSERT_TRUE(WritePrivateProfileStringA(Section().c_str(), key, value, "setscan.ini"));
    }
};

TEST_F(DriverStart, TheSoleOpenDriverHoldsBothMutexesUntilItsEnd) {
    DriverLogCapture log;
    StartingDriver& started = Open();
    started.ApplicationStart();
    const std::string keyName = Section() + "-Test Scanner";
    EXPECT_EQ(started.DriverMutexName(), "QOR_MUTEX_" + keyName);
    EXPECT_EQ(started.DeviceMutexName(), "QOR_MUTEX_" + keyName + "_None");
    EXPECT_TRUE(MutexExists("QOR_MUTEX_" + keyName));
    EXPECT_TRUE(MutexExists("QOR_MUTEX_" + keyName + "_None"));
    // The scanner did not answer: the start still succeeded, after logging it.
    EXPECT_EQ(started.initializeCalls, 1);
    EXPECT_EQ(started.variableCalls, 1);
    EXPECT_TRUE(log.HasLine("InitializeScanner throw -4434 at StartDriver"));
    started.ApplicationClose();
    EXPECT_FALSE(MutexExists("QOR_MUTEX_" + keyName));
    EXPECT_FALSE(MutexExists("QOR_MUTEX_" + keyName + "_None"));
}

TEST_F(DriverStart, AMutexOfAnotherHolderMakesTheStartBusyAndHoldsNothing) {
    struct Case {
        const char* suffix;
        const char* throwLine;
    };
    for (const Case& busy : {Case{"", "StartDriver(78) : throw -4539"},
                             Case{"_None", "StartDriver(97) : throw -4539"}}) {
        SCOPED_TRACE(busy.suffix);
        DriverLogCapture log;
        const std::string name = "QOR_MUTEX_" + Section() + "-Test Scanner" + busy.suffix;
        HANDLE other = CreateMutexA(nullptr, FALSE, name.c_str());
        ASSERT_NE(other, nullptr);
        StartingDriver& started = Open();
        ExpectIsisFailure(PIX_ERR_DRIVERBUSY, [&] { started.ApplicationStart(); });
        EXPECT_TRUE(log.HasLine("PIX_ERR_DRIVERBUSY: mutex " + name));
        EXPECT_TRUE(log.HasLine(busy.throwLine));
        EXPECT_EQ(started.m_Device.m_hDriverMutex, nullptr);
        EXPECT_EQ(started.m_Device.m_hDeviceMutex, nullptr);
        started.ApplicationClose();
        CloseHandle(other);
        // Nobody holds either name now.
        EXPECT_FALSE(MutexExists("QOR_MUTEX_" + Section() + "-Test Scanner"));
        driver.reset();
    }
}

TEST_F(DriverStart, ASecondStartWithoutEndIsBusy) {
    StartingDriver& started = Open();
    started.ApplicationStart();
    ExpectIsisFailure(PIX_ERR_DRIVERBUSY, [&] { started.ApplicationStart(); });
    started.ApplicationClose();
}

TEST_F(DriverStart, NoMutexIsTakenBesideAnotherOpenDriverOrWhenPradletRefuses) {
    {
        StartingDriver other;
        other.ApplicationOpen();
        StartingDriver& started = Open();
        started.ApplicationStart();
        EXPECT_EQ(started.m_Device.m_hDriverMutex, nullptr);
        EXPECT_EQ(started.m_Device.m_hDeviceMutex, nullptr);
        started.ApplicationClose();
        other.ApplicationClose();
        driver.reset();
    }
    const std::string path = InstallShared("Pradlet.dll", "Pradlet.dll");
    HMODULE pradlet = LoadLibraryA(path.c_str());
    ASSERT_NE(pradlet, nullptr);
    PradletTesting::Of(pradlet)->SetMultiStartChecked(FALSE);
    StartingDriver& started = Open();
    started.ApplicationStart();
    EXPECT_EQ(started.m_Device.m_hDriverMutex, nullptr);
    started.ApplicationClose();
    driver.reset();
    FreeLibrary(pradlet);
}

TEST_F(DriverStart, TheTransferSizeIsTheDevicesOrTheSettingLess32CutToTheTransferUnit) {
    struct Case {
        const char* setting;
        DWORD unit;
        DWORD expected;
    };
    for (const Case& each :
         {Case{nullptr, 1, 65504}, Case{"65537", 512, 65024}, Case{"100", 0, 68}}) {
        SCOPED_TRACE(each.expected);
        if (each.setting != nullptr) {
            Setting("MaxTransferBytes", each.setting);
        }
        StartingDriver& started = Open();
        started.m_Caps.m_dwTransferUnit = each.unit;
        DriverLogCapture log;
        started.ApplicationStart();
        EXPECT_EQ(started.m_Commands.m_MaxTransferBytes, each.expected);
        EXPECT_TRUE(log.HasLine("m_MaxTransferBytes = " + std::to_string(each.expected)));
        started.ApplicationClose();
        driver.reset();
    }
}

TEST_F(DriverStart, TheStillImageThreadRunsFromTheStartToTheEnd) {
    DriverLogCapture log;
    StartingDriver& started = Open();
    EXPECT_EQ(started.StiThreadId(), 0u);
    started.ApplicationStart();
    ASSERT_NE(started.StiThreadId(), 0u);
    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), started.m_Device.m_hStiThread,
                                GetCurrentProcess(), &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(log.HasLine("STI thread ready"));
    started.ApplicationClose();
    EXPECT_EQ(started.StiThreadId(), 0u);
    EXPECT_EQ(started.m_Device.m_hStiThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(log.HasLine("StiThread end"));
    EXPECT_TRUE(log.HasLine("complete STI thread and restart"));
    EXPECT_FALSE(log.HasLine("timeout; still waiting for the STI thread"));
}

TEST_F(DriverStart, ANeverStartedDriverEndsWithItsMarkersAndLowersTheCount) {
    DriverLogCapture log;
    const LONG before = g_nOpenDrivers;
    StartingDriver& opened = Open();
    EXPECT_EQ(g_nOpenDrivers, before + 1);
    opened.ApplicationClose();
    EXPECT_EQ(g_nOpenDrivers, before);
    for (const char* marker : {"EndDriver Start", "EndDriver(36) : ", "EndDriver(78) : ",
                               "EndDriver(143) : ", "EndDriver End"}) {
        EXPECT_TRUE(log.HasLine(marker)) << marker;
    }
    EXPECT_FALSE(log.HasLine("Post QOR_WM_QUITSTI and wait..."));
}

// A started driver deleted without its end no longer counts as open, so that the next driver
// of the process is the sole open one again and takes the busy mutexes.
TEST_F(DriverStart, ADriverDeletedWithoutItsEndIsNoLongerCountedOpen) {
    const LONG before = g_nOpenDrivers;
    Open().ApplicationStart();
    EXPECT_EQ(g_nOpenDrivers, before + 1);
    driver.reset();
    EXPECT_EQ(g_nOpenDrivers, before);
    StartingDriver& next = Open();
    next.ApplicationStart();
    EXPECT_NE(next.m_Device.m_hDriverMutex, nullptr);
    next.ApplicationClose();
}

TEST_F(DriverStart, TheKeepAliveTimerIsOnePerDriverAndAsksOnlyWhileScanning) {
    StartingDriver& started = Open();
    started.ApplicationStart();
    const UINT_PTR first = started.m_Panel.m_KeepAliveTimerId;
    ASSERT_NE(first, 0u);
    started.StartKeepAliveTimer(300000);
    EXPECT_NE(started.m_Panel.m_KeepAliveTimerId, 0u);
    if (started.m_Panel.m_KeepAliveTimerId != first) {
        // The first timer is gone.
        EXPECT_FALSE(KillTimer(nullptr, first));
    }
    started.KeepAliveAction();
    EXPECT_EQ(started.readyTests, 0);
    started.SetScanThreadRunning(true);
    started.KeepAliveAction();
    EXPECT_EQ(started.readyTests, 1);
    started.SetScanThreadRunning(false);
    const UINT_PTR timer = started.m_Panel.m_KeepAliveTimerId;
    started.ApplicationClose();
    EXPECT_EQ(started.m_Panel.m_KeepAliveTimerId, 0u);
    EXPECT_FALSE(KillTimer(nullptr, timer));
}

TEST_F(DriverStart, TheStartOpensTheGeneralKeyAndTheEndClosesIt) {
    StartingDriver& started = Open();
    started.ApplicationStart();
    ASSERT_NE(started.m_Lifecycle.m_lpregGeneral, nullptr);
    HKEY key = nullptr;
    const std::string path =
        "Software\\Varkon Electronics Inc.\\" + Section() + "-Test Scanner\\General";
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    started.ApplicationClose();
    EXPECT_EQ(started.m_Lifecycle.m_lpregGeneral, nullptr);
}

// A filter job that was never ended leaves its objects; the start clears them, as a step of its
// own that nothing passes over.
TEST_F(DriverStart, TheStartClearsAFilterJobThatWasNeverEnded) {
    InstallShared("imaging_library_fixture.dll", "qorip.dll");
    DriverLogCapture log;
    StartingDriver& started = Open();
    ForwardTagsC block;
    ASSERT_EQ(started.BeginFilterProcess(block), 1);
    ASSERT_NE(started.m_FilterJob.m_cfFilter[1], nullptr);
    started.ApplicationStart();
    EXPECT_EQ(started.m_FilterJob.m_cfFilter[1], nullptr);
    EXPECT_EQ(log.CountLinesWith("passed over"), 0);
    started.ApplicationClose();
}

// An operation a later part brings is refused, and the driver log names it, so that the batch
// tests' check for such lines can see one.
TEST_F(DriverStart, AnOperationNotOfferedYetIsRefusedAndNamedInTheDriverLog) {
    DriverLogCapture log;
    StartingDriver& started = Open();
    LONG code = 0;
    try {
        started.RunPageSizeDialog(nullptr);
    } catch (LONG thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, PIX_ERR_SOFTWARE);
    EXPECT_EQ(log.CountLinesWith("bad; called PAGESIZEDIALOG"), 1);
}

// The one-touch library in the shared folder hears that the driver takes the scanner and gives
// it back.
TEST_F(DriverStart, TheOneTouchLibraryHearsTheStartAndTheEnd) {
    const std::string path = InstallShared("Trellvane.dll", "Trellvane.dll");
    HMODULE trellvane = LoadLibraryA(path.c_str());
    ASSERT_NE(trellvane, nullptr);
    TrellvaneTesting* testing = TrellvaneTesting::Of(trellvane);
    ASSERT_NE(testing, nullptr);
    testing->Clear();
    StartingDriver& started = Open();
    started.ApplicationStart();
    EXPECT_EQ(testing->Calls(), std::vector<std::string>{"Trellvane3 Tovex 0"});
    started.ApplicationClose();
    EXPECT_EQ(testing->Calls(),
              (std::vector<std::string>{"Trellvane3 Tovex 0", "Trellvane3 Tovex 1"}));
    driver.reset();
    FreeLibrary(trellvane);
}

// The start fills WindowIndexedTags once with the numbers of the window-indexed tags, makes
// the largest page follow the largest resolutions, builds UserPreference's key path and
// records the scan-type settings.
TEST_F(DriverStart, TheStartFillsTheTagListTheLimitsAndTheUserPreferenceKey) {
    // 6000 by 9000 pixels at 600 dpi at most: 10 by 15 inches.
    StartingDriver& started = Open(TestModel({{3103, 6000}, {3107, 9000}}));
    started.m_Lifecycle.m_bScanTypeChanged = true;
    EXPECT_FALSE(started.WindowIndexedTags.IsFilled());
    EXPECT_FALSE(started.UserPreference.IsActive());
    started.ApplicationStart();

    const LONG count = started.CollectWindowIndexedTags(nullptr, true);
    ASSERT_GT(count, 0);
    std::vector<SDKTagBaseC*> tags(static_cast<size_t>(count));
    started.CollectWindowIndexedTags(tags.data(), true);
    ASSERT_EQ(started.WindowIndexedTags.GetLength(), count);
    for (LONG index = 0; index < count; ++index) {
        EXPECT_EQ(started.WindowIndexedTags.GetLong(index),
                  tags[static_cast<size_t>(index)]->GetTagID());
        EXPECT_NE(started.WindowIndexedTags.GetLong(index), 0);
    }
    // Filled once: later sets change nothing.
    const LONG first = started.WindowIndexedTags.GetLong(0);
    started.WindowIndexedTags.UserSetLong(0, first + 1);
    started.WindowIndexedTags.SetLength(1);
    EXPECT_EQ(started.WindowIndexedTags.GetLong(0), first);
    EXPECT_EQ(started.WindowIndexedTags.GetLength(), count);

    EXPECT_EQ(started.m_Lifecycle.m_lMaxXResolution, 600);
    EXPECT_EQ(started.Capabilities().m_MaxWidth, SDKRatC(10));
    EXPECT_EQ(started.Capabilities().m_MaxLength, SDKRatC(15));
    const SDKAsciiChoiceItemC& largest = started.Capabilities().m_PageSizes.back();
    EXPECT_STREQ(static_cast<const char*>(largest.text), "Scanner's Maximum");
    EXPECT_EQ(SDKUnpackRational(largest.value), SDKRatC(10));
    EXPECT_EQ(SDKUnpackRational(largest.extra), SDKRatC(15));

    EXPECT_TRUE(started.UserPreference.IsActive());
    EXPECT_EQ(std::string(started.UserPreference.GetRegistryKeyPath()),
              "Software\\Varkon Electronics Inc.\\" + Section() + "-Test Scanner\\UserPreference");

    EXPECT_FALSE(started.m_Lifecycle.m_bScanTypeChanged);
    EXPECT_EQ(started.m_Lifecycle.m_ScanTypeTagsAtStart.lDocumentPlace,
              started.DocumentPlace.GetLong(0));
    EXPECT_EQ(started.m_Lifecycle.m_ScanTypeTagsAtStart.lScanningSide,
              started.ScanningSide.GetLong(0));
    EXPECT_EQ(started.m_Lifecycle.m_ScanTypeTagsAtStart.lBlankSkip,
              started.TagBlankSkip.GetLong(0));
    EXPECT_EQ(started.m_Lifecycle.m_ScanTypeTagsAtStart.lSpreadSize,
              started.TagSpreadSize.GetLong(0));
    started.ApplicationClose();
}

// A model whose table names no largest page in pixels keeps the page limits of its table.
TEST_F(DriverStart, WithoutPixelLimitsThePageLimitsStayTheTables) {
    StartingDriver& started = Open();
    started.ApplicationStart();
    EXPECT_EQ(started.Capabilities().m_MaxWidth, SDKRatC(17, 2));
    EXPECT_EQ(started.Capabilities().m_MaxLength, SDKRatC(14));
    started.ApplicationClose();
}

}  // namespace
