// The model's start and its small operations: the chute state the start reads, the page area in
// inches (one table), the paper feed, the ready test and the start-page panel read; the open's
// features and blank-skip thresholds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "RotatedPageSize.h"
#include "commands/ScannerInformation.h"
#include "tovex/paths.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

// The model with the INQUIRY answer and the page size of the test's choosing.
class AreaVob : public TestVob {
public:
    // Hands out the whole scripted record at each call, so a test can change m_Inquiry after the
    // start and the next area request sees the new values without a restart.
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        *info = m_Inquiry;
        return info;
    }
    // Answers 17/2 by 11/1 inches for whatever page size name is asked, so the expected areas do
    // not depend on the driver's own size table.
    bool GetPageSizeDimensions(const char*, SDKRatC* width, SDKRatC* length) override {
        *width = SDKRatC(17, 2);
        *length = SDKRatC(11, 1);
        return true;
    }
    ScannerInquiryInfo m_Inquiry{};
};

// Adds a second driver object beside the base fixture's vob. A test uses StartAreaVob when the
// inquiry and page size must be scripted, and StartVob or BuildVob otherwise.
class ModelStart : public ModelTest {
protected:
    // The connection is chosen before the object is built, because the start runs on the
    // connection in use. The inquiry values are filled in only after the start, so the start
    // itself still sees the empty record.
    AreaVob& StartAreaVob() {
        UseConnection("None");
        area = std::make_unique<AreaVob>();
        area->ApplicationOpen();
        area->ApplicationStart();
        area->m_Inquiry.Basic_X_Resolution = 1200;
        area->m_Inquiry.Basic_Y_Resolution = 1200;
        // At 1200 units an inch this is 16800 / 1200 = 14 inches, the "14/1" of the area table.
        area->m_Inquiry.WindowLength = 16800;
        return *area;
    }
    // The base fixture knows only its own vob. This driver must go first, while the virtual
    // scanner and the device that the base takes down are still there.
    void TearDown() override {
        area.reset();
        ModelTest::TearDown();
    }
    std::unique_ptr<AreaVob> area;
};

// Writes the fraction as the value holds it. The expected texts are in lowest terms: 10205/1200 is
// divided by 5 and reads "2041/240", so a change in how SDKRatC reduces its terms would show here.
std::string Text(const SDKRatC& value) {
    return std::to_string(value.Numerator()) + "/" + std::to_string(value.Denominator());
}

// The order is page width, page length, maximum width, maximum length, and AreaCase::expected has
// to keep to it.
std::vector<std::string> Texts(const ScanAreaInches& area) {
    return {Text(area.PageWidth), Text(area.PageLength), Text(area.MaxWidth), Text(area.MaxLength)};
}

TEST_F(ModelStart, TheStartReadsTheChute) {
    TestVob& v = StartVob();
    bool read = false;
    // Looks through all the commands of the start, so the test holds wherever the chute read
    // stands among them.
    for (const RecordedCommand& command : device->Commands())
        read = read || command.cdb == Bytes("28 00 8B 00 00 00 00 00 01 00");
    EXPECT_TRUE(read);
    // Only bit 0x08 decides: 0C and 08 are open, 04 and 00 are closed, so bit 0x04 changes
    // nothing. The rows alternate on one driver, which makes each hook call overwrite the state
    // the call before it left.
    for (const auto& [data, open] : std::vector<std::pair<std::string, bool>>{
             {"0C", true}, {"04", false}, {"08", true}, {"00", false}}) {
        ScriptedReply reply;
        reply.data = Bytes(data);
        device->Queue(reply);
        v.DriverStartHook();
        EXPECT_EQ(v.IsBizChuteOpen(), open) << data;
    }
}

TEST_F(ModelStart, AChuteThatCannotBeReadAtTheStartCountsAsClosed) {
    TestVob& v = StartVob();
    ScriptedReply open;
    open.data = Bytes("0C");
    device->Queue(open);
    v.DriverStartHook();
    // The chute is first brought to open, so that the false expected at the end can come only from
    // the failed read and not from a value that was closed all along.
    ASSERT_TRUE(v.IsBizChuteOpen());
    QueueCheckCondition(4, 0x8001);
    // A failed chute read must not stop the start: the hook keeps the failure to itself and sets
    // the state to closed.
    EXPECT_NO_THROW(v.DriverStartHook());
    EXPECT_FALSE(v.IsBizChuteOpen());
}

