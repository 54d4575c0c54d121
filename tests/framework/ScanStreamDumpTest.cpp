// The dump file header: the template a window starts from, the fields its image tags change,
// and that libtiff-style readers find a consistent IFD.
#include <gtest/gtest.h>

#include "ScanStreamDumpHeader.h"

namespace {

// Reads fields back out of the dump header's raw bytes, low byte first, and compares them with the
// TIFF layout: a header of 8 bytes, a directory of 17 entries, then the values too long for an
// entry. One test checks the untouched template, the other the offsets that the setters change.
DWORD ReadLittleEndian(const ScanStreamDumpHeader& header, DWORD offset, DWORD bytes) {
    DWORD value = 0;
    for (DWORD index = 0; index < bytes; ++index) {
        // Widened before the shift so that high bytes are not lost; `bytes` may be at most 4. The
        // bytes 2A 00 give 42.
        value |= DWORD{header.Bytes()[offset + index]} << (8 * index);
    }
    return value;
}

TEST(ScanStreamDump, TemplateHeader) {
    const ScanStreamDumpHeader header;
    EXPECT_EQ(header.Bytes()[0], 'I');
    EXPECT_EQ(header.Bytes()[1], 'I');
    EXPECT_EQ(ReadLittleEndian(header, 2, 2), 42u);
    EXPECT_EQ(ReadLittleEndian(header, 4, 4), 8u);
    EXPECT_EQ(ReadLittleEndian(header, 8, 2), 17u);
    // The directory ends here, 10 + 17 * 12 = 214, and a next-directory offset of 0 says that no
    // other follows.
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
        EXPECT_EQ(ReadLittleEndian(header, entry + 8, 4), entries[index].value);
    }
    EXPECT_EQ(ReadLittleEndian(header, 218, 4), 200u);
    EXPECT_EQ(ReadLittleEndian(header, 222, 4), 1u);
    EXPECT_EQ(ReadLittleEndian(header, 226, 4), 200u);
    EXPECT_EQ(header.Bytes()[234 + 53], ' ');
    // The text of tag 305 starts at 234 and has 54 characters, so its terminator is at 288 and the
    // padding starts at 289.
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
    // A field's offset is 18 + 12 times its entry index: width is entry 1, hence 30. Offset 138 is
    // the rows per strip, which follow the length set through tag 257.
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

}  // namespace
