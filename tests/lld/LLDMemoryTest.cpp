// Controller memory through the register layer: the word path below 0x1000A80 and the bulk
// path elsewhere, 32-bit words, packet parity (also of short transfers) and its dummy
// transfers, the image stream, and the image buffer set-up.
#include <gtest/gtest.h>

#include "base/ByteFields.h"
#include "protocol/ControllerProtocol.h"
#include "RegisterTestBench.h"

using namespace tovex::test;
namespace protocol = tovex::protocol;
using tovex::sim::Transfer;
using tovex::sim::TransferKind;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The memory transfers set up, as (direction, address, length).
struct MemorySetUp {
    // Taken from the request's index field: 0 sets up a read from the controller's memory, 1 a
    // write to it.
    std::uint16_t direction;
    std::uint32_t address;
    std::uint32_t length;
    // Equality over all three fields lets the tests compare whole lists, so an extra, missing or
    // reordered set-up fails as plainly as a wrong address.
    bool operator==(const MemorySetUp&) const = default;
};

// Picks the bulk set-ups out of the recorded traffic in the order they were sent. The eight-byte
// payload holds the address in bytes 0-3 and the length in bytes 4-7, both little-endian. Word
// path accesses use another request and so never appear here.
std::vector<MemorySetUp> SetUps(const std::vector<Transfer>& traffic) {
    std::vector<MemorySetUp> found;
    for (const Transfer& transfer : traffic) {
        // The size is tested before the payload is read, as the second field reaches up to byte 7.
        if (transfer.IsControlOut(protocol::kRequestSetUpMemoryTransfer) &&
            transfer.data.size() == 8)
            found.push_back({transfer.index, tovex::base::ReadLittle32(transfer.data, 0),
                             tovex::base::ReadLittle32(transfer.data, 4)});
    }
    return found;
}

// Counts transfers of one kind whose value field matches; for control transfers that field is
// compared with the request code.
std::size_t Count(const std::vector<Transfer>& traffic, TransferKind kind, std::uint16_t value) {
    std::size_t count = 0;
    for (const Transfer& transfer : traffic)
        count += transfer.kind == kind && transfer.value == value ? 1 : 0;
    return count;
}

}  // namespace

using LLDMemoryTest = RegisterTestBench;

// The table is written first and the traffic cleared, so that what is recorded afterwards belongs
// to the read alone. Two bytes are one word: exactly one address request and one read request,
// with no bulk set-up.
TEST_F(LLDMemoryTest, PhaseTableAddressTakesTheWordPath) {
    const Bytes table = {0x05, 0x0A, 0x15, 0x0A, 0x25, 0x08};
    ASSERT_TRUE(registers_->MemoryWrite(protocol::kPhaseTable, table.data(), 6));
    Device().ClearTraffic();

    Bytes read(2);
    ASSERT_TRUE(registers_->MemoryRead(protocol::kPhaseTable, read.data(), 2));
    EXPECT_EQ(read, (Bytes{0x05, 0x0A}));
    auto traffic = Traffic();
    EXPECT_TRUE(SetUps(traffic).empty());
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_TRUE(traffic[0].IsControlOut(protocol::kRequestSetWordAddress));
    EXPECT_EQ(traffic[0].index, protocol::kWordAddressIndex);
    EXPECT_EQ(tovex::base::ReadLittle32(traffic[0].data, 0), protocol::kPhaseTable);
    EXPECT_TRUE(traffic[1].IsControlIn(protocol::kRequestReadInput));
    EXPECT_EQ(traffic[1].index, protocol::kWordReadIndex);

    // One past the word range: a bulk read.
    Device().ClearTraffic();
    // kWordPathLast is the last address that takes the word path, so the very next one must go by
    // bulk. This pins the boundary from above; a limit moved by one would show up here.
    ASSERT_TRUE(registers_->MemoryRead(protocol::kWordPathLast + 1, read.data(), 2));
    traffic = Traffic();
    EXPECT_EQ(SetUps(traffic).front(), (MemorySetUp{0, protocol::kWordPathLast + 1, 2}));
    EXPECT_EQ(Count(traffic, TransferKind::ControlOut, protocol::kRequestSetWordAddress), 0u);
}

