// The area check on the Tovex: chosen combinations (each page-size edge, the smallest and the
// largest resolution, both kinds of orientation, margins at and past their limits, values the
// settings refuse), then the check as the page-loaded check runs it, on every seventh value of
// each axis so that it stays cheap: off unless setscan.ini asks for it, every combination tried
// and logged, the settings as they were afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"
#include "scanflow/AreaCheck.h"
#include "settings/profile/SetupProfileC.h"

namespace area_check_test {

// Every `stride`-th value of `values`, the first and the last always among them.
template <class Value>
std::vector<Value> Strided(const std::vector<Value>& values, size_t stride) {
    std::vector<Value> taken;
    for (size_t index = 0; index < values.size(); index += stride)
        taken.push_back(values[index]);
    if (!values.empty() && (values.size() - 1) % stride != 0)
        taken.push_back(values.back());
    return taken;
}

// The model whose area check walks a sample of its axes while one is asked for.
class AreaCheckVob : public TestVob {
public:
    // The Tovex's identification: a basic unit of 1/1200 inch, a window of 10205 by 16800.
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        if (info != nullptr) {
            *info = ScannerInquiryInfo{};
            info->Basic_X_Resolution = 1200;
            info->Basic_Y_Resolution = 1200;
            info->WindowWidth = 10205;
            info->WindowLength = 16800;
        }
        return info;
    }
    // While a sample is asked for: every tenth page size, every sixth resolution, every tenth
    // margin, the orientations 1 and 3.
    AreaCheckAxes GetAreaCheckAxes() override {
        AreaCheckAxes axes = TestVob::GetAreaCheckAxes();
        if (!m_bSample)
            return axes;
        return {Strided(axes.pageSizes, 10),
                Strided(axes.resolutions, 6),
                {1, 3},
                Strided(axes.margins, 10)};
    }
    // While set, the true area is a pixel narrower than the image area.
    LONG ComputeTrueImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                              const ScannerInquiryInfo& inquiry, const ScanAreaPixelData& requested,
                              LONG reserved, LONG resolution, bool flag,
                              LONG resolution2) override {
        const LONG width = TestVob::ComputeTrueImageArea(territory, area, inquiry, requested,
                                                         reserved, resolution, flag, resolution2);
        if (m_bNarrowTrueArea)
            --territory->TrueImageWidthPLUS;
        return width;
    }
    bool m_bSample = false;
    bool m_bNarrowTrueArea = false;
};

class AreaCheck : public ModelTest {
protected:
    // The model started, the margin offered (the model itself offers none).
    AreaCheckVob& Started() {
        auto made = std::make_unique<AreaCheckVob>();
        AreaCheckVob& v = *made;
        vob = std::move(made);
        v.ApplicationOpen();
        v.ApplicationStart();
        v.m_Caps.m_Margin.bOffered = true;
        return v;
    }
};

// The values the settings offer: the Tovex's eleven page sizes, its resolutions from 100 to 600
// dpi, four orientations, and with the margin on the margins from -10 to 10 mm.
TEST_F(AreaCheck, TheAxesAreTheOfferedValues) {
    AreaCheckVob& v = Started();
    v.Margin.SetLong(0, 1);
    ASSERT_EQ(v.Margin.GetLong(0), 1);
    const AreaCheckAxes axes = v.GetAreaCheckAxes();
    ASSERT_EQ(axes.pageSizes.size(), 11u);
    EXPECT_EQ(axes.pageSizes.front(), "A4 - 210 x 297 mm");
    EXPECT_EQ(axes.pageSizes.back(), "Business Card (Japan) - 55 x 91 mm");
    EXPECT_EQ(axes.resolutions, (std::vector<LONG>{100, 150, 200, 240, 300, 400, 600}));
    EXPECT_EQ(axes.orientations, (std::vector<LONG>{1, 2, 3, 4}));
    ASSERT_EQ(axes.margins.size(), 21u);
    EXPECT_EQ(axes.margins.front(), -10);
    EXPECT_EQ(axes.margins.back(), 10);
    EXPECT_EQ(axes.Combinations(), 11u * 7u * 4u * 21u);
}

struct AreaCheckRow {
    const char* title;
    AreaCheckCase combination;
    bool tried;
    bool areasAgree;
    bool pageAgrees;
    LONG pageWidth;  // the page worked out at the resolution (margin 0 only)
    LONG pageLength;
};

// The Tovex's territory is not turned for the orientations 2 and 4: the check reports it.
const AreaCheckRow ChosenRows[] = {
    {"the first page size at the smallest resolution",
     {"A4 - 210 x 297 mm", 100, 1, 0},
     true,
     true,
     true,
     826,
     1169},
    {"the last page size at the largest resolution",
     {"Business Card (Japan) - 55 x 91 mm", 600, 1, 0},
     true,
     true,
     true,
     1299,
     2149},
    {"the largest page turned half",
     {"Scanner's Maximum", 600, 3, 0},
     true,
     true,
     true,
     5102,
     8400},
    {"the smallest margin", {"Letter - 8.5 x 11 in", 300, 1, -10}, true, true, true, 0, 0},
    {"the largest margin", {"Letter - 8.5 x 11 in", 300, 3, 10}, true, true, true, 0, 0},
    {"a quarter turn", {"A4 - 210 x 297 mm", 300, 2, 0}, true, true, false, 3507, 2480},
    {"three quarters", {"A5 - 148 x 210 mm", 300, 4, 0}, true, true, false, 2480, 1748},
    {"a page size not offered", {"Tabloid - 11 x 17 in", 300, 1, 0}, false, false, false, 0, 0},
    {"a resolution not offered", {"A4 - 210 x 297 mm", 1, 1, 0}, false, false, false, 0, 0},
    {"an orientation not offered", {"A4 - 210 x 297 mm", 300, 5, 0}, false, false, false, 0, 0},
    {"a margin past the largest", {"A4 - 210 x 297 mm", 300, 1, 11}, false, false, false, 0, 0},
    {"a margin past the smallest", {"A4 - 210 x 297 mm", 300, 1, -11}, false, false, false, 0, 0},
};

