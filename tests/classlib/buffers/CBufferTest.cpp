// The byte buffer: heap blocks up to 1 MB and virtual memory beyond, the back pointer from the
// data to its buffer, insert and remove at positions, attach and detach, files; and the
// 32-bit value view.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "buffers/CBuffer.h"
#include "buffers/CUIntBuffer.h"
#include "TestMachine.h"

namespace {

using BufferTest = TestMachine;

// The length is passed explicitly because the buffer's data has no terminating zero.
std::string Text(const CBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetPtr()), buffer.GetSize());
}

TEST_F(BufferTest, SmallBlocksComeFromTheHeapLargeOnesFromVirtualMemory) {
    struct Case {
        DWORD size;
        DWORD kind;
    };
    // The back pointer in front of the data is pointer-sized, so a 1 MB heap block holds
    // 1,048,568 data bytes on this 64-bit build (1,048,572 with a 4-byte pointer).
    static_assert(CBuffer::kBackPointerSize == sizeof(void*));
    // 1,048,576 less the 8 bytes of the back pointer is 1,048,568. The cases below sit on both
    // sides of that border.
    const DWORD largestHeapData = CBuffer::kLargestHeapBlock - CBuffer::kBackPointerSize;
    ASSERT_EQ(largestHeapData, 1048568u);
    const Case cases[] = {{1, MEMORY_BLOCK_HEAP},
                          {1048568, MEMORY_BLOCK_HEAP},
                          {1048569, MEMORY_BLOCK_VIRTUAL},
                          {1048572, MEMORY_BLOCK_VIRTUAL}};
    for (const auto& block : cases) {
        CBuffer buffer;
        ASSERT_TRUE(buffer.SetSize(block.size));
        EXPECT_EQ(buffer.GetBlock().kind, block.kind) << block.size;
        // SetSize records the requested size as the capacity, while a direct AllocateMemory call,
        // further down, reports the rounded one.
        EXPECT_EQ(buffer.GetBlock().capacity, block.size);
        EXPECT_EQ(CBuffer::FromPointer(buffer.GetPtr()), &buffer);
        // Every byte of the data is usable.
        buffer.Fill(0xA5);
        EXPECT_EQ(buffer.GetPtr()[block.size - 1], 0xA5);
    }
    CBuffer large;
    DWORD capacity = 0;
    DWORD kind = 0;
    // AllocateMemory only hands out the memory with its capacity and kind. The buffer takes it
    // over when the filled-in block is attached, and from then on the back pointer leads to that
    // buffer.
    LPBYTE data = large.AllocateMemory(largestHeapData + 1, &capacity, &kind);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(kind, static_cast<DWORD>(MEMORY_BLOCK_VIRTUAL));
    // 1 MB and one byte, rounded up to whole 64 KB pieces.
    EXPECT_EQ(capacity + CBuffer::kBackPointerSize, 0x110000u);
    MemoryBlock block{data, 0, capacity, kind, nullptr};
    large.Attach(block);
    EXPECT_EQ(CBuffer::FromPointer(data), &large);
}

TEST_F(BufferTest, GrowingKeepsTheDataAndSizeZeroFreesTheBlock) {
    CBuffer buffer;
    ASSERT_TRUE(buffer.Copy("abcd", 4));
    // Shrinking cuts the text to its first three bytes. Growing to 200,000 afterwards must carry
    // exactly those over, and only they are compared.
    ASSERT_TRUE(buffer.SetSize(3));
    EXPECT_EQ(Text(buffer), "abc");
    ASSERT_TRUE(buffer.SetSize(200000));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetPtr()), 3), "abc");
    // Size zero counts as success even though no data pointer is left, so callers must not take a
    // null pointer for a failure here.
    EXPECT_TRUE(buffer.SetSize(0));
    EXPECT_EQ(buffer.GetPtr(), nullptr);
    EXPECT_EQ(buffer.GetBlock().kind, static_cast<DWORD>(MEMORY_BLOCK_NONE));
}

TEST_F(BufferTest, InsertPlacesBytesAtAPosition) {
    struct Case {
        DWORD position;
        bool result;
        const char* after;
    };
    // A position equal to the size appends. One past it is refused, and the text stays as it was.
    const Case cases[] = {
        {2, true, "abXYcd"}, {0, true, "XYabcd"}, {4, true, "abcdXY"}, {5, false, "abcd"}};
    for (const auto& insert : cases) {
        CBuffer buffer;
        buffer.Copy("abcd", 4);
        EXPECT_EQ(buffer.Insert(insert.position, "XY", 2), insert.result);
        EXPECT_EQ(Text(buffer), insert.after) << "at " << insert.position;
    }
}

TEST_F(BufferTest, RemoveCutsTheCountToTheBytesBehindThePosition) {
    CBuffer buffer;
    buffer.Copy("abcd", 4);
    // Eleven zeroed bytes leave a terminating zero behind whatever Remove copies out, so the
    // result can be compared as a text.
    char removed[11] = {};
    // Only three bytes lie behind position 1, so the count of 10 is cut to 3 and the call still
    // succeeds.
    EXPECT_TRUE(buffer.Remove(1, removed, 10));
    EXPECT_STREQ(removed, "bcd");
    EXPECT_EQ(Text(buffer), "a");
    // The buffer now holds one byte. Position 2 lies beyond its end and fails, while position 1 is
    // the end itself and succeeds with nothing to remove.
    EXPECT_FALSE(buffer.Remove(2, 1));
    EXPECT_TRUE(buffer.Remove(1, 5));
    EXPECT_EQ(Text(buffer), "a");
}

