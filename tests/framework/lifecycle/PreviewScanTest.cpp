// The preview scan: as many page containers as the scan type's windows, one chain run each with
// the window the Window tag names, a failed run that does not stop the others, the container of
// the shown window handed to the paint call-back, the preview settings put back whatever the
// result; the grey-haze settings with their defaults; the packing of a rational into 16-bit
// halves. The chain run itself (the run-time's pipe) is the driver's RunPreviewChain, which the
// test driver replaces by a run that fills the container.
#include <gtest/gtest.h>

#include <vector>

#include "IsisDefinitions.h"
#include "LifeCycleTestSupport.h"
#include "TestDriverImageTags.h"
#include "driverbase/PreviewPages.h"

namespace {

class PreviewDriver : public TestDriverC {
public:
    PreviewDriver(LONG scanType, LONG front, LONG back) {
        // A scan type list with the two-sided kinds the preview counts windows for.
        std::erase_if(m_TagRegistry.m_TagList,
                      [](const TagListEntry& entry) { return entry.tag->GetTagID() == 1300; });
        AddTag(&m_ScanType);
        AddTag(&m_Front);
        AddTag(&m_Back);
        RefreshTagIds();
        for (const TagListEntry& entry : TagList()) {
            entry.tag->Initialize();
        }
        for (const TagListEntry& entry : TagList()) {
            entry.tag->SetDefault();
        }
        m_ScanType.SetLong(0, scanType);
        m_Front.SetLong(0, front);
        m_Back.SetLong(0, back);
    }

    // What each run answers, in order (0 when the list runs out), and the Window tag values
    // the runs leave behind, as the chain's scan moves through the windows.
    std::vector<LONG> runAnswers;
    std::vector<LONG> windowsAfterRuns;
    std::vector<LONG_PTR> runContainers;
    std::vector<SDKRatC> resolutionsDuringRuns;

    LONG RunPreviewChain(LPBYTE buffer, LONG size) override {
        EXPECT_NE(buffer, nullptr);
        EXPECT_EQ(size, 8192);
        const std::size_t run = runContainers.size();
        // The container being filled is the newest one of the list.
        LONG_PTR container = 0;
        for (const SDKPreviewEntry& entry : PreviewPages().Entries()) {
            if (entry.m_hContainer != 0) {
                container = entry.m_hContainer;
            }
        }
        runContainers.push_back(container);
        resolutionsDuringRuns.push_back(Resolution());
        if (run < windowsAfterRuns.size()) {
            GetWindowTag()->SetLong(0, windowsAfterRuns[run]);
        }
        return run < runAnswers.size() ? runAnswers[run] : 0;
    }

    SDKPaintCallback PaintCallback() const { return m_Dialog.m_pPaintCallback; }
    LONG_PTR PaintUserData() const { return m_Dialog.m_lPaintUserData; }
    SDKRatC Resolution() { return FindTag(282)->GetRational(0); }

private:
    TestListTagC m_ScanType{this, 1300, "ScanType", {0, 2, 3, 4, 5, 6}, 0};
    TestLongRangeTagC m_Front{this, 1708, "WindowCountFront", 0, 8, 1};
    TestLongRangeTagC m_Back{this, 1707, "WindowCountBack", 0, 8, 0};
};

using PreviewScan = FreshMachine;

std::vector<LONG> WindowsOf(PreviewDriver& driver) {
    std::vector<LONG> windows;
    for (const SDKPreviewEntry& entry : driver.PreviewPages().Entries()) {
        windows.push_back(entry.m_lWindow);
    }
    return windows;
}

}  // namespace

TEST_F(PreviewScan, EveryWindowOfBothSidesIsScannedAndTheShownOneHandedOn) {
    PreviewDriver driver(4, 2, 1);
    driver.windowsAfterRuns = {1, -1, 0};
    EXPECT_EQ(driver.OpenPreview(), 0);
    // The Window tag read before each run: 0 (shown as 1), then what the runs left.
    EXPECT_EQ(WindowsOf(driver), (std::vector<LONG>{1, 1, -1}));
    ASSERT_EQ(driver.runContainers.size(), 3u);
    EXPECT_NE(driver.runContainers[0], 0);
    EXPECT_NE(driver.runContainers[1], driver.runContainers[0]);
    // Window 1 is shown: the last entry of that window.
    EXPECT_EQ(driver.PaintCallback(), &SDKPreviewImageCallback);
    EXPECT_EQ(driver.PaintUserData(), driver.runContainers[1]);
    EXPECT_EQ(driver.FindPreviewPage(-1), driver.runContainers[2]);
    EXPECT_EQ(driver.FindPreviewPage(7), 0);
    EXPECT_EQ(driver.GetFirstPreviewPage(), driver.runContainers[0]);
    // The runs scanned at the first offered resolution; the settings were put back after.
    EXPECT_EQ(driver.resolutionsDuringRuns.at(0), SDKRatC(50, 1));
    EXPECT_EQ(driver.Resolution(), SDKRatC(300, 1));
    EXPECT_EQ(driver.GetWindowTag()->GetLong(0), 0);
}

