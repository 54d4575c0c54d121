// Injected faults: transfers that fail at once, transfers that hang until the host cancels
// them, slow transfers on the platform clock, register answers without their marker, and a
// device descriptor that is wrong or does not come.
#include <gtest/gtest.h>

#include <thread>

#include "ControllerTestSupport.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::TestThread;
using tovex::platform::UsbDeviceIdentity;
using tovex::platform::WaitUntilThreadWaits;
using tovex::sim::ScannerController;
using tovex::sim::TransferKind;

TEST(Faults, FailedTransfersRunOut) {
    ScannerController device;
    device.FailNext(TransferKind::ControlOut, 2);
    EXPECT_EQ(WritePairs(device, {0x20, 1}), UsbTransferResult::Stalled);
    EXPECT_EQ(WritePairs(device, {0x20, 2}), UsbTransferResult::Stalled);
    EXPECT_EQ(ReadMain(device, 0x20), 0);  // failed writes change nothing
    EXPECT_EQ(WritePairs(device, {0x20, 3}), UsbTransferResult::Completed);
    EXPECT_EQ(ReadMain(device, 0x20), 3);
}

TEST(Faults, EveryKindCanFail) {
    ScannerController device;
    ASSERT_EQ(SetUpMemory(device, false, protocol::kGammaTableRed, 4),
              UsbTransferResult::Completed);
    device.FailNext(TransferKind::BulkIn);
    std::vector<std::uint8_t> data(4);
    std::size_t moved = 0;
    EXPECT_EQ(device.BulkIn(data, moved, UsbCancellation()), UsbTransferResult::Stalled);
    device.FailNext(TransferKind::ControlIn);
    EXPECT_EQ(ReadMain(device, 0x00), -1);
    device.FailNext(TransferKind::Identity);
    EXPECT_FALSE(device.Identity());
    EXPECT_TRUE(device.Identity());
}

TEST(Faults, FailingForeverUntilCleared) {
    ScannerController device;
    device.FailNext(TransferKind::ControlIn, tovex::sim::FaultPlan::kForever);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadMain(device, 0x00), -1);
    device.ClearFaults();
    EXPECT_EQ(ReadMain(device, 0x00), 0);
}

TEST(Faults, HangingTransferEndsOnlyWhenCancelled) {
    ScannerController device;
    device.HangNext(TransferKind::ControlOut);
    UsbCancellation cancellation;
    std::atomic<bool> returned = false;
    UsbTransferResult result = UsbTransferResult::Completed;
    TestThread host([&] {
        const std::vector<std::uint8_t> pair = {0x20, 9};
        result = device.ControlOut(protocol::kRequestWriteRegisters, 0, pair, cancellation);
        returned = true;
    });
    EXPECT_TRUE(WaitUntilThreadWaits(host.Id()));
    Clock::Advance(60000);
    EXPECT_TRUE(WaitUntilThreadWaits(host.Id()));
    EXPECT_FALSE(returned);
    cancellation.Cancel();
    host.join();
    EXPECT_EQ(result, UsbTransferResult::Cancelled);
    EXPECT_EQ(ReadMain(device, 0x20), 0);
}

TEST(Faults, SlowTransfersTakeTheirTime) {
    AutoAdvancingClock clock;  // only Advance moves time while the test looks
    ScannerController device;
    device.SetTransferDelay(5000);
    std::atomic<bool> returned = false;
    TestThread host([&] {
        ReadMain(device, 0x00);
        returned = true;
    });
    EXPECT_TRUE(WaitUntilThreadWaits(host.Id()));
    Clock::Advance(4999);
    EXPECT_TRUE(WaitUntilThreadWaits(host.Id()));
    EXPECT_FALSE(returned);
    Clock::Advance(1);
    host.join();
    EXPECT_TRUE(returned);

    // A slow transfer the host gives up on does not happen.
    UsbCancellation cancellation;
    cancellation.Cancel();
    const std::vector<std::uint8_t> pair = {0x21, 1};
    EXPECT_EQ(device.ControlOut(protocol::kRequestWriteRegisters, 0, pair, cancellation),
              UsbTransferResult::Cancelled);
    device.SetTransferDelay(0);
    EXPECT_EQ(ReadMain(device, 0x21), 0);
}

