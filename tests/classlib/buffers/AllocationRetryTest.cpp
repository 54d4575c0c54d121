// The class library's allocations that try again when memory runs out: a first attempt that
// succeeds never reads the machine's memory status; a failed one reads it once for the retry
// policy, pauses on the platform clock and tries again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "TestMachine.h"
#include "buffers/CBuffer.h"
#include "buffers/CLargeBuffer.h"
#include "buffers/MemoryRetryPolicy.h"
#include "image/CImageInfo.h"
#include "tovex/clock.h"
#include "tovex/memory_testing.h"
#include "tovex/wait_testing.h"
#include "windows.h"

namespace {

using AllocationRetryTest = TestMachine;

// One allocation of each kind; true when it gave its memory.
struct RetriedAllocation {
    std::string name;
    std::function<bool()> allocate;
};

std::vector<RetriedAllocation> RetriedAllocations() {
    return {
        {"CImageInfo::AllocateBuffer",
         [] {
             CImageInfo image;
             return image.AllocateBuffer(64, 64, 16, 8, 1, PIXEL_ORDER) != nullptr &&
                    image.GetPtr() != nullptr;
         }},
        // Blocks above the heap's limit come from VirtualAlloc.
        {"CBuffer::AllocateMemory",
         [] {
             CBuffer buffer;
             const auto size = static_cast<DWORD>(CBuffer::kLargestHeapBlock * 2);
             return buffer.SetSize(size) && buffer.GetSize() == size;
         }},
        {"CLargeBuffer::Write",
         [] {
             CLargeBuffer buffer;
             buffer.SetMemoryLimit(0x100000);
             const std::vector<BYTE> bytes(4096, 0x5A);
             buffer.Write(bytes.data(), static_cast<DWORD>(bytes.size()), false);
             return buffer.GetSize() == bytes.size();
         }},
    };
}

TEST_F(AllocationRetryTest, TheMemoryStatusIsReadOnlyAfterAFailedAttempt) {
    tovex::platform::AutoAdvancingClock clock;
    for (const RetriedAllocation& allocation : RetriedAllocations()) {
        SCOPED_TRACE(allocation.name);
        std::uint64_t reads = tovex::platform::MemoryStatusReadCount();
        ASSERT_TRUE(allocation.allocate());
        EXPECT_EQ(tovex::platform::MemoryStatusReadCount(), reads);

        // Two failures: the policy is read once, and each failure is followed by its pause.
        tovex::platform::FailVirtualAllocations(2);
        reads = tovex::platform::MemoryStatusReadCount();
        const auto before = tovex::platform::Clock::NowMs();
        EXPECT_TRUE(allocation.allocate());
        tovex::platform::FailVirtualAllocations(0);
        EXPECT_EQ(tovex::platform::MemoryStatusReadCount(), reads + 1);
        EXPECT_EQ(tovex::platform::Clock::NowMs() - before, 2u * 5000u);
    }
}

TEST_F(AllocationRetryTest, EveryAttemptOfThePolicyIsMadeBeforeTheAllocationFails) {
    tovex::platform::AutoAdvancingClock clock;
    DWORD pause = 0;
    const int attempts = GetMemoryRetryPolicy(&pause);
    ASSERT_GE(attempts, 3);
    for (const RetriedAllocation& allocation : RetriedAllocations()) {
        SCOPED_TRACE(allocation.name);
        // One failure more than the policy's attempts: the last one is left armed.
        tovex::platform::FailVirtualAllocations(attempts + 1);
        const auto before = tovex::platform::Clock::NowMs();
        bool allocated = true;
        try {
            allocated = allocation.allocate();
        } catch (int code) {
            EXPECT_EQ(code, PIX_ERR_NOMEM);
            allocated = false;
        }
        EXPECT_FALSE(allocated);
        EXPECT_EQ(tovex::platform::Clock::NowMs() - before,
                  static_cast<std::uint64_t>(attempts) * pause);
        // Exactly the policy's attempts were made: one armed failure is still waiting.
        LPVOID probe = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        EXPECT_EQ(probe, nullptr);
        tovex::platform::FailVirtualAllocations(0);
        if (probe != nullptr) {
            VirtualFree(probe, 0, MEM_RELEASE);
        }
    }
}

}  // namespace
