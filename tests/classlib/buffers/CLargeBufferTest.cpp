// The large buffer: bytes stay in memory up to the memory limit and move to the temporary file
// when a write would pass it; reads give back exactly what was written, from memory or file;
// the offset alone says where the next byte goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "buffers/CLargeBuffer.h"
#include "IsisErrorCodes.h"
#include "TestMachine.h"

namespace {

using LargeBufferTest = TestMachine;

// Test bytes that depend on their position and on the seed. Without the index / 251 term the
// sequence would repeat every 256 bytes, and a read from an offset wrong by 256 could pass unseen.
// Seeds 1 and 2 differ at every index, because the seed adds 7 each time.
std::vector<BYTE> Pattern(size_t size, unsigned seed) {
    std::vector<BYTE> bytes(size);
    for (size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<BYTE>((index * 31 + seed * 7 + index / 251) & 0xFF);
    }
    return bytes;
}

// Turns a thrown int into a return value, with 0 for no exception. Exceptions of other types pass
// through and fail the test.
int ThrownCode(const std::function<void()>& action) {
    try {
        action();
    } catch (int code) {
        return code;
    }
    return 0;
}

// Counts the pieces handed to the file.
class CountingLargeBuffer : public CLargeBuffer {
public:
    // Byte counts in the order in which the pieces were written.
    std::vector<DWORD> pieces;

protected:
    // The count is noted before the base class does the real write, so the file content and the
    // size stay as they would be without the counting.
    BOOL WriteFilePiece(LPCVOID data, DWORD count, DWORD* written) override {
        pieces.push_back(count);
        return CLargeBuffer::WriteFilePiece(data, count, written);
    }
};

TEST_F(LargeBufferTest, WritesMoveToTheFileWhenTheyWouldPassTheLimit) {
    struct Case {
        DWORD limit;
        int writesInMemory;  // of three writes of 600,000 bytes
    };
    // The totals after each write are 600,000, 1,200,000 and 1,800,000. A limit of 1,500,000
    // therefore holds two writes and the third moves everything to the file, while 2,000,000 holds
    // all three.
    for (const Case& limit :
         {Case{CLargeBuffer::kDefaultMemoryLimit, 1}, Case{1500000, 2}, Case{2000000, 3}}) {
        CLargeBuffer buffer;
        buffer.SetMemoryLimit(limit.limit);
        std::vector<std::vector<BYTE>> blocks;
        for (unsigned write = 0; write < 3; ++write) {
            blocks.push_back(Pattern(600000, write));
            buffer.Write(blocks.back().data(), 600000, false);
            // Checked after each write, since the change must come with the write that would pass
            // the limit. The index starts at 0, so with two writes in memory, write 2 is the first
            // one in file mode.
            EXPECT_EQ(buffer.IsFileMode(), static_cast<int>(write) >= limit.writesInMemory)
                << "limit " << limit.limit << " write " << write;
        }
        EXPECT_EQ(buffer.GetSize(), 1800000u);
        // Writing left the offset at the end, so it must go back before the blocks can be read in
        // order.
        buffer.SetPointer(0, nullptr, FILE_BEGIN);
        for (const auto& block : blocks) {
            std::vector<BYTE> read(600000);
            buffer.Read(read.data(), 600000);
            EXPECT_EQ(read, block);
        }
    }
}

TEST_F(LargeBufferTest, RewindAndPointerMovesDecideWhereReadsStart) {
    CLargeBuffer buffer;
    auto bytes = Pattern(1000, 1);
    // The last argument asks for a rewind: the offset is 0 afterwards instead of 1000.
    buffer.Write(bytes.data(), 1000, true);
    EXPECT_EQ(buffer.GetPointer(), 0u);
    std::vector<BYTE> read(10);
    buffer.Read(read.data(), 10);
    EXPECT_EQ(read, std::vector<BYTE>(bytes.begin(), bytes.begin() + 10));
    EXPECT_EQ(buffer.SetPointer(0, nullptr, FILE_END), 1000u);
    // Counted from the end at 1000, so the new offset is 900.
    EXPECT_EQ(buffer.SetPointer(-100, nullptr, FILE_CURRENT), 900u);
    LONG high = 0;
    EXPECT_EQ(buffer.SetPointer(5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 0);
    // From offset 5 a move by -6 would end at -1, which is thrown as a seek error.
    EXPECT_EQ(ThrownCode([&] { buffer.SetPointer(-6, nullptr, FILE_CURRENT); }),
              CLargeBuffer::kErrorSeek);
}

TEST_F(LargeBufferTest, RewindInFileModeReadsFromTheStart) {
    CLargeBuffer buffer;
    buffer.SetMemoryLimit(4096);
    auto bytes = Pattern(10000, 2);
    // The first write alone is above the limit of 4096, so it goes to the file, and the rewind
    // must hold there too.
    buffer.Write(bytes.data(), 10000, true);
    ASSERT_TRUE(buffer.IsFileMode());
    std::vector<BYTE> read(10000);
    buffer.Read(read.data(), 10000);
    EXPECT_EQ(read, bytes);
}

TEST_F(LargeBufferTest, ReadingPastTheSizeFails) {
    CLargeBuffer buffer;
    auto bytes = Pattern(16, 3);
    buffer.Write(bytes.data(), 16, false);
    BYTE one = 0;
    // The write left the offset at 16, the size of the buffer, so even one byte is too many.
    EXPECT_EQ(ThrownCode([&] { buffer.Read(&one, 1); }), CLargeBuffer::kErrorRead);
    buffer.SetPointer(10, nullptr, FILE_BEGIN);
    std::vector<BYTE> tooMany(7);
    // Seven bytes from offset 10 would end at 17, one past the size. The read is refused as a
    // whole: it gives no shorter result, and the offset stays at 10.
    EXPECT_EQ(ThrownCode([&] { buffer.Read(tooMany.data(), 7); }), CLargeBuffer::kErrorRead);
    EXPECT_EQ(buffer.GetPointer(), 10u);
}

TEST_F(LargeBufferTest, LongFileWritesGoInPiecesOfEightMegabytes) {
    CountingLargeBuffer buffer;
    buffer.SetMemoryLimit(0x1000);
    std::vector<BYTE> bytes(9 * 1024 * 1024, 0x3C);
    buffer.Write(bytes.data(), 16, false);
    // The announced size is above the limit of 0x1000, so the 16 held bytes move to the file
    // before the long write starts.
    buffer.SpillToFile(0x100000);
    ASSERT_TRUE(buffer.IsFileMode());
    // Drops whatever the spill recorded, so that only the pieces of the next write are compared.
    buffer.pieces.clear();
    buffer.Write(bytes.data(), static_cast<DWORD>(bytes.size()), false);
    // 9 MB is 0x900000 bytes: one full piece of 0x800000 and a rest of 0x100000.
    EXPECT_EQ(buffer.pieces, (std::vector<DWORD>{0x800000, 0x100000}));
    EXPECT_EQ(buffer.GetSize(), bytes.size() + 16);
}

TEST_F(LargeBufferTest, SpillToFileMovesHeldBytesForAnnouncedLargePages) {
    CLargeBuffer buffer;
    auto bytes = Pattern(100, 4);
    buffer.Write(bytes.data(), 100, false);
    // The argument is the size of data still to come, not a number of bytes to move. A size equal
    // to the limit changes nothing, and one byte more starts file mode.
    buffer.SpillToFile(buffer.GetMemoryLimit());
    EXPECT_FALSE(buffer.IsFileMode());
    buffer.SpillToFile(buffer.GetMemoryLimit() + 1);
    EXPECT_TRUE(buffer.IsFileMode());
    // This write has to land behind the 100 bytes moved to the file, which shows that the spill
    // kept the offset.
    buffer.Write(bytes.data(), 100, false);
    buffer.SetPointer(0, nullptr, FILE_BEGIN);
    std::vector<BYTE> read(200);
    buffer.Read(read.data(), 200);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin() + 100));
}

