// One scanner, several processes: two programs reach the same simulated scanner through the
// same device path; the device mutex serialises their opens and fails an open that waits more
// than two seconds; a process that dies holding the transfer semaphore or the device mutex
// blocks no one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "protocol/ControllerProtocol.h"
#include "LLDRegisters.h"
#include "LLDUsbRegisters.h"
#include "SimulatedScanner.h"
#include "UsbScanPort.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/clock.h"

using namespace tovex::test;
using tovex::lld::UsbScanPort;
using tovex::platform::Clock;
using tovex::sim::SimulatedScanner;

namespace {

constexpr char kPath[] = "\\\\.\\usbscan0";

// Waits (real time, bounded) until the helper reports through its file.
bool WaitForReport(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scanner_.PlugIn(0, SimulatedScanner::Reach::AllProcesses));
    }
    tovex::sim::ScannerController& Device() { return scanner_.Controller(); }
    std::string ReadyFile() const { return (machine_.Folder() / "ready").string(); }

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
    HelperProcess holder("lld_test_helper", {"hold-mutex", "usbscan0", ReadyFile()});
    ASSERT_TRUE(WaitForReport(ReadyFile()));
    Clock::SetScale(100);  // the two seconds pass in twenty milliseconds
    UsbScanPort port;
    const auto before = Clock::NowMs();
    EXPECT_FALSE(port.Open(kPath));
    EXPECT_GE(Clock::NowMs() - before, UsbScanPort::kDeviceMutexWait);
    EXPECT_FALSE(port.IsOpen());
    // A differently spelt path of the same device waits for the same mutex.
    EXPECT_FALSE(port.Open("\\\\.\\Usbscan0"));

    holder.Kill();  // its mutex is released with it
    holder.Wait();
    EXPECT_TRUE(port.Open(kPath));
    // And the open let go of it again: another open succeeds at once.
    UsbScanPort second;
    EXPECT_TRUE(second.Open(kPath));
}

TEST_F(CrossProcess, AProcessThatDiedHoldingTheSemaphoreBlocksNoOne) {
    HelperProcess holder("lld_test_helper", {"hold-semaphore", ReadyFile()});
    ASSERT_TRUE(WaitForReport(ReadyFile()));
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));  // opening takes no semaphore
    holder.Kill();
    holder.Wait();
    const auto start = std::chrono::steady_clock::now();
    const std::uint8_t pair[2] = {0x22, 7};
    EXPECT_TRUE(port.WriteRegisters(tovex::protocol::kRequestWriteRegisters, 2, pair, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Device().MainRegister(0x22), 7);
}

TEST_F(CrossProcess, ALiveHolderOfTheSemaphoreDelaysTransfersOnlyBoundedly) {
    HelperProcess holder("lld_test_helper", {"hold-semaphore", ReadyFile()});
    ASSERT_TRUE(WaitForReport(ReadyFile()));
    UsbScanPort port;
    ASSERT_TRUE(port.Open(kPath));
    Clock::SetScale(1000);
    const auto before = Clock::NowMs();
    const std::uint8_t pair[2] = {0x22, 7};
    EXPECT_FALSE(port.WriteRegisters(tovex::protocol::kRequestWriteRegisters, 2, pair, 0));
    EXPECT_GE(Clock::NowMs() - before, UsbScanPort::kSemaphoreWait);
    EXPECT_EQ(Device().MainRegister(0x22), 0);
}

TEST_F(CrossProcess, AnOpenerThatDiedHoldingTheDeviceMutexBlocksNoOne) {
    HelperProcess holder("lld_test_helper", {"hold-mutex", "usbscan0", ReadyFile()});
    ASSERT_TRUE(WaitForReport(ReadyFile()));
    holder.Kill();  // dies owning the mutex: the next wait finds it abandoned
    holder.Wait();
    UsbScanPort port;
    EXPECT_TRUE(port.Open(kPath));
    // The open released it: another process opens at once.
    HelperProcess other("lld_test_helper", {"write-register", "0", "0x23", "1"});
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(Device().MainRegister(0x23), 1);
}