// Three bytes need two words, and the second word brings a byte nobody asked for. The 0xEE in the
// fourth place shows that this byte is dropped and not written past the length the caller gave.
TEST_F(LLDMemoryTest, OddLengthOnTheWordPathKeepsItsLastByte) {
    const Bytes table = {1, 2, 3, 4};
    ASSERT_TRUE(registers_->MemoryWrite(protocol::kPhaseTable, table.data(), 4));
    Bytes read = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(registers_->MemoryRead(protocol::kPhaseTable, read.data(), 3));
    EXPECT_EQ(read, (Bytes{1, 2, 3, 0xEE}));
}

TEST_F(LLDMemoryTest, ParityDummyFollowsAnOddPacketCount) {
    struct Case {
        bool highSpeed;
        bool write;
        std::uint32_t length;
        bool dummy;
    };
    // The packet is 512 bytes at high speed and 64 at full speed. So 513 bytes are two packets and
    // need no dummy, 4 bytes are one and do, 1536 are three at high speed and do, and 640 are ten
    // at full speed and do not.
    const Case cases[] = {
        {true, false, 512, true},    // one packet
        {true, false, 1024, false},  // two
        {true, false, 513, false},   // two: a remainder counts as a packet
        {true, false, 4, true},     {false, false, 64, true}, {false, false, 128, false},
        {true, true, 512, true},    {true, true, 1536, true}, {false, true, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.highSpeed ? "high" : "full") << " speed, "
                                        << (c.write ? "write " : "read ") << c.length);
        Device().SetHighSpeed(c.highSpeed);
        // The register layer has to take up the new packet size after the speed changes; with the
        // old one, 64 bytes at full speed would be counted against 512-byte packets.
        registers_->RefreshPacketSize();
        Device().ClearTraffic();
        Bytes buffer(c.length, 0x42);
        ASSERT_TRUE(
            c.write
                ? registers_->MemoryWrite(protocol::kBackShadingBuffer, buffer.data(), c.length)
                : registers_->MemoryRead(protocol::kBackShadingBuffer, buffer.data(), c.length));
        // The set-up for the real transfer comes first, and the dummy of four bytes, when due,
        // follows in the same direction. Reads and writes have separate dummy addresses.
        std::vector<MemorySetUp> expected = {
            {static_cast<std::uint16_t>(c.write ? 1 : 0), protocol::kBackShadingBuffer, c.length}};
        if (c.dummy)
            expected.push_back(c.write ? MemorySetUp{1, protocol::kParityWriteAddress, 4}
                                       : MemorySetUp{0, protocol::kParityReadAddress, 4});
        EXPECT_EQ(SetUps(Traffic()), expected);
        // Whether the count was even by itself or was squared by the dummy, both parities end
        // even. Each case therefore starts from the same state, and the order of the table does
        // not matter.
        EXPECT_FALSE(registers_->ReadParity());
        EXPECT_FALSE(registers_->WriteParity());
    }
}