TEST_F(LargeBufferTest, FreeEmptiesTheBufferAndKeepsTheOffset) {
    CLargeBuffer buffer;
    buffer.SetMemoryLimit(4096);
    auto bytes = Pattern(5000, 5);
    buffer.Write(bytes.data(), 5000, false);
    ASSERT_TRUE(buffer.IsFileMode());
    buffer.Free();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_FALSE(buffer.IsFileMode());
    // Free drops the data but not the offset, so a caller that wants to start again must set the
    // pointer itself.
    EXPECT_EQ(buffer.GetPointer(), 5000u);
    buffer.SetPointer(10, nullptr, FILE_BEGIN);
    // Writing 20 bytes at offset 10 of an empty buffer gives a size of 30. Bytes 0 to 9 were not
    // written, and the test reads only from 10 on.
    buffer.Write(bytes.data(), 20, false);
    EXPECT_FALSE(buffer.IsFileMode());
    EXPECT_EQ(buffer.GetSize(), 30u);
    buffer.SetPointer(10, nullptr, FILE_BEGIN);
    std::vector<BYTE> read(20);
    buffer.Read(read.data(), 20);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin()));
}

TEST_F(LargeBufferTest, WritingAfterAttachKeepsTheAttachedBytes) {
    // Declared before the buffer, so that the attached memory outlives the buffer that refers to
    // it.
    std::vector<BYTE> attached = Pattern(300, 6);
    const std::vector<BYTE> original = attached;
    CLargeBuffer buffer;
    buffer.Attach(attached.data(), 300);
    EXPECT_EQ(buffer.GetSize(), 300u);
    // The new bytes are to follow the attached ones, so the offset is first set to the end at 300.
    buffer.SetPointer(0, nullptr, FILE_END);
    auto more = Pattern(50, 7);
    buffer.Write(more.data(), 50, false);
    EXPECT_EQ(attached, original);  // the caller's memory is never written
    buffer.SetPointer(0, nullptr, FILE_BEGIN);
    std::vector<BYTE> read(350);
    buffer.Read(read.data(), 350);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), read.begin()));
    EXPECT_TRUE(std::equal(more.begin(), more.end(), read.begin() + 300));
}

