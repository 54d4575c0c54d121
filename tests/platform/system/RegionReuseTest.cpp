// Released regions handed out again: a large region committed whole for reading and writing and
// released unchanged is kept mapped, and the next request it can hold (and is at most twice the
// size of) gets it zeroed and cut to the request's pages. Regions reserved, decommitted or given
// another protection are never kept; the kept regions stay within their count and bytes; a kept
// region's range can be reserved on purpose; threads allocating and releasing at once each get
// zeroed memory of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tovex/memory_testing.h"
#include "windows.h"

namespace {

using tovex::platform::DropKeptReleasedRegions;
using tovex::platform::KeptReleasedRegions;
using tovex::platform::kKeptRegionBytes;
using tovex::platform::kKeptRegionCount;
using tovex::platform::kKeptRegionSmallest;

// The usual region size in these tests. A region this large, committed whole and released, is big
// enough to be kept.
constexpr SIZE_T kMiB = SIZE_T{1} << 20;

// Kept regions belong to the whole process, not to one test. Dropping them before each test makes
// the counts start at 0, and dropping them afterwards keeps a test's regions from serving requests
// made later.
class RegionReuse : public ::testing::Test {
protected:
    void SetUp() override { DropKeptReleasedRegions(); }
    void TearDown() override { DropKeptReleasedRegions(); }
};

SIZE_T PageSize() {
    return static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
}

// Rounds up to whole pages. With 4096-byte pages, 1 MiB - 100 = 1048476 becomes 1048576, and a
// size already on a page boundary stays as it is.
SIZE_T RoundToPages(SIZE_T size) {
    return (size + PageSize() - 1) / PageSize() * PageSize();
}

// Reserves and commits in a single call, the form whose regions can be kept. The same two steps
// made separately give a region that is not.
unsigned char* Allocate(SIZE_T size, DWORD protect = PAGE_READWRITE) {
    return static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, protect));
}

// The offset of the first byte of `size` that is not 0, or `size`.
SIZE_T FirstNonZero(const unsigned char* bytes, SIZE_T size) {
    // Returning `size` for "all zero" lets callers compare with the size they passed, and a
    // failing test prints the offset of the first stray byte.
    for (SIZE_T index = 0; index < size; ++index) {
        if (bytes[index] != 0)
            return index;
    }
    return size;
}

// Relies on VirtualQuery returning 0 for an address in no live region, which includes a region
// that is released but still kept.
bool IsRegion(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(address, &info, sizeof info) == sizeof info;
}

TEST_F(RegionReuse, AReleasedRegionIsHandedOutAgainZeroed) {
    unsigned char* first = Allocate(kMiB);
    ASSERT_NE(first, nullptr);
    // Leaves a mark in every byte, so that reuse without zeroing would show.
    std::memset(first, 0xA5, kMiB);
    ASSERT_TRUE(VirtualFree(first, 0, MEM_RELEASE));
    EXPECT_FALSE(IsRegion(first));  // released, as far as anyone can ask
    EXPECT_EQ(KeptReleasedRegions().count, 1u);
    EXPECT_EQ(KeptReleasedRegions().bytes, kMiB);

    // A request of a little less takes it, with every byte of its pages 0.
    unsigned char* again = Allocate(kMiB - 100);
    ASSERT_NE(again, nullptr);
    // The count falling to 0 is the evidence that the request was served from the kept region.
    EXPECT_EQ(KeptReleasedRegions().count, 0u);
    // Checks the full 1 MiB although 100 bytes fewer were asked for: the tail of the last page can
    // be read by the caller, so it must not show the old 0xA5 either.
    EXPECT_EQ(FirstNonZero(again, kMiB), kMiB);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(again, &info, sizeof info), sizeof info);
    EXPECT_EQ(info.AllocationBase, again);
    EXPECT_EQ(info.RegionSize, kMiB);
    EXPECT_EQ(info.State, MEM_COMMIT);
    EXPECT_EQ(info.Protect, PAGE_READWRITE);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(again) % 65536, 0u);
    EXPECT_TRUE(VirtualFree(again, 0, MEM_RELEASE));
}

