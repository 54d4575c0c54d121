// The JPEG page road without decoding: the marker segments as blocks, the marker look-ups (segment
// by segment, so that a thumbnail's markers inside a segment are passed by), the frame size written
// into the header (sizes above 65,535 refused), the JFIF segment put in after the start marker with
// the page's resolutions, the stream cut or ended where its frame ends, the refusals that leave the
// message with the caller (no start marker, no frame header, no room behind the data), the dumps
// of the stream before and after, the join of a page's pieces, and the raw branch of the
// page-buffer image.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "buffers/CLargeBuffer.h"
#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/JpegMarkers.h"
#include "imaging/jpeg/JpegSegmentBlocks.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/PageImages.h"
#include "messages/SDKMsgDataC.h"
#include "queues/SDKMsgDataListC.h"
#include "support/ParameterNames.h"

namespace {

using JpegBytes = std::vector<BYTE>;

// Joins the parts in the order given with nothing between them, so each offset and size the tests
// expect is the sum of the part sizes before it.
JpegBytes JoinJpeg(std::initializer_list<JpegBytes> parts) {
    JpegBytes stream;
    for (const JpegBytes& part : parts) {
        stream.insert(stream.end(), part.begin(), part.end());
    }
    return stream;
}

// The global streams further down are built from these constants while the program starts. Globals
// of one file are initialised in the order they stand, so a constant must stay above each one that
// uses it.
const JpegBytes kJpegSoi{0xFF, 0xD8};
const JpegBytes kJpegEoi{0xFF, 0xD9};
// A scan header over one component and a few entropy-coded bytes with a stuffed 0xFF.
const JpegBytes kJpegScan{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00,
                          0x00, 0x3F, 0x00, 0x12, 0xFF, 0x00, 0x34};
// Gives 13 bytes: the marker, a length of 11 that counts itself but not the marker, the precision,
// then height before width, high byte first, and one component. The height lies at offset 5 of the
// segment and the width at offset 7. The parameters follow that order, height first, unlike
// SetJpegFrameSize, which takes the width first.
JpegBytes JpegSof0(WORD height, WORD width) {
    return {0xFF,
            0xC0,
            0x00,
            0x0B,
            0x08,
            static_cast<BYTE>(height >> 8),
            static_cast<BYTE>(height),
            static_cast<BYTE>(width >> 8),
            static_cast<BYTE>(width),
            0x01,
            0x01,
            0x11,
            0x00};
}
// The interval counts coded units between two restart markers; with the single component used here
// a unit is one block of 8 x 8 samples.
JpegBytes JpegDri(WORD interval) {
    return {0xFF, 0xDD, 0x00, 0x04, static_cast<BYTE>(interval >> 8), static_cast<BYTE>(interval)};
}
// Gives 18 bytes: the marker, a length of 16, the identifier with its closing zero, version 1.1,
// unit 1 (dots per inch), both resolutions high byte first, and no thumbnail. A repair that adds
// this segment therefore needs 18 bytes of room.
JpegBytes JpegApp0(WORD x, WORD y) {
    return {0xFF,
            0xE0,
            0x00,
            0x10,
            'J',
            'F',
            'I',
            'F',
            0x00,
            0x01,
            0x01,
            0x01,
            static_cast<BYTE>(x >> 8),
            static_cast<BYTE>(x),
            static_cast<BYTE>(y >> 8),
            static_cast<BYTE>(y),
            0x00,
            0x00};
}
// An APP1 segment holding a whole small image of its own (a thumbnail).
JpegBytes JpegThumbnailSegment() {
    // The small image has 2 + 13 + 14 + 2 = 31 bytes, so the length field holds 33 and the whole
    // segment takes 35 bytes. Only the low length byte is filled in, so the image may have at most
    // 253 bytes.
    const JpegBytes thumbnail = JoinJpeg({kJpegSoi, JpegSof0(8, 8), kJpegScan, kJpegEoi});
    JpegBytes segment{0xFF, 0xE1, 0x00, static_cast<BYTE>(thumbnail.size() + 2)};
    segment.insert(segment.end(), thumbnail.begin(), thumbnail.end());
    return segment;
}
// Entropy-coded data with `count` restart markers RST0, RST1, … after every two bytes.
JpegBytes JpegRestarts(int count) {
    JpegBytes data;
    for (int at = 0; at < count; ++at) {
        // Restart numbers run from 0 to 7 and start again, so the marker at index 8 is RST0 once
        // more. Each turn adds four bytes.
        data.insert(data.end(), {0x11, 0x22, 0xFF, static_cast<BYTE>(0xD0 + at % 8)});
    }
    return data;
}

// --- The marker look-ups. ---

struct JpegImageCase {
    const char* title;
    JpegBytes stream;
    LONG start;   // -1: no image
    LONG length;  // of the image found
};
// GoogleTest finds this overload through the argument's namespace when it prints a parameter;
// without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const JpegImageCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class JpegImageLookUp : public ::testing::TestWithParam<JpegImageCase> {};

TEST_P(JpegImageLookUp, FindsTheImageFromItsStartToItsEndMarker) {
    JpegBytes stream = GetParam().stream;
    LONG length = static_cast<LONG>(stream.size());
    // The length goes in as the size of the data and comes back as the size of the image, counted
    // from its start marker through its end marker. It changes only when an image is found.
    BYTE* image = FindJpegImage(stream.data(), length);
    if (GetParam().start < 0) {
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(length, static_cast<LONG>(stream.size())) << "the length stays";
        // The length in the table is not looked at for these cases, which is why they can all give
        // 0.
        return;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image - stream.data(), GetParam().start);
    EXPECT_EQ(length, GetParam().length);
}

const JpegBytes kJpegImage = JoinJpeg({kJpegSoi, JpegSof0(16, 16), kJpegScan, kJpegEoi});
// In the thumbnail case the APP1 segment starts at offset 2 and the small image in it ends at
// offset 37. A search byte by byte would stop there and answer 37, whereas going from segment to
// segment reaches the real end at 66.
INSTANTIATE_TEST_SUITE_P(
    Streams, JpegImageLookUp,
    ::testing::Values(
        JpegImageCase{"a whole image", kJpegImage, 0, static_cast<LONG>(kJpegImage.size())},
        JpegImageCase{"bytes before and after it",
                      JoinJpeg({{0x00, 0x11}, kJpegImage, {0x22, 0x33}}), 2,
                      static_cast<LONG>(kJpegImage.size())},
        JpegImageCase{"no end marker", JoinJpeg({kJpegSoi, JpegSof0(16, 16), kJpegScan}), -1, 0},
        JpegImageCase{"nothing after the start marker", kJpegSoi, -1, 0},
        JpegImageCase{"no start marker", JoinJpeg({JpegSof0(16, 16), kJpegScan, kJpegEoi}), -1, 0},
        JpegImageCase{
            "a thumbnail's end marker inside a segment",
            JoinJpeg({kJpegSoi, JpegThumbnailSegment(), JpegSof0(16, 16), kJpegScan, kJpegEoi}), 0,
            static_cast<LONG>(JoinJpeg({kJpegSoi, JpegThumbnailSegment(), JpegSof0(16, 16),
                                        kJpegScan, kJpegEoi})
                                  .size())}),
    tovex::test::TitleName{});

TEST(JpegMarkerLookUp, LooksOnlyWithinTheLengthAndStopsAtTheEndMarker) {
    // The start marker is at 0, the end marker at 2 and the frame header at 4. The header is
    // really in the data, so not finding it shows that the end marker stops the search.
    JpegBytes stream = JoinJpeg({kJpegSoi, kJpegEoi, JpegSof0(16, 16)});
    EXPECT_EQ(FindJpegMarker(stream.data(), 0, 0xD8), nullptr);
    EXPECT_EQ(FindJpegMarker(stream.data(), 1, 0xD8), nullptr) << "the code lies past the length";
    EXPECT_EQ(FindJpegMarker(stream.data(), 2, 0xD8), stream.data());
    EXPECT_EQ(FindJpegMarker(stream.data(), static_cast<LONG>(stream.size()), 0xC0), nullptr)
        << "the end marker comes first";
    EXPECT_EQ(FindJpegMarker(stream.data(), static_cast<LONG>(stream.size()), 0xD9),
              stream.data() + 2);
}

TEST(JpegMarkerLookUp, TheFrameHeaderIsTheImagesNotTheThumbnails) {
    JpegBytes stream =
        JoinJpeg({kJpegSoi, JpegThumbnailSegment(), JpegSof0(16, 24), kJpegScan, kJpegEoi});
    const BYTE* header = FindJpegFrameHeader(stream.data(), static_cast<LONG>(stream.size()));
    ASSERT_NE(header, nullptr);
    // The page's own header is expected at 2 + 35 = 37. The thumbnail's header lies before it, at
    // offset 8, and would give a size of 8 by 8.
    EXPECT_EQ(header - stream.data(),
              static_cast<LONG>(kJpegSoi.size() + JpegThumbnailSegment().size()));
    // The first ten bytes end just behind the thumbnail's own 0xFF 0xC0 at offset 8, so a search
    // that looked inside segments would find a header here. The APP1 segment runs on to offset 37,
    // far past this length.
    EXPECT_EQ(FindJpegFrameHeader(kJpegImage.size() > 0 ? stream.data() : nullptr, 10), nullptr)
        << "no end marker within the length";
}

struct JpegFrameSizeCase {
    const char* title;
    LONG length;  // -1: the whole stream
    LONG width;
    LONG height;
    // The width the header holds after the call, which is the old one when no new width was
    // written; empty when the call refused.
    std::optional<LONG> answer;
    // What the header must hold afterwards, in the order of the bytes in the stream: height first,
    // while the width comes first among the arguments above. A refused call must leave the old
    // 0x0102 and 0x0304.
    WORD storedHeight;
    WORD storedWidth;
};
void PrintTo(const JpegFrameSizeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class JpegFrameSize : public ::testing::TestWithParam<JpegFrameSizeCase> {};

TEST_P(JpegFrameSize, WritesPositiveSizesBigEndianAndRefusesTooLargeOnes) {
    const JpegFrameSizeCase& entry = GetParam();
    // The four size bytes all differ, so a swap of height and width or of high and low byte shows
    // up in the comparison.
    JpegBytes stream = JoinJpeg({kJpegSoi, JpegSof0(0x0102, 0x0304), kJpegScan, kJpegEoi});
    const LONG length = entry.length < 0 ? static_cast<LONG>(stream.size()) : entry.length;
    // The answer and the bytes written must be the same for both values of the last argument. Each
    // turn works on a fresh copy, so that the first call cannot hide what the second one does.
    for (const bool whole : {false, true}) {
        JpegBytes copy = stream;
        EXPECT_EQ(SetJpegFrameSize(copy.data(), length, entry.width, entry.height, whole),
                  entry.answer)
            << "whole stream " << whole;
        // The size starts at offset 7: two bytes of start marker, then the frame header's marker,
        // length and precision, five bytes together. Height takes 7 and 8, width 9 and 10.
        EXPECT_EQ(
            JpegBytes(copy.begin() + 7, copy.begin() + 11),
            (JpegBytes{
                static_cast<BYTE>(entry.storedHeight >> 8), static_cast<BYTE>(entry.storedHeight),
                static_cast<BYTE>(entry.storedWidth >> 8), static_cast<BYTE>(entry.storedWidth)}))
            << "whole stream " << whole;
    }
}

// A zero side means that this side is left as it is. The sizes above 65,535 must be refused
// because two bytes would keep only the remainder: 65536 would become 0 and 70000 would become
// 4464. With a length of 12 the size bytes at 7 to 10 are still inside, but the header runs on to
// offset 15, and that alone is enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegFrameSize,
    ::testing::Values(
        JpegFrameSizeCase{"both written", -1, 2480, 3508, 2480, 3508, 2480},
        JpegFrameSizeCase{"height only", -1, 0, 100, 0x0304, 100, 0x0304},
        JpegFrameSizeCase{"nothing for zero by zero", -1, 0, 0, 0x0304, 0x0102, 0x0304},
        JpegFrameSizeCase{"the largest side", -1, 65535, 65535, 65535, 65535, 65535},
        JpegFrameSizeCase{"a width above 65,535", -1, 65536, 10, std::nullopt, 0x0102, 0x0304},
        JpegFrameSizeCase{"a height above 65,535", -1, 10, 70000, std::nullopt, 0x0102, 0x0304},
        JpegFrameSizeCase{"no length", 0, 10, 10, std::nullopt, 0x0102, 0x0304},
        JpegFrameSizeCase{"a header cut by the length", 12, 10, 10, std::nullopt, 0x0102, 0x0304}),
    tovex::test::TitleName{});

// --- The marker segments as blocks. ---

TEST(JpegSegmentBlocks, LayOutTheirFieldsBigEndianWithTheirDefaults) {
    // A new frame block has only its marker filled in. Its segment length, precision and component
    // count stay 0 until they are set.
    SOF0 frame;
    frame.Height().SetWord(0x0102);
    frame.Width().SetWord(0x0304);
    // Both factors share one byte, the horizontal one in the upper four bits and the vertical one
    // in the lower four: 2 and 1 give 0x21.
    frame.SamplingFactorHorizontal().SetBits(2);
    frame.SamplingFactorVertical().SetBits(1);
    EXPECT_EQ(JpegBytes(frame.GetBuffer(), frame.GetBuffer() + frame.GetSize()),
              (JpegBytes{0xFF, 0xC0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0, 0, 0x21, 0}));
    DRI restart;
    restart.RestartInterval().SetWord(100);
    EXPECT_EQ(JpegBytes(restart.GetBuffer(), restart.GetBuffer() + restart.GetSize()),
              (JpegBytes{0xFF, 0xDD, 0x00, 0x04, 0x00, 0x64}));
    // Length, version and unit have defaults here, but the five identifier bytes are 0. Whoever
    // puts this segment into a stream has to write the identifier as well as the resolutions.
    APP0 jfif;
    EXPECT_EQ(jfif.GetSize(), 18);
    EXPECT_EQ(JpegBytes(jfif.GetBuffer(), jfif.GetBuffer() + jfif.GetSize()),
              (JpegBytes{0xFF, 0xE0, 0x00, 0x10, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

// --- The page's stream repaired. ---

class JpegInput : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        block.m_Param.Comp = 6;
        block.m_Param.XRes = {300, 1};
        // This is 200.5, and the repaired streams below carry 200: the fraction is dropped when
        // the resolution goes into the segment.
        block.m_Param.YRes = {401, 2};
    }
    // A message holding `stream` with `room` bytes behind it.
    SDKMsgDataVarC* Message(const JpegBytes& stream, DWORD room) {
        // The capacity covers stream and room, while the size set below covers the stream alone.
        // The repair may grow the data only into that difference, so `room` decides whether a case
        // succeeds. The caller has to delete the message.
        SDKMsgDataVarC* message =
            driver.CreateSDKMsgDataC(static_cast<DWORD>(stream.size()) + room);
        std::memcpy(message->GetPtr(), stream.data(), stream.size());
        message->SetSize(static_cast<DWORD>(stream.size()));
        return message;
    }
    // Reads up to the size, not the capacity, so bytes left in the room are not compared.
    static JpegBytes Data(SDKMsgDataBaseC* message) {
        return JpegBytes(message->GetPtr(), message->GetPtr() + message->GetSize());
    }

    TestMakerDriver driver{TestModel()};
    ForwardTagsC block;
};

struct JpegRepairCase {
    const char* title;
    JpegBytes stream;
    JpegBytes repaired;
};
void PrintTo(const JpegRepairCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// JpegInput is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class JpegRepair : public JpegInput, public ::testing::WithParamInterface<JpegRepairCase> {};

TEST_P(JpegRepair, TheStreamGetsItsSegmentAndItsEnd) {
    SDKMsgDataVarC* message = Message(GetParam().stream, 1024);
    SDKMsgDataVarC* result = driver.JpegInputPage(message, block, nullptr);
    // The repair happens inside the message that came in. Result and message are one object here,
    // so it is deleted once, through the result.
    EXPECT_EQ(result, message) << "a page without pixel work keeps its message";
    EXPECT_EQ(Data(result), GetParam().repaired);
    delete result;
}

// The 72 by 72 differs from the block's 300 by 200 on purpose: a stream that already has its
// segment must keep its own resolutions.
const JpegBytes kJpegHeaders = JoinJpeg({kJpegSoi, JpegApp0(72, 72), JpegSof0(16, 16)});
// A frame 200 wide and 1000 high has 25 x 125 = 3125 blocks. At 100 blocks each that makes 32
// intervals, and the marker numbered 31 is RST7, since 31 % 8 = 7.
const JpegBytes kJpegRestartHeaders =
    JoinJpeg({kJpegSoi, JpegApp0(72, 72), JpegSof0(1000, 200), JpegDri(100), kJpegScan});
const JpegBytes kJpegRestartData = JpegRestarts(40);  // the 40th marker is RST7
// The height of 1024 is 32 x 32 lines. At a width of 16 a row has two blocks, so an interval of 2
// is one block row.
const JpegBytes kJpegAlignedHeaders =
    JoinJpeg({kJpegSoi, JpegApp0(72, 72), JpegSof0(1024, 16), JpegDri(2), kJpegScan});
// In the restart case the cut falls on the last RST7 in the data, the 40th marker, and the two
// bytes behind it go. That marker's code byte is overwritten with 0xD9, so its 0xFF stays and no
// room is used. In the aligned case the restart markers are left alone and only the two zeros
// behind the end marker are dropped.
INSTANTIATE_TEST_SUITE_P(
    Streams, JpegRepair,
    ::testing::Values(
        JpegRepairCase{
            "the JFIF segment after the start marker",
            JoinJpeg({kJpegSoi, JpegSof0(16, 16), kJpegScan, kJpegEoi}),
            JoinJpeg({kJpegSoi, JpegApp0(300, 200), JpegSof0(16, 16), kJpegScan, kJpegEoi})},
        JpegRepairCase{"a stream with its segment kept",
                       JoinJpeg({kJpegHeaders, kJpegScan, kJpegEoi}),
                       JoinJpeg({kJpegHeaders, kJpegScan, kJpegEoi})},
        JpegRepairCase{"the end marker appended", JoinJpeg({kJpegHeaders, kJpegScan}),
                       JoinJpeg({kJpegHeaders, kJpegScan, kJpegEoi})},
        JpegRepairCase{"cut at the last restart marker the frame needs",
                       JoinJpeg({kJpegRestartHeaders, kJpegRestartData, {0x55, 0x66}}),
                       JoinJpeg({kJpegRestartHeaders,
                                 JpegBytes(kJpegRestartData.begin(), kJpegRestartData.end() - 1),
                                 {0xD9}})},
        JpegRepairCase{"a height of whole 32 lines kept up to its end marker",
                       JoinJpeg({kJpegAlignedHeaders, JpegRestarts(3), kJpegEoi, {0x00, 0x00}}),
                       JoinJpeg({kJpegAlignedHeaders, JpegRestarts(3), kJpegEoi})}),
    tovex::test::TitleName{});

struct JpegRefusalCase {
    const char* title;
    JpegBytes stream;
    DWORD room;
    LONG code;
};
void PrintTo(const JpegRefusalCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class JpegRefusal : public JpegInput, public ::testing::WithParamInterface<JpegRefusalCase> {};

// The message stays with the caller, its bytes as they were, and nothing is written past it.
TEST_P(JpegRefusal, LeavesTheMessageWithTheCaller) {
    // The test keeps ownership during the call. If a refusal deleted the message, the comparison
    // below would read freed memory and the pointer would delete it a second time.
    std::unique_ptr<SDKMsgDataVarC> message(Message(GetParam().stream, GetParam().room));
    ExpectIsisFailure(GetParam().code,
                      [&] { driver.JpegInputPage(message.get(), block, nullptr); });
    EXPECT_EQ(Data(message.get()), GetParam().stream);
}

// The two room cases are each one byte short: the JFIF segment needs 18 bytes and gets 17, the end
// marker needs 2 and gets 1. The last stream already has its segment, so only the end marker is
// missing there.
INSTANTIATE_TEST_SUITE_P(
    Streams, JpegRefusal,
    ::testing::Values(JpegRefusalCase{"no start marker",
                                      JoinJpeg({JpegSof0(16, 16), kJpegScan, kJpegEoi}), 1024,
                                      PIX_ERR_SOFTWARE},
                      JpegRefusalCase{"no frame header",
                                      JoinJpeg({kJpegSoi, JpegApp0(72, 72), kJpegScan, kJpegEoi}),
                                      1024, PIX_ERR_SOFTWARE},
                      JpegRefusalCase{"no room for the JFIF segment",
                                      JoinJpeg({kJpegSoi, JpegSof0(16, 16), kJpegScan, kJpegEoi}),
                                      17, PIX_ERR_NOMEM},
                      JpegRefusalCase{"no room for the end marker",
                                      JoinJpeg({kJpegHeaders, kJpegScan}), 1, PIX_ERR_NOMEM}),
    tovex::test::TitleName{});

TEST_F(JpegInput, ThePiecesOfAPageAreJoinedWithRoomBehindThem) {
    const JpegBytes stream = JoinJpeg({kJpegSoi, JpegSof0(16, 16), kJpegScan, kJpegEoi});
    SDKMsgDataListC collector(true);
    // The pieces have 3, 14 and 14 bytes. The first cut parts the 0xFF of the frame header from
    // its 0xC0, and the second parts the scan marker from its length, so neither segment can be
    // read before the pieces are joined.
    const std::size_t cuts[] = {0, 3, 17, stream.size()};
    for (int piece = 0; piece < 3; ++piece) {
        const auto size = static_cast<DWORD>(cuts[piece + 1] - cuts[piece]);
        SDKMsgDataVarC* message = SDKMsgDataVarC::Create(size);
        std::memcpy(message->GetPtr(), stream.data() + cuts[piece], size);
        collector.PutBufferData(message);
    }
    std::unique_ptr<SDKMsgDataVarC> page(driver.JpegInputFromCollector(collector, block));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(collector.IsEmpty());
    EXPECT_EQ(collector.GetTotal(), 0);
    EXPECT_EQ(Data(page.get()),
              JoinJpeg({kJpegSoi, JpegApp0(300, 200), JpegSof0(16, 16), kJpegScan, kJpegEoi}));
    // The room is counted from the joined pieces, 31 + 1024 = 1055 bytes, and the JFIF segment is
    // then taken out of it. The page ends at 49, which leaves 1006 bytes that must read as zero.
    EXPECT_EQ(page->GetCapacity(), stream.size() + 1024);
    for (DWORD at = page->GetSize(); at < page->GetCapacity(); ++at) {
        ASSERT_EQ(page->GetPtr()[at], 0) << "room byte " << at;
    }
}

TEST_F(JpegInput, AJoinedPageThatIsRefusedIsDeleted) {
    SDKMsgDataListC collector(true);
    // The piece is a scan without a start marker, so the join succeeds and the repair refuses the
    // page. Unlike with JpegInputPage, the caller never gets a pointer to this page and could not
    // delete it; the collector must be empty all the same.
    SDKMsgDataVarC* piece = SDKMsgDataVarC::Create(static_cast<DWORD>(kJpegScan.size()));
    std::memcpy(piece->GetPtr(), kJpegScan.data(), kJpegScan.size());
    collector.PutBufferData(piece);
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { driver.JpegInputFromCollector(collector, block); });
    EXPECT_TRUE(collector.IsEmpty());
}

// The counters JpegInDebug and JpegOutDebug write the stream as it came and as it goes to the
// temporary folder, and count on.
TEST_F(JpegInput, TheDumpCountersWriteTheStreamBeforeAndAfter) {
    auto key = std::make_unique<CRegistryKey>();
    ASSERT_EQ(key->Create(HKEY_CURRENT_USER, "Software\\Varkon Electronics Inc.\\Test\\General"),
              ERROR_SUCCESS);
    key->SetDWORD(3, "JpegInDebug");
    key->SetDWORD(1, "JpegOutDebug");
    // The key now belongs to the driver and `key` is null, so the counters are read back through
    // the driver's member below.
    driver.m_Lifecycle.m_lpregGeneral = std::move(key);
    const JpegBytes stream = JoinJpeg({kJpegSoi, JpegSof0(16, 16), kJpegScan, kJpegEoi});
    // The call hands back the message it was given, or another one in its place; deleting the
    // result is all the caller has to do.
    delete driver.JpegInputPage(Message(stream, 1024), block, nullptr);
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    auto read = [&](const char* name) {
        JpegBytes bytes(4096);
        // GetTempPathA ends the folder with a backslash, so the name follows directly. A share
        // mode of 0 lets the open fail while another handle to the file is still open, so the dump
        // must have been closed by now.
        HANDLE file = CreateFileA((std::string(folder) + name).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // A missing dump reads as an empty stream, which makes the comparison fail instead of
            // ending the test here.
            return JpegBytes{};
        }
        DWORD done = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(file);
        bytes.resize(done);
        return bytes;
    };
    // The counter's value before the call goes into the file name as three digits, and the counter
    // is then raised by one: 3 gives 003 and leaves 4.
    EXPECT_EQ(read("JpegInDebug003.jpg"), stream);
    EXPECT_EQ(read("JpegOutDebug001.jpg"),
              JoinJpeg({kJpegSoi, JpegApp0(300, 200), JpegSof0(16, 16), kJpegScan, kJpegEoi}));
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("JpegInDebug", 0), 4u);
    EXPECT_EQ(driver.m_Lifecycle.m_lpregGeneral->GetDWORD("JpegOutDebug", 0), 2u);
}

// --- The page-buffer image of a raw page. ---

class PageBufferImage : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        FltParam& param = block.m_Param;
        param.Width = 16;
        param.Length = 4;
        // The transfer line is as long as the width, so 4 lines of 16 one-byte samples fill the 64
        // bytes exactly, without padding.
        param.TransferWidthSync = 16;
        param.TrueSamplesPerPixel = 1;
        param.BitsPerSample = 8;
        param.XRes = {300, 1};
        param.YRes = {300, 1};
        // The image's resolution is the page's divided by this ratio: 300 / (3/2) = 200 across,
        // while 1/1 keeps 300 down.
        param.ImageWidthRatio = {3, 2};
        param.ImageLengthRatio = {1, 1};
        for (int at = 0; at < 64; ++at) {
            bytes[at] = static_cast<BYTE>(at);
        }
        buffer.Write(bytes, sizeof bytes, false);
    }
    ForwardTagsC block;
    CLargeBuffer buffer;
    BYTE bytes[64];
};

TEST_F(PageBufferImage, ARawPageWithItsResolutionAndPolarity) {
    // Both turns read the same buffer and expect the same samples, so making an image must not use
    // up or change the buffer. Only the polarity follows Photo: 0 is negative, 1 is not.
    for (const LONG photo : {0, 1}) {
        block.m_Param.Photo = photo;
        std::unique_ptr<CImageInfo> image(PageBufferToImage(buffer, block));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), 16);
        EXPECT_EQ(image->Height(), 4);
        EXPECT_EQ(std::memcmp(image->GetPtr(), bytes, sizeof bytes), 0);
        EXPECT_EQ(image->XResolution(), 200);
        EXPECT_EQ(image->YResolution(), 300);
        EXPECT_EQ(image->IsNegative(), photo == 0) << "photo " << photo;
    }
}

