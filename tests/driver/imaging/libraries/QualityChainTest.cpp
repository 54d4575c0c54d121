// The quality set: twelve sheets of known geometry (skewed sheets of each size, a blank sheet,
// faint sheets just below and above the blank-page judge's threshold, punched sheets) rendered
// as the feeder delivers them at 100 dpi grey (the business card at 150) and held for the
// blank-page skip of a started driver, whose settings ask for the deskew, automatic size and hole
// removal: the driver fills the page's parameters, filters the held page through its page filter
// (the image libraries installed by name) and judges it by its own rule. Each page that comes out
// is measured against the generator's truth and the targets asserted over the set. The skew left
// is measured on the same sheet filtered without automatic size, the model asking the deskew to
// leave the straightened sheet where it lies (the model's choice of the deskew's mode), with the
// backing round it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "MakerInstallation.h"
#include "NamedSheets.h"
#include "PageQuality.h"
#include "PlainPageBlock.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/BlankPageTest.h"

namespace quality_chain {

using namespace tovex;

// The libraries of the steps the settings ask for: the deskew, the size detection and the cut,
// the hole removal, the blank-page count.
const char* const kChainLibraries[] = {"qorip.dll", "Skevrin.dll", "Vantrel.dll"};

// The driver of the held pages: its fill of the page parameter block is the held page's (8-bit
// grey at the sheet's resolution, no shading, gamma or edge step), the deskew asked when the deskew
// setting is on, as the scanner's state word would carry it; the other steps come from the settings
// as the driver reads them. On the simulated connection the common driver takes no page for blank;
// a page here is a sheet's, judged by the blank-page test of the driver's steps.
class QualityChainDriver : public TestMakerDriver {
public:
    QualityChainDriver() : TestMakerDriver(TestModel()) {}

    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bBlankSkipModes = {false, true};
        m_Caps.m_BlankSkipLevel = {0, 100, 10, 1};
    }
    void FillImageTerritory(FltParam& block, BYTE, LONG, BYTE, LONG, LONG) override {
        tovex::test::FillPlainPage(block, width, height, 8, dpi);
        if (QorDeskew.GetLong(0) != 0)
            block.ScannerState |= 0x1u;  // the deskew step
    }
    // The deskew moves the sheet it straightened to the page's corner unless asked not to.
    bool IsDeskewOptionMode() override { return moveSheet; }
    LONG JudgeBlankImage(CImageInfo* image, LONG threshold) override {
        const BlankSkipThresholds& thresholds = m_Caps.m_BlankSkipThresholds;
        const auto values = static_cast<std::size_t>(
            std::clamp<LONG>(thresholds.lPlusLength, 0, BlankSkipThresholds::PlusCapacity));
        return IsBlankPage(image, 0, 128, threshold, std::nullopt,
                           std::span<const double>(thresholds.dBlankSkipPlus.data(), values));
    }
    LONG width = 0;
    LONG height = 0;
    LONG dpi = 0;
    bool moveSheet = true;
};

// What the driver made of a held page: whether it judged it blank, and the page it holds.
struct HeldOutcome {
    bool blank = false;
    quality::GreyPage page;
};

class QualityChain : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        for (const char* library : kChainLibraries)
            InstallShared(library, library);
    }
    void TearDown() override {
        if (driver != nullptr)
            driver->ApplicationClose();
        MakerDriverTest::TearDown();
    }
    // The driver opened and started for held pages of the feeder's front, with the deskew, hole
    // removal and blank-page skip at the judge's threshold on.
    QualityChainDriver& Started(const quality::JudgeSettings& judge) {
        auto made = std::make_unique<QualityChainDriver>();
        QualityChainDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.m_ScanSupport.m_bQor_Front = true;
        started.ScanType.SetLong(0, 3);
        started.TagBlankSkip.SetLong(0, 1);
        // Below level 50 the slider's level is a 25th of the dot threshold.
        EXPECT_EQ(judge.threshold % 25, 0);
        started.BlankSkipSliceNew.SetLong(0, judge.threshold / 25);
        started.QorDeskew.SetLong(0, 1);
        started.TagDeleteHole.SetLong(0, 1);
        started.TagBlankSkipMode.SetLong(0, 1);
        EXPECT_EQ(started.BlankSkipSliceNew.GetLong(0), judge.threshold / 25);
        EXPECT_EQ(started.QorDeskew.GetLong(0), 1);
        EXPECT_EQ(started.TagDeleteHole.GetLong(0), 1);
        EXPECT_EQ(started.TagBlankSkipMode.GetLong(0), 1);
        return started;
    }
    // `raw` held as the front's page and judged, with automatic size as `autoSize` (without it
    // the deskew leaves the straightened sheet where it lies, the backing round it).
    static HeldOutcome Judge(QualityChainDriver& maker, const quality::GreyPage& raw, unsigned dpi,
                             bool autoSize) {
        maker.moveSheet = autoSize;
        maker.TagAutoSize.SetLong(0, autoSize ? 1 : 0);
        EXPECT_EQ(maker.TagAutoSize.GetLong(0), autoSize ? 1 : 0);
        maker.width = raw.width;
        maker.height = raw.height;
        maker.dpi = static_cast<LONG>(dpi);
        PageImageBuffer& buffer = maker.m_ScanSupport.m_pPageFrontImageBuffer;
        buffer.Clear();
        buffer.Buffer().Write(raw.grey.data(), static_cast<DWORD>(raw.grey.size()), true);
        buffer.SetLineBytes(raw.width);
        buffer.SetPagePresent(true);
        HeldOutcome outcome;
        outcome.blank = maker.WhitePaperSkip() == 1;
        if (const CImageInfo* image = buffer.GetImage()) {
            // The page's lines lie Sync bytes apart.
            const auto width = static_cast<std::size_t>(image->Width());
            const auto sync = static_cast<std::size_t>(image->Sync());
            const auto lines = static_cast<std::size_t>(image->Height());
            EXPECT_GE(sync, width);
            EXPECT_GE(static_cast<std::size_t>(image->GetSize()), sync * lines);
            if (sync >= width && static_cast<std::size_t>(image->GetSize()) >= sync * lines) {
                outcome.page.width = image->Width();
                outcome.page.height = image->Height();
                outcome.page.grey.resize(width * lines);
                for (std::size_t y = 0; y < lines; ++y)
                    std::copy_n(image->GetPtr() + y * sync, width, &outcome.page.grey[y * width]);
            }
        }
        buffer.Clear();
        return outcome;
    }
};

