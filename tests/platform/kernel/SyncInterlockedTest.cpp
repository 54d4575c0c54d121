// Interlocked operations return what Windows returns (the new value for increment and
// decrement, the old one for exchanges), wrap around like 32- and 64-bit integers, and are
// atomic between threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "synchapi.h"

// Checks single operations against tables that give the value returned and the value left in
// memory, since an operation can get one right and the other wrong. The 32-bit table starts from a
// value of its own in each row, the 64-bit table from one shared constant, and the pointer test
// chains its steps on one variable. A last test lets several threads add to shared counters and
// compares the totals after joining them.
TEST(Interlocked, ThirtyTwoBitOperationsReturnWhatWindowsReturns) {
    struct Case {
        const char* title;
        LONG before;
        // Wrapping the calls in one function type lets operations with different numbers of
        // operands share a table; the extra operands are fixed inside each lambda.
        std::function<LONG(volatile LONG*)> operation;
        LONG returned;
        LONG after;
    };
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    const Case cases[] = {
        {"increment", 5, [](volatile LONG* v) { return InterlockedIncrement(v); }, 6, 6},
        {"increment wraps", kMax, [](volatile LONG* v) { return InterlockedIncrement(v); }, kMin,
         kMin},
        {"decrement", 5, [](volatile LONG* v) { return InterlockedDecrement(v); }, 4, 4},
        {"decrement wraps", kMin, [](volatile LONG* v) { return InterlockedDecrement(v); }, kMax,
         kMax},
        {"exchange", 5, [](volatile LONG* v) { return InterlockedExchange(v, -9); }, 5, -9},
        {"exchange-add", 5, [](volatile LONG* v) { return InterlockedExchangeAdd(v, -7); }, 5, -2},
        {"compare-exchange, equal", 5,
         [](volatile LONG* v) { return InterlockedCompareExchange(v, 11, 5); }, 5, 11},
        {"compare-exchange, different", 5,
         [](volatile LONG* v) { return InterlockedCompareExchange(v, 11, 4); }, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh variable for each row keeps the result of one operation from becoming the input
        // of the next.
        volatile LONG value = c.before;
        EXPECT_EQ(c.operation(&value), c.returned);
        EXPECT_EQ(value, c.after);
    }
}

TEST(Interlocked, SixtyFourBitOperationsUseTheWholeWidth) {
    // 2^40 has only zeros in its low 32 bits, so an operation that handled just that half would
    // show: an increment would return 1 instead of 2^40 + 1, and adding 2^40 would add nothing.
    constexpr LONG64 kBig = LONG64{1} << 40;
    struct Case {
        const char* title;
        std::function<LONG64(volatile LONG64*)> operation;
        LONG64 returned;
        LONG64 after;
    };
    const Case cases[] = {
        {"increment", [](volatile LONG64* v) { return InterlockedIncrement64(v); }, kBig + 1,
         kBig + 1},
        {"decrement", [](volatile LONG64* v) { return InterlockedDecrement64(v); }, kBig - 1,
         kBig - 1},
        {"exchange", [](volatile LONG64* v) { return InterlockedExchange64(v, 3); }, kBig, 3},
        {"exchange-add", [](volatile LONG64* v) { return InterlockedExchangeAdd64(v, kBig); }, kBig,
         2 * kBig},
        {"compare-exchange, equal",
         [](volatile LONG64* v) { return InterlockedCompareExchange64(v, 7, kBig); }, kBig, 7},
        {"compare-exchange, different",
         [](volatile LONG64* v) { return InterlockedCompareExchange64(v, 7, kBig + 1); }, kBig,
         kBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        volatile LONG64 value = kBig;
        EXPECT_EQ(c.operation(&value), c.returned);
        EXPECT_EQ(value, c.after);
    }
}

TEST(Interlocked, PointerOperationsReturnTheOldPointer) {
    int a = 0;
    int b = 0;
    // The volatile applies to the pointer being exchanged and not to the int it points at, which
    // is the form the pointer operations take.
    PVOID volatile target = &a;
    EXPECT_EQ(InterlockedExchangePointer(&target, &b), &a);
    EXPECT_EQ(target, &b);
    // The target holds &b by now, so comparing with &a stores nothing and the call still reports
    // the current pointer. The next exchange compares with &b and does store.
    EXPECT_EQ(InterlockedCompareExchangePointer(&target, &a, &a), &b) << "not equal: kept";
    EXPECT_EQ(target, &b);
    EXPECT_EQ(InterlockedCompareExchangePointer(&target, &a, &b), &b);
    EXPECT_EQ(target, &a);
}

TEST(Interlocked, IncrementsFromManyThreadsAreNeverLost) {
    volatile LONG count = 0;
    volatile LONG64 wide = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                InterlockedIncrement(&count);
                // Adding 2 makes the wide total differ from the narrow one: 4 * 20000 = 80000
                // increments there and 160000 here. A lost update in either counter leaves its
                // total too small.
                InterlockedExchangeAdd64(&wide, 2);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(count, kThreads * kRounds);
    EXPECT_EQ(wide, 2 * kThreads * kRounds);
}
