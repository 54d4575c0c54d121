// The device-change notice: a port that appears or goes for the user's processes (a device
// plugged into or pulled from this process, a device server starting or stopping) posts
// WM_DEVICECHANGE with DBT_DEVNODES_CHANGED to the top-level windows of this process and of
// another one, and never to a message-only window.
#include <gtest/gtest.h>

#include "dbt.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/usbscan.h"
#include "windows.h"

namespace {

using tovex::platform::UsbCancellation;
using tovex::platform::UsbDeviceIdentity;
using tovex::platform::UsbTransferResult;

constexpr unsigned kNoticePort = 9;

// Each transfer answers Stalled without touching its buffer or count, which is enough here because
// the test opens no handle to the port and watches only its coming and going.
class NoticeDevice final : public tovex::platform::UsbDevice {
public:
    std::optional<UsbDeviceIdentity> Identity() override { return UsbDeviceIdentity{1, 2, 0, 0}; }
    UsbTransferResult ControlIn(std::uint16_t, std::uint16_t, std::span<std::uint8_t>,
                                const UsbCancellation&) override {
        return UsbTransferResult::Stalled;
    }
    UsbTransferResult ControlOut(std::uint16_t, std::uint16_t, std::span<const std::uint8_t>,
                                 const UsbCancellation&) override {
        return UsbTransferResult::Stalled;
    }
    UsbTransferResult BulkIn(std::span<std::uint8_t>, std::size_t&,
                             const UsbCancellation&) override {
        return UsbTransferResult::Stalled;
    }
    UsbTransferResult BulkOut(std::span<const std::uint8_t>, std::size_t&,
                              const UsbCancellation&) override {
        return UsbTransferResult::Stalled;
    }
};

// Both windows belong to the thread that runs the test, so notices posted to them wait in that
// thread's queue until TakeNotices removes them. No message loop runs in between.
class DeviceChangeNotice : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "DeviceNoticeTestWindow";
        RegisterClassA(&windowClass);
        topLevel_ = CreateWindowExA(0, "DeviceNoticeTestWindow", "notice", WS_OVERLAPPEDWINDOW, 0,
                                    0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The HWND_MESSAGE parent is what makes this window message-only; it shares its class with
        // the top-level one, so the class cannot explain a difference in what they receive.
        messageOnly_ = CreateWindowExA(0, "DeviceNoticeTestWindow", "hidden", 0, 0, 0, 0, 0,
                                       HWND_MESSAGE, nullptr, nullptr, nullptr);
        // A fatal failure here skips the test body, but TearDown still runs, possibly with null
        // handles.
        ASSERT_NE(topLevel_, nullptr);
        ASSERT_NE(messageOnly_, nullptr);
    }
    void TearDown() override {
        // Covers a test that stopped at an assertion with the device still plugged in; after a
        // full run the port is already empty and this changes nothing.
        tovex::platform::UnplugUsbDevice(kNoticePort);
        DestroyWindow(messageOnly_);
        DestroyWindow(topLevel_);
        MSG message{};
        // The null window handle takes messages for any window of this thread, so leftovers do not
        // reach a later test.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Takes the notices queued for `window`: how many, each checked.
    static int TakeNotices(HWND window) {
        int notices = 0;
        MSG message{};
        // Equal lower and upper bounds let only this message through. The call never waits, and
        // PM_REMOVE makes each count cover just the time since the previous call for that window:
        // one plug gives 1, and asking again at once gives 0.
        while (PeekMessageA(&message, window, WM_DEVICECHANGE, WM_DEVICECHANGE, PM_REMOVE)) {
            EXPECT_EQ(message.wParam, static_cast<WPARAM>(DBT_DEVNODES_CHANGED));
            EXPECT_EQ(message.lParam, 0);
            ++notices;
        }
        return notices;
    }

    HWND topLevel_ = nullptr;
    HWND messageOnly_ = nullptr;
};

TEST_F(DeviceChangeNotice, PluggingAndPullingReachTopLevelWindowsOfEveryProcess) {
    tovex::test::HelperProcess helper("window_helper", {"window", "notice helper"});
    // The helper's window has to exist before the first change, or it would miss that notice.
    ASSERT_EQ(helper.ReadLine(), "shown");

    ASSERT_TRUE(tovex::platform::PlugInUsbDevice(kNoticePort, std::make_shared<NoticeDevice>()));
    EXPECT_EQ(helper.ReadLine(), "device change 7");
    EXPECT_EQ(TakeNotices(topLevel_), 1);
    EXPECT_EQ(TakeNotices(messageOnly_), 0);

    tovex::platform::UnplugUsbDevice(kNoticePort);
    EXPECT_EQ(helper.ReadLine(), "device change 7");
    EXPECT_EQ(TakeNotices(topLevel_), 1);
    tovex::platform::UnplugUsbDevice(kNoticePort);
    EXPECT_EQ(TakeNotices(topLevel_), 0) << "an empty port changes nothing";

    auto server =
        tovex::platform::UsbDeviceServer::Start(kNoticePort, std::make_shared<NoticeDevice>());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(helper.ReadLine(), "device change 7");
    EXPECT_EQ(TakeNotices(topLevel_), 1);
    server.reset();
    EXPECT_EQ(helper.ReadLine(), "device change 7");
    EXPECT_EQ(TakeNotices(topLevel_), 1);
    EXPECT_EQ(TakeNotices(messageOnly_), 0);

    // The null class name matches any class, so the title must equal the one passed to the helper
    // at its start. Closing that window lets the helper end, which Wait then checks by its exit
    // code.
    const HWND helperWindow = FindWindowA(nullptr, "notice helper");
    ASSERT_NE(helperWindow, nullptr);
    PostMessageA(helperWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(helper.Wait(), 0);
}

}  // namespace
