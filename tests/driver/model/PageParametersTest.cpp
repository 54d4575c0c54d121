// The page parameter block's dump (nothing while the log is off; every field in order) and the
// scanner-state words on the Tovex: the model's feature bits and page packing, then one table of
// settings and the bits each adds.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "ModelTestSupport.h"
#include "logs/DriverLogSwitches.h"
#include "scanflow/PageParameters.h"
#include "support/ParameterNames.h"

namespace {

// Checks what the driver logs from a filled FltParam and how its settings become bits in the two
// words of GetScannerState. The dump runs twice on one block and one capture, first with the log
// off, then on. The state cases read both words, change a setting and read again, so each case
// lists only a difference and stays independent of the driver's defaults. The last test checks
// absolute bits instead. Both fixtures share the switch reset in TearDown.
class PageParameters : public ModelTest {
protected:
    // The dump test ends with the log on, so the switches are turned off here for the next test,
    // even after a failed assertion.
    void TearDown() override {
        SetDriverLogSwitches(0, 0, false);
        ModelTest::TearDown();
    }
};

TEST_F(PageParameters, TheDumpWritesEveryFieldInOrderOnlyWhileTheLogIsOn) {
    // The braces zero the fields not set below, which is why the dump is expected to show
    // 0x00000000 and 0/0.
    FltParam block{};
    block.ScanPageWidth = 2550;
    block.XRes = {300, 1};
    block.ScannerState = 0x0700080Bu;
    block.TextEnhancedContrast = 77;
    block.ImageRotate = 90;
    block.FilterIndex = 1;
    DriverLogCapture log;
    SetDriverLogSwitches(0, 0, false);
    DumpPageParameters(block);
    EXPECT_EQ(log.CountLinesWith("Parameters are"), 0);
    EXPECT_EQ(log.CountLinesWith("="), 0);
    SetDriverLogSwitches(1, 0, false);
    DumpPageParameters(block);
    // The capture is the same one as before, so a count of 1 also relies on the first dump having
    // written nothing.
    EXPECT_EQ(log.CountLinesWith("Parameters are"), 1);
    EXPECT_EQ(log.CountLinesWith("  ScanPageWidth=2550"), 1);
    EXPECT_EQ(log.CountLinesWith("  XRes=300/1"), 1);
    EXPECT_EQ(log.CountLinesWith("  ScannerState=0x0700080b"), 1);
    EXPECT_EQ(log.CountLinesWith("  pbGammaData=0x00000000"), 1);
    EXPECT_EQ(log.CountLinesWith("  ImageLengthRatio=0/0"), 1);
    EXPECT_EQ(log.CountLinesWith("  FilterIndex=1"), 1);
    // Every field but the text enhancement contrast and the rotation.
    EXPECT_EQ(log.CountLinesWith("="), 58);
    EXPECT_EQ(log.CountLinesWith("TextEnhancedContrast"), 0);
    const std::string text = log.Text();
    EXPECT_LT(text.find("  ScanPageWidth="), text.find("  ScanPageLength="));
    EXPECT_LT(text.find("  Page_Packing_Mode="), text.find("  lpAddonInfo="));
    EXPECT_LT(text.find("  lpAddonInfo="), text.find("  FilterIndex="));
}

struct StateCase {
    const char* title;
    std::function<void(TestVob&)> set;
    LONG kind;
    bool flag;
    DWORD first;   // bits the case adds to the first word
    DWORD second;  // and to the second
};

// WithParamInterface adds only the parameter, because the fixture already brings the gtest base
// class and TestWithParam would add a second one.
class ScannerStateWords : public PageParameters, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ScannerStateWords, EachSettingAddsItsBits) {
    const StateCase& entry = GetParam();
    TestVob& driver = StartVob();
    // The baseline is the back side alone, so that the front side case has bit 11 left to add.
    driver.SetPageSides(false, true);
    DWORD baseFirst = 0;
    DWORD baseSecond = 0;
    driver.GetScannerState(&baseFirst, &baseSecond, entry.kind, entry.flag);
    entry.set(driver);
    // Starting from all ones shows up a word that the call leaves unwritten or merely ORs into.
    DWORD first = 0xFFFFFFFFu;
    DWORD second = 0xFFFFFFFFu;
    driver.GetScannerState(&first, &second, entry.kind, entry.flag);
    // XOR also reveals a bit that the setting cleared. For the deskew case the difference must be
    // exactly 0x0B, bits 0, 1 and 3.
    EXPECT_EQ(first ^ baseFirst, entry.first);
    EXPECT_EQ(second ^ baseSecond, entry.second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerStateWords,
    ::testing::Values(StateCase{"deskew with automatic size by method 1",
                                [](TestVob& d) {
                                    d.QorDeskew.SetLong(0, 1);
                                    d.TagAutoSize.SetLong(0, 1);
                                    d.TagAutoSizeMedthod.SetLong(0, 1);
                                    ASSERT_EQ(d.QorDeskew.GetLong(0), 1);
                                    ASSERT_EQ(d.TagAutoSize.GetLong(0), 1);
                                    ASSERT_EQ(d.TagAutoSizeMedthod.GetLong(0), 1);
                                },
                                0, false, 0x0B, 0},
                      StateCase{"the front side", [](TestVob& d) { d.SetPageSides(true, false); },
                                0, false, 1u << 11, 0},
                      StateCase{"the window kept",
                                [](TestVob& d) {
                                    // OR keeps the other bits of the setting, so only the effect
                                    // of bit 2 is measured.
                                    d.TagReadPage.SetLong(0, d.TagReadPage.GetLong(0) | 4);
                                    ASSERT_NE(d.TagReadPage.GetLong(0) & 4, 0);
                                },
                                0, false, 1u << 5, 1u << 0}),
    tovex::test::TitleName());

void PrintTo(const StateCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(PageParameters, TheTovexAddsItsFeatureBitsAndPacksEveryPage) {
    TestVob& driver = StartVob();
    driver.SetPageSides(true, false);
    DWORD first = 0;
    DWORD second = 0;
    driver.GetScannerState(&first, &second, 0, false);
    // The mask keeps bits 24 to 27: the first three must be set and bit 27 clear.
    EXPECT_EQ(first & 0x0F000000u, 0x07000000u);
    EXPECT_NE(second & (1u << 5), 0u);
    EXPECT_NE(first & (1u << 11), 0u);  // the front side
    // Bits 2, 10, 14-16, 19, 20 and 28-31 of the first word are never set.
    EXPECT_EQ(first & 0xF019C404u, 0u);
    // The common driver has neither.
    TestMakerDriver common(TestModel());
    EXPECT_EQ(common.ModelFeatures().m_FeatureBlock, (std::array<BYTE, 4>{}));
    EXPECT_FALSE(common.IsPagePackingOn(0));
}

}  // namespace
