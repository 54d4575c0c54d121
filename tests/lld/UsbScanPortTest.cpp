// The transport on a simulated scanner in this process: opening with the descriptor, device
// paths from outside, control and bulk transfers with their time-outs, the asynchronous image
// read and its polls, a turn at the semaphore for a run of transfers, and a device pulled out.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "protocol/ControllerProtocol.h"
#include "SimulatedScanner.h"
#include "UsbScanPort.h"
#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
namespace protocol = tovex::protocol;
using tovex::lld::UsbScanPort;
using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::TestThread;
using tovex::platform::WaitUntilThreadWaits;
using tovex::sim::SimulatedScanner;
using tovex::sim::TransferKind;

namespace {

constexpr char kPath[] = "\\\\.\\usbscan0";

class UsbScanPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scanner_.PlugIn(0)); }
    tovex::sim::ScannerController& Device() { return scanner_.Controller(); }

    TemporaryMachine machine_;
    SimulatedScanner scanner_;
};

bool ReadMain(UsbScanPort& port, std::uint8_t reg, std::uint8_t& value) {
    std::uint8_t answer[2] = {};
    if (!port.ReadRegisters(protocol::kRequestReadRegister, 2, answer,
                            protocol::MainRegisterReadIndex(reg)))
        return false;
    value = answer[0];
    return answer[1] == protocol::kRegisterAnswerMarker;
}

bool WritePair(UsbScanPort& port, std::uint8_t reg, std::uint8_t value) {
    const std::uint8_t pair[2] = {reg, value};
    return port.WriteRegisters(protocol::kRequestWriteRegisters, 2, pair, 0);
}

std::array<std::uint8_t, 8> StreamSetUp(std::uint32_t length) {
    std::array<std::uint8_t, 8> setup{};
    for (int i = 0; i < 4; ++i) {
        setup[i] = static_cast<std::uint8_t>(protocol::kImageStream >> (8 * i));
        setup[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return setup;
}

bool SetUpStream(UsbScanPort& port, std::uint32_t length) {
    const std::array<std::uint8_t, 8> setup = StreamSetUp(length);
    return port.WriteRegisters(protocol::kRequestSetUpMemoryTransfer, 8, setup.data(), 0);
}

// The port with the events its requests share in reach, to signal them out of turn as a late
// signal of an earlier request would.
class PortWithEvents : public UsbScanPort {
public:
    using UsbScanPort::ReadEvent;
    using UsbScanPort::TransferEvent;
};

}  // namespace

TEST_F(UsbScanPortTest, OpenReadsTheDescriptor) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.VendorId(), protocol::kVendorId);
    EXPECT_EQ(port.ProductId(), protocol::kProductId);
    EXPECT_EQ(port.Release(), protocol::kRelease);
    EXPECT_EQ(port.DevicePath(), kPath);
    ASSERT_TRUE(WritePair(port, 0x20, 0x33));
    std::uint8_t value = 0;
    ASSERT_TRUE(ReadMain(port, 0x20, value));
    EXPECT_EQ(value, 0x33);
    EXPECT_TRUE(port.Flush());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(WritePair(port, 0x20, 1));
}

TEST_F(UsbScanPortTest, DeviceWithoutDescriptorStillOpens) {
    Device().SetIdentity(std::nullopt);
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    EXPECT_EQ(port.VendorId(), 0);
    EXPECT_EQ(port.ProductId(), 0);
}

TEST_F(UsbScanPortTest, DevicePathsFromOutside) {
    UsbScanPort port;
    EXPECT_FALSE(port.Open(nullptr));
    EXPECT_FALSE(port.Open(""));
    EXPECT_FALSE(port.Open("\\\\.\\"));
    EXPECT_FALSE(port.Open("\\\\.\\usbscan9"));
    // A path longer than any Windows path: refused before anything is opened.
    std::string longPath = std::string(kPath) + std::string(400, '0');
    EXPECT_FALSE(port.Open(longPath.c_str()));
    EXPECT_TRUE(port.Open("\\\\.\\Usbscan0"));
}

