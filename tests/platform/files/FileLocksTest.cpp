// Byte-range locks: which locks exclude which (exclusive and shared, through the same and
// another handle, ranges of no bytes, ranges far past the end), unlocks that must name a
// locked range exactly, stacked shared locks, locks given up with the last handle of their
// opener, refused requests, LockFileEx reporting through its OVERLAPPED and waiting for a
// range, and locks held against another process, also one that dies holding them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "SyncTestMachine.h"
#include "support/HelperProcess.h"
#include "tovex/wait_testing.h"
#include "windows.h"

namespace {

using tovex::test::HelperProcess;

// The helper process gets this same path on its command line, so locks taken there and locks taken
// here meet on one file.
constexpr const char* kFile = "C:\\locked.bin";
// The largest 64-bit value. Used as a length from offset 0 it covers every offset except this last
// one, since the range ends at offset + length - 1.
constexpr ULONGLONG kLastOffset = 0xFFFFFFFFFFFFFFFFull;

// Each test starts from a closed 16-byte file and opens its own handles with Open. Lock, Unlock,
// LockEx and LockShared below turn the Win32 calls into plain error numbers, so a test can compare
// a refusal and a success in the same way.
class FileLocks : public SyncTestMachine {
protected:
    // The handle used for writing is closed again before the test body starts, so the only openers
    // and locks in a test are its own. The ranges the tests lock often reach beyond the 16 bytes,
    // which locking allows.
    void SetUp() override {
        SyncTestMachine::SetUp();
        HANDLE file = Open();
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, "0123456789abcdef", 16, &written, nullptr));
        CloseHandle(file);
    }

    // Each call makes a separate opener, and locks belong to the opener, so two calls give two
    // parties that can exclude each other. Sharing both reading and writing keeps the opens
    // themselves from clashing, which leaves the byte ranges as the only source of conflict. An
    // access of 0 still opens the file but gives a handle that may not lock.
    static HANDLE Open(DWORD access = GENERIC_READ | GENERIC_WRITE) {
        return CreateFileA(kFile, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// The lock calls take 64-bit offsets and lengths as two 32-bit halves. For (1 << 40) + (1 << 33) -
// 1, which is 0x101FFFFFFFF, High gives 0x101 and Low gives 0xFFFFFFFF.
DWORD High(ULONGLONG value) {
    return static_cast<DWORD>(value >> 32);
}

// The conversion to an unsigned 32-bit type simply drops the upper half.
DWORD Low(ULONGLONG value) {
    return static_cast<DWORD>(value);
}

// Each gives the error of the call, 0 when it succeeded.
DWORD Lock(HANDLE file, ULONGLONG offset, ULONGLONG length) {
    // LockFile asks for an exclusive lock and never waits: a conflict comes back as an error.
    // GetLastError is read only on failure and directly after the call, before anything else can
    // overwrite it.
    return LockFile(file, Low(offset), High(offset), Low(length), High(length)) ? 0
                                                                                : GetLastError();
}

// The offset and length must repeat those of an earlier lock; part of a locked range is refused
// with ERROR_NOT_LOCKED.
DWORD Unlock(HANDLE file, ULONGLONG offset, ULONGLONG length) {
    return UnlockFile(file, Low(offset), High(offset), Low(length), High(length)) ? 0
                                                                                  : GetLastError();
}

// The OVERLAPPED carries only the offset and has no event. It may live on the stack because the
// handles from Open are not opened for overlapped use, so LockFileEx is finished with it when it
// returns. Without LOCKFILE_FAIL_IMMEDIATELY in the flags this call blocks until the range is
// free.
DWORD LockEx(HANDLE file, DWORD flags, ULONGLONG offset, ULONGLONG length) {
    OVERLAPPED at{};
    at.u.s.Offset = Low(offset);
    at.u.s.OffsetHigh = High(offset);
    return LockFileEx(file, flags, 0, Low(length), High(length), &at) ? 0 : GetLastError();
}

// Leaving out LOCKFILE_EXCLUSIVE_LOCK makes the lock shared. The immediate failure flag turns a
// conflict into an error number instead of a test that hangs.
DWORD LockShared(HANDLE file, ULONGLONG offset, ULONGLONG length) {
    return LockEx(file, LOCKFILE_FAIL_IMMEDIATELY, offset, length);
}

TEST_F(FileLocks, ExclusiveLocksOverlapNothingAndSharedOnesOnlySharedOrTheirOwn) {
    struct Range {
        bool exclusive;
        ULONGLONG offset;
        ULONGLONG length;
    };
    struct Case {
        const char* what;
        // True makes one handle take both ranges, which shows that an opener's own exclusive lock
        // still refuses a second exclusive one but lets a shared one through.
        bool sameHandle;
        Range first;
        Range second;
        DWORD expected;
    };
    // Ranges are counted as offset and length: 0+10 covers bytes 0 to 9, so 5+10 overlaps it and
    // 10+10 does not. The far case probes the last locked byte; its length of 1 << 33 has a low
    // half of 0, so losing the high half would leave an empty range and no conflict. The last case
    // probes offset 1 << 63, which would be negative if offsets were compared as signed numbers.
    const Case cases[] = {
        {"exclusive over exclusive", false, {true, 0, 10}, {true, 5, 10}, ERROR_LOCK_VIOLATION},
        {"exclusive beside exclusive", false, {true, 0, 10}, {true, 10, 10}, 0},
        {"shared over shared", false, {false, 0, 10}, {false, 5, 10}, 0},
        {"exclusive over shared", false, {false, 0, 10}, {true, 9, 1}, ERROR_LOCK_VIOLATION},
        {"shared over exclusive", false, {true, 0, 10}, {false, 0, 1}, ERROR_LOCK_VIOLATION},
        {"exclusive over own exclusive", true, {true, 0, 10}, {true, 0, 10}, ERROR_LOCK_VIOLATION},
        {"shared over own exclusive", true, {true, 0, 10}, {false, 2, 3}, 0},
        {"exclusive over own shared", true, {false, 0, 10}, {true, 2, 3}, ERROR_LOCK_VIOLATION},
        {"no bytes inside an exclusive lock", false, {true, 0, 10}, {true, 5, 0}, 0},
        {"far past the end of the file",
         false,
         {true, 1ull << 40, 1ull << 33},
         {true, (1ull << 40) + (1ull << 33) - 1, 1},
         ERROR_LOCK_VIOLATION},
        {"every offset but the last",
         false,
         {true, 0, kLastOffset},
         {true, 1ull << 63, 1},
         ERROR_LOCK_VIOLATION},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        HANDLE first = Open();
        HANDLE second = test.sameHandle ? first : Open();
        auto take = [](HANDLE file, const Range& range) {
            return LockEx(
                file, LOCKFILE_FAIL_IMMEDIATELY | (range.exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0),
                range.offset, range.length);
        };
        // The first lock must be in place, or the expected result of the second would say nothing
        // about exclusion.
        ASSERT_EQ(take(first, test.first), 0u);
        EXPECT_EQ(take(second, test.second), test.expected);
        // Closing the handles also drops their locks, so the next case starts with an unlocked
        // file. When both names stand for one handle it is closed only once.
        CloseHandle(first);
        if (second != first)
            CloseHandle(second);
    }
}

TEST_F(FileLocks, AnUnlockNamesExactlyARangeItsHandleLocked) {
    HANDLE owner = Open();
    HANDLE other = Open();
    ASSERT_EQ(Lock(owner, 0, 10), 0u);
    struct Step {
        HANDLE file;
        ULONGLONG offset;
        ULONGLONG length;
        DWORD expected;
    };
    // The steps run in order against the single lock 0+10. The first four name a part of it, more
    // than it, or the wrong opener, and must leave it in place so that the fifth can release it.
    // The sixth repeats the fifth and finds nothing left to unlock.
    const Step steps[] = {
        {owner, 0, 5, ERROR_NOT_LOCKED},
        {owner, 0, 20, ERROR_NOT_LOCKED},
        {owner, 5, 5, ERROR_NOT_LOCKED},
        {other, 0, 10, ERROR_NOT_LOCKED},
        {owner, 0, 10, 0},
        {owner, 0, 10, ERROR_NOT_LOCKED},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.offset) + "+" + std::to_string(step.length));
        EXPECT_EQ(Unlock(step.file, step.offset, step.length), step.expected);
    }
    // The other opener can take the whole range only if the one successful unlock really released
    // it.
    EXPECT_EQ(Lock(other, 0, 10), 0u);
    CloseHandle(owner);
    CloseHandle(other);
}

