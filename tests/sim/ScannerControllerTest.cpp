// The simulated controller answers the vendor requests as the low-level driver expects:
// registers with their marker, the USB block and the front end, memory by bulk and by word,
// the image stream, status bits driven by the mechanics, and refuses what it does not know.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ControllerTestSupport.h"
#include "synchapi.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::platform::Clock;
using tovex::sim::ScannerController;
using tovex::sim::ScannerSettings;

// An answer to a register read is two bytes, the register's value and then the marker, so each
// register is checked for both. ReadMain, used by the later tests, serves where the value alone
// matters.
TEST(ScannerController, MainRegistersKeepWhatTheHostWrote) {
    ScannerController device;
    // The bytes are taken two by two as register and value: 0x30 gets 0x12, 0x31 gets 0x34, and so
    // on.
    ASSERT_EQ(WritePairs(device, {0x30, 0x12, 0x31, 0x34, 0x92, 0x56, 0x93, 0x78, 0x04, 0x40}),
              UsbTransferResult::Completed);
    // 0x05 is not among the pairs written, so its 0 shows that a fresh register still answers,
    // marker included, and that the write to its neighbour 0x04 did not spill over.
    const std::pair<std::uint8_t, int> expected[] = {{0x30, 0x12}, {0x31, 0x34}, {0x92, 0x56},
                                                     {0x93, 0x78}, {0x04, 0x40}, {0x05, 0}};
    for (const auto& [reg, value] : expected) {
        const std::vector<std::uint8_t> answer = ReadMainAnswer(device, reg);
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(answer[0], value) << int(reg);
        EXPECT_EQ(answer[1], protocol::kRegisterAnswerMarker);
    }
}

TEST(ScannerController, PairsApplyInOrder) {
    ScannerController device;
    // The same register comes twice in one request. The later pair must win, so 0x20 ends as 2,
    // and the repeat must not stop the pair for 0x21 that follows it.
    ASSERT_EQ(WritePairs(device, {0x20, 1, 0x20, 2, 0x21, 3}), UsbTransferResult::Completed);
    EXPECT_EQ(ReadMain(device, 0x20), 2);
    EXPECT_EQ(ReadMain(device, 0x21), 3);
}

// A refused request ends as Stalled, not as Completed or Cancelled. One device takes the whole
// table in turn, so it must still answer properly after each refusal.
TEST(ScannerController, RefusesRequestsItDoesNotKnow) {
    ScannerController device;
    struct Case {
        const char* what;
        bool in;
        std::uint16_t value;
        std::uint16_t index;
        std::size_t length;
    };
    // Each row is meant to break one rule, so that its stall has one cause. 66 bytes are 33 pairs,
    // one too many. Two bytes from USB register 35 would reach 36, which the read row shows to lie
    // past the block; three bytes from 0 would fit in the block and are refused for their number.
    const Case cases[] = {
        {"odd pair bytes", false, protocol::kRequestWriteRegisters, 0, 3},
        {"more than 32 pairs", false, protocol::kRequestWriteRegisters, 0, 66},
        {"pairs at another index", false, protocol::kRequestWriteRegisters, 1, 2},
        {"no pairs", false, protocol::kRequestWriteRegisters, 0, 0},
        {"USB block past its end", false, protocol::kRequestWriteUsbBlock, 35, 2},
        {"three USB bytes", false, protocol::kRequestWriteUsbBlock, 0, 3},
        {"short memory set-up", false, protocol::kRequestSetUpMemoryTransfer, 0, 7},
        {"memory set-up, other direction", false, protocol::kRequestSetUpMemoryTransfer, 2, 8},
        {"word address at another index", false, protocol::kRequestSetWordAddress, 5, 4},
        {"stream end with two bytes", false, protocol::kRequestEndImageStream, 0, 2},
        {"unknown request out", false, 0x90, 0, 1},
        {"main read of three bytes", true, protocol::kRequestReadRegister, 0x1022, 3},
        {"USB register past the block", true, protocol::kRequestReadRegister, 36, 1},
        {"input at another index", true, protocol::kRequestReadInput, 3, 1},
        {"word of two bytes", true, protocol::kRequestReadInput, 5, 2},
        {"unknown request in", true, 0x81, 0, 1},
    };
    for (const Case& c : cases) {
        // The buffer holds zeros in every row, so the refusal has to come from the request, its
        // index and its length, not from what the bytes say.
        std::vector<std::uint8_t> data(c.length);
        const UsbTransferResult result =
            c.in ? device.ControlIn(c.value, c.index, data, UsbCancellation())
                 : device.ControlOut(c.value, c.index, data, UsbCancellation());
        EXPECT_EQ(result, UsbTransferResult::Stalled) << c.what;
    }
}