// Three reads of one packet each turn the read parity odd, even and odd again, and one write turns
// the write parity odd. The two directions are tracked apart.
TEST_F(LLDMemoryTest, DuringAScanParityIsOnlyTracked) {
    registers_->SetScanning(true);
    Bytes buffer(512);
    ASSERT_TRUE(registers_->MemoryRead(protocol::kBackShadingBuffer, buffer.data(), 512));
    ASSERT_TRUE(registers_->MemoryRead(protocol::kBackShadingBuffer, buffer.data(), 512));
    ASSERT_TRUE(registers_->MemoryRead(protocol::kBackShadingBuffer, buffer.data(), 512));
    ASSERT_TRUE(registers_->MemoryWrite(protocol::kBackShadingBuffer, buffer.data(), 512));
    // Four transfers, four set-ups: no dummy was slipped in between them, although the parity was
    // odd after the first read.
    EXPECT_EQ(SetUps(Traffic()).size(), 4u);
    EXPECT_TRUE(registers_->ReadParity());
    EXPECT_TRUE(registers_->WriteParity());
    registers_->SetScanning(false);
    Device().ClearTraffic();
    // Settles what the scan left open, with one dummy for each direction that is odd, the read
    // before the write. It is called after scanning is switched off.
    ASSERT_TRUE(registers_->FinishParity());
    EXPECT_EQ(SetUps(Traffic()), (std::vector<MemorySetUp>{{0, protocol::kParityReadAddress, 4},
                                                           {1, protocol::kParityWriteAddress, 4}}));
}

// A transfer that ends short still moved packets over the bus: the parity counts those, so
// the dummy transfer that squares the pipe follows when their number is odd.
TEST_F(LLDMemoryTest, AShortTransferCountsThePacketsThatCrossed) {
    struct Case {
        const char* name;
        bool write;
        std::uint32_t length;  // the device moves half of it
        bool scanning;
        bool dummy;
    };
    const Case cases[] = {
        {"read, one packet of two", false, 1024, false, true},
        {"write, one packet of two", true, 1024, false, true},
        {"read, two packets of three", false, 1536, false, false},
        {"read during a scan: tracked only", false, 1024, true, false},
    };
    Device().SetHighSpeed(true);
    registers_->RefreshPacketSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registers_->SetScanning(c.scanning);
        Device().ClearTraffic();
        // Applies to the next bulk transfer of that direction only, so the dummy that may follow
        // runs at its full length.
        Device().ShortenNext(c.write ? TransferKind::BulkOut : TransferKind::BulkIn);
        Bytes buffer(c.length, 0x42);
        // The call reports failure even where the dummy goes through: squaring the pipe does not
        // turn a short transfer into a good one.
        EXPECT_FALSE(
            c.write
                ? registers_->MemoryWrite(protocol::kBackShadingBuffer, buffer.data(), c.length)
                : registers_->MemoryRead(protocol::kBackShadingBuffer, buffer.data(), c.length));
        // The set-up still names the full length, as it is sent before the transfer falls short.
        // Only the parity goes by what crossed: of 1024 bytes 512 did, one packet, so a dummy
        // follows; of 1536 bytes 768 did, two packets, so none does.
        std::vector<MemorySetUp> expected = {
            {static_cast<std::uint16_t>(c.write ? 1 : 0), protocol::kBackShadingBuffer, c.length}};
        if (c.dummy)
            expected.push_back(c.write ? MemorySetUp{1, protocol::kParityWriteAddress, 4}
                                       : MemorySetUp{0, protocol::kParityReadAddress, 4});
        EXPECT_EQ(SetUps(Traffic()), expected);
        EXPECT_EQ(registers_->ReadParity(), c.scanning);
        EXPECT_FALSE(registers_->WriteParity());
        // The scanning case leaves the read parity odd. Finishing it here keeps that packet out of
        // the next case's count.
        registers_->SetScanning(false);
        ASSERT_TRUE(registers_->FinishParity());
    }
}

