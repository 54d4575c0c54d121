// The prescan of a page: nothing while prescan is off; with the scan panel's window the panel's
// prescan runs, which until the driver's dialogs come ends the batch with PIX_ERR_SOFTWARE.
#include <gtest/gtest.h>

#include <memory>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

// A scan panel's window as the settings see it; nothing draws it.
class PrescanDriver : public TestMakerDriver {
public:
    PrescanDriver() : TestMakerDriver(TestModel()) {}
    HWND GetPanelWindowHandle() override { return window; }
    HWND window = nullptr;
};

struct PagePrescanCase {
    const char* title;
    LONG prescanMode;  // 0 off, 3 every page
    LONG scanType;
    LONG code;
    bool runs;
};

void PrintTo(const PagePrescanCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PagePrescan : public MakerDriverTest, public ::testing::WithParamInterface<PagePrescanCase> {
protected:
    PrescanDriver& Started() {
        auto made = std::make_unique<PrescanDriver>();
        PrescanDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
    void TearDown() override {
        if (driver != nullptr)
            static_cast<PrescanDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

TEST_P(PagePrescan, RunsThePanelsPrescanOnlyWhenThePageIsPrescanned) {
    PrescanDriver& started = Started();
    started.window = reinterpret_cast<HWND>(0x1000);
    started.ScanType.SetLong(0, GetParam().scanType);
    started.PrescanMode.SetLong(0, GetParam().prescanMode);
    ASSERT_EQ(started.TagPreScan.GetLong(0), GetParam().prescanMode == 3 ? 1 : 0);
    DriverLogCapture log;
    if (GetParam().runs) {
        ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { started.PreScanFunction(GetParam().code, 0); });
    } else {
        started.PreScanFunction(GetParam().code, 0);
    }
    EXPECT_EQ(log.HasLine("PreScanFunction Start"), GetParam().runs);
    started.window = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Pages, PagePrescan,
                         ::testing::Values(PagePrescanCase{"prescan off", 0, 2, 1, false},
                                           PagePrescanCase{"a page set-up", 3, 2, 3, true},
                                           PagePrescanCase{"the page load", 3, 2, 2, true}),
                         tovex::test::TitleName());

using PagePrescanWithoutPanel = PagePrescan;

// Without the scan panel's window prescan reads off, and nothing runs.
TEST_F(PagePrescanWithoutPanel, IsOff) {
    PrescanDriver& started = Started();
    started.PrescanMode.SetLong(0, 3);
    EXPECT_EQ(started.TagPreScan.GetLong(0), 0);
    DriverLogCapture log;
    started.PreScanFunction(1, 0);
    EXPECT_FALSE(log.HasLine("PreScanFunction Start"));
}

}  // namespace