TEST_F(BufferTest, AppendingAndInsertingItsOwnBytesIsSafe) {
    CBuffer buffer;
    buffer.Copy("abc", 3);
    // Growing moves the data; the source, inside the old block, must still be read right.
    ASSERT_TRUE(buffer.Append(buffer.GetPtr(), 3));
    EXPECT_EQ(Text(buffer), "abcabc");
    // The source is the "bc" at offset 4, behind the insert position. Opening the gap moves those
    // bytes, so the insert has to allow for that even when the block stays in place.
    ASSERT_TRUE(buffer.Insert(1, buffer.GetPtr() + 4, 2));
    EXPECT_EQ(Text(buffer), "abcbcabc");
    CBuffer other;
    other.Copy("xyz", 3);
    // Appending gives 8 + 3 = 11 bytes. The copy on the next line replaces the content, so its
    // size is 3.
    EXPECT_EQ(buffer.AppendAndGetSize(other), 11u);
    EXPECT_EQ(buffer.CopyAndGetSize(other), 3u);
    EXPECT_EQ(Text(buffer), "xyz");
}

TEST_F(BufferTest, DetachAndAttachMoveTheBlockAndItsBackPointer) {
    CBuffer first;
    first.Copy("data", 4);
    LPBYTE data = first.GetPtr();
    MemoryBlock block;
    // After Detach the block belongs to the caller and the back pointer is cleared, though the
    // data stays valid. FromPointer therefore gives null instead of the former owner.
    first.Detach(&block);
    EXPECT_EQ(first.GetPtr(), nullptr);
    EXPECT_EQ(CBuffer::FromPointer(data), nullptr);
    CBuffer second;
    second.Attach(block);
    EXPECT_EQ(CBuffer::FromPointer(data), &second);
    CBuffer third;
    // Attaching from another buffer takes its block away. The source ends up empty, so one buffer
    // owns the memory at a time.
    third.Attach(second);
    EXPECT_EQ(CBuffer::FromPointer(data), &third);
    EXPECT_EQ(Text(third), "data");
    EXPECT_EQ(second.GetSize(), 0u);
}

TEST_F(BufferTest, FillAndInvertNeedData) {
    CBuffer buffer;
    // Without a block, Fill and Clear report failure instead of quietly doing nothing.
    EXPECT_FALSE(buffer.Fill(1));
    EXPECT_FALSE(buffer.Clear());
    buffer.SetSize(5);
    EXPECT_TRUE(buffer.Fill(0x0F));
    buffer.Invert();
    EXPECT_EQ(Text(buffer), std::string(5, '\xF0'));
}

TEST_F(BufferTest, FilesAreReadWholeAndNeverOverwritten) {
    CBuffer buffer;
    buffer.Copy("file contents", 13);
    ASSERT_TRUE(buffer.SaveToFile("C:\\saved.bin"));
    // The second save fails because the file exists.
    EXPECT_FALSE(buffer.SaveToFile("C:\\saved.bin"));
    CBuffer loaded;
    ASSERT_TRUE(loaded.LoadFromFile("C:\\saved.bin"));
    EXPECT_EQ(Text(loaded), "file contents");
    // A failed load must leave the bytes loaded earlier in place, which the next line checks.
    EXPECT_FALSE(loaded.LoadFromFile("C:\\missing.bin"));
    EXPECT_EQ(Text(loaded), "file contents");
}

TEST_F(BufferTest, UIntBufferWorksOnTheShorterRun) {
    CUIntBuffer values;
    ASSERT_TRUE(values.SetCount(4));
    EXPECT_EQ(values.GetCount(), 4u);
    values.Fill(0xFFFFFFFFu);
    values.GetData()[3] = 3;
    // Three times 0xFFFFFFFF plus 3 is 3 * 2^32, whose low 32 bits are zero.
    EXPECT_EQ(values.Sum(), 0u);  // modulo 2^32
    const BYTE bytes[] = {1, 2, 3, 4, 5, 6};
    // Each byte becomes one 32-bit value, and the four values take only the first four of the six
    // bytes. Adding two more bytes then gives 2, 4, 3, 4.
    values.SetFromBytes(bytes, 6);
    values.AddBytes(bytes, 2);
    EXPECT_EQ(values.GetData()[0], 2u);
    EXPECT_EQ(values.GetData()[1], 4u);
    EXPECT_EQ(values.GetData()[3], 4u);

    CUIntBuffer shorter;
    shorter.SetCount(2);
    // The copy stops at the shorter buffer's two values and returns that count. Adding them back
    // doubles the first two values and leaves the third at 3.
    EXPECT_EQ(values.CopyTo(shorter), 2u);
    EXPECT_EQ(shorter.GetData()[1], 4u);
    values.Add(shorter);
    EXPECT_EQ(values.GetData()[1], 8u);
    EXPECT_EQ(values.GetData()[2], 3u);

    values.GetData()[0] = 0x1FF;
    BYTE low[4] = {};
    // The count of 10 is cut to the four values held, which also keeps the write inside the
    // four-byte array. The value 0x1FF comes out as 0xFF.
    EXPECT_EQ(values.ToBytes(low, 10), 4u);
    EXPECT_EQ(low[0], 0xFF);
}

#ifdef NDEBUG
TEST_F(BufferTest, UIntBufferCountsWholeValuesOfAnOddSize) {
    // Debug builds assert on such a size instead.
    CUIntBuffer odd;
    // Ten bytes hold two whole 32-bit values, and the two bytes left over are not counted.
    ASSERT_TRUE(odd.SetSize(10));
    EXPECT_EQ(odd.GetCount(), 2u);
}
#endif

}  // namespace
