// The driver's life cycle through ZirAdar: a configured start finds the model, opens the
// simulated device, reads the capability table, binds the named tags, sets every tag to its
// default and holds the device lock only until the start message returns; a missing required
// tag ends the start with -4502, a driver that is not configured with -4536; the key name joins
// the module base name and the model; a cancel ends the scan thread even when it waits at the
// end of a window or on a full byte budget, and the queues work again afterwards; the close
// ends everything and frees the instance.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IsisHandleBlock.h"
#include "LifeCycleTestSupport.h"
#include "runtime/IsisRuntime.h"
#include "tovex/clock.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "runtime/KitText.h"

namespace {

class LifeCycle : public FreshMachine {};

TEST_F(LifeCycle, ConfiguredStartReadiesTheDriver) {
    PIXHANDLE handle = OpenAndStart();
    ASSERT_NE(handle, nullptr);
    LifeCycleTestDriver& driver = DriverOf(handle);
    EXPECT_TRUE(driver.IsStarted());
    EXPECT_EQ(driver.CapabilitySection(), 150);
    EXPECT_TRUE(driver.IsSimulated());
    // The lock that the start took is given back when the start message returns.
    EXPECT_EQ(driver.LockCount(), 0);
    EXPECT_STREQ(driver.Tag("ScannerID")->GetAscii(), TestDriverC::ModelName);
    // Named tags are bound, including those bound by name only.
    EXPECT_EQ(driver.NamedTag(SDKNamedTag::Window), driver.Tag("Window"));
    EXPECT_EQ(driver.NamedTag(SDKNamedTag::ImageLengthInch), driver.Tag("ImageLengthInch"));
    EXPECT_EQ(driver.GetWindowTag(), driver.Tag("Window"));
    EXPECT_EQ(driver.NamedTag(SDKNamedTag::Config1), nullptr);
    EXPECT_TRUE(driver.IsMultiWindow());
    // The capability table of the model: three page sizes and the scanner's maximum.
    ASSERT_EQ(driver.Capabilities().m_PageSizes.size(), 4u);
    EXPECT_STREQ(driver.Capabilities().m_PageSizes[1].text, "A4");
    EXPECT_EQ(driver.Capabilities().m_nScanAheadPages, 3);
    // Every tag holds its default; the application sees them by their ISIS numbers.
    LONG brightness = 0;
    ASSERT_EQ(ZirAdar(handle, PIX_TAG_GET_LONG, 1282, reinterpret_cast<LONG_PTR>(&brightness)), 0);
    EXPECT_EQ(brightness, 128);
    LONG resolution[2] = {};
    ASSERT_EQ(ZirAdar(handle, PIX_TAG_GET_RATIONAL, 283, reinterpret_cast<LONG_PTR>(resolution)),
              0);
    EXPECT_EQ(resolution[0], 300);
    EXPECT_EQ(resolution[1], 1);
}

TEST_F(LifeCycle, MissingRequiredTagEndsTheStartWithNoTag) {
    for (const char* name : {"Window", "SamplesPerPixel", "Units", "ContrastManual"}) {
        SCOPED_TRACE(name);
        LifeCycleTestDriver::omittedTagName = name;
        Configure(TestDriverC::ModelName, "None");
        PIXHANDLE handle = Open();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(CodeOf(ZirAdar(handle, PIX_DRV_SDRIVER, 0, 0)), PIX_ERR_NOTAG);
        LifeCycleTestDriver& driver = DriverOf(handle);
        EXPECT_FALSE(driver.IsStarted());
        EXPECT_EQ(driver.LockCount(), 0);
        // The tags before the missing one are bound, those after it are not.
        EXPECT_EQ(driver.NamedTag(SDKNamedTag::ContrastManual), nullptr);
        Close(handle);
    }
}

TEST_F(LifeCycle, OptionalTagsMayBeMissing) {
    LifeCycleTestDriver::omittedTagName = "ScanType";
    PIXHANDLE handle = OpenAndStart();
    EXPECT_TRUE(DriverOf(handle).IsStarted());
    EXPECT_EQ(DriverOf(handle).NamedTag(SDKNamedTag::ScanType), nullptr);
}

TEST_F(LifeCycle, UnconfiguredOrUnknownModelCannotLocateTheDevice) {
    struct Case {
        const char* model;
        const char* connection;
    };
    for (const Case& entry :
         {Case{"", ""}, Case{"Another Scanner", "None"}, Case{TestDriverC::ModelName, ""}}) {
        SCOPED_TRACE(entry.model);
        Configure(entry.model, entry.connection);
        PIXHANDLE handle = Open();
        const LONG result = ZirAdar(handle, PIX_DRV_SDRIVER, 0, 0);
        EXPECT_EQ(CodeOf(result), -4536);
        char text[SDKDriverBaseC::StringBufferSize] = {};
        ZirAdar(handle, PIX_DRV_GET_STRING, result, reinterpret_cast<LONG_PTR>(text));
        EXPECT_STREQ(text, "Can't locate device; check cable and power.");
        EXPECT_FALSE(DriverOf(handle).IsStarted());
        Close(handle);
    }
}

// The model name compares without regard to case; the ScannerID tag then names it as asked.
TEST_F(LifeCycle, ModelNameComparesWithoutCase) {
    Configure("testscanner", "None");
    PIXHANDLE handle = Open();
    ASSERT_EQ(ZirAdar(handle, PIX_DRV_SDRIVER, 0, 0), 0);
    EXPECT_STREQ(DriverOf(handle).Tag("ScannerID")->GetAscii(), "testscanner");
}

// The model the application names with PIX_DRV_PERMS is the one the start looks for.
TEST_F(LifeCycle, ModelFromThePermissionsMessage) {
    Configure("Another Scanner", "None");
    PIXHANDLE handle = Open();
    ASSERT_EQ(ZirAdar(handle, PIX_DRV_PERMS, reinterpret_cast<LONG_PTR>(TestDriverC::ModelName), 0),
              0);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SDRIVER, 0, 0), 0);
}