// Here the request's index is the block register to start at, and a second byte goes to the
// register after it: the write of two bytes at 23 puts 0x8B in 23 and 0x09 in 24.
TEST(ScannerController, UsbBlockRegisters) {
    ScannerController device;
    ASSERT_EQ(Out(device, protocol::kRequestWriteUsbBlock, 0x13, {14}),
              UsbTransferResult::Completed);
    ASSERT_EQ(Out(device, protocol::kRequestWriteUsbBlock, 28, {0x01, 0x00}),
              UsbTransferResult::Completed);
    ASSERT_EQ(Out(device, protocol::kRequestWriteUsbBlock, 23, {0x8B, 0x09}),
              UsbTransferResult::Completed);
    EXPECT_EQ(ReadUsb(device, 0x13), 14);
    EXPECT_EQ(ReadUsb(device, 28), 0x01);
    EXPECT_EQ(ReadUsb(device, 23), 0x8B);
    EXPECT_EQ(ReadUsb(device, 24), 0x09);
}

TEST(ScannerController, SpeedBitFollowsTheBus) {
    for (bool highSpeed : {true, false}) {
        ScannerSettings settings;
        settings.highSpeed = highSpeed;
        ScannerController device(settings);
        // Whatever the host writes, bit 3 is the device's.
        ASSERT_EQ(Out(device, protocol::kRequestWriteUsbBlock, protocol::kUsbSpeed, {0x0F}),
                  UsbTransferResult::Completed);
        // The host writes 0x0F, which has bit 3 set. On a high-speed bus the device answers with
        // it clear, 0x0F less 0x08 = 0x07; otherwise it is set. Bits 0 to 2 come back as written
        // in both cases.
        EXPECT_EQ(ReadUsb(device, protocol::kUsbSpeed), highSpeed ? 0x07 : 0x0F);
    }
}

// A front-end register is 16 bits wide and is reached through main registers: 0x51 names the one
// to write, 0x3A takes the high byte and 0x3B the low byte. This depends on pairs being applied in
// order.
TEST(ScannerController, FrontEndThroughTriples) {
    ScannerController device;
    // Two triples share one request. Register 5 becomes 0x12 and 0x34 = 0x1234, and naming 43 in
    // the second triple must leave that value alone.
    ASSERT_EQ(
        WritePairs(device, {0x51, 5, 0x3A, 0x12, 0x3B, 0x34, 0x51, 43, 0x3A, 0xFF, 0x3B, 0x01}),
        UsbTransferResult::Completed);
    EXPECT_EQ(device.AfeRegister(5), 0x1234);
    EXPECT_EQ(device.AfeRegister(43), 0xFF01);
    // Reading has its own selector: 0x50 names the front-end register, whose high byte then shows
    // in 0x46 and low byte in 0x47. The last register written was 43, so getting 0x1234 proves
    // that 0x50 and not 0x51 chooses here.
    ASSERT_EQ(WritePairs(device, {0x50, 5}), UsbTransferResult::Completed);
    EXPECT_EQ(ReadMain(device, 0x46), 0x12);
    EXPECT_EQ(ReadMain(device, 0x47), 0x34);
    // A front-end register the chip does not have is not written anywhere.
    ASSERT_EQ(WritePairs(device, {0x51, 44, 0x3A, 1, 0x3B, 2}), UsbTransferResult::Completed);
    EXPECT_EQ(device.AfeRegister(44), 0);
}

