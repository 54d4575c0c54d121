// Memory: fixed global and local blocks are their own handles; moveable ones are handles
// that are locked (and counted) to reach their bytes, can be discarded and revived, and are
// reallocated in place unless allowed to move. Anything that is not a live block is refused
// with ERROR_INVALID_HANDLE. Virtual memory is reserved at 64 KiB boundaries and committed,
// decommitted and released page-wise. The machine's page size, processors and memory
// figures are the real ones.
#include <gtest/gtest.h>

#include <sys/sysinfo.h>
#include <unistd.h>

#include <bitset>
#include <cstring>
#include <vector>

#include "support/TemporaryMachine.h"
#include "windows.h"

namespace {

// Drives the Win32 memory calls and judges them by return value, reported block or region state,
// and last error. The last error is thread-wide and outlives the call that set it, so where a test
// must prove that a call wrote it, the test first stores a different value. The heap tests follow
// a handle from allocation through lock, reallocation and free; the virtual memory tests follow an
// address from reserve through commit and decommit to release, asking Query for the state between
// steps. Handles and regions are local to the test that makes them.
class Memory : public tovex::test::MachineTest {};

// Compares byte by byte and stops at the first difference; a size of 0 gives true.
bool AllBytesAre(const void* data, SIZE_T size, unsigned char value) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (SIZE_T index = 0; index < size; ++index) {
        if (bytes[index] != value)
            return false;
    }
    return true;
}