// A colour page in line order holds three planes of the transfer line each; in pixel order one
// line of all three samples.
TEST_F(PageBufferImage, AColourPageInEitherOrder) {
    CLargeBuffer colour;
    BYTE samples[16 * 3 * 4];
    for (std::size_t at = 0; at < sizeof samples; ++at) {
        // Steps of 7 give 192 different byte values, since a repeat comes only after 256 steps. A
        // line or plane copied to the wrong place therefore cannot go unnoticed.
        samples[at] = static_cast<BYTE>(at * 7);
    }
    colour.Write(samples, sizeof samples, false);
    block.m_Param.TrueSamplesPerPixel = 3;
    for (const LONG planar : {0, 1}) {
        block.m_Param.Planar = planar;
        std::unique_ptr<CImageInfo> image(PageBufferToImage(colour, block));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Height(), 4) << "planar " << planar;
        EXPECT_EQ(image->Spp(), 3);
        EXPECT_EQ(image->RGBOrder(), planar == 1 ? PIXEL_ORDER : LINE_ORDER);
        // Sync is the distance between lines in bytes: 3 x 16 = 48 when the samples of a pixel
        // stand together, 16 when each plane has a line of its own. The samples themselves are not
        // rearranged in either case.
        EXPECT_EQ(image->Sync(), planar == 1 ? 48 : 16);
        EXPECT_EQ(std::memcmp(image->GetPtr(), samples, sizeof samples), 0) << "planar " << planar;
    }
}