TEST(UsbScanPortNames, DeviceMutexNameFromThePath) {
    struct Case {
        const char* path;
        const char* name;  // null: no name
    };
    const Case cases[] = {
        {"\\\\.\\usbscan0", "usbscan0"},
        {"\\\\.\\Usbscan12", "usbscan12"},
        {"\\\\?\\usbscan1", "usbscan1"},
        {"usbscan0", "usbscan0"},
        {"ab", "ab"},
        {"\\\\.\\a\\b", "a_b"},
        {"\\\\.\\", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto name = UsbScanPort::DeviceMutexName(c.path);
        if (c.name == nullptr)
            EXPECT_FALSE(name) << c.path;
        else
            EXPECT_EQ(name.value_or("(none)"), c.name) << c.path;
    }
}

TEST_F(UsbScanPortTest, FailedTransfersAreReportedAsFailures) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    Device().FailNext(TransferKind::ControlOut);
    EXPECT_FALSE(WritePair(port, 0x20, 1));
    Device().FailNext(TransferKind::ControlIn);
    std::uint8_t value = 0;
    EXPECT_FALSE(ReadMain(port, 0x20, value));
    Device().FailNext(TransferKind::BulkIn);
    std::uint8_t buffer[4];
    std::uint32_t length = 4;
    EXPECT_FALSE(port.BulkRead(buffer, length));
    EXPECT_EQ(length, 0u);
}

TEST_F(UsbScanPortTest, HangingControlTransferIsCancelledInTime) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    AutoAdvancingClock clock;
    Device().HangNext(TransferKind::ControlIn);
    std::uint8_t value = 0;
    const auto before = Clock::NowMs();
    EXPECT_FALSE(ReadMain(port, 0x20, value));
    EXPECT_EQ(Clock::NowMs() - before, UsbScanPort::kControlTimeout);
    // The semaphore was given back: the next transfer goes through.
    EXPECT_TRUE(ReadMain(port, 0x20, value));
    EXPECT_EQ(Clock::NowMs() - before, UsbScanPort::kControlTimeout);
}

TEST_F(UsbScanPortTest, BulkTransfersPendingPastTheirTimeOutAreCancelled) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    AutoAdvancingClock clock;
    for (bool read : {true, false}) {
        Device().HangNext(read ? TransferKind::BulkIn : TransferKind::BulkOut);
        std::uint8_t buffer[16] = {};
        std::uint32_t length = sizeof(buffer);
        const auto before = Clock::NowMs();
        EXPECT_FALSE(read ? port.BulkRead(buffer, length) : port.BulkWrite(buffer, length));
        EXPECT_EQ(Clock::NowMs() - before,
                  read ? UsbScanPort::kBulkReadTimeout : UsbScanPort::kBulkWriteTimeout);
        EXPECT_EQ(length, 0u);
    }
    const auto traffic = Device().Traffic();
    ASSERT_FALSE(traffic.empty());
    EXPECT_FALSE(traffic.back().completed);  // the device saw the transfer end unfinished
}

TEST_F(UsbScanPortTest, AsynchronousReadPolls) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    std::uint8_t buffer[300] = {};
    ASSERT_TRUE(port.StartAsyncRead(buffer, sizeof(buffer)));
    EXPECT_FALSE(port.StartAsyncRead(buffer, sizeof(buffer)));  // one at a time
    // Nothing has come and the time-out has not passed: still pending.
    EXPECT_EQ(port.PollAsyncRead(20000), 0);
    EXPECT_TRUE(port.AsyncReadPending());
    // Control transfers go on meanwhile.
    std::uint8_t value = 0;
    EXPECT_TRUE(ReadMain(port, 0x00, value));
    ASSERT_TRUE(SetUpStream(port, 200));
    std::int32_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    while ((got = port.PollAsyncRead(20000)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    }
    EXPECT_EQ(got, 200);
    EXPECT_FALSE(port.AsyncReadPending());
    EXPECT_EQ(port.PollAsyncRead(20000), -1);  // nothing under way
}

TEST_F(UsbScanPortTest, AsynchronousReadPastItsTimeOutIsCancelled) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    std::uint8_t buffer[64] = {};
    ASSERT_TRUE(port.StartAsyncRead(buffer, sizeof(buffer)));
    EXPECT_EQ(port.PollAsyncRead(20000), 0);
    Clock::Advance(20000);
    EXPECT_EQ(port.PollAsyncRead(20000), -1);
    EXPECT_FALSE(port.AsyncReadPending());
    // A stream that starts now does not land in the abandoned buffer: once the device's
    // threads are done or wait, the stream is still whole.
    ASSERT_TRUE(tovex::platform::WaitUntilOtherThreadsWait());
    ASSERT_TRUE(SetUpStream(port, 64));
    ASSERT_TRUE(tovex::platform::WaitUntilOtherThreadsWait());
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(Device().StreamRemaining(), 64u);
}

TEST_F(UsbScanPortTest, UnpluggedDeviceFailsAtOnce) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    std::uint8_t buffer[64] = {};
    ASSERT_TRUE(port.StartAsyncRead(buffer, sizeof(buffer)));
    scanner_.Unplug();
    std::int32_t polled = 0;
    for (int i = 0; i < 10000 && polled == 0; ++i)
        polled = port.PollAsyncRead(20000);
    EXPECT_EQ(polled, -1);
    std::uint8_t value = 0;
    EXPECT_FALSE(ReadMain(port, 0x00, value));
    ASSERT_TRUE(scanner_.Replug());
    EXPECT_FALSE(ReadMain(port, 0x00, value));  // the old handle stays dead
    ASSERT_TRUE(port.Open(kPath));
    EXPECT_TRUE(ReadMain(port, 0x00, value));
}