TEST(ScannerController, MemoryByBulkAndByWord) {
    ScannerController device;
    const std::vector<std::uint8_t> table = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    ASSERT_TRUE(WriteMemory(device, protocol::kPhaseTable, table));
    EXPECT_EQ(ReadMemory(device, protocol::kPhaseTable, 6), table);
    // The same bytes are looked up directly in the device, so a write and a read that went wrong
    // in the same way over USB would still be caught.
    EXPECT_EQ(device.ReadMemory(protocol::kPhaseTable, 6), table);

    // The word path answers the four bytes at the address, in address order.
    std::vector<std::uint8_t> address(4);
    // The address travels as four bytes, lowest first. It points two bytes into the table, so the
    // word must begin at 0x33 and run to the table's last byte, 0x66.
    tovex::base::WriteLittle32(address, 0, protocol::kPhaseTable + 2);
    // The address has to be set before the word is read, because the read request itself carries
    // no address.
    ASSERT_EQ(Out(device, protocol::kRequestSetWordAddress, protocol::kWordAddressIndex, address),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> word(4);
    ASSERT_EQ(device.ControlIn(protocol::kRequestReadInput, protocol::kWordReadIndex, word,
                               UsbCancellation()),
              UsbTransferResult::Completed);
    EXPECT_EQ(word, (std::vector<std::uint8_t>{0x33, 0x44, 0x55, 0x66}));
}

// One set-up gives an address and a total length, and the bulk reads after it share them: each
// goes on where the one before stopped, until the total is used up.
TEST(ScannerController, BulkPiecesFollowTheSetUp) {
    ScannerController device;
    std::vector<std::uint8_t> bytes(100);
    // Each byte holds its own offset in the table, so a value read back tells where it came from.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(WriteMemory(device, protocol::kGammaTableGreen, bytes));
    // The set-up covers offsets 10 to 59. The first read of 30 brings 10 to 39; the second also
    // asks for 30 but finds 20 left, 40 to 59, so its last valid byte is piece[19].
    ASSERT_EQ(SetUpMemory(device, false, protocol::kGammaTableGreen + 10, 50),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> piece(30);
    std::size_t moved = 0;
    ASSERT_EQ(device.BulkIn(piece, moved, UsbCancellation()), UsbTransferResult::Completed);
    EXPECT_EQ(moved, 30u);
    EXPECT_EQ(piece[0], 10);
    ASSERT_EQ(device.BulkIn(piece, moved, UsbCancellation()), UsbTransferResult::Completed);
    EXPECT_EQ(moved, 20u);  // the rest of the set-up: a short transfer
    EXPECT_EQ(piece[19], 59);
}

// The log keeps each bulk transfer's length and its first 64 bytes only, in either direction.
TEST(ScannerController, TheLogKeepsTheFirstBytesOfABulkTransfer) {
    ScannerController device;
    std::vector<std::uint8_t> bytes(3000);
    // The steps of 7 make the start of the data differ from its end: byte 0 is 0, while the last
    // 64 bytes begin at 2936 with the value 72. A log that kept the wrong end would fail the
    // comparison below.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(WriteMemory(device, protocol::kGammaTableGreen, bytes));
    const std::vector<std::uint8_t> back = ReadMemory(device, protocol::kGammaTableGreen, 3000);
    ASSERT_EQ(back, bytes);
    std::size_t bulks = 0;
    // The log also holds the control requests that set the transfers up; these are passed over.
    for (const tovex::sim::Transfer& transfer : device.Traffic()) {
        if (transfer.kind != tovex::sim::TransferKind::BulkIn &&
            transfer.kind != tovex::sim::TransferKind::BulkOut)
            continue;
        ++bulks;
        // The length logged is that of the whole transfer, though the data beside it is cut to the
        // first kBulkBytesKept bytes.
        EXPECT_EQ(transfer.length, 3000u);
        ASSERT_EQ(transfer.data.size(), tovex::sim::TrafficLog::kBulkBytesKept);
        EXPECT_TRUE(std::equal(transfer.data.begin(), transfer.data.end(), bytes.begin()));
    }
    // One write and one read. Without this count the test would pass if the loop had found no bulk
    // transfer at all.
    EXPECT_EQ(bulks, 2u);
}

// A log made for fewer transfers keeps the most recent ones, the same as a full log's last
// ones; one made for none keeps nothing (the shared scanner's, which no one reads).
TEST(ScannerController, TheLogKeepsAsManyRecentTransfersAsItsSettingsGive) {
    // Every device gets the same work, so that their logs can be compared entry by entry. A failed
    // ASSERT in here leaves the lambda only, not the test.
    auto work = [](ScannerController& device) {
        for (std::uint8_t round = 0; round < 4; ++round) {
            // Each round fills the table with its own number, so a read cannot pass on bytes left
            // by the round before.
            const std::vector<std::uint8_t> bytes(100, round);
            ASSERT_TRUE(WriteMemory(device, protocol::kGammaTableGreen, bytes));
            ASSERT_EQ(ReadMemory(device, protocol::kGammaTableGreen, 100), bytes);
        }
    };
    ScannerController full;
    work(full);
    const std::vector<tovex::sim::Transfer> all = full.Traffic();
    // There must be more transfers than the larger limit below, or the shorter log would have
    // nothing to drop; it also keeps the index all.size() - kept from wrapping below zero.
    ASSERT_GT(all.size(), 5u);
    for (const std::size_t kept : {std::size_t{0}, std::size_t{5}}) {
        SCOPED_TRACE(kept);
        ScannerSettings settings;
        settings.trafficKept = kept;
        ScannerController device(settings);
        work(device);
        const std::vector<tovex::sim::Transfer> log = device.Traffic();
        ASSERT_EQ(log.size(), kept);
        // With five kept, log[0] is compared with the fifth entry from the end of the full log and
        // log[4] with its last. With none kept the loop does not run, and the size check above is
        // the whole test.
        for (std::size_t i = 0; i < kept; ++i)
            EXPECT_EQ(log[i].Describe(), all[all.size() - kept + i].Describe()) << i;
    }
}

TEST(ScannerController, ParityFillersAreAccepted) {
    ScannerController device;
    // These four bytes are what the read at the parity address must give back. The zeros written
    // in between have to be accepted but must not replace them.
    ASSERT_TRUE(WriteMemory(device, protocol::kGammaTableRed, {1, 2, 3, 4}));
    EXPECT_TRUE(WriteMemory(device, protocol::kParityWriteAddress, {0, 0, 0, 0}));
    EXPECT_EQ(ReadMemory(device, protocol::kParityReadAddress, 4),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ScannerController, BulkTransferWithoutSetUpWaitsForTheHostToGiveUp) {
    ScannerController device;
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "in" : "out");
        // The device looks again every millisecond of the clock; a second passes.
        tovex::platform::AutoAdvancingClock clock;
        UsbCancellation cancellation;
        std::vector<std::uint8_t> data(8);
        std::size_t moved = 0;
        // Starts as Completed so that Cancelled at the end can only have come from the call.
        std::atomic<UsbTransferResult> result{UsbTransferResult::Completed};
        std::atomic<bool> returned{false};
        tovex::platform::TestThread host([&] {
            result = read ? device.BulkIn(data, moved, cancellation)
                          : device.BulkOut(data, moved, cancellation);
            returned = true;
        });
        // This passes on the test's clock, long enough for about a thousand of the device's looks,
        // each of which must find nothing to move.
        Sleep(1000);
        // Once the host thread is known to be waiting, the flag below can be trusted to show a
        // blocked call and not one that has yet to run. These checks do not end the test on
        // failure, so Cancel and join are still reached.
        EXPECT_TRUE(tovex::platform::WaitUntilThreadWaits(host.Id()));
        EXPECT_FALSE(returned.load());
        // Must come before the join: nothing else ends the transfer, so the join would wait for
        // ever.
        cancellation.Cancel();
        host.join();
        EXPECT_EQ(result.load(), UsbTransferResult::Cancelled);
        // moved is a plain variable written on the other thread; it may be read here because the
        // join has ended that thread.
        EXPECT_EQ(moved, 0u);
    }
}

TEST(ScannerController, ImageStreamInHostChosenPieces) {
    ScannerController device;
    ASSERT_EQ(SetUpMemory(device, false, protocol::kImageStream, 1000),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> stream;
    // The pieces ask for 1200 bytes of a stream of 1000, so the last one gets 400 of its 600. Only
    // the bytes that moved are collected.
    for (std::size_t piece : {300u, 300u, 600u}) {
        std::vector<std::uint8_t> data(piece);
        std::size_t moved = 0;
        ASSERT_EQ(device.BulkIn(data, moved, UsbCancellation()), UsbTransferResult::Completed);
        stream.insert(stream.end(), data.begin(), data.begin() + static_cast<long>(moved));
    }
    ASSERT_EQ(stream.size(), 1000u);
    std::vector<std::uint8_t> expected(1000);
    // With no other source given, the stream carries a pattern that depends on the offset alone,
    // so the expected bytes can be computed apart from the device.
    tovex::sim::ImageStream::PatternSource(0, expected);
    EXPECT_EQ(stream, expected);
    EXPECT_EQ(device.StreamRemaining(), 0u);
}

// The host sets the stream up several times per page; each set-up goes on where the sheet's
// stream stood, also after an early end. A scan's start brings the next sheet (offset 0), a
// plain move does not, and neither does anything but a reset.
TEST(ScannerController, TheStreamKeepsItsPlaceOnTheSheetAcrossSetUps) {
    ScannerController device;
    std::uint64_t offset = 0;  // where the pattern should stand
    // Sets up one length but may read less of it. The offset moves on by what was read, since the
    // bytes set up and never fetched do not count as passed.
    auto readAndCheck = [&](std::uint32_t setUp, std::size_t take) {
        ASSERT_EQ(SetUpMemory(device, false, protocol::kImageStream, setUp),
                  UsbTransferResult::Completed);
        std::vector<std::uint8_t> data(take);
        std::size_t moved = 0;
        ASSERT_EQ(device.BulkIn(data, moved, UsbCancellation()), UsbTransferResult::Completed);
        ASSERT_EQ(moved, take);
        std::vector<std::uint8_t> expected(take);
        tovex::sim::ImageStream::PatternSource(offset, expected);
        EXPECT_EQ(data, expected) << "at offset " << offset;
        offset += take;
    };
    readAndCheck(1000, 400);  // restarted mid-page below
    // The first set-up was left with 600 bytes unread. This one must go on at offset 400, not at
    // 1000 or 0, and brings the offset to 1400.
    readAndCheck(1000, 1000);
    ASSERT_EQ(Out(device, protocol::kRequestEndImageStream, 0, {0}), UsbTransferResult::Completed);
    // Ending the stream must not lose the place either: this reads from 1400 and leaves the offset
    // at 1700 for the steps below.
    readAndCheck(300, 300);

    // The move and the scan's start write the same start register and differ in the scan enable
    // bit. The control register comes first in the pairs, so it is already in place when the start
    // is written.
    const struct {
        const char* name;
        std::initializer_list<std::uint8_t> pairs;
        bool nextSheet;
    } steps[] = {
        {"a plain move", {protocol::kRegisterControl, 0, protocol::kRegisterStart, 0xFF}, false},
        {"a scan's start",
         {protocol::kRegisterControl, protocol::kScanEnableBit, protocol::kRegisterStart, 0xFF},
         true},
        {"a reset", {protocol::kRegisterReset, 0xFF}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(WritePairs(device, step.pairs), UsbTransferResult::Completed);
        if (step.nextSheet)
            offset = 0;
        // Every step also reads 200 bytes, so the next one begins away from 0. After the scan's
        // start the offset is 200 again, and the reset has a place to lose.
        readAndCheck(500, 200);
    }
}

// The sheet line count at 0x1100000 reads the same through the word path and a bulk read;
// memory around it is memory.
TEST(ScannerController, TheSheetLineCountReadsAlikeByWordAndByBulk) {
    ScannerController device;
    // The four bytes all differ, so the order shows: 0x01020304 must come back lowest byte first,
    // as 4, 3, 2, 1.
    device.SetSheetLineCount(0x01020304);
    std::vector<std::uint8_t> address(4);
    tovex::base::WriteLittle32(address, 0, protocol::kSheetLineCount);
    ASSERT_EQ(Out(device, protocol::kRequestSetWordAddress, protocol::kWordAddressIndex, address),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> word(4);
    ASSERT_EQ(device.ControlIn(protocol::kRequestReadInput, protocol::kWordReadIndex, word,
                               UsbCancellation()),
              UsbTransferResult::Completed);
    EXPECT_EQ(word, (std::vector<std::uint8_t>{4, 3, 2, 1}));
    // The read starts two bytes early and ends two bytes late. The count has to appear in the
    // middle of an ordinary read, with the untouched memory on both sides still zero.
    EXPECT_EQ(ReadMemory(device, protocol::kSheetLineCount - 2, 8),
              (std::vector<std::uint8_t>{0, 0, 4, 3, 2, 1, 0, 0}));
    // The host's parity filler written there leaves the count alone.
    EXPECT_TRUE(WriteMemory(device, protocol::kParityWriteAddress, {9, 9, 9, 9}));
    EXPECT_EQ(ReadMemory(device, protocol::kSheetLineCount, 4),
              (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

TEST(ScannerController, EndingTheStreamEarly) {
    ScannerController device;
    ASSERT_EQ(SetUpMemory(device, false, protocol::kImageStream, 1000),
              UsbTransferResult::Completed);
    std::vector<std::uint8_t> data(100);
    std::size_t moved = 0;
    ASSERT_EQ(device.BulkIn(data, moved, UsbCancellation()), UsbTransferResult::Completed);
    // 900 of the 1000 bytes are still to come; the request drops them, and the remaining count
    // goes to 0 at once.
    ASSERT_EQ(Out(device, protocol::kRequestEndImageStream, 0, {0}), UsbTransferResult::Completed);
    EXPECT_EQ(device.StreamRemaining(), 0u);
    // Nothing more comes: a further read waits until the host cancels it.
    UsbCancellation cancellation;
    // Cancelled before the read begins, so the call comes back by itself and no second thread is
    // needed.
    cancellation.Cancel();
    EXPECT_EQ(device.BulkIn(data, moved, cancellation), UsbTransferResult::Cancelled);
}

// Motor table 1 and the image stream share one address, and the direction tells them apart: a bulk
// read set up there opens the stream, a write goes to memory. The write must leave no stream open.
TEST(ScannerController, WritesAtTheStreamAddressLoadMotorTableOne) {
    ScannerController device;
    ASSERT_TRUE(WriteMemory(device, protocol::MotorTableAddress(1), {9, 8, 7, 6}));
    EXPECT_EQ(device.ReadMemory(protocol::kImageStream, 4),
              (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(device.StreamRemaining(), 0u);
}

TEST(ScannerController, SensorBitsFollowTheSensorSelect) {
    ScannerController device;
    // Puts the carriage at home, which the two rows on the home bit depend on.
    device.SetCarriagePosition(0);
    struct Case {
        std::uint8_t select;  // register 0xA6 bits 6-7
        std::uint8_t reg;
        std::uint8_t bit;
        bool expected;
    };
    // An empty feeder, no sheet in the path, the carriage at home.
    const Case cases[] = {
        {0, protocol::kRegisterSensors, protocol::kSensorBNoSheetBit, true},
        {1, protocol::kRegisterSensors, protocol::kSensorBNoSheetBit, false},
        {2, protocol::kRegisterSensors, protocol::kSensorANoSheetBit, true},
        {0, protocol::kRegisterSensors, protocol::kSensorANoSheetBit, false},
        {1, protocol::kRegisterStatus, protocol::kStatusHomeBit, true},
        {2, protocol::kRegisterStatus, protocol::kStatusHomeBit, false},
    };
    for (const Case& c : cases) {
        // The shift binds before the or, so select 2 writes 0x81: the select in bits 6 and 7, with
        // bit 0 set throughout.
        ASSERT_EQ(WritePairs(device, {protocol::kRegisterMotorSelect,
                                      static_cast<std::uint8_t>(c.select << 6 | 1)}),
                  UsbTransferResult::Completed);
        EXPECT_EQ((ReadMain(device, c.reg) & c.bit) != 0, c.expected)
            << "select " << int(c.select) << " register " << int(c.reg) << " bit " << int(c.bit);
    }
}

TEST(ScannerController, FeederStateInTheStatusRegisters) {
    ScannerController device;
    // Select 2 is the one that shows sensor A's no-sheet bit.
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterMotorSelect, 2 << 6}),
              UsbTransferResult::Completed);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterSensors),
              protocol::kSensorCoverClosedBit | protocol::kSensorANoSheetBit);
    device.LoadSheets(2);
    device.SetPaperJam(true);
    device.SetCoverOpen(true);
    // The whole register is compared: sheets in the feeder clear the no-sheet bit, the open cover
    // clears the closed bit, and the jam is all that remains.
    EXPECT_EQ(ReadMain(device, protocol::kRegisterSensors), protocol::kSensorJamBit);
    // 0x6C: the host's bits stay, bit 5 is the main path, bit 6 more sheets waiting.
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterFeedPath, 0x41}),
              UsbTransferResult::Completed);
    // 0x41 as written, plus 0x20 for the main path. Bit 6 stays set because two sheets are loaded.
    EXPECT_EQ(ReadMain(device, protocol::kRegisterFeedPath), 0x61);
    device.SetCardChuteOpen(true);
    device.EmptyFeeder();
    device.LoadSheets(1);
    // Bits 5 and 6 are the device's own: the open card chute clears bit 5, and a single sheet
    // leaves none waiting, so bit 6 reads 0 although the host wrote it as 1. Bit 0 is still the
    // host's.
    EXPECT_EQ(ReadMain(device, protocol::kRegisterFeedPath), 0x01);
    // The feeder is always connected.
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterDocumentSet, 0}),
              UsbTransferResult::Completed);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterDocumentSet), protocol::kDocumentSetBit);
}