// The 32-bit word path: 0x8B sets the address, 0x8A answers the four bytes there. The sheet
// line count at 0x1100000 is read this way; a bulk read of that address gives it too.
TEST_F(LLDMemoryTest, ThirtyTwoBitWordsByTheWordPath) {
    Device().SetSheetLineCount(0x00012345);
    std::uint32_t value = 0;
    ASSERT_TRUE(registers_->ReadMemoryWord(protocol::kSheetLineCount, value));
    EXPECT_EQ(value, 0x00012345u);
    auto traffic = Traffic();
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_TRUE(traffic[0].IsControlOut(protocol::kRequestSetWordAddress));
    EXPECT_EQ(traffic[0].index, protocol::kWordAddressIndex);
    EXPECT_EQ(tovex::base::ReadLittle32(traffic[0].data, 0), protocol::kSheetLineCount);
    EXPECT_TRUE(traffic[1].IsControlIn(protocol::kRequestReadInput));
    EXPECT_EQ(traffic[1].index, protocol::kWordReadIndex);
    EXPECT_EQ(traffic[1].length, 4u);

    // Any other word of memory, little-endian as the controller keeps it.
    const Bytes bytes = {0x78, 0x56, 0x34, 0x12};
    ASSERT_TRUE(registers_->MemoryWrite(protocol::kBackShadingBuffer, bytes.data(), 4));
    ASSERT_TRUE(registers_->ReadMemoryWord(protocol::kBackShadingBuffer, value));
    EXPECT_EQ(value, 0x12345678u);

    // The same count by the bulk path, in the byte order of memory: 0x00012345 arrives as 45 23 01
    // 00.
    Bytes count(4);
    ASSERT_TRUE(registers_->MemoryRead(protocol::kSheetLineCount, count.data(), 4));
    EXPECT_EQ(count, (Bytes{0x45, 0x23, 0x01, 0x00}));

    // Either request failing fails the read and leaves the value alone.
    for (TransferKind failing : {TransferKind::ControlOut, TransferKind::ControlIn}) {
        // A value the device would not answer, so that a write to it before the failure is noticed
        // would show.
        value = 7;
        Device().FailNext(failing);
        EXPECT_FALSE(registers_->ReadMemoryWord(protocol::kSheetLineCount, value));
        EXPECT_EQ(value, 7u);
    }
}

TEST_F(LLDMemoryTest, MemoryRoundTripAndFailures) {
    // The pattern wraps within a byte: index 85 gives 255 and index 86 gives 258, stored as 2.
    Bytes gamma(512);
    for (std::size_t i = 0; i < gamma.size(); ++i)
        gamma[i] = static_cast<std::uint8_t>(i * 3);
    ASSERT_TRUE(registers_->MemoryWrite(protocol::kGammaTableGreen, gamma.data(), 512));
    // Read straight from the simulated device, so that a mistake shared by the write and read
    // paths cannot hide itself.
    EXPECT_EQ(Device().ReadMemory(protocol::kGammaTableGreen, 512), gamma);
    Bytes back(512);
    ASSERT_TRUE(registers_->MemoryRead(protocol::kBackShadingBuffer, back.data(), 512));

    Device().FailNext(TransferKind::BulkOut);
    EXPECT_FALSE(registers_->MemoryWrite(protocol::kGammaTableRed, gamma.data(), 512));
    // A read that brings fewer bytes than asked is a failed read.
    Device().ShortenNext(TransferKind::BulkIn);
    EXPECT_FALSE(registers_->MemoryRead(protocol::kBackShadingBuffer, back.data(), 512));
    EXPECT_FALSE(registers_->MemoryRead(protocol::kBackShadingBuffer, nullptr, 4));
}