TEST_F(LifeCycle, SecondStartRunsAgainAndKeepsTheDeviceIdentity) {
    PIXHANDLE handle = OpenAndStart();
    ASSERT_EQ(ZirAdar(handle, PIX_TAG_SET_LONG, 1282, 40), 0);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SDRIVER, 0, 0), 0);
    LONG brightness = 0;
    ZirAdar(handle, PIX_TAG_GET_LONG, 1282, reinterpret_cast<LONG_PTR>(&brightness));
    EXPECT_EQ(brightness, 128);
    EXPECT_STREQ(DriverOf(handle).Tag("ScannerID")->GetAscii(), TestDriverC::ModelName);
    EXPECT_EQ(DriverOf(handle).LockCount(), 0);
}

// Without a screen the configure dialog counts as cancelled and the message answers 0; a
// started driver reopens its device with the connection the settings file names now, passing
// over an open that refuses its parameter.
TEST_F(LifeCycle, ConfigureReopensAStartedDriversDevice) {
    PIXHANDLE idle = Open();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(ZirAdar(idle, PIX_DRV_CONFIGURE, 0, 0), 0);
    EXPECT_TRUE(DriverOf(idle).deviceCalls.empty());

    PIXHANDLE handle = OpenAndStart();
    ASSERT_NE(handle, nullptr);
    LifeCycleTestDriver& driver = DriverOf(handle);
    struct Case {
        const char* connection;
        LONG openThrows;
        DWORD expected;
    };
    const Case cases[] = {
        {"usb-2", 0, 0},
        {"usb-3", PIX_ERR_PARAM, 0},
        {"usb-4", PIX_ERR_NOTREADY, 0xEED00000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        Configure(TestDriverC::ModelName, c.connection);
        driver.deviceCalls.clear();
        LifeCycleTestDriver::openThrows = c.openThrows;
        EXPECT_EQ(static_cast<DWORD>(ZirAdar(handle, PIX_DRV_CONFIGURE, 0, 0)), c.expected);
        const std::vector<std::string> expected = {"close", std::string("open ") + c.connection};
        EXPECT_EQ(driver.deviceCalls, expected);
    }
}

TEST_F(LifeCycle, DriverKeyNameJoinsModuleAndModel) {
    PIXHANDLE handle = OpenAndStart();
    char keyName[MAX_PATH + 64] = {};
    DriverOf(handle).GetDriverKeyName(keyName, sizeof keyName);
    EXPECT_EQ(std::string(keyName), SettingsSection() + "-" + TestDriverC::ModelName);
    // Cut to the buffer, terminated.
    char shortName[6] = {};
    DriverOf(handle).GetDriverKeyName(shortName, sizeof shortName);
    EXPECT_EQ(std::string(shortName), SettingsSection().substr(0, 5));
}

TEST_F(LifeCycle, DriverKeyNameWithoutScannerIdEndsInTheHyphen) {
    LifeCycleTestDriver::omittedTagName = "ScannerID";
    PIXHANDLE handle = Open();
    char keyName[MAX_PATH + 64] = {};
    DriverOf(handle).GetDriverKeyName(keyName, sizeof keyName);
    EXPECT_EQ(std::string(keyName), SettingsSection() + "-");
}

TEST_F(LifeCycle, InchAreaResetAndTagCopies) {
    PIXHANDLE handle = OpenAndStart();
    LifeCycleTestDriver& driver = DriverOf(handle);
    SDKTagBaseC* width = driver.Tag("ImageWidthInch");
    width->SetRational(0, SDKRatC(4, 1));
    driver.Tag("XPositionInch")->SetRational(0, SDKRatC(1, 2));
    driver.ResetInchAreaTags();
    EXPECT_EQ(width->GetRational(0), SDKRatC(17, 2));
    EXPECT_EQ(driver.Tag("XPositionInch")->GetRational(0), SDKRatC(0, 1));

    auto* brightness = static_cast<SDKTagLongC*>(driver.Tag("Brightness"));
    driver.CreateTagCopies();
    EXPECT_TRUE(brightness->HasWorkingCopy());
    driver.DeleteTagCopies();
    EXPECT_FALSE(brightness->HasWorkingCopy());
}

TEST_F(LifeCycle, CloseAfterStartEndsTheInstance) {
    PIXHANDLE handle = OpenAndStart();
    Close(handle);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SET_ERROR, 1, 0), PIX_ERR_PARAM);
}

