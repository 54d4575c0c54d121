// The stream dump: the header template a window starts from, the fields its image tags change,
// and the dump layer writing a window's stream (raw or behind the header) without changing what
// the reader receives.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "FrameworkTestSupport.h"
#include "queues/MaxCountSemaphore.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "fixup/SDKWriteDataQueueC.h"
#include "base/ByteFields.h"
#include "fixup/ScanStreamDumpHeader.h"
#include "tovex/paths.h"

namespace {

// A width of 2 reads two bytes; any other width reads four.
DWORD ReadLittleEndian(const ScanStreamDumpHeader& header, DWORD offset, DWORD bytes) {
    return bytes == 2 ? tovex::base::ReadLittle16(header.Bytes(), offset)
                      : tovex::base::ReadLittle32(header.Bytes(), offset);
}

TEST(ScanStreamDump, TemplateHeader) {
    const ScanStreamDumpHeader header;
    EXPECT_EQ(header.Bytes()[0], 'I');
    EXPECT_EQ(header.Bytes()[1], 'I');
    // The usual TIFF start: the number 42, the first directory at offset 8, and there a two-byte
    // count of 17 entries.
    EXPECT_EQ(ReadLittleEndian(header, 2, 2), 42u);
    EXPECT_EQ(ReadLittleEndian(header, 4, 4), 8u);
    EXPECT_EQ(ReadLittleEndian(header, 8, 2), 17u);
    // The 17 entries of 12 bytes begin at 10 and end at 214, where the offset of the next
    // directory stands. Zero means that there is none.
    EXPECT_EQ(ReadLittleEndian(header, 214, 4), 0u);
    // Entries in ascending tag order, each value at 18 + 12 i.
    const struct {
        DWORD tag, type, value;
    } entries[] = {{254, 4, 0},    {256, 4, 1696},  {257, 4, 2175}, {258, 3, 1},   {259, 3, 4},
                   {262, 3, 0},    {266, 3, 1},     {273, 4, 520},  {274, 3, 1},   {277, 3, 1},
                   {278, 4, 2175}, {279, 4, 15927}, {282, 5, 218},  {283, 5, 226}, {293, 3, 0},
                   {296, 3, 2},    {305, 2, 234}};
    for (DWORD index = 0; index < 17; ++index) {
        SCOPED_TRACE(testing::Message() << "entry " << index);
        const DWORD entry = 10 + 12 * index;
        EXPECT_EQ(ReadLittleEndian(header, entry, 2), entries[index].tag);
        EXPECT_EQ(ReadLittleEndian(header, entry + 2, 2), entries[index].type);
        // Two-byte values (type 3) are also read as four bytes, so this checks that the unused
        // upper half is zero.
        EXPECT_EQ(ReadLittleEndian(header, entry + 8, 4), entries[index].value);
    }
    // Entries 282 and 283 point at 218 and 226, where each resolution is stored as a numerator
    // followed by a denominator.
    EXPECT_EQ(ReadLittleEndian(header, 218, 4), 200u);
    EXPECT_EQ(ReadLittleEndian(header, 222, 4), 1u);
    EXPECT_EQ(ReadLittleEndian(header, 226, 4), 200u);
    // The text of entry 305 starts at 234. Its last character, at 287, is a space, and its closing
    // zero is at 288, so the padding checked below begins at 289.
    EXPECT_EQ(header.Bytes()[234 + 53], ' ');
    EXPECT_EQ(header.Bytes()[234 + 54], 0);
    for (DWORD offset = 289; offset < ScanStreamDumpHeader::Size; ++offset) {
        ASSERT_EQ(header.Bytes()[offset], 0) << "offset " << offset;
    }
}

TEST(ScanStreamDump, ImageTagsChangeTheirFields) {
    ScanStreamDumpHeader header;
    header.SetTag(256, 2550);
    header.SetTag(257, 3300);
    header.SetTag(259, 1);
    header.SetTag(277, 1);
    header.SetTag(258, 8);
    header.SetTag(262, 0);  // grey: written with the opposite sense
    header.SetResolution(300);
    header.SetByteCount(2550u * 3300u);
    header.SetTag(999, 7);  // ignored
    // Offsets follow from 18 + 12 i: tag 256 is entry 1, so 30, and tag 277 is entry 9, so 126.
    // Setting 257 must also change entry 10 (tag 278, at 138), because the image is a single
    // strip. The 0 set for tag 262 is expected as 1 at offset 78.
    const struct {
        DWORD offset, bytes, value;
    } fields[] = {{30, 4, 2550}, {42, 4, 3300}, {138, 4, 3300}, {54, 2, 8},
                  {66, 2, 1},    {78, 2, 1},    {126, 2, 1},    {150, 4, 2550u * 3300u},
                  {218, 4, 300}, {226, 4, 300}};
    for (const auto& field : fields) {
        EXPECT_EQ(ReadLittleEndian(header, field.offset, field.bytes), field.value)
            << "offset " << field.offset;
    }
    header.SetTag(277, 3);
    header.SetTag(262, 2);  // colour keeps its value
    EXPECT_EQ(ReadLittleEndian(header, 78, 2), 2u);
}

class ScanStreamDumpLayer : public FreshRoot {
protected:
    // Sends one 8-bit grey window of `data` with the dump request, reads it all back and
    // answers the data the reader got.
    std::vector<BYTE> RunWindow(WORD dumpTag, const char* path, const std::vector<BYTE>& data) {
        // One thread queues the whole window before it reads anything, so a put that waited for a
        // reader would never return. The byte limit is therefore lifted before the first put.
        SDKWriteDataQueueC queue;
        queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
        queue.SetMaxPagesAhead(0);
        queue.PutBuffer(new SDKMsgTagAsciiC(dumpTag, path));
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        // Four pixels by two lines at 8 bits make 8 bytes, the length of the data the tests pass.
        // Only the first element has to name std::pair for the type of the list to be deduced.
        for (const auto& [tag, value] :
             {std::pair{256, 4}, {257, 2}, {258, 8}, {259, 1}, {262, 0}}) {
            queue.PutBuffer(new SDKMsgTagLongC(static_cast<DWORD>(tag), value));
        }
        queue.PutBuffer(new SDKMsgTagRatC(282, 150, 1));
        // Eight bytes go out as messages of 3, 3 and 2 bytes, so message borders do not fall on
        // the 4-byte lines.
        for (std::size_t start = 0; start < data.size(); start += 3) {
            auto* message = new SDKMsgDataC<0x1000>(0);
            const std::size_t size = std::min<std::size_t>(3, data.size() - start);
            std::memcpy(message->GetPtr(), data.data() + start, size);
            // The buffer holds 0x1000 bytes, so the size must say how many of them are data.
            message->SetSize(static_cast<DWORD>(size));
            queue.PutBuffer(message);
        }
        queue.PutBuffer(new SDKMsgWindowDoneC());
        queue.PutBuffer(new SDKMsgScanDoneC());
        std::vector<BYTE> received;
        for (;;) {
            // The reader owns each message it takes and frees it at the end of the round.
            std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1000, nullptr, 0));
            // A null message ends the loop like the final message does. What was received so far
            // is returned, and the caller's comparison shows the shortfall.
            if (!message || message->GetType() == SDK_MSG_SCAN_DONE) {
                return received;
            }
            if (message->GetType() == SDK_MSG_DATA) {
                auto* bytes = static_cast<SDKMsgDataBaseC*>(message.get());
                received.insert(received.end(), bytes->GetPtr(),
                                bytes->GetPtr() + bytes->GetSize());
            }
        }
    }

    static std::vector<BYTE> ReadFile(const char* windowsPath) {
        const auto host = tovex::platform::HostPath(windowsPath);
        EXPECT_TRUE(host.has_value());
        // A path that cannot be mapped or opened gives an empty vector, which the callers' size or
        // content checks then catch.
        std::ifstream file(host.value_or(""), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
};

TEST_F(ScanStreamDumpLayer, WritesTheWindowAsTiffOrRaw) {
    const std::vector<BYTE> data = {10, 20, 30, 40, 50, 60, 70, 80};
    // The photometric fix-up inverts nothing here (white-is-zero grey): the reader gets the data.
    EXPECT_EQ(RunWindow(SDKWriteDataQueueC::TiffDumpTag, "C:\\window.tif", data), data);
    const auto tiff = ReadFile("C:\\window.tif");
    // The size must be asserted first, since the comparisons below read the file's bytes without
    // checking for its end.
    ASSERT_EQ(tiff.size(), ScanStreamDumpHeader::Size + data.size());
    // The expected header is built from the same tags that RunWindow sends, with 150 from the
    // rational 150/1 and a byte count of 8. The field offsets themselves are covered by the header
    // tests above.
    ScanStreamDumpHeader expected;
    for (const auto& [tag, value] : {std::pair{256, 4}, {257, 2}, {258, 8}, {259, 1}, {262, 0}}) {
        expected.SetTag(tag, value);
    }
    expected.SetResolution(150);
    expected.SetByteCount(static_cast<DWORD>(data.size()));
    EXPECT_TRUE(std::equal(expected.Bytes().begin(), expected.Bytes().end(), tiff.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), tiff.begin() + ScanStreamDumpHeader::Size));

    // The raw dump has no header, so the file must equal the data alone.
    EXPECT_EQ(RunWindow(SDKWriteDataQueueC::RawDumpTag, "C:\\window.raw", data), data);
    EXPECT_EQ(ReadFile("C:\\window.raw"), data);
}

TEST_F(ScanStreamDumpLayer, UnwritableDumpLeavesTheStreamAlone) {
    const std::vector<BYTE> data = {1, 2, 3, 4, 5, 6, 7, 8};
    // The dump's folder does not exist, yet the reader must still receive all 8 bytes in order.
    EXPECT_EQ(RunWindow(SDKWriteDataQueueC::TiffDumpTag, "C:\\no\\such\\folder\\w.tif", data),
              data);
}

}  // namespace
