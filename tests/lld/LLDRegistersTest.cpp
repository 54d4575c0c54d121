// The main register layer on the simulated scanner: shadows and the change list, batch writes
// of at most 32 pairs, reads that need the 0x55 marker, fields and multi-register values.
#include <gtest/gtest.h>

#include "protocol/ControllerProtocol.h"
#include "RegisterTestBench.h"

using namespace tovex::test;
namespace protocol = tovex::protocol;
using tovex::sim::TransferKind;
using Bytes = std::vector<std::uint8_t>;

using LLDRegistersTest = RegisterTestBench;

// Drives the register layers of the test bench against the simulated device and checks both the
// requests that went out and the values that arrived. A change goes first to a shadow and to an
// ordered list of marked registers; BatchWrite then sends the list and clears the marks once it
// succeeds. The main, USB block and front-end registers share this pattern but pack their requests
// differently. Reads run the other way: a valid answer replaces the shadow and removes the mark.
// Tests that arm a failure on the device do so right before the call that is to meet it.
TEST_F(LLDRegistersTest, BatchSendsEachChangeOnceInTheOrderFirstMarked) {
    registers_->SetShadowMarked(0x10, 0xAA);
    registers_->SetShadowMarked(0x05, 0xBB);
    registers_->SetShadowMarked(0x10, 0xCC);  // marked again: keeps its place, new value
    ASSERT_TRUE(registers_->BatchWrite());
    const auto writes = Requests(protocol::kRequestWriteRegisters);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, (Bytes{0x10, 0xCC, 0x05, 0xBB}));
    EXPECT_TRUE(registers_->NothingMarked());
    EXPECT_EQ(Device().MainRegister(0x10), 0xCC);
}

TEST_F(LLDRegistersTest, FortyChangesGoOutAsSixtyFourAndSixteenBytes) {
    // Forty plain registers (none that the controller drives itself).
    for (std::uint8_t reg = 0x10; reg < 0x10 + 40; ++reg)
        registers_->SetShadowMarked(reg, static_cast<std::uint8_t>(reg ^ 0xFF));
    ASSERT_TRUE(registers_->BatchWrite());
    const auto writes = Requests(protocol::kRequestWriteRegisters);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].data.size(), 64u);
    EXPECT_EQ(writes[1].data.size(), 16u);
    // Forty pairs are 80 bytes. The first request takes 32 pairs, registers 0x10 to 0x2F, so the
    // second has to begin at 0x30; starting anywhere else would skip or repeat a register.
    EXPECT_EQ(writes[1].data[0], 0x10 + 32);
    for (std::uint8_t reg = 0x10; reg < 0x10 + 40; ++reg)
        ASSERT_EQ(Device().MainRegister(reg), reg ^ 0xFF) << int(reg);
}

TEST_F(LLDRegistersTest, FailedBatchLeavesTheRegistersMarked) {
    for (std::uint8_t reg = 0x60; reg < 0x60 + 40; ++reg)
        registers_->SetShadowMarked(reg, 1);
    const std::vector<std::size_t> before = registers_->Marked();
    // The batch needs two requests and the first one fails, so nothing has reached the device. The
    // marks must keep their order too, because the repeated BatchWrite below relies on them to
    // send everything.
    Device().FailNext(TransferKind::ControlOut);
    EXPECT_FALSE(registers_->BatchWrite());
    EXPECT_EQ(registers_->Marked(), before);
    EXPECT_EQ(Device().MainRegister(0x60), 0);
    ASSERT_TRUE(registers_->BatchWrite());
    EXPECT_EQ(Device().MainRegister(0x60 + 39), 1);
}

TEST_F(LLDRegistersTest, ReadNeedsTheMarkerAndOtherwiseLeavesTheShadow) {
    // Writes to the device directly, past the register layer, so that the device holds 0x5A while
    // the shadow knows nothing of it.
    Device().ControlOut(protocol::kRequestWriteRegisters, 0, Bytes{0x20, 0x5A},
                        tovex::platform::UsbCancellation());
    registers_->SetShadowMarked(0x20, 0x11);
    Device().CorruptRegisterMarker();
    std::uint8_t value = 0x77;
    EXPECT_FALSE(registers_->Read(0x20, &value));
    EXPECT_EQ(value, 0x77);
    EXPECT_EQ(registers_->Shadow(0x20), 0x11);
    EXPECT_TRUE(registers_->IsMarked(0x20));

    // The marker is wrong for one read, so this one succeeds. It replaces the pending 0x11 and
    // drops the mark: a change that is marked but not yet sent is lost when its register is read.
    EXPECT_TRUE(registers_->Read(0x20, &value));
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(registers_->Shadow(0x20), 0x5A);
    EXPECT_FALSE(registers_->IsMarked(0x20));
}

TEST_F(LLDRegistersTest, ReadsOfRunsAndValues) {
    // The highest byte goes to the lowest register, and ReadValue has to join them in the same
    // order.
    registers_->SetAndWriteValue(0x95, 3, 0x0102FE);
    EXPECT_EQ(Requests(protocol::kRequestWriteRegisters).back().data,
              (Bytes{0x95, 0x01, 0x96, 0x02, 0x97, 0xFE}));
    std::uint32_t value = 0;
    EXPECT_TRUE(registers_->ReadValue(0x95, 3, value));
    EXPECT_EQ(value, 0x0102FEu);

    // The armed failure outlives ClearTraffic, so the traffic counted below belongs to ReadRun
    // alone.
    Device().FailNext(TransferKind::ControlIn);
    Device().ClearTraffic();
    EXPECT_FALSE(registers_->ReadRun(0x95, 3));
    EXPECT_EQ(Traffic().size(), 1u);  // stopped at the first failure
}