// A scan thread that waits at the end of its window behind a full byte budget, with the
// pages-ahead count below 0 as an earlier cancel left it.
DWORD WINAPI BlockedScan(LPVOID argument) {
    auto& queue = *static_cast<SDKScanQueueC*>(argument);
    queue.PutBuffer(new SDKMsgWindowStartC(1));
    auto* data = new SDKMsgDataC<0x1000>(0);
    data->SetSize(0x1000);
    queue.PutBuffer(data);
    queue.PutBuffer(new SDKMsgWindowDoneC());
    return 0;
}

TEST_F(LifeCycle, CancelEndsAScanThreadWhateverTheCountsSay) {
    PIXHANDLE handle = OpenAndStart();
    LifeCycleTestDriver& driver = DriverOf(handle);
    SDKScanQueueC& queue = driver.Queue();
    queue.SetMaxPagesAhead(1);
    queue.SetMaxBytes(16);
    for (int release = 0; release < 5; ++release) {
        queue.FinishedWindow();
    }
    driver.StartScanThread(&BlockedScan, &queue);
    driver.CancelScanAndWait();  // returns only once the scan thread has ended
    EXPECT_FALSE(driver.IsScanCancelled());
    EXPECT_FALSE(queue.IsCancelled());
    // The next batch starts from 0 and its limit holds again.
    queue.SetMaxPagesAhead(2);
    EXPECT_EQ(queue.GetPagesScannedAhead(), 0);
    while (!queue.IsEmpty()) {
        delete queue.GetBuffer(0, nullptr, 0);
    }
}

// A scan thread that does not end until the test lets it go.
struct HangingScan {
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

DWORD WINAPI HangingScanBody(LPVOID argument) {
    auto* hang = static_cast<HangingScan*>(argument);
    SetEvent(hang->reached);
    WaitForSingleObject(hang->release, INFINITE);
    return 0;
}

// A close while a scan thread hangs gives up after the patience but frees nothing the thread
// may still use: the device stays open, the driver object and its handle block stay, only the
// handle is no longer open. Once the thread ends, the test gives back what the close kept.
TEST_F(LifeCycle, ACloseWhileAScanThreadHangsKeepsTheDriverAndItsDevice) {
    PIXHANDLE handle = OpenAndStart();
    open_.clear();
    LifeCycleTestDriver& driver = DriverOf(handle);
    driver.deviceCalls.clear();
    HangingScan hang;
    driver.StartScanThread(&HangingScanBody, &hang);
    ASSERT_EQ(WaitForSingleObject(hang.reached, 10000), WAIT_OBJECT_0);

    const std::uint64_t before = tovex::platform::Clock::NowMs();
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_EDRIVER, 0, 0), PIX_ERR_SOFTWARE);
    EXPECT_EQ(tovex::platform::Clock::NowMs() - before, SDKDriverBaseC::ScanThreadPatience);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SET_ERROR, 1, 0), PIX_ERR_PARAM);
    // The object is still there (the address sanitizer would see a read of a freed one).
    EXPECT_TRUE(driver.OutlivedByScanThreads());
    EXPECT_EQ(driver.deviceCalls, std::vector<std::string>{});

    SetEvent(hang.release);
    driver.CancelScanAndWait();
    EXPECT_FALSE(driver.OutlivedByScanThreads());
    driver.EndDriver();
    EXPECT_EQ(driver.deviceCalls, std::vector<std::string>{"close"});
    delete &driver;
    HGLOBAL memory = static_cast<IsisHandleBlock*>(handle)->memory;
    GlobalUnlock(memory);
    GlobalFree(memory);
    IsisRuntime::Close();
    CloseHandle(hang.reached);
    CloseHandle(hang.release);
}

TEST_F(LifeCycle, TemporaryTextBuffersRotatePerThread) {
    std::set<char*> seen;
    char* first = SDKGetTempTextBuffer();
    seen.insert(first);
    for (int call = 0; call < 3; ++call) {
        seen.insert(SDKGetTempTextBuffer());
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(SDKGetTempTextBuffer(), first);
    char* other = nullptr;
    std::thread([&] { other = SDKGetTempTextBuffer(); }).join();
    EXPECT_EQ(seen.count(other), 0u);
}

}  // namespace
