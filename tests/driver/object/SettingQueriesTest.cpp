// The driver's setting queries: the blank-skip level scale, sheets for a count of images, the
// decimal separator of the interface language, the re-sampling entry of a window and side, the
// Window scope, the spread capability of the Tovex's table, the page filter's defaults and the
// text-enhancement settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "MakerDriverTestSupport.h"
#include "commands/ScannerInformation.h"
#include "runtime/IsisRuntime.h"
#include "model/SDK_VobC.h"
#include "object/CurrentWindowGuard.h"
#include "helpers/DecimalSeparator.h"

namespace {

// Runs the driver's queries with the runtime open, since the language tests read and change its
// current language. Most tests put settings into a driver and compare the answer with a small
// table; the spread test uses a table object of its own instead of a driver. Teardown undoes the
// setup in reverse order.
class SettingQueries : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        ASSERT_TRUE(IsisRuntime::Open());
    }
    void TearDown() override {
        // The language belongs to the runtime, not to the driver, so a test that leaves 1031 set
        // must not pass it on to the next one.
        IsisRuntime::SetLanguage(1033);
        // The driver goes first, so that it does not outlive the open runtime.
        driver.reset();
        IsisRuntime::Close();
        MakerDriverTest::TearDown();
    }
};

struct LevelCase {
    LONG level;
    LONG thousandths;
};

// Up to level 50 a level is one thousandth; above it each level adds three, so 51 gives 50 + 3 =
// 53 and 100 gives 50 + 50 x 3 = 200.
TEST_F(SettingQueries, BlankSkipLevelsAndSlicesConvert) {
    TestMakerDriver& maker = Build();
    for (const LevelCase& entry :
         {LevelCase{0, 0}, LevelCase{50, 50}, LevelCase{51, 53}, LevelCase{100, 200}}) {
        SDKRatC slice;
        maker.BlankSkipLevelToSlice(&slice, entry.level);
        // Numerator and denominator are compared separately because the slice is not reduced:
        // level 50 stays 50/1000 and does not become 1/20.
        EXPECT_EQ(slice.Numerator(), entry.thousandths) << entry.level;
        EXPECT_EQ(slice.Denominator(), 1000) << entry.level;
    }
    EXPECT_EQ(maker.BlankSkipSliceToLevel(SDKRatC(200, 1000)), 100);
    // 52 lies between level 50 (50) and level 51 (53), and the lower level is taken.
    EXPECT_EQ(maker.BlankSkipSliceToLevel(SDKRatC(52, 1000)), 50);
    // Equal to 50/1000, so the denominator passed in does not matter.
    EXPECT_EQ(maker.BlankSkipSliceToLevel(SDKRatC(1, 20)), 50);
}

// A sheet yields one image per window of each side scanned. With both sides that is 2 + 1 = 3, so
// 5 images need 2 sheets; with the front alone it is 2, so they need 3. A started sheet counts as
// whole, and no images need no sheet.
TEST_F(SettingQueries, ImagesNeedSheetsOfEveryWindowOfTheSidesScanned) {
    TestMakerDriver& maker = Start(TestModel(), 2, 1);
    maker.WindowCountFront.SetLong(0, 2);
    maker.WindowCountBack.SetLong(0, 1);
    ASSERT_EQ(maker.WindowCountFront.GetLong(0), 2);
    EXPECT_EQ(maker.ImagesToSheets(5, true), 2);
    EXPECT_EQ(maker.ImagesToSheets(5, false), 3);
    EXPECT_EQ(maker.ImagesToSheets(1, true), 1);
    EXPECT_EQ(maker.ImagesToSheets(0, true), 0);
    EXPECT_TRUE(maker.IsMultiWindowSetting());
}

TEST_F(SettingQueries, TheFirstDecimalPointTakesTheLanguagesSeparator) {
    IsisRuntime::SetLanguage(1031);
    EXPECT_EQ(GetLocaleDecimalSeparator(IsisRuntime::CurrentLanguage()), ',');
    char text[] = "1.5.2";
    // The text is changed in place and only its first point is replaced, so "1.5.2" becomes
    // "1,5.2".
    EXPECT_TRUE(DecimalPointToLocale(text, IsisRuntime::CurrentLanguage()));
    EXPECT_STREQ(text, "1,5.2");
    EXPECT_TRUE(DecimalPointFromLocale(text, IsisRuntime::CurrentLanguage()));
    EXPECT_STREQ(text, "1.5.2");
    EXPECT_FALSE(DecimalPointToLocale(nullptr, IsisRuntime::CurrentLanguage()));
    IsisRuntime::SetLanguage(1033);
    EXPECT_EQ(GetLocaleDecimalSeparator(IsisRuntime::CurrentLanguage()), '.');
    char english[] = "2.5";
    // True does not mean that the text changed: here the separator already is a point.
    EXPECT_TRUE(DecimalPointToLocale(english, IsisRuntime::CurrentLanguage()));
    EXPECT_STREQ(english, "2.5");
}

// The side being read, the reverse setting and the array index the query should use for window 1.
struct ReSamplingCase {
    bool front;
    LONG reverse;
    size_t expectedIndex;
};

