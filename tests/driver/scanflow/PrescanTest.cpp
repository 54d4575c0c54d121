// The prescan of a page: nothing while prescan is off; with the scan panel's window the panel's
// prescan runs, which until the driver's dialogs come ends the batch with PIX_ERR_SOFTWARE.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "interface/IsisTagNumbers.h"
#include "messages/SDKMsgTagC.h"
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
    // The panel's prescan failed: its buffer is gone all the same.
    EXPECT_EQ(started.m_ScanSupport.m_pPreScanImageData, nullptr);
    EXPECT_EQ(log.CountLinesWith("PreScanAndBlankSkip(84) : delete m_pPreScanImageData"),
              GetParam().runs ? 1 : 0);
    started.window = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Pages, PagePrescan,
                         ::testing::Values(PagePrescanCase{"prescan off", 0, 2, 1, false},
                                           PagePrescanCase{"a page set-up", 3, 2, 3, true},
                                           PagePrescanCase{"the page load", 3, 2, 2, true}),
                         tovex::test::TitleName());

using PagePrescanWithoutPanel = PagePrescan;
using HeldPrescanPage = PagePrescan;

// A page the panel's prescan left in a page buffer is the page: no prescan runs again. "All"
// only logs; "Auto" switches the prescan off and tells the application.
TEST_F(HeldPrescanPage, IsTakenAsItIs) {
    struct Case {
        const char* title;
        LONG prescanMode;
        bool back;
        const char* line;
        LONG preScanAfter;
        bool noticeQueued;
    };
    const Case cases[] = {
        {"all pages, the front held", 3, false, "m_pPageFrontImageBuffer : PrescanMode = 3", 1,
         false},
        {"all pages, the back held", 3, true, "m_pPageBackImageBuffer : PrescanMode = 3", 1, false},
        {"automatic", 1, false, nullptr, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        PrescanDriver& started = Started();
        started.window = reinterpret_cast<HWND>(0x1000);
        started.PrescanMode.SetLong(0, test.prescanMode);
        started.TagPreScan.SetLong(0, 1);
        ASSERT_EQ(started.TagPreScan.GetLong(0), 1);
        PageImageBuffer& buffer = test.back ? started.m_ScanSupport.m_pPageBackImageBuffer
                                            : started.m_ScanSupport.m_pPageFrontImageBuffer;
        buffer.SetPagePresent(true);
        buffer.SetPrescanned(true);
        DriverLogCapture log;
        // The panel's prescan (which fails until the dialogs come) is not run.
        started.PreScanFunction(3, 0);
        if (test.line != nullptr)
            EXPECT_TRUE(log.HasLine(test.line));
        EXPECT_EQ(started.TagPreScan.GetLong(0), test.preScanAfter);
        std::vector<std::pair<LONG, LONG_PTR>> queued;
        SDKQueueC& queue = *started.NextPageQueue();
        while (!queue.IsEmpty()) {
            std::unique_ptr<SDKMsgC> message(queue.GetBuffer(1, nullptr, 0));
            if (auto* tag = dynamic_cast<SDKMsgTagLongC*>(message.get()))
                queued.emplace_back(tag->GetTag(), tag->GetValue());
        }
        using Notices = std::vector<std::pair<LONG, LONG_PTR>>;
        const Notices expected = test.noticeQueued ? Notices{{IsisTag::TagPreScan, 0}} : Notices{};
        EXPECT_EQ(queued, expected);
        started.window = nullptr;
        started.ApplicationClose();
        driver.reset();
    }
}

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