struct PageBufferParametersCase {
    const char* title;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*set)(FltParam&);
};
void PrintTo(const PageBufferParametersCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageBufferBadParameters : public PageBufferImage,
                                public ::testing::WithParamInterface<PageBufferParametersCase> {};

TEST_P(PageBufferBadParameters, AreRefusedBeforeAnythingIsMade) {
    GetParam().set(block.m_Param);
    // The refusal must be the same for both values of Comp, so the parameters have to be checked
    // before the code chooses its way by Comp.
    for (const LONG comp : {1, 6}) {
        block.m_Param.Comp = comp;
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { PageBufferToImage(buffer, block); });
    }
}

// Each case spoils one thing in the good parameters from SetUp, so nothing else can cause the
// refusal. In the last one the factors are positive, but 0x40000000 x 3 = 3,221,225,472 is more
// than the 2,147,483,647 a LONG holds, so the product has to be checked before it is used as a
// line length.
INSTANTIATE_TEST_SUITE_P(
    Parameters, PageBufferBadParameters,
    ::testing::Values(
        PageBufferParametersCase{"no transfer line", [](FltParam& p) { p.TransferWidthSync = 0; }},
        PageBufferParametersCase{"no sample", [](FltParam& p) { p.TrueSamplesPerPixel = 0; }},
        PageBufferParametersCase{"a negative width", [](FltParam& p) { p.Width = -1; }},
        PageBufferParametersCase{"a width above 65,535", [](FltParam& p) { p.Width = 65536; }},
        PageBufferParametersCase{"a length above 65,535", [](FltParam& p) { p.Length = 70000; }},
        PageBufferParametersCase{"a line too long to count",
                                 [](FltParam& p) {
                                     p.TransferWidthSync = 0x40000000;
                                     p.TrueSamplesPerPixel = 3;
                                 }}),
    tovex::test::TitleName{});

}  // namespace
