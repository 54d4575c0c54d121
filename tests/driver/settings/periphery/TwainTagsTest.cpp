// The TWAIN side of the maker's driver: the capability every tag stands for, as the TWAIN
// bridge asks it (message 0x315, which also switches the driver to scan-dialog mode); the
// bitonal threshold and its manual brightness both ways; the image streams; the
// batch-separation dialog over a copied record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

class TwainDriver : public TestMakerDriver {
public:
    explicit TwainDriver(LONG windows = 1) : TestMakerDriver(TestModel(), windows, windows) {}
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bTwainBatchsepDlg = batchSeparation;
        m_Caps.m_bTwainMultistream = multistream;
    }
    // The batch-separation dialog as the dialog engine runs it: its start hook on a dialog
    // window of its own, whose caption is then read back.
    LONG RunBatchSeparationDialog(HWND parent) override {
        parents.push_back(parent);
        if (beforeStart) {
            beforeStart();
        }
        HWND dialog = CreateWindowExA(0, "Static", "Config_1", WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
        EXTENDEDBATCHSEPDIALOG_start(reinterpret_cast<LONG_PTR>(this),
                                     reinterpret_cast<LONG_PTR>(dialog));
        char caption[64] = {};
        GetWindowTextA(dialog, caption, sizeof(caption));
        captions.emplace_back(caption);
        DestroyWindow(dialog);
        return dialogResult;
    }
    LONG Message(WORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return HandleMessage(nullptr, message, parameter1, parameter2);
    }
    LONG TwainInformation(WORD tag, LONG* information) {
        return Message(PIX_TAG_GET_TWAIN_INFO, tag, reinterpret_cast<LONG_PTR>(information));
    }

    bool batchSeparation = true;
    bool multistream = false;
    LONG dialogResult = 0;
    std::function<void()> beforeStart;
    std::vector<HWND> parents;
    std::vector<std::string> captions;
};