TEST_F(LargeBufferTest, WithoutATemporaryFileTheLimitIsAHardLimit) {
    CLargeBuffer buffer;
    // The failed open comes before any data. The later spill finds no file to use, so the buffer
    // stays in memory.
    EXPECT_EQ(buffer.OpenTempFile("C:\\No such folder\\"), INVALID_HANDLE_VALUE);
    buffer.SetMemoryLimit(0x10000);
    auto bytes = Pattern(0x10000, 8);
    // Exactly the limit still fits. The single byte written further down would pass it and throws
    // the out-of-memory code.
    buffer.Write(bytes.data(), 0x10000, false);
    buffer.SpillToFile(0x20000);
    EXPECT_FALSE(buffer.IsFileMode());
    EXPECT_EQ(ThrownCode([&] { buffer.Write(bytes.data(), 1, false); }), PIX_ERR_NOMEM);
}

TEST_F(LargeBufferTest, TheTemporaryFileLivesInTheUsersTemporaryFolderUntilTheEnd) {
    char temporaryFolder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof(temporaryFolder), temporaryFolder), 0u);
    // Kept outside the inner block, because the path is needed after the buffer is gone.
    std::filesystem::path host;
    {
        CLargeBuffer buffer;
        std::string name = buffer.GetFileName();
        ASSERT_FALSE(name.empty());
        host = Host(name);
        EXPECT_EQ(host.filename().string().rfind("CA", 0), 0u);
        // Compares the folders themselves rather than their spelling, so a trailing separator
        // makes no difference.
        EXPECT_TRUE(std::filesystem::equivalent(host.parent_path(), Host(temporaryFolder)));
    }
    EXPECT_FALSE(std::filesystem::exists(host));
}

TEST_F(LargeBufferTest, WritersOnSeveralThreadsNeverMixTheirBlocks) {
    CLargeBuffer buffer;
    // The 200 blocks make 200,000 bytes, so the limit of 65,536 is passed at the 66th block. The
    // move to the file thus happens while the writers are at work.
    buffer.SetMemoryLimit(64 * 1024);
    constexpr int kBlocksPerWriter = 100;
    constexpr DWORD kBlockSize = 1000;
    auto writeBlocks = [&](unsigned seed) {
        auto bytes = Pattern(kBlockSize, seed);
        for (int block = 0; block < kBlocksPerWriter; ++block) {
            // One Write has to take its offset and store its bytes as a unit. Otherwise two blocks
            // could share an offset or interleave.
            buffer.Write(bytes.data(), kBlockSize, false);
        }
    };
    std::thread first(writeBlocks, 1u);
    std::thread second(writeBlocks, 2u);
    first.join();
    second.join();
    ASSERT_EQ(buffer.GetSize(), 2 * kBlocksPerWriter * kBlockSize);
    EXPECT_TRUE(buffer.IsFileMode());
    buffer.SetPointer(0, nullptr, FILE_BEGIN);
    int blocksOf[3] = {};
    for (int block = 0; block < 2 * kBlocksPerWriter; ++block) {
        std::vector<BYTE> read(kBlockSize);
        buffer.Read(read.data(), kBlockSize);
        for (unsigned seed : {1u, 2u}) {
            // A block matches a pattern only if all its 1000 bytes came from one writer. A mixed
            // block would match neither seed, and the counts below would fall short of 100.
            blocksOf[seed] += read == Pattern(kBlockSize, seed) ? 1 : 0;
        }
    }
    EXPECT_EQ(blocksOf[1], kBlocksPerWriter);
    EXPECT_EQ(blocksOf[2], kBlocksPerWriter);
}

}  // namespace