TEST_F(FileLocks, SharedLocksOfOneRangeStackUntilEachIsUnlocked) {
    HANDLE reader = Open();
    HANDLE writer = Open();
    // The same handle locks the same range twice, which counts as two locks and needs two unlocks.
    ASSERT_EQ(LockShared(reader, 0, 10), 0u);
    ASSERT_EQ(LockShared(reader, 0, 10), 0u);
    EXPECT_EQ(Lock(writer, 0, 10), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(Unlock(reader, 0, 10), 0u);
    // One of the two shared locks is still held here, so the writer is refused just as before the
    // first unlock.
    EXPECT_EQ(Lock(writer, 0, 10), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(Unlock(reader, 0, 10), 0u);
    EXPECT_EQ(Lock(writer, 0, 10), 0u);
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(FileLocks, LocksGoWithTheLastHandleOfTheirOpener) {
    HANDLE owner = Open();
    HANDLE other = Open();
    ASSERT_EQ(Lock(owner, 0, 10), 0u);
    // A second range, bytes 20 to 24, is there for the duplicate to unlock while 0 to 9 stays
    // locked.
    ASSERT_EQ(Lock(owner, 20, 5), 0u);
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), owner, GetCurrentProcess(), &duplicate, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    // A duplicated handle is the same opener: it may unlock, and keeps the locks alive.
    EXPECT_EQ(Unlock(duplicate, 20, 5), 0u);
    CloseHandle(owner);
    // The original handle is closed but the duplicate is still open, so byte 0 must still be
    // locked.
    EXPECT_EQ(Lock(other, 0, 1), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    CloseHandle(duplicate);
    // This range runs over bytes 0 to 29 and so crosses both ranges the owner had locked; it
    // succeeds only when neither is held any longer.
    EXPECT_EQ(Lock(other, 0, 30), 0u);
    CloseHandle(other);
}

TEST_F(FileLocks, RefusesBadHandlesRangesAndArguments) {
    HANDLE file = Open();
    // Opening with no access rights works, as asserted below; it is the lock request that is
    // turned down, with ERROR_ACCESS_DENIED.
    HANDLE noAccess = Open(0);
    ASSERT_NE(noAccess, INVALID_HANDLE_VALUE);
    // This handle is opened after the others and closed at once. A handle value may be given out
    // again, so opening another file after the close could make it valid.
    HANDLE closed = Open();
    CloseHandle(closed);
    OVERLAPPED at{};
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        DWORD expected;
    };
    // The range case starts at the last offset, 0xFFFFFFFFFFFFFFFF, and asks for 2 bytes, one more
    // than can be addressed. The flag 4 is the first bit beyond LOCKFILE_FAIL_IMMEDIATELY (1) and
    // LOCKFILE_EXCLUSIVE_LOCK (2).
    const Case cases[] = {
        {"closed handle", [&] { return LockFile(closed, 0, 0, 1, 0); }, ERROR_INVALID_HANDLE},
        {"unlock of a closed handle", [&] { return UnlockFile(closed, 0, 0, 1, 0); },
         ERROR_INVALID_HANDLE},
        {"no read or write access", [&] { return LockFile(noAccess, 0, 0, 1, 0); },
         ERROR_ACCESS_DENIED},
        {"range past the last offset",
         [&] { return LockFile(file, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0); }, ERROR_INVALID_LOCK_RANGE},
        {"reserved not 0", [&] { return LockFileEx(file, 0, 1, 1, 0, &at); },
         ERROR_INVALID_PARAMETER},
        {"unknown flag", [&] { return LockFileEx(file, 4, 0, 1, 0, &at); },
         ERROR_INVALID_PARAMETER},
        {"no OVERLAPPED", [&] { return LockFileEx(file, 0, 0, 1, 0, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"unlock without OVERLAPPED", [&] { return UnlockFileEx(file, 0, 1, 0, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Clearing the last error makes sure the number checked below was set by this call and not
        // by the case before it.
        SetLastError(0);
        EXPECT_FALSE(test.call());
        EXPECT_EQ(GetLastError(), test.expected);
    }
    // None of them left a lock behind.
    EXPECT_EQ(Lock(Open(), 0, kLastOffset), 0u);
    CloseHandle(noAccess);
    CloseHandle(file);
}

TEST_F(FileLocks, LockFileExTakesItsOffsetFromTheOverlappedAndReportsThere) {
    HANDLE owner = Open();
    HANDLE other = Open();
    // A manual-reset event that starts unsignaled: only the lock request can have set it by the
    // time it is checked, and the check does not reset it.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED at{};
    at.u.s.Offset = 4;
    // A value other than 0 beforehand, so that the 0 found afterwards must have been stored by
    // LockFileEx as its success status.
    at.Internal = 0x12345;
    at.hEvent = event;
    ASSERT_TRUE(
        LockFileEx(owner, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at));
    EXPECT_EQ(at.Internal, 0u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Offset 4 with length 4 locks bytes 4 to 7. Bytes 0 to 3 are therefore free and byte 7 is
    // taken, which shows that the offset came from the OVERLAPPED.
    EXPECT_EQ(Lock(other, 0, 4), 0u);
    EXPECT_EQ(Lock(other, 7, 1), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    // UnlockFileEx also reads its offset from the OVERLAPPED, so the structure must still hold 4
    // here to name the locked range.
    EXPECT_TRUE(UnlockFileEx(owner, 0, 4, 0, &at));
    EXPECT_EQ(Lock(other, 7, 1), 0u);
    CloseHandle(event);
    CloseHandle(owner);
    CloseHandle(other);
}

TEST_F(FileLocks, LockFileExWithoutFailImmediatelyWaitsUntilTheRangeIsFree) {
    HANDLE owner = Open();
    HANDLE waiter = Open();
    ASSERT_EQ(Lock(owner, 0, 10), 0u);
    std::atomic<bool> returned{false};
    // Starts at 1 so that a 0 can only come from LockEx. It needs no atomic, because the test
    // reads it only after the join.
    DWORD result = 1;
    tovex::platform::TestThread waiting([&] {
        result = LockEx(waiter, LOCKFILE_EXCLUSIVE_LOCK, 5, 1);
        returned = true;
    });
    // The owner may unlock only once the other thread is waiting. An earlier unlock would let the
    // request succeed straight away and prove nothing about waiting.
    EXPECT_TRUE(tovex::platform::WaitUntilThreadWaits(waiting.Id()));
    EXPECT_FALSE(returned);
    EXPECT_EQ(Unlock(owner, 0, 10), 0u);
    waiting.join();
    EXPECT_EQ(result, 0u);
    // Byte 5 now belongs to the waiter, so the former owner is the one refused.
    EXPECT_EQ(Lock(owner, 5, 1), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    CloseHandle(owner);
    CloseHandle(waiter);
}

TEST_F(FileLocks, LocksHoldAgainstAnotherProcessUntilItEndsOrDies) {
    HANDLE file = Open();
    {
        HelperProcess holder("platform_helper", {"lock-file", kFile, "2", "0", "10"});  // exclusive
        ASSERT_TRUE(holder.Started());
        // The helper prints the error number of its lock request, 0 for success. Reading the line
        // also makes this process wait until the lock is held before it probes the range.
        ASSERT_EQ(holder.ReadLine(), "locked 0");
        EXPECT_EQ(Lock(file, 5, 10), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
        EXPECT_EQ(LockShared(file, 0, 1), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
        // Bytes 10 to 14 lie just past the helper's range, so another process locks them without
        // conflict.
        EXPECT_EQ(Lock(file, 10, 5), 0u);
        holder.Kill();  // dies holding the range
        // The range is tried again only after the killed process has ended, since its locks go
        // when its handles are closed.
        holder.Wait();
    }
    EXPECT_EQ(Lock(file, 0, 10), 0u);
    // This drops the locks on 0 to 9 and on 10 to 14. The second must be gone for the helper's
    // request for 10+10 below to succeed.
    CloseHandle(file);

    // Locks of this process, one of them through a handle that may only read.
    HANDLE reader = Open(GENERIC_READ);
    ASSERT_EQ(LockShared(reader, 0, 10), 0u);
    // LockFile takes an exclusive lock here although the handle has read access only; either read
    // or write access is enough for both kinds of lock.
    ASSERT_EQ(Lock(reader, 20, 10), 0u);
    struct Case {
        const char* flags;
        const char* offset;
        const char* length;
        const char* expected;
    };
    // The first field is the flag value, 2 for exclusive and 0 for shared, and 33 is
    // ERROR_LOCK_VIOLATION. Against the shared 0 to 9 an exclusive request fails and a shared one
    // succeeds; against the exclusive 20 to 29 even a shared one fails; 10 to 19 lies between them
    // and is free.
    const Case cases[] = {
        {"2", "0", "1", "locked 33"},
        {"0", "0", "1", "locked 0"},
        {"0", "25", "1", "locked 33"},
        {"2", "10", "10", "locked 0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.flags) + " " + test.offset + "+" + test.length);
        HelperProcess helper("platform_helper",
                             {"lock-file", kFile, test.flags, test.offset, test.length});
        ASSERT_TRUE(helper.Started());
        EXPECT_EQ(helper.ReadLine(), test.expected);
        helper.CloseInput();
        // The helper ends with 0 even when its lock was refused, so the refusal shows only in the
        // printed line.
        EXPECT_EQ(helper.Wait(), 0);
    }
    CloseHandle(reader);
}

}  // namespace
