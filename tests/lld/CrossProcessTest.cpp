// One scanner, several processes: two programs reach the same simulated scanner through the
// same device path; the device mutex serialises their opens and fails an open that waits more
// than two seconds; a process that dies holding the transfer semaphore or the device mutex
// blocks no one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ControllerProtocol.h"
#include "LLDRegisters.h"
#include "LLDUsbRegisters.h"
#include "SimulatedScanner.h"
#include "UsbScanPort.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::lld::UsbScanPort;
using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::TestThread;
using tovex::platform::WaitUntilThreadWaits;
using tovex::sim::SimulatedScanner;

namespace {

constexpr char kPath[] = "\\\\.\\usbscan0";

// Runs `call` on a thread of the test while the auto-advancing clock stands still: once the
// thread waits, the clock is moved on to a millisecond before `limit`, the thread must still
// be waiting, and the last millisecond ends its wait. Returns the time the call took.
template <class Call>
std::uint64_t TimedOut(DWORD limit, Call call) {
    const std::uint64_t before = Clock::NowMs();
    std::atomic<bool> returned{false};
    TestThread caller([&] {
        call();
        returned = true;
    });
    EXPECT_TRUE(WaitUntilThreadWaits(caller.Id()));
    Clock::Advance(limit - 1);
    EXPECT_TRUE(WaitUntilThreadWaits(caller.Id()));
    EXPECT_FALSE(returned.load()) << "ended before its time";
    Clock::Advance(1);
    caller.join();
    return Clock::NowMs() - before;
}

class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scanner_.PlugIn(0, SimulatedScanner::Reach::AllProcesses));
    }
    tovex::sim::ScannerController& Device() { return scanner_.Controller(); }

    TemporaryMachine machine_;
    SimulatedScanner scanner_;
};

}  // namespace

TEST_F(CrossProcess, TwoProgramsReachTheSameScanner) {
    HelperProcess writer("lld_test_helper", {"write-register", "0", "0x20", "0x5A"});
    ASSERT_TRUE(writer.Started());
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(Device().MainRegister(0x20), 0x5A);

    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    tovex::lld::LLDUsbRegisters usb(port);
    tovex::lld::LLDRegisters registers(usb);
    std::uint8_t value = 0;
    ASSERT_TRUE(registers.Read(0x20, &value));
    EXPECT_EQ(value, 0x5A);
    ASSERT_TRUE(registers.SetAndWrite(0x21, 0xA5));

    HelperProcess reader("lld_test_helper", {"expect-register", "0", "0x21", "0xA5"});
    EXPECT_EQ(reader.Wait(), 0);
    HelperProcess wrongValue("lld_test_helper", {"expect-register", "0", "0x21", "0xA6"});
    EXPECT_EQ(wrongValue.Wait(), 1);
}

TEST_F(CrossProcess, OpenFailsWhileAnotherProcessHoldsTheDeviceMutex) {
    HelperProcess holder("lld_test_helper", {"hold-mutex", "usbscan0"});
    ASSERT_EQ(holder.ReadLine(), "ready");
    // A wait for a mutex another process holds keeps the auto-advancing clock still: only
    // Advance moves it, so the two seconds are seen to the millisecond.
    AutoAdvancingClock clock;
    UsbScanPort port;
    // A differently spelt path of the same device waits for the same mutex.
    for (const char* path : {kPath, "\\\\.\\Usbscan0"}) {
        SCOPED_TRACE(path);
        bool opened = true;
        EXPECT_EQ(TimedOut(UsbScanPort::kDeviceMutexWait, [&] { opened = port.Open(path); }),
                  UsbScanPort::kDeviceMutexWait);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(port.IsOpen());
    }

    holder.Kill();  // its mutex is released with it
    holder.Wait();
    EXPECT_TRUE(port.Open(kPath));
    // And the open let go of it again: another open succeeds at once.
    UsbScanPort second;
    EXPECT_TRUE(second.Open(kPath));
}

TEST_F(CrossProcess, AProcessThatDiedHoldingTheSemaphoreBlocksNoOne) {
    HelperProcess holder("lld_test_helper", {"hold-semaphore"});
    ASSERT_EQ(holder.ReadLine(), "ready");
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));  // opening takes no semaphore
    holder.Kill();
    holder.Wait();
    AutoAdvancingClock clock;
    const auto before = Clock::NowMs();
    const std::uint8_t pair[2] = {0x22, 7};
    EXPECT_TRUE(port.WriteRegisters(tovex::protocol::kRequestWriteRegisters, 2, pair, 0));
    EXPECT_EQ(Clock::NowMs() - before, 0u) << "the dead holder's count came back at once";
    EXPECT_EQ(Device().MainRegister(0x22), 7);
}

TEST_F(CrossProcess, ALiveHolderOfTheSemaphoreDelaysTransfersOnlyBoundedly) {
    HelperProcess holder("lld_test_helper", {"hold-semaphore"});
    ASSERT_EQ(holder.ReadLine(), "ready");
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    AutoAdvancingClock clock;
    bool written = true;
    const std::uint8_t pair[2] = {0x22, 7};
    EXPECT_EQ(TimedOut(UsbScanPort::kSemaphoreWait,
                       [&] {
                           written = port.WriteRegisters(tovex::protocol::kRequestWriteRegisters, 2,
                                                         pair, 0);
                       }),
              UsbScanPort::kSemaphoreWait);
    EXPECT_FALSE(written);
    EXPECT_EQ(Device().MainRegister(0x22), 0);
}

TEST_F(CrossProcess, AnOpenerThatDiedHoldingTheDeviceMutexBlocksNoOne) {
    HelperProcess holder("lld_test_helper", {"hold-mutex", "usbscan0"});
    ASSERT_EQ(holder.ReadLine(), "ready");
    holder.Kill();  // dies owning the mutex: the next wait finds it abandoned
    holder.Wait();
    UsbScanPort port;
    EXPECT_TRUE(port.Open(kPath));
    // The open released it: another process opens at once.
    HelperProcess other("lld_test_helper", {"write-register", "0", "0x23", "1"});
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(Device().MainRegister(0x23), 1);
}