// One started model for the table (a model a row costs most of a second under ASan).
TEST_F(AreaCheck, ChosenCombinationsComputeTheTerritoryAndCompareIt) {
    AreaCheckVob& v = Started();
    v.Margin.SetLong(0, 1);
    DriverLogCapture log;
    for (const AreaCheckRow& row : ChosenRows) {
        SCOPED_TRACE(row.title);
        const int reportedBefore = log.CountLinesWith("assertion failed");
        const AreaCheckOutcome outcome = v.CheckAreaCase(row.combination);
        const AreaCheckCase& c = row.combination;
        const std::string line = c.pageSize + "  " + std::to_string(c.lResolution) + " dpi  " +
                                 std::to_string(c.lOrientation) + "  " +
                                 std::to_string(c.lMarginMm);
        ASSERT_EQ(outcome.bTried, row.tried);
        if (!row.tried) {
            EXPECT_TRUE(log.HasLine(line + " not taken"));
            EXPECT_EQ(log.CountLinesWith("assertion failed"), reportedBefore);
            continue;
        }
        EXPECT_TRUE(log.HasLine(line));
        EXPECT_EQ(outcome.bAreasAgree, row.areasAgree);
        EXPECT_EQ(outcome.bPageAgrees, row.pageAgrees);
        EXPECT_EQ(outcome.lPageWidth, row.pageWidth);
        EXPECT_EQ(outcome.lPageLength, row.pageLength);
        if (c.lMarginMm == 0) {
            EXPECT_TRUE(log.HasLine("width " + std::to_string(row.pageWidth) + "  length " +
                                    std::to_string(row.pageLength)));
        }
        EXPECT_EQ(log.CountLinesWith("assertion failed") - reportedBefore,
                  (row.areasAgree ? 0 : 1) + (row.pageAgrees ? 0 : 1));
        if (row.areasAgree && row.pageAgrees && c.lMarginMm == 0) {
            EXPECT_EQ(outcome.territory.ImageWidthPLUS, row.pageWidth);
            EXPECT_EQ(outcome.territory.ImageLengthPLUS, row.pageLength);
        }
    }
}

// The settings the check walks, as they were before.
struct CheckedSettings {
    std::string pageSize;
    LONG resolution;
    LONG orientation;
    LONG margin;
    LONG marginMm;
    bool operator==(const CheckedSettings&) const = default;
};

CheckedSettings SettingsOf(AreaCheckVob& v) {
    return {v.PageSize.GetAscii(), v.XResolution.GetRational(0).ToLong(),
            v.QorScanOrientation.GetLong(0), v.Margin.GetLong(0), v.Marginmm.GetLong(0)};
}

// Only when setscan.ini asks for it; then the sample (2 page sizes, 2 resolutions, 2
// orientations, 3 margins), each combination tried once; with the true area a pixel narrower
// every combination is reported. The settings are as before each time.
TEST_F(AreaCheck, WalksEveryCombinationAndRestoresTheSettings) {
    AreaCheckVob& v = Started();
    v.m_bSample = true;
    const CheckedSettings before = SettingsOf(v);
    ASSERT_EQ(before.margin, 0);
    {
        // Off unless setscan.ini asks for it.
        DriverLogCapture log;
        EXPECT_EQ(v.CheckArea(), 0);
        EXPECT_EQ(log.CountLinesWith(" dpi  "), 0);
    }
    ASSERT_TRUE(SetupProfile().WriteSetupProfileString("Options", "CheckArea", "1"));
    {
        DriverLogCapture log;
        EXPECT_EQ(v.CheckArea(), 0);
        EXPECT_EQ(log.CountLinesWith(" dpi  "), 24);
        EXPECT_EQ(log.CountLinesWith("A4 - 210 x 297 mm  600 dpi  3  0"), 1);
        EXPECT_EQ(log.CountLinesWith("assertion failed"), 0);
        EXPECT_EQ(SettingsOf(v), before);
    }
    v.m_bNarrowTrueArea = true;
    DriverLogCapture log;
    const int reportedBefore =
        log.CountLinesWith("assertion failed: ImageWidthPLUS == TrueImageWidthPLUS");
    EXPECT_EQ(v.CheckArea(), 24);
    EXPECT_EQ(log.CountLinesWith("assertion failed: ImageWidthPLUS == TrueImageWidthPLUS") -
                  reportedBefore,
              24);
    EXPECT_EQ(SettingsOf(v), before);
}

}  // namespace area_check_test