// One row of the area table: three settings and the call's flag go in, four fractions come out.
struct AreaCase {
    std::string title;
    LONG autoSize;
    LONG dataOrientation;
    LONG rotationPage;
    // Passed on as the second argument of GetScanAreaInches. In the one row that sets it, data
    // orientation 2 leaves the 8.5 x 11 page unturned.
    LONG flag;
    std::vector<std::string> expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of AreaCase. A
// failing case then prints its title in place of the raw bytes.
void PrintTo(const AreaCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PageArea : public ModelStart, public ::testing::WithParamInterface<AreaCase> {};

// 10205 units over 1200 dpi wide, 16800 units long (14 inches); the page size 8.5 x 11 inches.
const std::vector<AreaCase> AreaCases = {
    {"automatic size upright", 1, 1, 0, 0, {"2041/240", "14/1", "2041/240", "14/1"}},
    {"automatic size turned by the data orientation",
     1,
     2,
     0,
     0,
     {"14/1", "2041/240", "2041/240", "14/1"}},
    {"automatic size turned back by the page rotation",
     1,
     2,
     1,
     0,
     {"2041/240", "14/1", "2041/240", "14/1"}},
    {"automatic size turned by the page rotation",
     1,
     1,
     1,
     0,
     {"14/1", "2041/240", "2041/240", "14/1"}},
    {"page size", 0, 1, 0, 0, {"17/2", "11/1", "17/2", "11/1"}},
    {"page size without orientation", 0, 2, 0, 1, {"17/2", "11/1", "17/2", "11/1"}},
};

// With automatic size, data orientation 2 and a rotated page each swap the page's width and
// length, so the two together cancel out: 2041/240 by 14 becomes 14 by 2041/240 with one of them
// and is upright again with both. The maximum width and length stay upright in every row.
TEST_P(PageArea, TheAreaComesFromTheSizeInForce) {
    const AreaCase& entry = GetParam();
    AreaVob& v = StartAreaVob();
    v.TagAutoSize.SetLong(0, entry.autoSize);
    v.DataOrientation.SetLong(0, entry.dataOrientation);
    // A rotated page is the rotated variant of the page size with the rotation unit installed.
    v.m_Caps.m_lOptionUnits = entry.rotationPage != 0 ? 0x8 : 0;
    tovex::test::SelectRotatedPageSize(v, entry.rotationPage != 0);
    // Stops the case if the rotation was not taken, since the area would then be worked out for
    // another setting than the row names.
    ASSERT_EQ(v.TagRotationPage.GetLong(0), entry.rotationPage);
    ScanAreaInches inches;
    v.GetScanAreaInches(&inches, entry.flag);
    EXPECT_EQ(Texts(inches), entry.expected);
}

// gtest wants the names of the cases to differ, and they are made from the titles, so a new row
// needs a title of its own.
INSTANTIATE_TEST_SUITE_P(Cases, PageArea, ::testing::ValuesIn(AreaCases), tovex::test::TitleName());

TEST_F(ModelStart, TheAreaOfAnAutomaticSizeNeedsBothBasicResolutions) {
    AreaVob& v = StartAreaVob();
    // Automatic size turns scanner units into inches by dividing by the basic resolutions, so a
    // zero in either one has to end in an error before the division.
    v.TagAutoSize.SetLong(0, 1);
    ScanAreaInches inches;
    for (const auto& [x, y] : std::vector<std::pair<WORD, WORD>>{{0, 1200}, {1200, 0}}) {
        v.m_Inquiry.Basic_X_Resolution = x;
        v.m_Inquiry.Basic_Y_Resolution = y;
        // The driver throws its codes as plain LONG values, which the standard exception
        // assertions would not show. ADD_FAILURE is reached only if the call returns without
        // throwing.
        try {
            v.GetScanAreaInches(&inches, 0);
            ADD_FAILURE() << x << " " << y;
        } catch (LONG code) {
            EXPECT_EQ(code, -4463);
        }
    }
    try {
        // The last pass left the Y resolution at 0, yet a null area is expected to answer its own
        // code, PIX_ERR_UNKNOWN.
        v.GetScanAreaInches(nullptr, 0);
        ADD_FAILURE();
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_UNKNOWN);
    }
}

TEST_F(ModelStart, TheFeedLoadsASheetUnlessTheFlatbedIsInUse) {
    BuildVob();
    // Has to be set between the build and the start, which is why StartVob is not used here. With
    // the flatbed reported, DocumentPlace accepts 1.
    vob->m_bFlatbedReported = true;
    vob->ApplicationOpen();
    vob->ApplicationStart();
    TestVob& v = *vob;
    v.DocumentPlace.SetLong(0, 1);
    ASSERT_EQ(v.DocumentPlace.GetLong(0), 1);
    size_t before = device->Commands().size();
    // On the flatbed the feed succeeds without doing anything: it returns 0 and the count of
    // commands stays where it was.
    EXPECT_EQ(v.FeedPaper(false), 0);
    EXPECT_EQ(device->Commands().size(), before);
    v.DocumentPlace.SetLong(0, 0);
    v.ScanSide.SetLong(0, 0x20);
    // Counted anew after the two settings, so that a command sent by them would not be taken for
    // one of the feed's.
    before = device->Commands().size();
    EXPECT_EQ(v.FeedPaper(false), 0);
    const std::vector<RecordedCommand> all = device->Commands();
    // An assertion that ends the test, because the next lines index the two new commands. The feed
    // first reads the chute (28 with type 8B), then sends OBJECT POSITION (31) with function 1,
    // which loads the sheet.
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before].cdb, Bytes("28 00 8B 00 00 00 00 00 01 00"));
    EXPECT_EQ(all[before + 1].cdb, Bytes("31 01 00 00 00 00 00 00 00 00"));
    // The feed also settles the place: DocumentPlace was set to 0 above and reads 2 afterwards.
    EXPECT_EQ(v.DocumentPlace.GetLong(0), 2);
}