// The twelve sheets: skewed sheets of each size and kind (A5, A4, letter, a business card, a
// drawn size, a drawn size at the largest angle the long run draws), a straight A4 sheet, the
// blank sheet skewed (whose straightened edges must not be cut in as ink), faint sheets a square
// below and above the threshold, two and four holes; at 100 dpi but the card, at 150 (at 100 dpi
// its edges are 200 and 350 pixels, and a fifth of a degree moves them by under a pixel: the
// deskew leaves a tenth of a degree on it).
struct QualitySheet {
    const char* name;
    unsigned dpi;
};

const QualitySheet kQualitySet[] = {
    {"skew=4.7", 100},
    {"skew=-3.2", 100},
    {"size=A4,skew=2.3", 100},
    {"size=letter,skew=-1.4", 100},
    {"size=card,skew=0.205", 150},
    {"size=130x180,skew=-4.9", 100},
    {"size=A4", 100},
    {"blank,skew=-4.105", 100},
    {"faint=4", 100},
    {"faint=5", 100},
    {"size=A4,holes=2", 100},
    {"size=letter,holes=4,skew=1.5", 100},
};

// The 95th percentile of `values` (the nearest rank).
double Percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t rank =
        static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// The targets: skew left at most 0.1 degrees on 95 % of sheets and never above 0.2; the size
// within 1 mm; no blank sheet kept and no sheet with content skipped; no hole left. The business
// card is the hardest of them: its ends are 51 mm, and its long sides carry the angle (at 100 dpi
// Leptonica's finder leaves 0.46 degrees on it).
TEST_F(QualityChain, MeetsTheTargetsAgainstTheGeneratorsTruth) {
    const quality::JudgeSettings judge;
    QualityChainDriver& maker = Started(judge);
    std::vector<double> skews;
    for (const auto& [name, dpi] : kQualitySet) {
        SCOPED_TRACE(name);
        std::string error;
        const auto sheet = sim::MakeNamedSheetWithTruth(name, 1, error);
        ASSERT_TRUE(sheet) << error;
        // A quarter inch of backing round the sheet.
        const quality::GreyPage raw =
            quality::FeederPage(*sheet, dpi, static_cast<std::int32_t>(dpi / 4));

        const HeldOutcome straightened = Judge(maker, raw, dpi, false);
        ASSERT_FALSE(straightened.blank);  // the backing beside the sheet is ink to the judge
        const std::optional<double> turn = quality::PaperSkew(straightened.page);
        ASSERT_TRUE(turn);
        const double skewLeft = std::fabs(*turn);
        skews.push_back(skewLeft);

        const HeldOutcome sized = Judge(maker, raw, dpi, true);
        const bool shouldKeep = quality::ShouldKeep(sheet->truth, dpi, judge);
        double widthError = 0, lengthError = 0;
        long long holePixels = 0;
        if (!sized.blank) {
            widthError = sized.page.width * 25.4 / dpi - sheet->truth.widthMillimetres;
            lengthError = sized.page.height * 25.4 / dpi - sheet->truth.lengthMillimetres;
            holePixels = quality::HolePixelsLeft(sized.page, sheet->truth, dpi);
        }
        std::printf(
            "%-28s skew left %.3f  size %+.2f x %+.2f mm  kept %d/%d  %lld hole pixels left\n",
            name, skewLeft, widthError, lengthError, !sized.blank, shouldKeep, holePixels);
        EXPECT_LE(skewLeft, 0.2);
        EXPECT_EQ(!sized.blank, shouldKeep);
        if (!sized.blank) {
            EXPECT_LE(std::fabs(widthError), 1.0);
            EXPECT_LE(std::fabs(lengthError), 1.0);
            EXPECT_EQ(holePixels, 0);
        }
    }
    ASSERT_EQ(skews.size(), std::size(kQualitySet));
    EXPECT_LE(Percentile95(skews), 0.1);
}

}  // namespace quality_chain