TEST(Faults, RegisterAnswerWithoutMarker) {
    ScannerController device;
    WritePairs(device, {0x20, 0x5A});
    device.CorruptRegisterMarker();
    const std::vector<std::uint8_t> answer = ReadMainAnswer(device, 0x20);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_NE(answer[1], protocol::kRegisterAnswerMarker);
    EXPECT_EQ(ReadMain(device, 0x20), 0x5A);
}

TEST(Faults, WrongOrMissingDescriptor) {
    ScannerController device;
    ASSERT_TRUE(device.Identity());
    EXPECT_EQ(device.Identity()->vendorId, protocol::kVendorId);
    EXPECT_EQ(device.Identity()->productId, protocol::kProductId);
    device.SetIdentity(UsbDeviceIdentity{0x1234, 0x5678, 0x0500, 0x0409});
    EXPECT_EQ(device.Identity()->productId, 0x5678);
    EXPECT_EQ(device.Identity()->release, 0x0500);
    device.SetIdentity(std::nullopt);
    EXPECT_FALSE(device.Identity());
}

// A bulk transfer is ended at once only when it would not wait: its data is there and no
// delay or hang is planned. Declining takes nothing: neither data nor a planned fault.
TEST(Faults, BulkTransfersEndedAtOnceOnlyWhenNothingWaits) {
    ScannerController device;
    std::vector<std::uint8_t> data(8, 0xAA);
    std::size_t moved = 99;
    // Nothing set up: the host would wait.
    EXPECT_EQ(device.BulkInAtOnce(data, moved), std::nullopt);
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(device.BulkOutAtOnce(data, moved), std::nullopt);

    ASSERT_TRUE(WriteMemory(device, protocol::kGammaTableRed, {1, 2, 3, 4}));
    ASSERT_EQ(SetUpMemory(device, false, protocol::kGammaTableRed, 4),
              UsbTransferResult::Completed);
    // A planned delay or hang declines; the planned hang is still there afterwards.
    device.SetTransferDelay(5);
    EXPECT_EQ(device.BulkInAtOnce(data, moved), std::nullopt);
    device.SetTransferDelay(0);
    device.HangNext(TransferKind::BulkIn);
    EXPECT_EQ(device.BulkInAtOnce(data, moved), std::nullopt);
    EXPECT_EQ(device.BulkInAtOnce(data, moved), std::nullopt);
    device.ClearFaults();
    // A planned failure is used up by the transfer ended at once.
    device.FailNext(TransferKind::BulkIn);
    EXPECT_EQ(device.BulkInAtOnce(data, moved), UsbTransferResult::Stalled);
    EXPECT_EQ(device.BulkInAtOnce(data, moved), UsbTransferResult::Completed);
    EXPECT_EQ(moved, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(device.BulkInAtOnce(data, moved), std::nullopt);  // the transfer is used up

    // Writes alike.
    ASSERT_EQ(SetUpMemory(device, true, protocol::kGammaTableBlue, 2),
              UsbTransferResult::Completed);
    const std::vector<std::uint8_t> bytes = {7, 8};
    EXPECT_EQ(device.BulkOutAtOnce(bytes, moved), UsbTransferResult::Completed);
    EXPECT_EQ(moved, 2u);
    EXPECT_EQ(device.ReadMemory(protocol::kGammaTableBlue, 2), bytes);
    EXPECT_EQ(device.BulkOutAtOnce(bytes, moved), std::nullopt);
}

TEST(Faults, ImageReadsEndedAtOnceUpToTheControllersBuffer) {
    ScannerController device;
    ASSERT_EQ(SetUpMemory(device, false, protocol::kImageStream, 500),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> large(ScannerController::kImageBytesAtOnce + 1);
    std::size_t moved = 0;
    EXPECT_EQ(device.BulkInAtOnce(large, moved), std::nullopt);
    EXPECT_EQ(device.StreamRemaining(), 500u);
    std::vector<std::uint8_t> data(600);
    EXPECT_EQ(device.BulkInAtOnce(data, moved), UsbTransferResult::Completed);
    EXPECT_EQ(moved, 500u);
    std::vector<std::uint8_t> expected(500);
    tovex::sim::ImageStream::PatternSource(0, expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin()));
    EXPECT_EQ(device.StreamRemaining(), 0u);
}