// Index 0 belongs to the front and index 1 to the back. Reverse scanning swaps the front to the
// back's entry, so a front page with reverse 1 reads index 1.
TEST_F(SettingQueries, AWindowsReSamplingEntryFollowsTheSideOfThePage) {
    TestMakerDriver& maker = Start();
    maker.TagBlankSkip.SetLong(0, 1);
    ASSERT_NE(maker.TagBlankSkip.GetLong(0), 0);
    for (const ReSamplingCase& entry :
         {ReSamplingCase{false, 0, 1}, ReSamplingCase{true, 0, 0}, ReSamplingCase{true, 1, 1}}) {
        maker.ReverseScanType.SetLong(0, entry.reverse);
        maker.m_ScanSupport.m_bQor_Front = entry.front;
        // Everything else is cleared, so a true answer can come only from the expected index.
        maker.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly.fill(0);
        maker.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly[entry.expectedIndex] = 1;
        EXPECT_TRUE(maker.GetReSamplingAutoSizeOnly(1)) << entry.front << " " << entry.reverse;
    }
    // An entry that was never set answers false.
    maker.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly.fill(SDK_DRIVERC::NotSetEntry);
    EXPECT_FALSE(maker.GetReSamplingAutoSizeOnly(1));
}

// The error is thrown while the guard is alive, so the old window can come back only through its
// destructor during unwinding.
TEST_F(SettingQueries, TheWindowScopeGivesWindowBackAlsoWhenAnErrorPasses) {
    TestMakerDriver& maker = Start(TestModel(), 1, 1);
    const LONG before = maker.Window.GetLong(0);
    try {
        CurrentWindowGuard guard(maker, -1);
        EXPECT_EQ(maker.Window.GetLong(0), -1);
        EXPECT_EQ(guard.Select(1), 1);
        throw PIX_ERR_PARAM;
    } catch (LONG) {
    }
    EXPECT_EQ(maker.Window.GetLong(0), before);
    maker.ScanType.SetLong(0, 4);
    ASSERT_EQ(maker.ScanType.GetLong(0), 4);
    EXPECT_TRUE(maker.IsFrontBackModeSame());
    // The query must leave the current window as it found it.
    EXPECT_EQ(maker.Window.GetLong(0), before);
}

// The Tovex table offers both spread kinds; the second also needs the scanner's own spread
// capability, which the model's scanner information reports.
TEST_F(SettingQueries, TheTovexTableOffersBothSpreadKindsTheSecondWhenTheScannerSpreads) {
    class SpreadingVob : public SDK_VobC {
    public:
        // Stands in for the scanner's answer: the record is zeroed, only the spread field is
        // filled, and the calls are counted.
        ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
            ++inquiries;
            *info = {};
            info->SpreadCapability = spreads;
            return info;
        }
        std::int32_t spreads = 0;
        int inquiries = 0;
    };
    for (const std::int32_t spreads : {1, 0}) {
        SCOPED_TRACE(spreads);
        SpreadingVob vob;
        vob.SetCapabilitySection(150);
        vob.spreads = spreads;
        bool flagA = false;
        // Starts as the opposite of the expected answer, so the call has to write it in both
        // rounds.
        bool flagB = !spreads;
        EXPECT_EQ(vob.GetSpreadCapability(&flagA, &flagB, false), 56509);
        EXPECT_TRUE(flagA);
        EXPECT_EQ(flagB, spreads != 0);
        // One capability query costs exactly one scanner inquiry, whichever answer it gives.
        EXPECT_EQ(vob.inquiries, 1);
    }
}

TEST_F(SettingQueries, ThePageFilterHasDefaultsForItsFirstKindOnly) {
    TestMakerDriver& maker = Build();
    FilterDefaultParameters block{};
    ASSERT_EQ(maker.GetFilterDefaultParameters(&block, 1), 1);
    const LONG leading[] = {8, 1, 1, 1, 1, 0};
    // Compares only as many bytes as the expected array has, here six LONGs.
    EXPECT_EQ(std::memcmp(block.lLeading, leading, sizeof leading), 0);
    EXPECT_FLOAT_EQ(block.fFactors[0], 0.1f);
    EXPECT_FLOAT_EQ(block.fFactors[1], 1.5f);
    EXPECT_FLOAT_EQ(block.fFactors[2], 21.0f);
    const LONG trailing[] = {245, 25, 64, 64};
    EXPECT_EQ(std::memcmp(block.lTrailing, trailing, sizeof trailing), 0);
    // An unknown kind and a null block both answer 0, where success answers 1.
    EXPECT_EQ(maker.GetFilterDefaultParameters(&block, 2), 0);
    EXPECT_EQ(maker.GetFilterDefaultParameters(nullptr, 1), 0);
    // A null name in the first entry means the table is empty.
    EXPECT_EQ(maker.GetPageSizeEntryTable()[0].pszName, nullptr);
    EXPECT_FALSE(maker.WillBeMemoryNotEnough());
}

// The first three answers are the values in force after the open, with no entry written by this
// test.
TEST_F(SettingQueries, TextEnhancementComesFromTheSettingsElseTheOpensValues) {
    TestMakerDriver& maker = Build();
    maker.ApplicationOpen();
    EXPECT_EQ(maker.GetTextEnhancedMode(), 1);
    EXPECT_EQ(maker.GetTextEnhancedBrightness(), 128);
    EXPECT_EQ(maker.GetTextEnhancedContrast(), 4);
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    // The section is the driver's module base name, and the file lies in the Windows folder.
    ASSERT_TRUE(WritePrivateProfileStringA(maker.GetModuleBaseNameText(), "TextEnhancedMode", "3",
                                           (std::string(folder) + "\\setscan.ini").c_str()));
    // The driver was not reopened after the write, so the mode is looked up when asked for and not
    // kept from the open.
    EXPECT_EQ(maker.GetTextEnhancedMode(), 3);
    maker.ApplicationClose();
}

}  // namespace