class TwainTagsTest : public MakerDriverTest {
protected:
    void TearDown() override {
        driver.reset();
        MakerDriverTest::TearDown();
    }
    TwainDriver& Started(LONG windows = 1, bool multistream = false) {
        auto made = std::make_unique<TwainDriver>(windows);
        made->multistream = multistream;
        TwainDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
};

// ---- The capability table ----

struct TwainRow {
    const char* name;
    WORD number;
    LONG information;
};

// Every tag with a TWAIN capability, as the bridge knows them.
const TwainRow kTwainRows[] = {
    {"FeederAlignment", 0x085F, 0x01102D},
    {"TwainBrightness", 0x087D, 0x801123},
    {"DeskewCompatible", 0x0876, 0x701151},
    {"TagAutoSize", 0x057B, 0x008000},
    {"TagBlankSkip", 0x1540, 0x008001},
    {"BlankSkipSliceCompatible", 0x0702, 0x008002},
    {"ManualFeedEx", 0x085C, 0x008003},
    {"TagScanWait", 0x0700, 0x008004},
    {"Margin", 0x14C4, 0x008006},
    {"Marginmm", 0x14C5, 0x008007},
    {"DropOut", 0x0582, 0x008008},
    {"EdgeEmphasisIntensity", 0x1416, 0x008009},
    {"TagNotchErase", 0x1419, 0x00800C},
    {"QorDeskew", 0x1050, 0x00800D},
    {"ReverseScanType", 0x0705, 0x00800E},
    {"TagBatchPartition", 0x070B, 0x00800F},
    {"EdgeEmphasis", 0x1415, 0x008011},
    {"LastError", 0x0848, 0x008012},
    {"JobSepDetected", 0x05A8, 0x008013},
    {"AEAdjustment", 0x1417, 0x008014},
    {"PanelType", 0x070C, 0x008015},
    {"PanelMode", 0x070D, 0x008016},
    {"PrescanMode", 0x070E, 0x008017},
    {"TagPreScan", 0x070F, 0x008018},
    {"NopageTimeout", 0x14F1, 0x018019},
    {"BlankSkipSlice", 0x1541, 0x00801A},
    {"CropDetect", 0x071D, 0x008025},
    {"CropMethod", 0x1062, 0x008026},
    {"OptionUnit", 0x0718, 0x018028},
    {"FilterTextEnhancedEx", 0x1310, 0x008029},
    {"ScannerButton", 0x071A, 0x01802A},
    {"MedianFilter", 0x071B, 0x00802B},
    {"DriverIcon16", 0x085D, 0x01802D},
    {"DriverIcon32", 0x085E, 0x01802E},
    {"BorderMode", 0x0713, 0x008031},
    {"ColorEmphasis", 0x071F, 0x008032},
    {"FilterEnhancedColor", 0x0724, 0x008033},
    {"Window", 0x069A, 0x008034},
    {"TagScannedPageCount", 0x0725, 0x008035},
    {"TagFeedCount", 0x0726, 0x008036},
    {"TagSpreadSize", 0x0727, 0x008037},
    {"RecognizeDirection", 0x0730, 0x00803B},
    {"TagAutoSizeMedthod", 0x072F, 0x00803C},
    {"DuplexOrientation", 0x0733, 0x00803D},
    {"DetectDoubleFeedThickness", 0x14C6, 0x00803E},
    {"DetectDoubleFeedLength", 0x14C7, 0x00803F},
    {"DetectDoubleFeedUltrasonic", 0x0734, 0x008040},
    {"FilterIncreaseThinLine", 0x141A, 0x008041},
    {"DetectStaple", 0x0735, 0x008042},
    {"VerifyCount", 0x14D9, 0x008043},
    {"StartButtonColor", 0x0868, 0x008044},
    {"PanelStatusText", 0x0869, 0x008045},
    {"JobNumber", 0x0865, 0x008046},
    {"JobTitle", 0x0866, 0x008047},
    {"CurrentJobNumber", 0x0867, 0x008048},
    {"WindowCountFront", 0x06AC, 0x008049},
    {"WindowCountBack", 0x06AB, 0x00804A},
    {"TagAutoSizeOption", 0x0732, 0x00804C},
    {"PageSizeLegal", 0x0874, 0x00804F},
    {"PageSizeRotated", 0x0875, 0x008050},
    {"DocumentDetected", 0x072D, 0x018051},
    {"ScannerPanelCounter", 0x0736, 0x008052},
    {"ScannerTotalCounter", 0x0737, 0x008053},
    {"PageSizeEx", 0x0849, 0x008055},
    {"AutoDeskew", 0x0456, 0x008056},
    {"TextEnhanceBrightness", 0x073A, 0x008057},
    {"FilterAsc", 0x141D, 0x008058},
    {"FilterAscBrightness", 0x073B, 0x008059},
    {"TwainBatchsepDlg", 0x087B, 0x00805A},
    {"ScanMixture", 0x075D, 0x00805B},
    {"EmbossEnhance", 0x075E, 0x00805C},
    {"FilterTextEnhancedMode", 0x0738, 0x01805D},
    {"TwainScanTypeAuto", 0x087F, 0x00805E},
    {"FeederMaxWidth", 0x075F, 0x01805F},
    {"FeederMaxLength", 0x13B5, 0x018060},
    {"TwainYieldProc", 0x0880, 0x008061},
    {"TwainDocumentPlace", 0x0881, 0x008062},
    {"LastPageSide", 0x06FF, 0x018063},
    {"DisableTags", 0x0762, 0x008064},
    {"TagDeleteHole", 0x0763, 0x008065},
    {"DropOutRGB", 0x0764, 0x008066},
    {"DropOutRange", 0x0765, 0x008067},
    {"FeederJamless", 0x0759, 0x008068},
    {"DataOrientation", 0x0114, 0x008069},
    {"TransferMode", 0x075A, 0x00806A},
    {"TextEnhanceContrast", 0x076E, 0x00806B},
    {"LcdWidth", 0x0777, 0x018071},
    {"LcdHeight", 0x0778, 0x018072},
    {"LcdBitmapId", 0x0779, 0x008073},
    {"LcdBitmapHandle", 0x077A, 0x008074},
    {"TagBlankSkipMode", 0x077C, 0x008075},
    {"BlankSkipSliceNew", 0x077D, 0x008076},
    {"FeederAutomaticOption", 0x0785, 0x00807B},
    {"BizChute", 0x07A7, 0x018083},
};

// The application's number of ManualFeedEx: the driver refuses its own one in tag messages.
constexpr WORD ObsoleteManualFeedEx = 0x1061;

TEST_F(TwainTagsTest, EveryTagAnswersItsCapabilityAndTheOthersNone) {
    TwainDriver& d = Started();
    ASSERT_EQ(std::size(kTwainRows), 94u);
    EXPECT_FALSE(d.IsScanDialogMode());
    for (const TwainRow& row : kTwainRows) {
        SCOPED_TRACE(row.name);
        SDKTagBaseC* tag = d.FindTag(row.number);
        ASSERT_NE(tag, nullptr);
        EXPECT_STREQ(tag->GetName(), row.name);
        LONG information = -1;
        const WORD asked = row.number == 0x085C ? ObsoleteManualFeedEx : row.number;
        EXPECT_EQ(d.TwainInformation(asked, &information), 0);
        EXPECT_EQ(information, row.information);
    }
    // The request switched the driver to scan-dialog mode.
    EXPECT_TRUE(d.IsScanDialogMode());
    // Tags without a row answer 0: a numbered one, the last scanner error (reached by name
    // only) and every other member.
    LONG information = -1;
    EXPECT_EQ(d.TwainInformation(0x011A, &information), 0);  // XResolution
    EXPECT_EQ(information, 0);
    EXPECT_EQ(d.LastScannerError.GetTwainInfo(), 0);
    size_t answering = 0;
    for (const auto& entry : d.TagList()) {
        if (entry.tag->GetTwainInfo() != 0) {
            ++answering;
        }
    }
    EXPECT_EQ(answering, std::size(kTwainRows));
}

// ---- The bitonal threshold ----

struct ThresholdCase {
    const char* title;
    SDKRatC threshold;
    LONG brightness;
};

void PrintTo(const ThresholdCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// The values on which the threshold's formula and its description agree (for 128 they do
// not: the formula gives 129 one way and 32512/255 the other).
const ThresholdCase kThresholdToBrightness[] = {
    {"0 gives 1", SDKRatC(0, 1), 1},
    {"255 gives 255", SDKRatC(255, 1), 255},
    {"127 gives 128", SDKRatC(127, 1), 128},
};

class ThresholdSets : public TwainTagsTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdSets, GiveEveryWindowItsManualBrightness) {
    const ThresholdCase& test = GetParam();
    TwainDriver& d = Started();
    d.SamplesPerPixel.SetLong(0, 1);
    d.BitsPerSample.SetLong(0, 1);
    ASSERT_TRUE(d.TwainBrightness.IsEnabled());
    d.TwainBrightness.SetRational(0, test.threshold);
    for (const LONG window : {-1, 1}) {
        d.Window.SetLong(0, window);
        EXPECT_EQ(d.BrightnessManual.GetLong(0), test.brightness) << "window " << window;
    }
    d.Window.SetLong(0, 0);
    EXPECT_EQ(d.TwainBrightness.GetRational(0), test.threshold);
}

INSTANTIATE_TEST_SUITE_P(Values, ThresholdSets, ::testing::ValuesIn(kThresholdToBrightness),
                         tovex::test::TitleName());

TEST_F(TwainTagsTest, AManualBrightnessSetElsewhereIsReadBackAsItsThreshold) {
    TwainDriver& d = Started();
    d.SamplesPerPixel.SetLong(0, 1);
    d.BitsPerSample.SetLong(0, 1);
    // The behaviour answers the exact threshold; the application's checked read brings it to
    // the choice's steps of 1/100.
    const struct {
        LONG brightness;
        SDKRatC threshold;
        SDKRatC checked;
    } rows[] = {{1, SDKRatC(0, 1), SDKRatC(0, 1)}, {255, SDKRatC(65024, 255), SDKRatC(255, 1)}};
    for (const auto& row : rows) {
        d.BrightnessManual.SetLong(0, row.brightness);
        const SDKRatC read = d.TwainBrightness.UserGetRational(0);
        EXPECT_EQ(read.Numerator(), row.threshold.Numerator()) << row.brightness;
        EXPECT_EQ(read.Denominator(), row.threshold.Denominator()) << row.brightness;
        EXPECT_EQ(d.TwainBrightness.GetRational(0), row.checked) << row.brightness;
    }
    EXPECT_EQ(TwainBrightnessC::BrightnessOf(SDKRatC(65024, 255)), 255);
}

TEST_F(TwainTagsTest, TheThresholdIsOfferedForBitonalImagesOnly) {
    TwainDriver& d = Started();
    d.SamplesPerPixel.SetLong(0, 1);
    d.BitsPerSample.SetLong(0, 1);
    // The driver's defaults leave the manual brightness at its own default, which the
    // threshold then reads (the default threshold 128 would have given 129).
    const LONG manualDefault = d.BrightnessManual.GetChoice()->GetLongDefault(0);
    EXPECT_EQ(d.BrightnessManual.GetLong(0), manualDefault);
    EXPECT_EQ(TwainBrightnessC::BrightnessOf(d.TwainBrightness.UserGetRational(0)), manualDefault);
    d.TwainBrightness.SetRational(0, SDKRatC(10, 1));
    ASSERT_EQ(d.TwainBrightness.GetRational(0), SDKRatC(10, 1));
    d.BitsPerSample.SetLong(0, 8);
    ASSERT_EQ(d.BitsPerSample.GetLong(0), 8);
    EXPECT_FALSE(d.TwainBrightness.IsEnabled());
    EXPECT_EQ(d.TwainBrightness.GetRational(0), SDKRatC(128, 1));
    d.BitsPerSample.SetLong(0, 1);
    SDKChoicePtrC choice = d.TwainBrightness.GetChoice();
    EXPECT_EQ(choice->GetFlags(), SDKChoiceFlagRange);
    EXPECT_EQ(choice->GetRationalDefault(0), SDKRatC(128, 1));
}

// ---- The image streams ----

TEST_F(TwainTagsTest, SeveralStreamsOnlyWhereTheModelOffersThemAndScansSeveralWindows) {
    const struct {
        LONG windows;
        bool offered;
        LONG reads;
    } rows[] = {{1, false, 0}, {2, false, 0}, {1, true, 0}, {2, true, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.windows << " windows, offered " << row.offered);
        TwainDriver& d = Started(row.windows, row.offered);
        EXPECT_EQ(d.TwainMultistream.IsEnabled(), row.offered);
        EXPECT_EQ(d.TwainMultistream.GetLong(0), row.reads);
        driver.reset();
    }
}

// ---- The batch-separation dialog ----

TEST_F(TwainTagsTest, TheDialogRunsOverACopyOfTheRecord) {
    TwainDriver& d = Started();
    HWND parent = CreateWindowExA(0, "Static", "application", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    char caption[32] = "Batch options";
    TwainBatchsepInfo record{TwainBatchsepInfoSize, parent, caption, 0};
    // The application's memory changes once the set has taken the record: the dialog shows
    // what the record held at the set.
    d.beforeStart = [&] {
        std::strcpy(caption, "changed");
        record.hWnd = nullptr;
    };
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x087B, reinterpret_cast<LONG_PTR>(&record)), 0);
    ASSERT_EQ(d.parents.size(), 1u);
    EXPECT_EQ(d.parents[0], parent);
    EXPECT_EQ(d.captions[0], "Batch options");
    // The stored value is not the record's address.
    EXPECT_EQ(d.TwainBatchsepDlg.GetLong(0), 0);
    // Without a caption the dialog keeps its own; the dialog's failure is the set's answer.
    d.beforeStart = nullptr;
    TwainBatchsepInfo plain{TwainBatchsepInfoSize, nullptr, nullptr, 0};
    d.dialogResult = PIX_ERR_CANCEL;
    EXPECT_EQ(IsisCodeOf(d.Message(PIX_TAG_SET_LONG, 0x087B, reinterpret_cast<LONG_PTR>(&plain))),
              PIX_ERR_CANCEL);
    ASSERT_EQ(d.parents.size(), 2u);
    EXPECT_EQ(d.parents[1], GetActiveWindow());
    EXPECT_EQ(d.captions[1], "Config_1");
    DestroyWindow(parent);
}

