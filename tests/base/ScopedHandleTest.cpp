// Scoped handles: a holder closes the handle it holds exactly once, when it ends or takes
// another; a released or moved handle is closed by its new owner only; the "none" value is
// never closed. The Win32 form closes real kernel handles of the stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/ScopedHandle.h"
#include "tovex/ScopedWin32Handle.h"
#include "windows.h"

namespace {

using tovex::base::ScopedHandle;
using tovex::base::ScopedWin32Handle;

// Handles are small numbers; -1 is none. Every close is recorded.
std::vector<int> closed;

struct CountingTraits {
    using Handle = int;
    static Handle Invalid() { return -1; }
    static bool IsValid(Handle handle) { return handle >= 0; }
    static void Close(Handle handle) { closed.push_back(handle); }
};
using Holder = ScopedHandle<CountingTraits>;

class ScopedHandleTest : public testing::Test {
protected:
    void SetUp() override { closed.clear(); }
};

TEST_F(ScopedHandleTest, ClosesOnceWhenItEnds) {
    {
        Holder holder(7);
        EXPECT_TRUE(holder.IsValid());
        EXPECT_EQ(holder.Get(), 7);
        EXPECT_TRUE(closed.empty());
    }
    EXPECT_EQ(closed, std::vector<int>{7});
}

TEST_F(ScopedHandleTest, ResetClosesTheHandleHeldFirst) {
    Holder holder(1);
    holder.Reset(2);
    EXPECT_EQ(closed, std::vector<int>{1});
    holder.Reset();
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(holder.Get(), -1);
    holder.Reset();  // nothing left to close
    EXPECT_EQ(closed.size(), 2u);
}

TEST_F(ScopedHandleTest, ReleasedAndMovedHandlesAreClosedByTheirNewOwnerOnly) {
    Holder first(3);
    EXPECT_EQ(first.Release(), 3);
    EXPECT_FALSE(first.IsValid());

    Holder source(4);
    Holder target(std::move(source));
    Holder assigned(5);
    assigned = std::move(target);  // 5 is closed, 4 changes hands
    EXPECT_EQ(closed, std::vector<int>{5});
    EXPECT_FALSE(source.IsValid());
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(assigned.Get(), 4);
    assigned.Reset();
    EXPECT_EQ(closed, (std::vector<int>{5, 4}));
}

TEST_F(ScopedHandleTest, TheNoneValueIsNeverClosed) {
    { Holder empty; }
    { Holder invalid(-5); }
    EXPECT_TRUE(closed.empty());
}

TEST(ScopedStdioFile, ClosingFlushesTheStream) {
    char path[] = "/tmp/tovex-scoped-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    {
        tovex::base::ScopedStdioFile file(std::fopen(path, "w"));
        ASSERT_TRUE(file.IsValid());
        ASSERT_GE(std::fputs("kept", file.Get()), 0);
    }
    // The bytes reach the file only once the holder has closed the stream.
    std::ifstream written(path);
    std::string text;
    written >> text;
    EXPECT_EQ(text, "kept");
    unlink(path);
}

TEST(ScopedWin32Handle, ClosesTheKernelHandle) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    { ScopedWin32Handle holder(event); }
    // Handle values are never reused, so a second close must find nothing.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ScopedWin32Handle, BothFailureValuesMeanNone) {
    EXPECT_FALSE(ScopedWin32Handle().IsValid());
    EXPECT_FALSE(ScopedWin32Handle(nullptr).IsValid());
    EXPECT_FALSE(ScopedWin32Handle(INVALID_HANDLE_VALUE).IsValid());
}

}  // namespace
