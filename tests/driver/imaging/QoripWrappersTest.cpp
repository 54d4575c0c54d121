// The wrappers over the image-processing library, against a scripted library: the exports each
// calls and the record words it passes (one table for the line-block family), CEdge's IpStart
// resetting its parameter, CBinalise's slice levels and modes, CGamma's tables (identity, spread
// 256-entry tables with the entries above 4,095 zero, brightness clamped, a depth without an
// export failing with -4703), CBlankPage complementing word 6 for 8-bit images only, and
// CDetectWidth's fallbacks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ImagingFixtureSupport.h"
#include "MakerDriverTestSupport.h"
#include "image/CImageInfo.h"
#include "imaging/wrappers/qorip/CBinalise.h"
#include "imaging/wrappers/qorip/CBlankPage.h"
#include "imaging/wrappers/qorip/CDetectOutline.h"
#include "imaging/wrappers/qorip/CDetectWidth.h"
#include "imaging/wrappers/qorip/CGamma.h"
#include "imaging/wrappers/qorip/CLineBlockFilter.h"
#include "imaging/wrappers/qorip/CSimpleFilters.h"

namespace {

// Runs the wrappers against a scripted qorip.dll that logs each export with the first words of the
// record it receives. A test sets the library's next answer with SetResult or a control export,
// drives a wrapper, and compares the text from TakeCalls, which also empties the log. Wrappers
// whose release at destruction matters live in an inner block or are reset before the log is read.
// The two grey images serve as plain arguments; the checks look at records, tables and calls
// rather than at pixels.
class QoripWrappers : public ImagingFixtureTest {
protected:
    // The library is installed before a test body runs, so wrappers have to be constructed in the
    // bodies and not as fixture members, which are built earlier.
    void SetUp() override {
        ImagingFixtureTest::SetUp();
        Install("qorip.dll");
    }
    CImageInfo source{16, 4, 8, 1, 0};
    CImageInfo destination{16, 4, 8, 1, 0};
};

// The case holds a factory instead of a wrapper because GoogleTest builds the table before SetUp
// has installed the library.
struct LineBlockCase {
    const char* name;
    std::function<std::unique_ptr<CLineBlockFilter>()> make;
    const char* calls;  // start, cont, finish, whole, then the release at destruction
};

// The parameter interface is added as a second base because the fixture already descends from
// testing::Test.
class LineBlockWrappers : public QoripWrappers,
                          public testing::WithParamInterface<LineBlockCase> {};

// The 5 set before IpStart must not show in the log: CEdge clears it before its start export is
// called, and the other rows never carry it. Resetting the pointer before TakeCalls puts the
// release call at the end of the expected text.
TEST_P(LineBlockWrappers, CallTheirExportsInBlockOrderWithTheirRecord) {
    auto wrapper = GetParam().make();
    wrapper->SetParam(5);
    wrapper->IpStart(destination, source);
    wrapper->IpCont(destination, source);
    wrapper->IpFinish(destination, source);
    wrapper->IpFunc(destination, source);
    wrapper.reset();
    EXPECT_EQ(TakeCalls(), GetParam().calls);
}

// Record words are logged in decimal, so CBinFilter's 0x300 appears as 768. The last lambda turns
// the name into a test-name suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LineBlockWrappers,
    testing::Values(
        // CEdge: word 1 the mode, word 2 the parameter, reset to 0 by IpStart.
        LineBlockCase{"CEdge", [] { return std::make_unique<CEdge>(3); },
                      "EdgeFuncStartEx 3 0 0 0;EdgeFuncContEx 3 0 0 0;EdgeFuncFinishEx 3 0 0 0;"
                      "EdgeFuncEx 3 0 0 0;ReleaseEdgeFuncHandle 3 0 0 0;"},
        LineBlockCase{"CMedian", [] { return std::make_unique<CMedian>(); },
                      "MedianFuncStart 0 0 0 0;MedianFuncCont 0 0 0 0;MedianFuncFinish 0 0 0 0;"
                      "MedianFunc 0 0 0 0;ReleaseMedianFuncHandle 0 0 0 0;"},
        // The base parameter: not in the record, not reset.
        LineBlockCase{"CAvgFilter", [] { return std::make_unique<CAvgFilter>(2); },
                      "AvgFilterStart 2 0 0 0;AvgFilterCont 2 0 0 0;AvgFilterEnd 2 0 0 0;"
                      "AvgFilter 2 0 0 0;ReleaseAvgFilterHandle 2 0 0 0;"},
        LineBlockCase{"CBinFilter", [] { return std::make_unique<CBinFilter>(0x300); },
                      "BinFilterStart 768 0 0 0;BinFilterCont 768 0 0 0;BinFilterEnd 768 0 0 0;"
                      "BinFilter 768 0 0 0;ReleaseBinFilterHandle 768 0 0 0;"}),
    [](const testing::TestParamInfo<LineBlockCase>& info) { return std::string(info.param.name); });