TEST_F(TwainTagsTest, RecordsAndValuesThatNameNoRecordOpenNoDialog) {
    TwainDriver& d = Started();
    // A record of another size: nothing, and success.
    TwainBatchsepInfo shorter{12, nullptr, nullptr, 0};
    EXPECT_EQ(d.Message(PIX_TAG_SET_LONG, 0x087B, reinterpret_cast<LONG_PTR>(&shorter)), 0);
    // No record: refused.
    EXPECT_EQ(IsisCodeOf(d.Message(PIX_TAG_SET_LONG, 0x087B, 0)), -4408);
    // A 32-bit value is never an address: 0 (the defaults) does nothing, others are refused.
    d.TwainBatchsepDlg.SetLong(0, 0);
    ExpectIsisFailure(-4408, [&] { d.TwainBatchsepDlg.SetLong(0, 0x1234); });
    EXPECT_TRUE(d.parents.empty());
    // Where the model does not offer the dialog, a set is ignored.
    driver.reset();
    auto made = std::make_unique<TwainDriver>();
    made->batchSeparation = false;
    TwainDriver& without = *made;
    driver = std::move(made);
    without.ApplicationOpen();
    without.ApplicationStart();
    TwainBatchsepInfo record{TwainBatchsepInfoSize, nullptr, nullptr, 0};
    EXPECT_EQ(without.Message(PIX_TAG_SET_LONG, 0x087B, reinterpret_cast<LONG_PTR>(&record)), 0);
    EXPECT_TRUE(without.parents.empty());
}

// The common driver offers no such dialog yet: the set fails loudly.
TEST_F(TwainTagsTest, TheCommonDriverHasNoBatchSeparationDialogYet) {
    TestMakerDriver& d = Start();
    d.m_Caps.m_bTwainBatchsepDlg = true;
    TwainBatchsepInfo record{TwainBatchsepInfoSize, nullptr, nullptr, 0};
    ExpectIsisFailure(PIX_ERR_SOFTWARE,
                      [&] { d.TwainBatchsepDlg.SetRecord(reinterpret_cast<LONG_PTR>(&record)); });
}

}  // namespace