TEST(ScannerController, ConfiguredAfterTheClockIsProgrammedUntilReset) {
    ScannerController device;
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusConfiguredBit, 0);
    ASSERT_EQ(WritePairs(device, {0x03, 0x93, protocol::kRegisterClock, 0x8C}),
              UsbTransferResult::Completed);
    EXPECT_NE(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusConfiguredBit, 0);
    // The reset request: the controller starts afresh; later pairs of the request still apply.
    ASSERT_EQ(WritePairs(device, {0x0E, 0xFF, 0x03, 0x1F, 0xA2, 0x1F}),
              UsbTransferResult::Completed);
    // The reset clears the clock register and with it the configured bit. 0x03 held 0x93 before;
    // it reads 0x1F because its new pair comes after the reset in the same request.
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusConfiguredBit, 0);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterClock), 0);
    EXPECT_EQ(ReadMain(device, 0x03), 0x1F);
    EXPECT_EQ(ReadMain(device, 0xA2), 0x1F);
}

TEST(ScannerController, LampFollowsItsBitUnlessItFailed) {
    ScannerController device;
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterLampClutch, protocol::kLampOnBit}),
              UsbTransferResult::Completed);
    EXPECT_NE(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusLampOnBit, 0);
    // The host's lamp bit is still on, so the status now drops because of the failure alone.
    device.SetLampFailed(true);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusLampOnBit, 0);
    // The failure is lifted before the bit is cleared, so that the lamp being off at the end is
    // the bit's doing.
    device.SetLampFailed(false);
    ASSERT_EQ(WritePairs(device, {protocol::kRegisterLampClutch, 0}), UsbTransferResult::Completed);
    EXPECT_FALSE(device.LampOn());
}

