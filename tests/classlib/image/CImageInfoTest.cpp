// The image buffer: line lengths (sync) from the geometry, the spare line behind every buffer
// the image allocates, ownership of record and buffer, the setters' arithmetic, and allocation
// with retries on the platform clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/CImageInfo.h"
#include "buffers/MemoryRetryPolicy.h"
#include "IsisErrorCodes.h"
#include "TestMachine.h"
#include "tovex/wait_testing.h"
#include "windows.h"

namespace {

using ImageInfoTest = TestMachine;

// An image that records the sizes it allocates, and can be told to fail.
class RecordingImage : public CImageInfo {
public:
    using CImageInfo::CImageInfo;
    // The attempt is counted and its size recorded before any failure is thrown, so attempts
    // covers the failed calls as well as the successful one. A planned failure never reaches the
    // base class and allocates nothing.
    LPBYTE AllocateMemory(SIZE_T size) override {
        ++attempts;
        requested.push_back(size);
        if (failuresLeft > 0) {
            --failuresLeft;
            throw failureCode;
        }
        return CImageInfo::AllocateMemory(size);
    }
    // Set before AllocateBuffer: this many calls throw failureCode, and the calls after them
    // allocate normally.
    int failuresLeft = 0;
    int failureCode = PIX_ERR_NOMEM;
    int attempts = 0;
    std::vector<SIZE_T> requested;
};

// A line is rounded up to whole bytes and then to a multiple of four. For 101 pixels of 8 bits
// with three samples, PIXEL_ORDER packs 303 bytes into one sync of 304. LINE_ORDER gives each
// plane its own sync of 104, so LineSync is 3 * 104 = 312. At 1700 pixels of 1 bit, 213 bytes
// become 216.
TEST_F(ImageInfoTest, SyncFollowsWidthDepthAndOrder) {
    struct Case {
        LONG width, bits, samples, order;
        LONG sync, lineSync;
    };
    const Case cases[] = {
        {101, 8, 1, PIXEL_ORDER, 104, 104}, {101, 8, 3, PIXEL_ORDER, 304, 304},
        {101, 8, 3, LINE_ORDER, 104, 312},  {1700, 1, 1, PIXEL_ORDER, 216, 216},
        {100, 8, 1, PIXEL_ORDER, 100, 100}, {10, 16, 1, PIXEL_ORDER, 20, 20},
        {33, 1, 1, LINE_ORDER, 8, 8},
    };
    for (const auto& geometry : cases) {
        // This constructor takes no sync and computes it. The form with a sync puts it between
        // width and height, so the meaning of the second argument depends on how many are passed.
        CImageInfo image(geometry.width, 3, geometry.bits, geometry.samples, geometry.order);
        EXPECT_EQ(image.Sync(), geometry.sync) << geometry.width << "x" << geometry.bits;
        EXPECT_EQ(image.LineSync(), geometry.lineSync);
        EXPECT_EQ(image.GetSize(), geometry.lineSync * 3);
    }
}

TEST_F(ImageInfoTest, OwnBuffersHaveASpareLineOutsideTheRecordedSize) {
    RecordingImage image;
    image.AllocateBuffer(101, 104, 7, 8, 3, LINE_ORDER);
    ASSERT_EQ(image.requested.size(), 1u);
    // One line takes 104 * 3 = 312 bytes. The request covers 7 + 1 lines, 2496 bytes, while
    // GetSize reports the 7 image lines, 2184 bytes.
    EXPECT_EQ(image.requested[0], SIZE_T{312} * 8);
    EXPECT_EQ(image.GetSize(), 312 * 7);
    EXPECT_TRUE(image.OwnsBuffer());
    // The spare line is real memory: writing all of it is fine under the address sanitizer.
    std::memset(image.GetPtr(), 0x5A, 312 * 8);
}

// The new sync is scaled from the old sync, not recomputed from the width. Going from 8 to 16 bits
// turns 104 into 208, where 101 pixels would need just 204. Going to 1 bit gives 104 / 8 = 13,
// rounded up to 16.
TEST_F(ImageInfoTest, SetBpsScalesTheSyncToWholeWords) {
    struct Case {
        LONG bits;
        LONG sync;
    };
    const Case cases[] = {{16, 208}, {1, 16}, {8, 104}, {12, 156}, {24, 312}};
    for (const auto& change : cases) {
        CImageInfo image(101, 104, 2, 8, 1, PIXEL_ORDER);
        EXPECT_EQ(image.SetBps(change.bits), change.bits);
        EXPECT_EQ(image.Sync(), change.sync) << "to " << change.bits << " bits";
        EXPECT_EQ(image.GetSize(), change.sync * 2);
    }
}

// With a depth of zero there is no ratio to scale by, so the old sync of 3 is ignored and the line
// is computed from the width: 101 bytes, rounded up to 104.
TEST_F(ImageInfoTest, SetBpsWithoutAnOldDepthUsesTheWidth) {
    ImageInfoRecord record{};
    record.lWidth = 101;
    record.lSync = 3;
    record.lHeight = 1;
    record.lSpp = 1;
    CImageInfo image(&record);
    image.SetBps(8);
    EXPECT_EQ(image.Sync(), 104);
}

TEST_F(ImageInfoTest, SetResolutionKeepsTheOldYWhenNoneIsGiven) {
    CImageInfo image(8, 1, 8, 1, PIXEL_ORDER);
    image.SetResolution(200, 400);
    // A zero Y leaves the stored 400 in place while X changes to 300. Resolution() reports the X
    // value.
    image.SetResolution(300, 0);
    EXPECT_EQ(image.XResolution(), 300);
    EXPECT_EQ(image.YResolution(), 400);
    EXPECT_EQ(image.Resolution(), 300);
}

TEST_F(ImageInfoTest, AttachAndDetachFollowOwnership) {
    CImageInfo owning(16, 2, 8, 1, PIXEL_ORDER);
    LPBYTE ownBuffer = owning.GetPtr();
    BYTE other[64] = {};
    // An image that owns its buffer refuses a foreign one with a null result and keeps its own;
    // replacing the pointer would lose the allocation.
    EXPECT_EQ(owning.Attach(other), nullptr);
    EXPECT_EQ(owning.GetPtr(), ownBuffer);

    // This image describes memory it was given, so Detach has nothing to hand over, while Attach
    // may move the pointer freely. Two lines of 16 bytes still fit behind other + 16.
    CImageInfo described(16, 16, 2, 8, 1, PIXEL_ORDER, other, sizeof(other));
    EXPECT_EQ(described.Detach(), nullptr);
    EXPECT_EQ(described.Attach(other + 16), other + 16);

    // Detach passes ownership to the caller, and from here on the image must not release the
    // memory itself.
    LPBYTE handedOver = owning.Detach();
    EXPECT_EQ(handedOver, ownBuffer);
    EXPECT_FALSE(owning.OwnsBuffer());
    // The caller now releases the detached buffer the way it was made.
    VirtualFree(handedOver, 0, MEM_RELEASE);
}

// The pixels are inverted when the flag changes, not on every call. If the second
// SetNegative(true) inverted again, the bytes would be back at 00 0F F0 FF although the image is
// still marked negative. SetPositive(true) is the way back and restores both flag and bytes.
TEST_F(ImageInfoTest, SetNegativeInvertsOnlyOnAChange) {
    CImageInfo image(4, 1, 8, 1, PIXEL_ORDER);
    std::memcpy(image.GetPtr(), "\x00\x0F\xF0\xFF", 4);
    image.SetNegative(true);
    image.SetNegative(true);
    EXPECT_TRUE(image.IsNegative());
    EXPECT_EQ(std::memcmp(image.GetPtr(), "\xFF\xF0\x0F\x00", 4), 0);
    EXPECT_TRUE(image.SetPositive(true));
    EXPECT_FALSE(image.IsNegative());
    EXPECT_EQ(std::memcmp(image.GetPtr(), "\x00\x0F\xF0\xFF", 4), 0);
}

TEST_F(ImageInfoTest, ACopySharesTheBufferWithoutOwningIt) {
    CImageInfo original(32, 4, 8, 1, PIXEL_ORDER);
    original.MarkNegative(true);
    {
        // The copy has a record of its own but points at the same pixels. The inner scope destroys
        // it first, so a copy that released the buffer would make the write that follows hit freed
        // memory.
        CImageInfo copy(original);
        EXPECT_EQ(copy.GetPtr(), original.GetPtr());
        EXPECT_FALSE(copy.OwnsBuffer());
        EXPECT_TRUE(copy.IsNegative());
        EXPECT_NE(copy.GetInfo(), original.GetInfo());
    }
    // Still usable after the copy is gone.
    std::memset(original.GetPtr(), 1, static_cast<size_t>(original.GetSize()));
}

TEST_F(ImageInfoTest, AnAdoptedRecordGetsItsBufferSizeAndOutlivesTheImage) {
    std::vector<BYTE> pixels(30);
    ImageInfoRecord record{};
    record.lSize = sizeof(record);
    record.lpBuffer = pixels.data();
    record.lWidth = 10;
    record.lSync = 10;
    record.lHeight = 3;
    record.lBps = 8;
    record.lSpp = 1;
    // A deliberately wrong size: adopting the record replaces it with the one from the geometry,
    // 10 * 3 * 1 = 30. The image works on the caller's record itself, so the correction is still
    // visible after the image is gone.
    record.lBufferSize = 999;
    {
        CImageInfo image(&record);
        EXPECT_EQ(image.GetInfo(), &record);
        EXPECT_FALSE(image.OwnsBuffer());
    }
    EXPECT_EQ(record.lBufferSize, 30);
    EXPECT_EQ(record.lpBuffer, pixels.data());
}

TEST_F(ImageInfoTest, CopyingFromARecordReadsNoMoreThanItsBuffer) {
    // A caller's buffer with exactly the bytes its record declares; the image's own geometry
    // would ask for more.
    std::vector<BYTE> pixels(25, 0x7E);
    ImageInfoRecord record{};
    record.lpBuffer = pixels.data();
    record.lWidth = 10;
    record.lSync = 10;
    record.lHeight = 3;
    record.lBps = 8;
    record.lSpp = 1;
    record.lBufferSize = 25;
    // Passing true copies the pixels into a buffer of the image's own. That buffer has 10 * 3 = 30
    // bytes but the source has 25, so the smaller count limits the copy: index 24 is the last byte
    // taken and index 25 is still zero.
    CImageInfo image(record, true);
    EXPECT_EQ(image.GetSize(), 30);
    EXPECT_EQ(image.GetPtr()[24], 0x7E);
    EXPECT_EQ(image.GetPtr()[25], 0x00);
}

TEST_F(ImageInfoTest, CloneKeepsGeometryAndFlagsAndDuplicateTheBytes) {
    CImageInfo image(9, 12, 3, 8, 1, PIXEL_ORDER);
    image.SetResolution(300, 150);
    std::memset(image.GetPtr(), 0x42, static_cast<size_t>(image.GetSize()));
    image.MarkNegative(true);

    // Clone and Duplicate both return a new image that the caller must delete. Clone starts with a
    // zeroed buffer; Duplicate also copies the pixels, into separate memory.
    std::unique_ptr<CImageInfo> clone(image.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Sync(), 12);
    EXPECT_EQ(clone->YResolution(), 150);
    EXPECT_TRUE(clone->IsNegative());
    EXPECT_EQ(clone->GetPtr()[0], 0);

    std::unique_ptr<CImageInfo> duplicate(image.Duplicate());
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(duplicate->IsEqual(image));
    EXPECT_NE(duplicate->GetPtr(), image.GetPtr());
}

TEST_F(ImageInfoTest, AllocationIsRetriedAfterAPauseOnThePlatformClock) {
    // With this clock a pause moves virtual time forward instead of blocking, so the waits can be
    // measured without the test taking that long.
    tovex::platform::AutoAdvancingClock clock;
    DWORD pause = 0;
    int attempts = GetMemoryRetryPolicy(&pause);
    // The number of attempts depends on the machine's memory. The first image below fails twice
    // and succeeds on its third try, so fewer than three would make that case impossible.
    ASSERT_GE(attempts, 3);
    EXPECT_EQ(pause, 5000u);

    RecordingImage recovers;
    recovers.failuresLeft = 2;
    auto before = tovex::platform::Clock::NowMs();
    recovers.AllocateBuffer(8, 8, 2, 8, 1, PIXEL_ORDER);
    EXPECT_EQ(recovers.attempts, 3);
    EXPECT_NE(recovers.GetPtr(), nullptr);
    EXPECT_EQ(tovex::platform::Clock::NowMs() - before, 2u * 5000u);

    RecordingImage fails;
    fails.failuresLeft = 1000;
    // The inner handler checks the code and throws it again, because EXPECT_THROW sees the type of
    // the exception but not its value.
    EXPECT_THROW(
        {
            try {
                fails.AllocateBuffer(8, 8, 2, 8, 1, PIXEL_ORDER);
            } catch (int code) {
                EXPECT_EQ(code, PIX_ERR_NOMEM);
                throw;
            }
        },
        int);
    EXPECT_EQ(fails.attempts, attempts);
    // A pause follows every failure, the last one too.
    EXPECT_EQ(tovex::platform::Clock::NowMs() - before,
              (2u + static_cast<unsigned>(attempts)) * 5000u);
}

// Retrying is reserved for PIX_ERR_NOMEM. Another code leaves AllocateBuffer after the first
// attempt, even though later attempts are set up to fail too.
TEST_F(ImageInfoTest, OtherAllocationErrorsPassAtOnce) {
    RecordingImage image;
    image.failuresLeft = 5;
    image.failureCode = PIX_ERR_SOFTWARE;
    try {
        image.AllocateBuffer(8, 8, 2, 8, 1, PIXEL_ORDER);
        FAIL() << "no error thrown";
    } catch (int code) {
        EXPECT_EQ(code, PIX_ERR_SOFTWARE);
    }
    EXPECT_EQ(image.attempts, 1);
}

TEST_F(ImageInfoTest, AGeometryTooLargeToDescribeIsRefusedAtOnce) {
    RecordingImage image;
    // Four lines of 0x40000000 bytes make 2^32 bytes, more than a LONG can hold. The size is
    // checked before AllocateMemory is called, hence no attempts.
    EXPECT_THROW(image.AllocateBuffer(0x40000000, 0x40000000, 4, 8, 1, PIXEL_ORDER), int);
    EXPECT_EQ(image.attempts, 0);
}

// Products of sync, planes and lines beyond 64 bits once wrapped around to sizes that passed the
// check; they must be refused like any other size that does not fit.
TEST_F(ImageInfoTest, GeometriesBeyondSixtyFourBitsAreRefusedAtOnce) {
    const struct {
        LONG sync, height, samples;
    } cases[] = {
        {0x20000, 0x40000000, 0x10000},        // exactly 2^63 bytes
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // about 2^93
    };
    for (const auto& c : cases) {
        RecordingImage image;
        EXPECT_THROW(image.AllocateBuffer(1, c.sync, c.height, 8, c.samples, LINE_ORDER), int)
            << c.sync << " x " << c.samples << " x " << c.height;
        // A failed allocation would also throw an int, so the zero count is what shows that the
        // geometry itself was refused.
        EXPECT_EQ(image.attempts, 0);
    }
}

TEST_F(ImageInfoTest, ASyncThatCannotBeCountedIsNone) {
    const struct {
        LONG width, bits, samples, order;
    } cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, PIXEL_ORDER},  // 2^93 bits
        {0x7FFFFFFF, 16, 3, PIXEL_ORDER},                   // a LONG of bytes is too few
        {-8, 8, 1, PIXEL_ORDER},
    };
    for (const auto& c : cases) {
        // ComputeSync reports an impossible line by returning 0 rather than throwing. In the
        // second case the line would take 0x7FFFFFFF * 6 bytes, about 12.9 billion.
        EXPECT_EQ(CImageInfo::ComputeSync(c.width, c.bits, c.samples, c.order), 0)
            << c.width << " x " << c.bits << " x " << c.samples;
    }
}

// The table fits one attempt fewer for each full 320 MB above 128 MB, held between 3 and 12. For
// 2048 MB that is 12 - 1920 / 320 = 6, and 447 MB is one short of the first step.
TEST(MemoryRetryPolicy, AttemptsShrinkWithMemoryBetweenThreeAndTwelve) {
    const std::pair<ULONGLONG, int> cases[] = {
        {64, 12}, {127, 12}, {128, 12}, {447, 12}, {448, 11}, {2048, 6}, {3328, 3}, {1 << 20, 3},
    };
    for (const auto& [megabytes, attempts] : cases) {
        EXPECT_EQ(MemoryRetryCount(megabytes), attempts) << megabytes << " MB";
    }
}

}  // namespace