TEST_F(LLDMemoryTest, ImageStreamInBlocksAndItsEarlyEnd) {
    ASSERT_TRUE(registers_->StartImageStream(1000));
    EXPECT_EQ(SetUps(Traffic()).back(), (MemorySetUp{0, protocol::kImageStream, 1000}));
    Bytes block(600);
    // Asking for a block takes its bytes off the expected count at once, 1000 - 600 = 400, before
    // any of them have been collected by the poll.
    ASSERT_TRUE(registers_->ReadImageBlock(block.data(), 600));
    EXPECT_EQ(registers_->StreamBytesExpected(), 400u);
    std::int32_t got = 0;
    // Zero means the block is still under way. Any other result ends the loop, so a failure is
    // caught by the check below and does not spin for ever.
    while ((got = registers_->PollImageBlock(20000)) == 0) {
    }
    EXPECT_EQ(got, 600);
    Bytes expected(600);
    tovex::sim::ImageStream::PatternSource(0, expected);
    EXPECT_EQ(block, expected);

    Device().ClearTraffic();
    // Ends the stream with 400 bytes never asked for. One request with a single zero byte makes
    // the device drop them, and the expected count goes to zero with it.
    ASSERT_TRUE(registers_->EndImageStream());
    EXPECT_EQ(Requests(protocol::kRequestEndImageStream).size(), 1u);
    EXPECT_EQ(Requests(protocol::kRequestEndImageStream)[0].data, (Bytes{0}));
    EXPECT_EQ(Device().StreamRemaining(), 0u);
    EXPECT_EQ(registers_->StreamBytesExpected(), 0u);
    ASSERT_TRUE(registers_->EndImageStream());  // nothing expected: nothing sent
    EXPECT_EQ(Requests(protocol::kRequestEndImageStream).size(), 1u);
}

TEST_F(LLDMemoryTest, BufferSetUpAndLayout) {
    ASSERT_TRUE(registers_->SetUpBuffer1200());
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterBufferStart), 10);
    EXPECT_EQ(Device().MainRegister(protocol::kRegisterBufferEnd), 27);
    EXPECT_EQ(registers_->BufferBlocks(), 136u);
    // The start and end registers count in units of 8192 bytes from 0x10000000: 10 units give
    // 0x10014000 and 27 give 0x10036000.
    EXPECT_EQ(registers_->BufferAddress(0), 0x10000000u + 8192 * 10);
    EXPECT_EQ(registers_->BufferAddress(1), 0x10000000u + 8192 * 27);

    // Twelve 16-bit bounds from the register pairs 0xE0-0xE1 up to 0xF6-0xF7, high byte first.
    // They alternate between the start and the inclusive end of a segment.
    auto bounds = [&] {
        std::vector<unsigned> values;
        for (unsigned i = 0; i < 12; ++i)
            values.push_back(Device().MainRegister(static_cast<std::uint8_t>(0xE0 + 2 * i)) << 8 |
                             Device().MainRegister(static_cast<std::uint8_t>(0xE1 + 2 * i)));
        return values;
    };
    registers_->SetShadow(protocol::kRegisterClock, 0x84);  // memory code 4: 16384
    // The first segment starts at 136 + 40 = 176 and ends at 176 + 2701 - 1 = 2876, and the next
    // starts right after it. The division leaves 2 over, so the last ends at 16381 and not 16383.
    ASSERT_TRUE(registers_->WriteImageBufferLayout(false));
    // L = (16384 - 136 - 40) / 6 = 2701, six segments from 176 on.
    EXPECT_EQ(bounds(), (std::vector<unsigned>{176, 2876, 2877, 5577, 5578, 8278, 8279, 10979,
                                               10980, 13680, 13681, 16381}));
    ASSERT_TRUE(registers_->WriteImageBufferLayout(true));
    // L = 8104, two segments, repeated for each of three channels.
    EXPECT_EQ(bounds(), (std::vector<unsigned>{176, 8279, 8280, 16383, 176, 8279, 8280, 16383, 176,
                                               8279, 8280, 16383}));

    registers_->SetShadow(0x08, 0x80);  // doubled 64 K reaches past 16 bits: bounds stop there
    registers_->SetShadow(protocol::kRegisterClock, 0x86);
    ASSERT_TRUE(registers_->WriteImageBufferLayout(true));
    // The end of the second segment: of 131072 in all it would be 131071.
    EXPECT_EQ(bounds()[3], 0xFFFFu);

    Device().ClearTraffic();
    registers_->SetShadow(protocol::kRegisterClock, 0x87);  // no such memory size
    // The memory size is checked before the first register is written, so a refused layout leaves
    // the device's old bounds whole.
    EXPECT_FALSE(registers_->WriteImageBufferLayout(false));
    EXPECT_TRUE(Traffic().empty());
}