TEST(ScannerController, PowerCycleStartsAfreshButKeepsStoredSettings) {
    ScannerSettings settings;
    settings.microcontroller.powerOnWithPc = true;
    ScannerController device(settings);
    // A register, the clock, some memory and a key press are set before the power cycle, so that
    // the zeros read afterwards show a real loss.
    ASSERT_EQ(WritePairs(device, {0x20, 7, protocol::kRegisterClock, 0x8C}),
              UsbTransferResult::Completed);
    ASSERT_TRUE(WriteMemory(device, protocol::kPhaseTable, {1, 2}));
    ASSERT_TRUE(device.PressKey(3));
    device.PowerCycle();
    EXPECT_EQ(ReadMain(device, 0x20), 0);
    EXPECT_EQ(ReadMain(device, protocol::kRegisterStatus) & protocol::kStatusConfiguredBit, 0);
    EXPECT_EQ(device.ReadMemory(protocol::kPhaseTable, 2), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(ReadMain(device, protocol::kRegisterKeyCode), 0);
    // This setting belongs to the microcontroller's stored state and has to outlive the power
    // cycle that clears the rest.
    EXPECT_TRUE(device.MicrocontrollerState().powerOnWithPc);
}

TEST(ScannerController, TrafficShowsEachTransfer) {
    ScannerController device;
    WritePairs(device, {0x10, 0x01});
    ReadMain(device, 0x10);
    // A request the device refuses. It still has to be logged, marked as not completed.
    Out(device, 0x90, 0, {1});
    const std::vector<tovex::sim::Transfer> traffic = device.Traffic();
    ASSERT_EQ(traffic.size(), 3u);
    EXPECT_TRUE(traffic[0].IsControlOut(protocol::kRequestWriteRegisters));
    EXPECT_EQ(traffic[0].data, (std::vector<std::uint8_t>{0x10, 0x01}));
    EXPECT_TRUE(traffic[1].IsControlIn(protocol::kRequestReadRegister));
    // The register number is the index's high byte: reading 0x10 gives 0x1022. The data logged is
    // the full answer, the value 0x01 and then the marker.
    EXPECT_EQ(traffic[1].index, 0x1022);
    EXPECT_EQ(traffic[1].data, (std::vector<std::uint8_t>{0x01, 0x55}));
    EXPECT_FALSE(traffic[2].completed);
    EXPECT_NE(traffic[2].Describe().find("failed"), std::string::npos);
    device.ClearTraffic();
    EXPECT_TRUE(device.Traffic().empty());
}