TEST_F(RegionReuse, AKeptRegionGoesOnlyToARequestItHoldsAndAtMostDoubles) {
    struct Case {
        const char* name;
        SIZE_T kept;
        SIZE_T asked;
        DWORD protect;
        bool taken;
    };
    // A kept region must hold the request and be smaller than twice its size: 2 MiB serves 1 MiB +
    // 1 byte but not exactly 1 MiB. The request must also ask for PAGE_READWRITE. Otherwise new
    // memory is used and the kept region stays where it is.
    const Case cases[] = {
        {"the same size", 2 * kMiB, 2 * kMiB, PAGE_READWRITE, true},
        {"a little more than half", 2 * kMiB, kMiB + 1, PAGE_READWRITE, true},
        {"half of it", 2 * kMiB, kMiB, PAGE_READWRITE, false},
        {"more than it holds", kMiB, kMiB + 1, PAGE_READWRITE, false},
        {"four times as much", kMiB, 4 * kMiB, PAGE_READWRITE, false},
        {"a small request", 65536, 4096, PAGE_READWRITE, false},
        {"another protection", kMiB, kMiB, PAGE_READONLY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The region released at the end of the previous case may itself have been kept and would
        // spoil the count.
        DropKeptReleasedRegions();
        unsigned char* kept = Allocate(c.kept);
        ASSERT_NE(kept, nullptr);
        std::memset(kept, 0x3C, c.kept);
        ASSERT_TRUE(VirtualFree(kept, 0, MEM_RELEASE));
        ASSERT_EQ(KeptReleasedRegions().count, 1u);

        unsigned char* asked = Allocate(c.asked, c.protect);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(KeptReleasedRegions().count, c.taken ? 0u : 1u);
        // The address is conclusive both ways: a region that was not taken is still mapped, so new
        // memory cannot lie at the same place.
        EXPECT_EQ(asked == kept, c.taken);
        MEMORY_BASIC_INFORMATION info{};
        ASSERT_EQ(VirtualQuery(asked, &info, sizeof info), sizeof info);
        EXPECT_EQ(info.RegionSize, RoundToPages(c.asked));
        EXPECT_EQ(info.Protect, c.protect);
        // Holds for reused and for new memory alike, up to the end of the last page.
        EXPECT_EQ(FirstNonZero(asked, RoundToPages(c.asked)), RoundToPages(c.asked));
        // True for the row "a little more than half". With 4096-byte pages the request ends one
        // page past 1 MiB, and reservations start at 64 KiB boundaries, so the tail is tried at 1
        // MiB + 64 KiB, clear of the part in use.
        if (c.taken && c.kept > RoundToPages(c.asked)) {
            // The cut part went back: its range can be reserved on purpose.
            void* tail = asked + RoundToPages(c.kept / 2 + 65536);
            EXPECT_EQ(VirtualAlloc(tail, 65536, MEM_RESERVE, PAGE_NOACCESS), tail);
            EXPECT_TRUE(VirtualFree(tail, 0, MEM_RELEASE));
        }
        EXPECT_TRUE(VirtualFree(asked, 0, MEM_RELEASE));
    }
}

TEST_F(RegionReuse, OnlyRegionsReleasedAsTheyWereCommittedAreKept) {
    const SIZE_T page = PageSize();
    struct Case {
        const char* name;
        SIZE_T size;
        DWORD protect;
        bool reserveOnly;  // reserved, then committed whole
        bool decommitPage;
        bool protectPage;  // one page committed again read-only
        bool kept;
    };
    // The flags stand for reserveOnly, decommitPage, protectPage and kept, in that order. The two
    // size rows lie just outside the limits: one page below the smallest region that is kept, and
    // 1 MiB more than all kept regions may hold together.
    const Case cases[] = {
        {"committed whole", kMiB, PAGE_READWRITE, false, false, false, true},
        {"reserved, then committed", kMiB, PAGE_READWRITE, true, false, false, false},
        {"a page decommitted", kMiB, PAGE_READWRITE, false, true, false, false},
        {"a page made read-only", kMiB, PAGE_READWRITE, false, false, true, false},
        {"read-only", kMiB, PAGE_READONLY, false, false, false, false},
        {"smaller than kept regions", static_cast<SIZE_T>(kKeptRegionSmallest) - page,
         PAGE_READWRITE, false, false, false, false},
        {"larger than all kept regions", kKeptRegionBytes + kMiB, PAGE_READWRITE, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropKeptReleasedRegions();
        unsigned char* region = nullptr;
        if (c.reserveOnly) {
            region =
                static_cast<unsigned char*>(VirtualAlloc(nullptr, c.size, MEM_RESERVE, c.protect));
            ASSERT_NE(region, nullptr);
            ASSERT_EQ(VirtualAlloc(region, c.size, MEM_COMMIT, c.protect), region);
        } else {
            region = Allocate(c.size, c.protect);
            ASSERT_NE(region, nullptr);
        }
        // The page is committed again, so at its release the region looks whole and writable. It
        // is still not kept: what counts is that it was changed at some time, not how it ends.
        if (c.decommitPage) {
            ASSERT_TRUE(VirtualFree(region + page, page, MEM_DECOMMIT));
            ASSERT_EQ(VirtualAlloc(region + page, page, MEM_COMMIT, PAGE_READWRITE), region + page);
        }
        // The same for protection: the page gets PAGE_READWRITE back, yet the region no longer
        // qualifies.
        if (c.protectPage) {
            ASSERT_EQ(VirtualAlloc(region, page, MEM_COMMIT, PAGE_READONLY), region);
            ASSERT_EQ(VirtualAlloc(region, page, MEM_COMMIT, PAGE_READWRITE), region);
        }
        ASSERT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
        EXPECT_EQ(KeptReleasedRegions().count, c.kept ? 1u : 0u);
    }
}

TEST_F(RegionReuse, TheKeptRegionsStayWithinTheirCountAndBytes) {
    // More regions than are kept: the latest ones stay.
    std::vector<unsigned char*> regions;
    // All regions are allocated before the first is released. Allocating and releasing in turn
    // would hand the same region out again, and the count would never reach the limit.
    for (std::size_t index = 0; index < kKeptRegionCount + 3; ++index) {
        regions.push_back(Allocate(kMiB));
        ASSERT_NE(regions.back(), nullptr);
    }
    for (unsigned char* region : regions) {
        ASSERT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    }
    EXPECT_EQ(KeptReleasedRegions().count, kKeptRegionCount);
    EXPECT_EQ(KeptReleasedRegions().bytes, kKeptRegionCount * kMiB);

    // More bytes than are kept: the oldest go until the rest fit.
    const SIZE_T large = static_cast<SIZE_T>(kKeptRegionBytes) / 2 + kMiB;
    // Two regions of this size exceed the byte limit by 2 MiB, so they cannot be kept together.
    // The kept 1 MiB regions are too small to serve them, so both are new.
    unsigned char* first = Allocate(large);
    unsigned char* second = Allocate(large);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(VirtualFree(first, 0, MEM_RELEASE));
    EXPECT_EQ(KeptReleasedRegions().count, kKeptRegionCount);
    // The count was already full, so the first large region displaces one of 1 MiB:
    // kKeptRegionCount - 1 small ones remain beside it.
    EXPECT_EQ(KeptReleasedRegions().bytes, (kKeptRegionCount - 1) * kMiB + large);
    ASSERT_TRUE(VirtualFree(second, 0, MEM_RELEASE));
    // The second release goes over the byte limit. The small regions are older and go first, but
    // the two large ones still do not fit, so `first` goes too and `second` is left alone.
    EXPECT_EQ(KeptReleasedRegions().count, 1u);
    EXPECT_EQ(KeptReleasedRegions().bytes, large);

    unsigned char* again = Allocate(large);
    // Getting the address of `second` back confirms that the newest region was the one that
    // stayed.
    EXPECT_EQ(again, second);
    EXPECT_EQ(KeptReleasedRegions().count, 0u);
    EXPECT_TRUE(VirtualFree(again, 0, MEM_RELEASE));
}

TEST_F(RegionReuse, AKeptRegionsRangeCanBeReservedOnPurpose) {
    unsigned char* region = Allocate(kMiB);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    ASSERT_EQ(KeptReleasedRegions().count, 1u);
    // Inside the kept range, as well as at its start.
    EXPECT_EQ(VirtualAlloc(region + 65536, 65536, MEM_RESERVE, PAGE_NOACCESS), region + 65536);
    // The reservation needed 64 KiB from the middle, but the kept region is given up as a whole,
    // which also frees the range before it for the next call.
    EXPECT_EQ(KeptReleasedRegions().count, 0u);
    EXPECT_EQ(VirtualAlloc(region, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), region);
    // The two ranges are now separate regions, and each is released by its own base.
    EXPECT_TRUE(VirtualFree(region + 65536, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST_F(RegionReuse, ThreadsAllocatingAtOnceEachGetZeroedMemoryOfTheirOwn) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    // The sizes are chosen to mix: a kept 256 KiB region can serve 200 KiB and one of 200 KiB can
    // serve 128 KiB, so regions pass between threads and get cut on the way.
    const SIZE_T sizes[] = {128 * 1024, 256 * 1024, 200 * 1024};
    // Each thread counts in its own element, so no lock is needed, and the main thread reads them
    // after the joins.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // `thread` is copied because the loop changes it while the threads run. The rest is
        // captured by reference, which holds because every thread is joined before those variables
        // go away.
        threads.emplace_back([&, thread] {
            // 0x10 to 0x13: different for each thread, so foreign writes show, and never 0, so a
            // region reused without zeroing fails the check for zeros.
            const auto mark = static_cast<unsigned char>(0x10 + thread);
            for (int round = 0; round < kRounds; ++round) {
                // Shifted by the thread number, so neighbouring threads ask for different sizes in
                // the same round: 128, 256, 200 and 128 KiB in round 0.
                const SIZE_T size = sizes[(round + thread) % 3];
                unsigned char* region = Allocate(size);
                if (region == nullptr) {
                    ++faults[thread];
                    continue;
                }
                if (FirstNonZero(region, size) != size)
                    ++faults[thread];
                std::memset(region, mark, size);
                // No other thread writes it while it is this one's.
                if (region[0] != mark || region[size - 1] != mark)
                    ++faults[thread];
                if (!VirtualFree(region, 0, MEM_RELEASE))
                    ++faults[thread];
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
    EXPECT_LE(KeptReleasedRegions().count, kKeptRegionCount);
    // After the last release no thread is left to take that region, so at least one must still be
    // kept.
    EXPECT_GE(KeptReleasedRegions().count, 1u);
    EXPECT_LE(KeptReleasedRegions().bytes, kKeptRegionBytes);
}

}  // namespace