TEST_F(LLDRegistersTest, FieldKeepsTheOtherBits) {
    registers_->SetShadow(0xA6, 0b11000010);
    // The arguments after the register are the lowest bit, the width and the value: bits 6-7 go
    // from 11 to 01 and the low six bits stay.
    ASSERT_TRUE(registers_->WriteField(0xA6, 6, 2, 1));  // sensor select = 1
    EXPECT_EQ(Device().MainRegister(0xA6) & 0x3F, 0b000010);
    EXPECT_EQ(registers_->Shadow(0xA6), 0b01000010);
    // 7 cut to two bits is 3, so bits 0-1 go from 10 to 11 and bit 2 is not touched.
    ASSERT_TRUE(registers_->WriteField(0xA6, 0, 2, 7));  // too wide: cut to the field
    EXPECT_EQ(registers_->Shadow(0xA6), 0b01000011);
}

TEST_F(LLDRegistersTest, ProfilePairsGoToTheShadow) {
    // Only 0x03 and 0xA2 are usable here. 0x300 does not fit a register number, -1 is negative,
    // and the final 0x6C has no value after it; ApplyPairs passes over all three without giving up
    // on the pairs between them.
    const std::int32_t pairs[] = {0x03, 0x93, 0x300, 0x01, -1, 5, 0xA2, 0x1F, 0x6C};
    registers_->ApplyPairs(pairs);
    EXPECT_EQ(registers_->Marked(), (std::vector<std::size_t>{0x03, 0xA2}));
    EXPECT_EQ(registers_->Shadow(0x03), 0x93);
    ASSERT_TRUE(registers_->ApplyPairsAndWrite(pairs));
    EXPECT_EQ(Device().MainRegister(0xA2), 0x1F);
}

TEST_F(LLDRegistersTest, UsbBlockRegisters) {
    usb_->SetShadowMarked(0x10, 14);
    usb_->SetShadowMarked(0x0F, 0x11);
    ASSERT_TRUE(usb_->BatchWrite());
    const auto writes = Requests(protocol::kRequestWriteUsbBlock);
    // The USB block takes one request for each register, with the register number as the request's
    // index, where the main registers would share one request.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].index, 0x10);
    EXPECT_EQ(writes[1].index, 0x0F);
    ASSERT_TRUE(usb_->WriteTwo(28, 0x01, 0x00));
    EXPECT_EQ(Requests(protocol::kRequestWriteUsbBlock).back().data, (Bytes{0x01, 0x00}));
    // The pair would cover registers 35 and 36; a start inside the block is not enough when the
    // second byte falls outside.
    EXPECT_FALSE(usb_->WriteTwo(35, 1, 2));  // past the block
    std::uint8_t value = 0;
    ASSERT_TRUE(usb_->Read(0x10, &value));
    EXPECT_EQ(value, 14);
}

TEST_F(LLDRegistersTest, PacketSizeFollowsTheBusSpeed) {
    EXPECT_TRUE(usb_->HighSpeed());
    EXPECT_EQ(registers_->PacketSize(), 512u);
    Device().SetHighSpeed(false);
    // The size is worked out again after the bus speed changes: bulk packets are 512 bytes at high
    // speed and 64 at full speed.
    registers_->RefreshPacketSize();
    EXPECT_EQ(registers_->PacketSize(), 64u);
}

TEST_F(LLDRegistersTest, FrontEndRegistersAsTriples) {
    ASSERT_TRUE(afe_->SetAndWrite(3, 0x1234));
    // One front-end register takes three pairs: its number goes to 0x51, the high byte to 0x3A and
    // the low byte to 0x3B.
    EXPECT_EQ(Requests(protocol::kRequestWriteRegisters).back().data,
              (Bytes{0x51, 3, 0x3A, 0x12, 0x3B, 0x34}));
    EXPECT_EQ(Device().AfeRegister(3), 0x1234);

    Device().ClearTraffic();
    for (std::uint8_t reg = 0; reg < 12; ++reg)
        afe_->SetShadowMarked(reg, static_cast<std::uint16_t>(0x100 + reg));
    ASSERT_TRUE(afe_->BatchWrite());
    const auto writes = Requests(protocol::kRequestWriteRegisters);
    // Thirty-two pairs hold ten whole triples and two pairs of the eleventh, whose low byte
    // therefore travels in the second request. The device values checked below show that a triple
    // survives this split.
    ASSERT_EQ(writes.size(), 2u);  // 36 pairs: 64 bytes, then 8
    EXPECT_EQ(writes[0].data.size(), 64u);
    EXPECT_EQ(writes[1].data.size(), 8u);
    for (std::uint8_t reg = 0; reg < 12; ++reg)
        EXPECT_EQ(Device().AfeRegister(reg), 0x100 + reg) << int(reg);
    EXPECT_TRUE(afe_->NothingMarked());

    std::uint16_t value = 0;
    ASSERT_TRUE(afe_->Read(11, value));
    EXPECT_EQ(value, 0x10B);
}

TEST_F(LLDRegistersTest, FrontEndBatchFailureKeepsWhatDidNotGoOut) {
    for (std::uint8_t reg = 0; reg < 12; ++reg)
        afe_->SetShadowMarked(reg, 1);
    // The first request (ten whole triples and part of the eleventh) fails.
    Device().FailNext(TransferKind::ControlOut);
    EXPECT_FALSE(afe_->BatchWrite());
    // No triple got through whole, so all twelve registers stay marked.
    EXPECT_EQ(afe_->Marked().size(), 12u);
}
