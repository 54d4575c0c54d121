// Handles and the last-error value: bad handles are refused with the Windows error, the last
// error belongs to each thread, and the clock can be scaled and moved forward.
#include <gtest/gtest.h>

#include <thread>

#include "windows.h"
#include "tovex/clock.h"

using tovex::platform::Clock;

TEST(Handles, BadHandlesAreRefusedWithInvalidHandle) {
    const HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7777),
                          reinterpret_cast<HANDLE>(0x1001)};
    for (HANDLE handle : bad) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST(Handles, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Clock, AdvanceMovesTimeAtOnce) {
    const auto before = Clock::NowMs();
    Clock::Advance(20000);
    EXPECT_GE(Clock::NowMs() - before, 20000u);
}

TEST(Clock, ScaleMakesLongWaitsShort) {
    Clock::SetScale(1000.0);
    const auto before = Clock::NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(Clock::NowMs() - before, 5000u);
    Clock::SetScale(1.0);
    EXPECT_EQ(Clock::Scale(), 1.0);
}
