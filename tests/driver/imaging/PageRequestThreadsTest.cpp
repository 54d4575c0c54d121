// Two wrappers on two threads each get their own page request record: the record is made per
// call, never shared.
#include <gtest/gtest.h>

#include <atomic>

#include "imaging/wrappers/CFilterImageHolder.h"
#include "tovex/wait_testing.h"

namespace {

// The two wrappers differ only in the resolution they request, so a value that slipped over from
// the other thread's record is recognisable.
class HundredDpi : public CFilterImageHolder {
public:
    FilterPageRequest IpDefaultParam() const override { return OneBitPageRequest(100); }
};

class ThreeHundredDpi : public CFilterImageHolder {
public:
    FilterPageRequest IpDefaultParam() const override { return OneBitPageRequest(300); }
};

TEST(PageRequestThreads, TwoWrappersOnTwoThreadsGetTheirOwnRecords) {
    std::atomic<int> wrong{0};
    auto run = [&wrong](const CFilterImageHolder& wrapper, LONG resolution) {
        for (int round = 0; round < 2000; ++round) {
            const FilterPageRequest record = wrapper.IpDefaultParam();
            // Both words must carry the wrapper's own resolution. Mismatches are only counted here
            // and judged after the threads' block has ended, where the wrappers they refer to are
            // still alive.
            if (record.Word(5) != resolution || record.Word(6) != resolution) {
                ++wrong;
            }
        }
    };
    HundredDpi first;
    ThreeHundredDpi second;
    {
        tovex::platform::TestThread one([&] { run(first, 100); });
        tovex::platform::TestThread two([&] { run(second, 300); });
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