TEST_F(PreviewScan, WindowCountsFollowTheScanType) {
    const struct {
        LONG scanType, front, back;
        std::size_t entries;
    } cases[] = {{4, 2, 1, 3}, {5, 1, 2, 3}, {6, 2, 1, 1}, {3, 2, 1, 2}, {2, 0, 3, 0}};
    for (const auto& test : cases) {
        PreviewDriver driver(test.scanType, test.front, test.back);
        EXPECT_EQ(driver.RunPreviewScan(driver.PreviewPages()), 0);
        EXPECT_EQ(driver.PreviewPages().Count(), test.entries) << test.scanType;
        EXPECT_EQ(driver.runContainers.size(), test.entries) << test.scanType;
    }
}

TEST_F(PreviewScan, NoWindowsSendsNothingAndPutsTheSettingsBack) {
    PreviewDriver driver(6, 2, 0);
    EXPECT_EQ(driver.OpenPreview(), 0);
    EXPECT_TRUE(driver.PreviewPages().IsEmpty());
    EXPECT_EQ(driver.PaintCallback(), nullptr);
    EXPECT_EQ(driver.Resolution(), SDKRatC(300, 1));
}

TEST_F(PreviewScan, OnlyTheLastRunDecides) {
    {
        // A failed first run: the others still run, and the last one's success counts.
        PreviewDriver driver(4, 2, 1);
        driver.runAnswers = {PIX_ERR_NOPAGE, 0, 0};
        EXPECT_EQ(driver.OpenPreview(), 0);
        EXPECT_EQ(driver.runContainers.size(), 3u);
        EXPECT_EQ(driver.PreviewPages().Count(), 3u);
    }
    {
        // A failed last run: the list is cleared and the call-back gets no page.
        PreviewDriver driver(4, 2, 1);
        driver.runAnswers = {0, 0, PIX_ERR_NOPAGE};
        EXPECT_EQ(driver.OpenPreview(), PIX_ERR_NOPAGE);
        EXPECT_EQ(driver.runContainers.size(), 3u);
        EXPECT_TRUE(driver.PreviewPages().IsEmpty());
        EXPECT_EQ(driver.PaintCallback(), &SDKPreviewImageCallback);
        EXPECT_EQ(driver.PaintUserData(), 0);
        EXPECT_EQ(driver.Resolution(), SDKRatC(300, 1));
    }
}

TEST_F(PreviewScan, GrayHazeValuesOutsideTheirRangeTakeTheirDefaults) {
    PreviewDriver driver(0, 1, 0);
    const GrayHazeSettings& haze = driver.GetGrayHazeSettings();
    EXPECT_EQ(haze.outsideHazeOn, 1);
    EXPECT_EQ(haze.insideHazeOn, 1);
    EXPECT_EQ(haze.outsideBlend, 128);
    EXPECT_EQ(haze.insideBlend, 160);
    EXPECT_EQ(haze.insideStep, 16);
    driver.SetGrayHaze(false, true, 10, 255, 300);
    EXPECT_EQ(haze.outsideHazeOn, 0);
    EXPECT_EQ(haze.outsideBlend, 10);
    EXPECT_EQ(haze.insideBlend, 255);
    EXPECT_EQ(haze.insideStep, 16);
    driver.SetGrayHaze(true, false, -1, 256, 0);
    EXPECT_EQ(haze.outsideBlend, 128);
    EXPECT_EQ(haze.insideBlend, 160);
    EXPECT_EQ(haze.insideStep, 0);
}

TEST(RatToPacked16, PacksNumeratorLowAndDenominatorHigh) {
    const struct {
        LONG numerator, denominator;
        DWORD packed;
    } cases[] = {
        {300, 1, 0x0001012C},                                      // both fit
        {0, 40000, 0x7FFF0000},                                    // a zero: each capped
        {40000, 0, 0x00007FFF},       {40000, 20000, 0x00010002},  // reduced by the common divisor
        {65536, 3, 0x00017FFF},  // still too large: 32767 and 3 * 32767 / 65536, rounded
        {1, 70000, 0x7FFF0000},  // the smaller rounds to 0
        {0x7FFF, 0x7FFF, 0x7FFF7FFF},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SDKRatToPacked16(test.numerator, test.denominator), test.packed)
            << test.numerator << "/" << test.denominator;
    }
}