TEST_F(QoripWrappers, EdgeKeepsItsParameterUntilTheNextStart) {
    CEdge edge(1);
    EXPECT_EQ(edge.SetParam(5), 5);
    EXPECT_EQ(edge.Record()[2], 5);
    EXPECT_EQ(std::string(edge.GetClassName()), "CEdge");
    EXPECT_FALSE(edge.IsUnloaded());
    edge.IpStart(destination, source);
    EXPECT_EQ(edge.GetParam(), 0);
    EXPECT_EQ(edge.Record()[0], 44);
}

// The slice level is stored complemented: 100 becomes 255 - 100 = 155. A second level of -1 takes
// over the first one's result, while a second level of 0 stays 0 and is not turned into 255.
TEST_F(QoripWrappers, BinariseSetsItsSliceLevelsAndModes) {
    {
        CBinalise keep(1, 100, -1);
        EXPECT_EQ(keep.Record().lSliceLevel, 155);
        EXPECT_EQ(keep.Record().lSliceLevel2, 155);
        // A mode of -1 is a query: it returns the current mode 1 and leaves it in place, as the
        // later BinalizeRectEx call shows.
        EXPECT_EQ(keep.SetMode(-1), 1);
        keep.SetParam(9);
        EXPECT_EQ(keep.Record().lParam, 9);
        keep.IpCont(destination, source);
    }
    // The first release and the create still carry levels of 0, so the handle is made before the
    // levels are stored. The final release carries the finished record.
    EXPECT_EQ(TakeCalls(),
              "ReleaseBinalizeHandle 0 0 0 0;CreateBinalizeHandle 1 0 0 0;"
              "BinalizeRectEx 1 155 155 9;ReleaseBinalizeHandle 1 155 155 9;");
    CBinalise zero(0, 100, 0);
    EXPECT_EQ(zero.Record().lSliceLevel, 155);
    EXPECT_EQ(zero.Record().lSliceLevel2, 0);
}

TEST_F(QoripWrappers, GammaTables) {
    {
        CGamma identity(0, nullptr, nullptr, nullptr, 256);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(identity.GetTable(0)[i], i);
            ASSERT_EQ(identity.GetTable(2)[i], i);
        }
        // Adding 300 lifts even entry 0 to 255, and subtracting 300 then brings entry 255 down to
        // 0. Invert works on the current table, now zero throughout, so entry 7 gives 255 and not
        // 248.
        identity.AddBrightness(300);
        EXPECT_EQ(identity.GetTable(1)[0], 255);
        identity.AddBrightness(-300);
        EXPECT_EQ(identity.GetTable(1)[255], 0);
        identity.Invert();
        EXPECT_EQ(identity.GetTable(0)[7], 255);
        identity.MakeTables(40, 2, 100, 255, true);
        EXPECT_EQ(identity.GetTable(2)[9], 40);
        EXPECT_EQ(identity.IpFunc(destination, source), 0);
    }
    // The fourth number packs two values: 65636 is 65536 + 100, the flag in the high word and 100
    // in the low word. A search is used because other calls surround this one in the log.
    EXPECT_NE(TakeCalls().find("GetGammaData 256 40 2 65636 255;"), std::string::npos);

    // A falling ramp makes the source index readable from the result. Sixteen neighbouring entries
    // share one ramp value: 15 / 16 = 0 gives 255, 16 / 16 = 1 gives 254, and 4095 / 16 = 255
    // gives 0.
    BYTE ramp[256];
    for (int i = 0; i < 256; ++i) {
        ramp[i] = static_cast<BYTE>(255 - i);
    }
    CGamma wide(16, ramp, ramp, nullptr, 256);
    ASSERT_EQ(wide.GetTableLength(), 65536);
    EXPECT_EQ(wide.GetTable(0)[0], 255);
    EXPECT_EQ(wide.GetTable(0)[15], 255);
    EXPECT_EQ(wide.GetTable(0)[16], 254);
    EXPECT_EQ(wide.GetTable(1)[4095], 0);
    // Entries no 256-entry table reaches are 0, never left unset.
    for (int i = 4096; i < 65536; ++i) {
        ASSERT_EQ(wide.GetTable(0)[i], 0) << i;
    }
    CGamma twelve(12, ramp, ramp, ramp, 256);
    EXPECT_EQ(twelve.GetTable(2)[4095], 0);
    EXPECT_EQ(twelve.GetTable(2)[17], 254);

    ExpectIsisFailure(-4703, [] { CGamma tenBits(10, nullptr, nullptr, nullptr, 256); });
    // Stops the test here if no message was shown, since back() on an empty container is
    // undefined.
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_EQ(MessageTexts().back().rfind("Illegal library : QORIP.DLL ((null))", 0), 0u);
}

// Both objects are built with a third argument of 0, yet the log ends in 1 for the 8-bit image and
// in 0 for the 1-bit one. The middle number packs 1000 and 70: 1000 x 65536 + 70 = 65536070.
TEST_F(QoripWrappers, BlankPageComplementsWordSixForImagesThatAreNotOneBit) {
    CBlankPage grey(70, 5, 0);
    EXPECT_TRUE(grey.NeedsFilterImage());
    EXPECT_EQ(grey.GetFilterTag(), 0x1540);
    grey.IsBlankImage(source.GetInfo());
    EXPECT_EQ(grey.Record()[1], 1234);
    CBlankPage bitonal(70, 5, 0);
    CImageInfo oneBit(16, 4, 1, 1, 0);
    bitonal.IsBlankImage(oneBit.GetInfo());
    EXPECT_EQ(TakeCalls(), "IsBlankPageEx2 5 65536070 1;IsBlankPageEx2 5 65536070 0;");
}