TEST_F(ModelStart, TheReadyTestAnswersItsCode) {
    TestVob& v = StartVob();
    EXPECT_EQ(v.TestUnitReadyWait(), 0);
    QueueCheckCondition(2, 0x0401);
    // The failure comes back as the return value and is not thrown, unlike the errors of the area
    // request.
    EXPECT_EQ(v.TestUnitReadyWait(), PIX_ERR_NOTREADY);
}

TEST_F(ModelStart, TheStartPagePanelReadTakesTheChangedSettingsOnce) {
    TestVob& v = StartVob();
    TraceOn();
    v.m_Panel.m_bPanelSettingsChanged = true;
    v._ScanReadPanel();
    // The first read uses up the change flag. The second one finds it clear but still runs from
    // start to end, hence two log lines of each kind below.
    EXPECT_FALSE(v.m_Panel.m_bPanelSettingsChanged.load());
    v._ScanReadPanel();
    EXPECT_EQ(LogLinesWith("ScanReadPanel Start").size(), 2u);
    EXPECT_EQ(LogLinesWith("ScanReadPanel End").size(), 2u);
}

}  // namespace

// The open sets the model's features over the common driver's: the settings that read them
// offer what the model has, the rest are the values the open leaves.
TEST_F(ModelStart, TheOpenSetsTheModelsFeatures) {
    // Built without a start, because the first part checks what the open alone leaves in the
    // capabilities. The start follows further down, and the settings that depend on it are checked
    // after it.
    BuildVob();
    // Left set by an earlier dialog request: the open clears it.
    vob->m_Caps.m_bSettingsOnlyDialog = true;
    vob->ApplicationOpen();
    TestVob& v = *vob;
    EXPECT_FALSE(v.DetectDoubleFeedThickness.IsEnabled());
    EXPECT_TRUE(v.DetectDoubleFeedLength.IsEnabled());
    EXPECT_FALSE(v.DetectDoubleFeedUltrasonic.IsEnabled());
    EXPECT_FALSE(v.ReverseScanType.IsEnabled());
    EXPECT_FALSE(v.OffersBlankSkipFraction());
    EXPECT_TRUE(v.OffersBlankSkipLevel());
    const LevelCapability& level = v.BlankSkipLevelRange();
    EXPECT_EQ((std::vector<LONG>{level.lMin, level.lMax, level.lDefault, level.lStep}),
              (std::vector<LONG>{0, 100, 10, 1}));
    // 0x0A is the two option bits 0x02 and 0x08.
    EXPECT_EQ(v.PanelOptions(), 0x0Au);
    const DriverCapabilityState& caps = v.m_Caps;
    // Brings flags, DWORDs and comparisons to one LONG, so that a single loop can check them all.
    // The DWORD fields need a cast, because braces refuse a narrowing conversion.
    struct Feature {
        const char* name;
        LONG value;
        LONG expected;
    };
    for (const Feature& feature : {
             Feature{"automatic brightness, bitonal", caps.m_AutoBrightness[0].bOffered, 1},
             Feature{"automatic brightness, grey", caps.m_AutoBrightness[1].bOffered, 0},
             Feature{"automatic brightness, colour", caps.m_AutoBrightness[2].bOffered, 0},
             Feature{"back brightness", caps.m_bBrightnessBackSupported, 1},
             Feature{"back contrast", caps.m_bContrastBackSupported, 1},
             Feature{"contrast, bitonal without dither", caps.m_bContrastManual[0], 1},
             Feature{"contrast, bitonal with a dither", caps.m_bContrastManual[1], 1},
             Feature{"contrast, bitonal text enhanced", caps.m_bContrastManual[2], 0},
             Feature{"gamma dialog flags", static_cast<LONG>(caps.m_dwGammaDialogFlags), 1},
             Feature{"panel brightness is BrightnessEx", caps.m_bPanelBrightnessEx, 1},
             Feature{"ASC filter", caps.m_AscBrightness.bOffered, 0},
             Feature{"text enhancement", caps.m_bTextEnhancedModeOffered, 1},
             Feature{"hi-speed text enhancement", caps.m_bHiSpeedTextEnhance, 0},
             Feature{"smoothing in ModeEx", caps.m_ExtendedMode.bOffered, 0},
             Feature{"hardware colour enhancement", caps.m_bHardwareColorEnhancement, 1},
             Feature{"enhanced colour", caps.m_EnhancedColor[1].bOffered, 1},
             Feature{"enhanced colour on the flatbed", caps.m_lEnhancedColorValues[1], 1},
             Feature{"colour enhanced by the scanner", caps.m_bHardwareColorEnhancement, 1},
             Feature{"drop-out front", caps.m_bDropOutFront, 1},
             Feature{"drop-out back", caps.m_bDropOutBack, 1},
             Feature{"drop-out RGB", caps.m_bDropOutRGB, 0},
             Feature{"transfer unit", static_cast<LONG>(caps.m_dwTransferUnit), 2},
             Feature{"MaxTime", caps.m_lMaxTime, 1500},
             Feature{"feeder alignment", caps.m_lFeederAlignment[0], 2},
             Feature{"emphasis red", caps.m_bColorEmphasis[0], 1},
             Feature{"emphasis green", caps.m_bColorEmphasis[1], 1},
             Feature{"emphasis blue", caps.m_bColorEmphasis[2], 1},
             Feature{"emphasis custom", caps.m_bColorEmphasisCustom, 0},
             Feature{"front windows", caps.m_nWindowCountFrontMax, 1},
             Feature{"back windows", caps.m_nWindowCountBackMax, 1},
             Feature{"panel type 1", caps.m_bPanelTypeChoices[0], 1},
             Feature{"panel type 2", caps.m_bPanelTypeChoices[1], 0},
             Feature{"panel mode 3", caps.m_bPanelModeChoices[2], 0},
             Feature{"scan orientation set", caps.m_bScanOrientationSwitch, 1},
             Feature{"scan orientation choices", caps.m_bScanOrientationChoices, 0},
             Feature{"data orientation choices", caps.m_bDataOrientationChoices, 1},
             Feature{"user gamma", caps.m_bHardwareHasUserGamma, 1},
             Feature{"panel counter", caps.m_PanelCounter.bOffered, 0},
             Feature{"batch separation dialog", caps.m_bTwainBatchsepDlg, 1},
             Feature{"batch partition by the panel's key", caps.m_bPanelBatchPartition, 0},
             Feature{"settings-only dialog", caps.m_bSettingsOnlyDialog, 0},
             Feature{"spread size", caps.m_bSpreadSizeOffered, 0},
             Feature{"jam-less feeding", caps.m_bFeederJamlessOffered, 1},
             Feature{"platen 2980/254", caps.m_PlatenLength == SDKRatC(2980, 254), 1},
             Feature{"display width", caps.m_lLcdWidth, 160},
             Feature{"display height", caps.m_lLcdHeight, 32},
         }) {
        // An expectation that lets the loop go on, so one run names every feature that differs.
        EXPECT_EQ(feature.value, feature.expected) << feature.name;
    }
    // The display's tags offer its size; the panel counter is not offered.
    EXPECT_EQ(ChoiceValues(v.LcdWidth), std::vector<LONG>{160});
    EXPECT_EQ(ChoiceValues(v.LcdHeight), std::vector<LONG>{32});
    EXPECT_FALSE(v.ScannerPanelCounter.IsEnabled());
    // Started: neither spread pages nor the ASC filter; the combined mode's six values; colour
    // enhancement on the flatbed by default, on the feeder not.
    v.ApplicationStart();
    EXPECT_FALSE(v.TagSpreadSize.IsEnabled());
    EXPECT_FALSE(v.FilterAsc.IsEnabled());
    EXPECT_EQ(ChoiceValues(v.ModeEx),
              (std::vector<LONG>{0x110000, 0x110010, 0x111000, 0x112000, 0x180000, 0x380000}));
    v.Mode.SetLong(0, 0x308);
    EXPECT_EQ(v.FilterEnhancedColorFlatbed.GetLongDefault(0), 1);
    EXPECT_EQ(v.FilterEnhancedColorFeeder.GetLongDefault(0), 0);
    // No batch partition by the panel's key: fed from the panel, the automatic one only.
    v.ManualFeedEx.SetLong(0, 2);
    // The choices of the batch partition depend on this feed mode, so the test ends here if the
    // mode was not taken.
    ASSERT_EQ(v.ManualFeedEx.GetLong(0), 2);
    EXPECT_EQ(ChoiceValues(v.TagBatchPartition), (std::vector<LONG>{0, 1}));
    // 2 is not among the choices {0, 1}, so the setting does not hold and the tag reads 0.
    v.TagBatchPartition.SetLong(0, 2);
    EXPECT_EQ(v.TagBatchPartition.GetLong(0), 0);
}

