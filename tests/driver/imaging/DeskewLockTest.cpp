// The deskew library is entered by one thread at a time: the filter thread and a prescan on
// another thread deskew their pages through one driver object, and the scripted library sees no
// two deskew calls at once, though each call waits inside for a second one to arrive.
#include <gtest/gtest.h>

#include <cstring>

#include "ImagingFixtureSupport.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "tovex/wait_testing.h"

namespace {

class DeskewLock : public ImagingFixtureTest {
protected:
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("Skevrin.dll");
    }

    TestMakerDriver driver{TestModel()};
};

TEST_F(DeskewLock, TwoThreadsNeverMeetInTheDeskewLibrary) {
    constexpr int kPages = 8;
    Control<void(WINAPI*)(LONG)>("FixtureSetSlantOverlapLooks")(20000);
    SetResult(0);
    int deskewed[2] = {};
    auto run = [&](int side) {
        for (int page = 0; page < kPages; ++page) {
            ForwardTagsC block;
            block.m_Param.ScannerState = 0x1 | 0x8;  // deskew with size detection
            auto* image = new CImageInfo(64, 16, 8, 1, LINE_ORDER);
            std::memset(image->GetPtr(), 0x80, static_cast<std::size_t>(image->GetSize()));
            CImageInfo* result = driver.FLTDeskew(image, block, 0x7);
            if (result != nullptr && (block.m_Param.ScannerState & 0x1) == 0) {
                ++deskewed[side];
            }
            delete result;
        }
    };
    {
        tovex::platform::TestThread filterThread([&] { run(0); });
        tovex::platform::TestThread prescan([&] { run(1); });
        filterThread.join();
        prescan.join();
    }
    EXPECT_EQ(deskewed[0], kPages);
    EXPECT_EQ(deskewed[1], kPages);
    EXPECT_EQ(Control<LONG(WINAPI*)()>("FixtureSlantCallsMostAtOnce")(), 1);
    Control<void(WINAPI*)(LONG)>("FixtureSetSlantOverlapLooks")(0);
}

}  // namespace