TEST_F(Memory, FixedBlocksAreTheirOwnHandles) {
    struct Case {
        UINT flags;
        bool zeroed;
    };
    // `zeroed` is set just for the rows whose flags ask for zeroing (GPTR is GMEM_FIXED with
    // GMEM_ZEROINIT). For the others the first contents are unspecified, so they are not looked
    // at.
    const Case cases[] = {{GMEM_FIXED, false},
                          {GPTR, true},
                          {GMEM_FIXED | GMEM_SHARE, false},
                          {GMEM_DDESHARE | GMEM_ZEROINIT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HGLOBAL block = GlobalAlloc(c.flags, 100);
        ASSERT_NE(block, nullptr);
        void* data = GlobalLock(block);
        EXPECT_EQ(data, block);
        EXPECT_EQ(GlobalSize(block), 100u);
        EXPECT_EQ(GlobalFlags(block), 0u);  // a fixed block is never locked
        EXPECT_EQ(GlobalHandle(data), block);
        if (c.zeroed) {
            EXPECT_TRUE(AllBytesAre(data, 100, 0));
        }
        // Writes all 100 bytes, so the unlock and the free below work on a block that has been
        // used to its end.
        std::memset(data, 0xAB, 100);
        // NO_ERROR is 0, so a non-zero value goes in first: reading 0 afterwards proves that
        // GlobalUnlock itself cleared it.
        SetLastError(ERROR_INVALID_DATA);
        // FALSE is no failure here. GlobalUnlock returns whether the block is still locked, and
        // the last error tells "not locked any more" (NO_ERROR) from a real refusal.
        EXPECT_FALSE(GlobalUnlock(block));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST_F(Memory, MoveableBlocksAreLockedAndCounted) {
    HGLOBAL block = GlobalAlloc(GHND, 64);
    ASSERT_NE(block, nullptr);
    // GlobalFlags packs the lock count together with the attribute flags, so the count has to be
    // masked out before it is compared.
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    void* data = GlobalLock(block);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, block);
    EXPECT_TRUE(AllBytesAre(data, 64, 0));
    EXPECT_EQ(GlobalHandle(data), block);
    EXPECT_EQ(GlobalHandle(block), nullptr);  // a handle is not the address of a block
    // A second lock gives the same address and raises the count to 2, so two unlocks are needed
    // before the block is free to move.
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);

    EXPECT_TRUE(GlobalUnlock(block));  // still locked once
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    // One unlock too many also returns FALSE, and only the last error differs: ERROR_NOT_LOCKED
    // instead of the NO_ERROR of the unlock that brought the count from 1 to 0.
    EXPECT_FALSE(GlobalUnlock(block));  // and not locked any more
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalSize(block), 64u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(Memory, ReallocationKeepsTheBytesAndMovesOnlyWhenAllowed) {
    // A moveable block, unlocked, may move; its handle stays.
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 16);
    // The lock is needed to reach the bytes, and the unlock after it brings the count back to 0;
    // with a lock left on, growing to 4096 bytes could be refused as it is further down.
    std::memset(GlobalLock(moveable), 0x5A, 16);
    GlobalUnlock(moveable);
    EXPECT_EQ(GlobalReAlloc(moveable, 4096, GMEM_ZEROINIT), moveable);
    // This lock is kept on purpose: the in-place cases that follow depend on a count above 0, and
    // `bytes` is the address they must not leave.
    auto* bytes = static_cast<unsigned char*>(GlobalLock(moveable));
    EXPECT_TRUE(AllBytesAre(bytes, 16, 0x5A));
    // GMEM_ZEROINIT on a reallocation covers just the added part: bytes 0 to 15 keep 0x5A and the
    // 4080 bytes from 16 on are 0.
    EXPECT_TRUE(AllBytesAre(bytes + 16, 4096 - 16, 0));
    EXPECT_EQ(GlobalSize(moveable), 4096u);
    // Locked, it can only change in place: shrinking works, growing does not.
    EXPECT_EQ(GlobalReAlloc(moveable, 100, 0), moveable);
    // Locking again is how the address is asked for; equal to `bytes`, it shows that shrinking
    // from 4096 to 100 did not move the block. The lock count is 2 from here on.
    EXPECT_EQ(GlobalLock(moveable), bytes);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(moveable, 1 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // A refused reallocation leaves the block as it was, at 100 bytes, and its handle stays valid.
    EXPECT_EQ(GlobalSize(moveable), 100u);
    // Freeing succeeds although both locks are still held.
    EXPECT_EQ(GlobalFree(moveable), nullptr);

    // A fixed block grows only with GMEM_MOVEABLE, and then may come back elsewhere.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 32);
    std::memset(fixed, 0x11, 32);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(fixed), 32u);
    // From here on only `grown` may be used. The block may have moved, and for a fixed block the
    // address is the handle, so `fixed` may name nothing any more.
    HGLOBAL grown = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    // Just the 32 old bytes are compared, because without GMEM_ZEROINIT the contents of the added
    // part are not promised.
    EXPECT_TRUE(AllBytesAre(grown, 32, 0x11));
    EXPECT_EQ(GlobalSize(grown), SIZE_T{1} << 20);
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST_F(Memory, EmptyMoveableBlockIsDiscardedUntilReallocated) {
    // Size 0 with GMEM_MOVEABLE yields a valid handle with no bytes behind it. Locking it fails
    // with ERROR_DISCARDED rather than ERROR_INVALID_HANDLE, which lets a caller tell an empty
    // block from a bad handle.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFlags(block) & GMEM_DISCARDED, GMEM_DISCARDED);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
    // Giving the discarded block a size revives it under the same handle, so handles stored
    // elsewhere stay good.
    EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_DISCARDED, 0u);
    void* data = GlobalLock(block);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(AllBytesAre(data, 8, 0));
    // The lock has to be given back first, since the discard that follows is meant for a block
    // with a lock count of 0.
    GlobalUnlock(block);
    // Reallocating an unlocked moveable block to nothing discards it again.
    EXPECT_EQ(GlobalReAlloc(block, 0, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    // A discarded block still owns its handle and has to be freed like any other.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(Memory, ModifyingAFixedBlockToMoveableGivesItAHandle) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 24);
    // With GMEM_MODIFY the call changes attributes, not the size: the 0 passed here is ignored,
    // and GlobalSize still gives 24 below.
    HGLOBAL handle = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(handle, fixed);
    EXPECT_EQ(GlobalLock(handle), fixed);  // the bytes stay where they were
    EXPECT_EQ(GlobalSize(handle), 24u);
    EXPECT_EQ(GlobalSize(fixed), 0u);  // the address is no handle any more
    GlobalUnlock(handle);
    // On a block that is already moveable, GMEM_MODIFY sets the new attribute and returns the
    // handle it was given.
    EXPECT_EQ(GlobalReAlloc(handle, 0, GMEM_MODIFY | GMEM_DISCARDABLE), handle);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_DISCARDABLE, GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalFree(handle), nullptr);
}

TEST_F(Memory, AnythingButALiveBlockIsRefused) {
    // Both blocks are freed before the table is built, so their handles are stale. Their addresses
    // may be in use again for something else by then; what matters is that no live block has them
    // as its handle.
    HGLOBAL freedFixed = GlobalAlloc(GMEM_FIXED, 8);
    GlobalFree(freedFixed);
    HGLOBAL freedMoveable = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalFree(freedMoveable);
    std::vector<char> heap(16);
    int onStack = 0;
    // Besides the stale handles these are a small made-up address, memory from the C++ heap, a
    // stack variable and INVALID_HANDLE_VALUE. The calls must find out that none is a block and
    // report it without crashing.
    const HGLOBAL bad[] = {reinterpret_cast<HGLOBAL>(0x1234),
                           freedFixed,
                           freedMoveable,
                           heap.data(),
                           &onStack,
                           INVALID_HANDLE_VALUE};
    for (HGLOBAL handle : bad) {
        SCOPED_TRACE(handle);
        SetLastError(0);
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(GlobalUnlock(handle));
        EXPECT_EQ(GlobalSize(handle), 0u);
        // GlobalFlags has no spare return value such as null, so it reports a bad handle with the
        // special value GMEM_INVALID_HANDLE.
        EXPECT_EQ(GlobalFlags(handle), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(handle, 8, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalHandle(handle), nullptr);
        // Cleared again because the calls above may have left ERROR_INVALID_HANDLE behind, which
        // would hide a GlobalFree that sets nothing.
        SetLastError(0);
        // GlobalFree returns null on success and the handle itself on failure, so getting `handle`
        // back means refused.
        EXPECT_EQ(GlobalFree(handle), handle);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(LocalFree(handle), handle);
        EXPECT_EQ(LocalLock(handle), nullptr);
    }
    // Freeing nothing succeeds, as on Windows.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST_F(Memory, UnknownFlagsAndImpossibleSizesAreRefused) {
    struct Case {
        UINT flags;
        SIZE_T size;
        DWORD error;
    };
    // The first three rows fail on their flags with an ordinary size of 8; GMEM_MODIFY belongs to
    // reallocation and is no way to allocate. The last two have good flags and sizes no machine
    // can supply. The largest SIZE_T is among them because adding anything to it wraps round to a
    // small number, which must not turn into a small block.
    const Case cases[] = {
        {0x0001, 8, ERROR_INVALID_PARAMETER},
        {GMEM_MODIFY, 8, ERROR_INVALID_PARAMETER},
        {0x8000, 8, ERROR_INVALID_PARAMETER},
        {GMEM_FIXED, ~SIZE_T{0}, ERROR_NOT_ENOUGH_MEMORY},
        {GMEM_MOVEABLE, ~SIZE_T{0} / 2, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SetLastError(0);
        EXPECT_EQ(GlobalAlloc(c.flags, c.size), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    // LocalAlloc has to check its own flags too, and answers with the same error.
    EXPECT_EQ(LocalAlloc(0x1000, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Memory, LocalBlocksBehaveAsGlobalOnes) {
    HLOCAL fixed = LocalAlloc(LPTR, 40);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(LocalLock(fixed), fixed);
    EXPECT_TRUE(AllBytesAre(fixed, 40, 0));
    EXPECT_EQ(LocalSize(fixed), 40u);
    EXPECT_EQ(LocalFree(fixed), nullptr);

    // LHND asks for a moveable, zeroed block, so handle and address differ, as with GHND.
    HLOCAL moveable = LocalAlloc(LHND, 12);
    void* data = LocalLock(moveable);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, moveable);
    EXPECT_TRUE(AllBytesAre(data, 12, 0));
    EXPECT_FALSE(LocalUnlock(moveable));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(LocalSize(moveable), 12u);
    EXPECT_EQ(LocalFree(moveable), nullptr);
    // The second free is answered with the handle itself, the sign of failure; the first one
    // returned null.
    EXPECT_EQ(LocalFree(moveable), moveable);  // freed twice
}

// --- Virtual memory. ---

MEMORY_BASIC_INFORMATION Query(const void* address) {
    // Starts zeroed, so a failed query returns empty fields rather than stray values. EXPECT is
    // used because a gtest ASSERT returns without a value and cannot stand in a function that
    // returns one.
    MEMORY_BASIC_INFORMATION info{};
    EXPECT_EQ(VirtualQuery(address, &info, sizeof info), sizeof info);
    return info;
}

TEST_F(Memory, ReservedRegionIsCommittedAndDecommittedPageWise) {
    // Taken from the system, since the page size differs between machines; offsets below are
    // counted in pages for the same reason.
    const SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
    constexpr SIZE_T kRegion = 1 << 20;
    auto* base =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(base) % 65536, 0u);
    // A reserved range has no access yet, so Protect is 0, while AllocationProtect remembers the
    // protection given at the reservation.
    MEMORY_BASIC_INFORMATION info = Query(base);
    EXPECT_EQ(info.State, MEM_RESERVE);
    EXPECT_EQ(info.Protect, 0u);
    EXPECT_EQ(info.RegionSize, kRegion);
    EXPECT_EQ(info.AllocationBase, base);
    EXPECT_EQ(info.AllocationProtect, PAGE_READWRITE);

    // Commit two pages from the middle of a page on: whole pages are committed.
    unsigned char* inside = base + 25 * page + 100;
    // With 4096-byte pages the request covers offsets 102500 to 106596. The start is rounded down
    // to 102400 (page 25) and the end up to 110592, so pages 25 and 26 are committed and the
    // returned address is the start of page 25, not `inside`.
    auto* committed =
        static_cast<unsigned char*>(VirtualAlloc(inside, page + 1, MEM_COMMIT, PAGE_READWRITE));
    EXPECT_EQ(committed, base + 25 * page);
    EXPECT_TRUE(AllBytesAre(committed, 2 * page, 0));
    std::memset(committed, 0x77, 2 * page);
    // An address within a page is rounded down to the page, and RegionSize counts from there to
    // the end of the run with the same state and protection: two pages here.
    info = Query(committed + 10);
    EXPECT_EQ(info.BaseAddress, committed);
    EXPECT_EQ(info.State, MEM_COMMIT);
    EXPECT_EQ(info.Protect, PAGE_READWRITE);
    EXPECT_EQ(info.RegionSize, 2 * page);
    EXPECT_EQ(info.Type, MEM_PRIVATE);
    EXPECT_EQ(Query(base).RegionSize, 25 * page);  // the reserved run before it

    // Committing again keeps the bytes; decommitting and committing gives zeros.
    ASSERT_EQ(VirtualAlloc(committed, page, MEM_COMMIT, PAGE_READWRITE), committed);
    // Both pages are compared, so committing the first one again has neither cleared it nor
    // touched its neighbour.
    EXPECT_TRUE(AllBytesAre(committed, 2 * page, 0x77));
    // Takes the first of the two pages back to reserved. The second stays committed, which splits
    // the run.
    EXPECT_TRUE(VirtualFree(committed, page, MEM_DECOMMIT));
    EXPECT_EQ(Query(committed).State, MEM_RESERVE);
    EXPECT_EQ(Query(committed + page).State, MEM_COMMIT);
    // The page returns read-only, so it is read below but not written; a write would fault. Zeros
    // in place of 0x77 show that the decommit really dropped the old contents.
    ASSERT_EQ(VirtualAlloc(committed, page, MEM_COMMIT, PAGE_READONLY), committed);
    EXPECT_TRUE(AllBytesAre(committed, page, 0));
    EXPECT_EQ(Query(committed).Protect, PAGE_READONLY);

    // Decommitting the whole region by its base and no size.
    EXPECT_TRUE(VirtualFree(base, 0, MEM_DECOMMIT));
    EXPECT_EQ(Query(committed).State, MEM_RESERVE);
    // MEM_RELEASE takes the base of the reservation and size 0, and gives up the whole range.
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    SetLastError(0);
    MEMORY_BASIC_INFORMATION gone{};
    // A released address is not described as free memory: the query returns 0 bytes and sets
    // ERROR_INVALID_ADDRESS.
    EXPECT_EQ(VirtualQuery(base, &gone, sizeof gone), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(Memory, ReserveAndCommitAtOnceGivesZeroedAlignedMemory) {
    // The sizes are less than a page, 4096 bytes, one byte more than the 64 KiB boundary step, and
    // 3 MiB. Alignment and zeroing must hold for each.
    for (SIZE_T size : {SIZE_T{1}, SIZE_T{4096}, SIZE_T{65537}, SIZE_T{3} << 20}) {
        SCOPED_TRACE(size);
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(block) % 65536, 0u);
        EXPECT_TRUE(AllBytesAre(block, size, 0));
        // Fills the block before its release, so that a later turn that gets the same memory back
        // would notice if it had not been zeroed.
        std::memset(block, 0xFF, size);
        EXPECT_EQ(Query(block).State, MEM_COMMIT);
        EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    }
    // Committing with no address reserves too.
    void* block = VirtualAlloc(nullptr, 100, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    // Releases the region but keeps the address in `block`, which the next step asks for by name.
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    // A freed address can be reserved again on purpose.
    EXPECT_EQ(VirtualAlloc(block, 100, MEM_RESERVE, PAGE_NOACCESS), block);
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(block, 100, MEM_RESERVE, PAGE_NOACCESS), nullptr);  // taken
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

TEST_F(Memory, VirtualRequestsThatCannotBeMetAreRefused) {
    // Reserved and not committed: the cases below need a live region of exactly 65536 bytes to
    // overrun or to free wrongly.
    auto* base = static_cast<char*>(VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    int onStack = 0;
    struct AllocCase {
        const char* name;
        void* address;
        SIZE_T size;
        DWORD type;
        DWORD protect;
        DWORD error;
    };
    // Each row has one thing wrong, so the error can be traced to it. For the commit past the end,
    // base + 60000 lies inside the region, but 60000 + 8192 = 68192 is beyond its 65536 bytes, and
    // the whole request is refused instead of being cut short.
    const AllocCase allocations[] = {
        {"no size", nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {"no type", nullptr, 4096, 0, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {"decommit as a type", nullptr, 4096, MEM_DECOMMIT, PAGE_READWRITE,
         ERROR_INVALID_PARAMETER},
        {"no protection", nullptr, 4096, MEM_COMMIT, 0, ERROR_INVALID_PARAMETER},
        {"two protections", nullptr, 4096, MEM_COMMIT, PAGE_READONLY | PAGE_READWRITE,
         ERROR_INVALID_PARAMETER},
        {"guard pages", nullptr, 4096, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD,
         ERROR_INVALID_PARAMETER},
        {"commit outside any region", &onStack, 4096, MEM_COMMIT, PAGE_READWRITE,
         ERROR_INVALID_ADDRESS},
        {"commit past the region's end", base + 60000, 8192, MEM_COMMIT, PAGE_READWRITE,
         ERROR_INVALID_ADDRESS},
        {"impossible size", nullptr, ~SIZE_T{0} - 4096, MEM_RESERVE, PAGE_READWRITE,
         ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const AllocCase& c : allocations) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(c.address, c.size, c.type, c.protect), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }

    struct FreeCase {
        const char* name;
        void* address;
        SIZE_T size;
        DWORD type;
        DWORD error;
    };
    // A release must give size 0 and the region's own base, and must not be combined with a
    // decommit. Bad arguments give ERROR_INVALID_PARAMETER; an address that does not fit the
    // request gives ERROR_INVALID_ADDRESS.
    const FreeCase frees[] = {
        {"release with a size", base, 65536, MEM_RELEASE, ERROR_INVALID_PARAMETER},
        {"release and decommit", base, 0, MEM_RELEASE | MEM_DECOMMIT, ERROR_INVALID_PARAMETER},
        {"unknown type", base, 0, 0x1, ERROR_INVALID_PARAMETER},
        {"release inside the region", base + 4096, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
        {"release of other memory", &onStack, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
        {"decommit of other memory", &onStack, 16, MEM_DECOMMIT, ERROR_INVALID_ADDRESS},
    };
    for (const FreeCase& c : frees) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(VirtualFree(c.address, c.size, c.type));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // This succeeds only if none of the refused calls above released the region.
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));  // released twice
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    MEMORY_BASIC_INFORMATION info{};
    // One byte short of the structure is refused. The region is already gone, so ERROR_BAD_LENGTH
    // also shows that the length is checked before the address.
    EXPECT_EQ(VirtualQuery(base, &info, sizeof info - 1), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
}

// --- The machine. ---

TEST_F(Memory, SystemInfoShowsTheRealMachine) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    // An upper limit rather than an exact match: fewer processors may be reported than the system
    // has configured.
    EXPECT_LE(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_CONF)));
    // The mask has one bit for each processor and at most 64 bits, so beyond 64 processors its bit
    // count could not equal the number.
    if (info.dwNumberOfProcessors <= 64) {
        EXPECT_EQ(std::bitset<64>(info.dwActiveProcessorMask).count(), info.dwNumberOfProcessors);
    }
    EXPECT_LT(info.lpMinimumApplicationAddress, info.lpMaximumApplicationAddress);
#if defined(__x86_64__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info.dwProcessorType, static_cast<DWORD>(PROCESSOR_AMD_X8664));
#endif
}

TEST_F(Memory, MemoryStatusGivesTheRealFiguresAndChecksItsLength) {
    // The word `struct` is needed because the function sysinfo has the same name and hides the
    // type.
    struct sysinfo machine {};
    ASSERT_EQ(sysinfo(&machine), 0);
    // The kernel counts memory in units of mem_unit bytes: 4194304 units of 4096 bytes are 16 GiB.
    // Widening before the multiplication keeps the product from overflowing where totalram is 32
    // bits wide.
    const DWORDLONG totalPhysical = DWORDLONG{machine.totalram} * machine.mem_unit;

    MEMORYSTATUSEX status{};
    // The caller states the size of its structure, and the call is refused unless it matches.
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(status.dwLength, 64u);
    EXPECT_EQ(status.ullTotalPhys, totalPhysical);
    EXPECT_GT(status.ullAvailPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
    EXPECT_GT(status.ullAvailVirtual, 0u);
    // Strictly less, because the running process already occupies part of its address space.
    EXPECT_LT(status.ullAvailVirtual, status.ullTotalVirtual);

    // 63 and 65 lie directly beside the right length of 64, so a check for "at least" or "at most"
    // would be caught as well as a missing one.
    for (DWORD length : {DWORD{0}, DWORD{32}, DWORD{63}, DWORD{65}}) {
        MEMORYSTATUSEX wrong{};
        wrong.dwLength = length;
        SetLastError(0);
        EXPECT_FALSE(GlobalMemoryStatusEx(&wrong)) << length;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        // A refused call leaves the figures untouched.
        EXPECT_EQ(wrong.ullTotalPhys, 0u);
    }

    // The older call differs: dwLength is filled in by the function, so it may be 0 beforehand.
    MEMORYSTATUS older{};
    GlobalMemoryStatus(&older);
    EXPECT_EQ(older.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(older.dwTotalPhys, totalPhysical);
}

}  // namespace