// The open gives the model's blank-skip thresholds, then the thresholds file in the shared
// folder replaces what it names (here the level's default and the first resolution term).
TEST_F(ModelStart, TheOpenSetsTheBlankSkipThresholdsAndReadsTheirFile) {
    BuildVob();
    vob->ApplicationOpen();
    // Not to be used once BuildVob runs again below, since that destroys the object it was taken
    // from. The later checks ask the new driver instead.
    const BlankSkipThresholds& model = vob->BlankSkipThresholdValues();
    EXPECT_EQ(model.lMaxLimitDotCount, 1931188);
    EXPECT_EQ(model.lProductMaxLimitDotCount, 40087);
    // Counts array entries, not pairs: seven pairs of resolution and term fill 14 of the 20
    // places, and the other six are zero.
    EXPECT_EQ(model.lPlusLength, 14);
    EXPECT_EQ(model.dBlankSkipPlus, (std::array<double, 20>{100, 0.0, 150, 0.0, 200, 0.0, 240, 0.0,
                                                            300, 0.8, 400, 1.1, 600, 1.8}));

    // Has to be in place before the second open, which finds the thresholds file through this
    // shared folder.
    SetMachineString("SOFTWARE\\Varkon Electronics Inc.\\Shared Files", nullptr, kTestSharedFolder);
    const auto path =
        tovex::platform::HostPath(std::string(kTestSharedFolder) + "\\QorScanParam.dat");
    ASSERT_TRUE(path.has_value());
    std::filesystem::create_directories(path->parent_path());
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before the next open reads it. The section name is the module's base name followed by
    // _BlankSkip.
    std::ofstream(*path) << "[" << vob->GetModuleBaseNameText()
                         << "_BlankSkip]\nDefault=30\nBlankSkipPlusLength=1\nBlankSkipPlus_0=120\n";
    // The thresholds are taken at the open, so a new object is needed to see the file.
    BuildVob();
    vob->ApplicationOpen();
    EXPECT_EQ(vob->BlankSkipLevelRange().lDefault, 30);
    EXPECT_EQ(vob->BlankSkipThresholdValues().dBlankSkipPlus[0], 120);
    // The file names entry 0 only, so entry 0 becomes 120 while entry 2 keeps the model's 150.
    EXPECT_EQ(vob->BlankSkipThresholdValues().dBlankSkipPlus[2], 150);
}