TEST_F(QoripWrappers, DetectWidthFallsBackWhereTheLibraryFoundNothing) {
    auto answer = Control<void(WINAPI*)(BOOL, LONG, LONG, LONG, LONG)>("FixtureSetDetectAnswer");
    CImageInfo page(32, 32, 1, 1, 0);
    CDetectWidth width(true);
    width.SetFallbackRect(1, 2, 30, 28);
    width.SetDetectParams(7, 8);
    answer(TRUE, 0, 0, 0, 0);
    EXPECT_EQ(width.Detect(page.GetInfo()), nullptr);
    EXPECT_EQ(width.m_Result.x, 1);
    EXPECT_EQ(width.m_Result.height, 28);
    // A width of 0 sends just the horizontal pair back to the fallback, x = 1 and width = 30; y =
    // 6 and height = 100 are kept from the library.
    answer(FALSE, 5, 6, 0, 100);
    width.Detect(page.GetInfo());
    EXPECT_EQ(width.m_Result.x, 1);
    EXPECT_EQ(width.m_Result.width, 30);
    EXPECT_EQ(width.m_Result.y, 6);
    EXPECT_EQ(width.m_Result.height, 100);
    // Inflating moves x to 1 - 2 = -1 and y to 6 - 3 = 3, with the right edge at 33 and the bottom
    // at 109. Clipping to 32 x 32 then leaves widths 0 to 32 and heights 3 to 32, hence 32 and 29.
    width.Inflate(2, 3);
    width.ClipTo(0, 0, 32, 32);
    EXPECT_EQ(width.m_Result.x, 0);
    EXPECT_EQ(width.m_Result.width, 32);
    EXPECT_EQ(width.m_Result.y, 3);
    EXPECT_EQ(width.m_Result.height, 29);
    CDetectWidth waku(false);
    waku.Detect(page.GetInfo());
    const std::string calls = TakeCalls();
    // The trailing space makes the search match the whole export name and not the beginning of a
    // longer one.
    EXPECT_NE(calls.find("DetectWidth "), std::string::npos);
    EXPECT_NE(calls.find("DetectWaku "), std::string::npos);
}

TEST_F(QoripWrappers, ClipGreyAndTheHistogramJudgements) {
    {
        CClipImage clip;
        clip.SetClipOrigin(0, 0);
        // The rectangle starts at record word 3, behind the two origin words, so ClipView logs the
        // origin 0 0 followed by 1 2.
        EXPECT_EQ(clip.SetClipRect(1, 2, 3, 4), clip.Record() + 3);
        clip.IpFunc(destination, source);
        CToGrayFilter grey;
        grey.IpCont(destination, source);
        // CToGrayFilter's IpStart returns 0 without reaching the library, which is why a single
        // ToGrayRect call is logged.
        EXPECT_EQ(grey.IpStart(destination, source), 0);
    }
    EXPECT_EQ(TakeCalls(), "ClipView 0 0 1 2;ToGrayRect 0 0 0 0;");
    CHistogram histogram(8);
    histogram.Create(8, false);
    histogram.GetData()[0] = 17;
    CNPJudge judge;
    // The judge's answer is the reverse of the library's result: 1 gives false and 0 gives true.
    // The exposure result, in contrast, is handed back unchanged as 140.
    SetResult(1);
    EXPECT_FALSE(judge.Judge(histogram));
    SetResult(0);
    EXPECT_TRUE(judge.Judge(histogram));
    CAutoExposure exposure;
    exposure.SetJudgedNegative(true);
    exposure.SetExposureParam(30);
    SetResult(140);
    EXPECT_EQ(exposure.Compute(histogram), 140);
    EXPECT_EQ(TakeCalls(), "NegaPosiJudge 256 17;NegaPosiJudge 256 17;Hist2Brightness 256 2 30;");
}

// The exact log shows one release, at destruction, after two detections and a mask call; no
// release comes between the failed detection and the repeated one.
TEST_F(QoripWrappers, TheOutlineIsReleasedWhetherOrNotOneWasFound) {
    {
        CDetectOutline outline;
        outline.SetDetectParams(3, 4);
        outline.SetOutlineWord8(8);
        SetResult(1);
        EXPECT_FALSE(outline.DetectOutline(source.GetInfo()));
        SetResult(0);
        EXPECT_TRUE(outline.DetectOutline(source.GetInfo()));
        EXPECT_TRUE(outline.ImageMask(source.GetInfo()));
        EXPECT_EQ(outline.Record()[8], 8);
    }
    EXPECT_EQ(TakeCalls(),
              "DetectOutline 3 4 0 0;DetectOutline 3 4 0 0;ImageMask 3 4 0 0;"
              "ReleaseOutline 3 4 0 0;");
}

}  // namespace