TEST_F(UsbScanPortTest, ATurnHoldsTheSemaphoreForARunOfTransfers) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, "EppSema");
    ASSERT_NE(semaphore, nullptr);
    std::atomic<bool> otherDone{false};
    std::optional<UsbScanPort::Turn> turn;
    turn.emplace(port);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    std::uint8_t value = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ReadMain(port, 0x20, value));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    {
        // Another thread's transfer waits until the turn ends.
        TestThread other([&] {
            std::uint8_t seen = 0;
            EXPECT_TRUE(ReadMain(port, 0x21, seen));
            otherDone = true;
        });
        ASSERT_TRUE(WaitUntilThreadWaits(other.Id()));
        EXPECT_FALSE(otherDone.load());
        turn.reset();
        other.join();
        EXPECT_TRUE(otherDone.load());
    }
    // Given back exactly once.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ReleaseSemaphore(semaphore, 1, nullptr);
    CloseHandle(semaphore);
}

TEST_F(UsbScanPortTest, ATurnThatLastsTooLongEndsEarlyAndGivesBackOnce) {
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, "EppSema");
    ASSERT_NE(semaphore, nullptr);
    AutoAdvancingClock clock;
    {
        const UsbScanPort::Turn turn(port);
        std::uint8_t value = 0;
        EXPECT_TRUE(ReadMain(port, 0x20, value));
        Sleep(UsbScanPort::kLongestTurn - 1);
        EXPECT_TRUE(ReadMain(port, 0x20, value));
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        Sleep(1);
        // The turn ends with this transfer: afterwards the semaphore is free again.
        EXPECT_TRUE(ReadMain(port, 0x20, value));
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
        ReleaseSemaphore(semaphore, 1, nullptr);
        EXPECT_TRUE(ReadMain(port, 0x20, value));
    }
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ReleaseSemaphore(semaphore, 1, nullptr);
    CloseHandle(semaphore);
}

TEST_F(UsbScanPortTest, ALateSignalOfTheSharedEventEndsNoTransferUnderWay) {
    PortWithEvents port;
    ASSERT_TRUE(port.Open(kPath));
    std::uint8_t buffer[200] = {};
    std::uint32_t length = sizeof(buffer);
    std::optional<bool> read;
    TestThread reader([&] { read = port.BulkRead(buffer, length); });
    // The read waits for data that no stream has yet.
    ASSERT_TRUE(WaitUntilThreadWaits(reader.Id()));
    ASSERT_TRUE(SetEvent(port.TransferEvent()));
    // It goes on waiting for its own end.
    ASSERT_TRUE(WaitUntilThreadWaits(reader.Id()));
    EXPECT_FALSE(read.has_value());
    // The data comes (set up at the device itself: the reader holds the semaphore).
    EXPECT_EQ(Device().ControlOut(protocol::kRequestSetUpMemoryTransfer, 0, StreamSetUp(200),
                                  tovex::platform::UsbCancellation()),
              tovex::platform::UsbTransferResult::Completed);
    reader.join();
    EXPECT_EQ(read, std::optional<bool>(true));
    EXPECT_EQ(length, 200u);
    EXPECT_EQ(Device().StreamRemaining(), 0u);
}

TEST_F(UsbScanPortTest, ALateSignalOfTheReadEventEndsNoWaitOfTheAsynchronousRead) {
    PortWithEvents port;
    ASSERT_TRUE(port.Open(kPath));
    std::uint8_t buffer[200] = {};
    ASSERT_TRUE(port.StartAsyncRead(buffer, sizeof(buffer)));
    // A poll sees the read still under way, not a failure, and leaves it so.
    ASSERT_TRUE(SetEvent(port.ReadEvent()));
    EXPECT_EQ(port.PollAsyncRead(20000), 0);
    ASSERT_TRUE(port.AsyncReadPending());
    // A wait goes on until the read's own end.
    ASSERT_TRUE(SetEvent(port.ReadEvent()));
    std::optional<std::int32_t> got;
    TestThread waiter([&] { got = port.WaitAsyncRead(20000); });
    ASSERT_TRUE(WaitUntilThreadWaits(waiter.Id()));
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(SetUpStream(port, 200));
    waiter.join();
    EXPECT_EQ(got, std::optional<std::int32_t>(200));
    EXPECT_FALSE(port.AsyncReadPending());
}
