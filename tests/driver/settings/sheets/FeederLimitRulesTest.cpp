// The device read-outs, deskew and the feeder's modes on the maker's driver: the platen length
// at the vertical resolution, the document-detected question asked of the scanner on every
// read, the feeder's largest sheet turned with the scan orientation, the deskew switch and its
// combined view, jam-less feeding and compressed transfer, which are saved only where the
// model offers them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "messages/SDKMsgC.h"
#include "queues/SDKScanQueueC.h"
#include "support/ParameterNames.h"

namespace {

// The maker's driver with the model's features, the reported flatbed and the scanner's answer
// to OBJECT POSITION of the test's choosing.
class LimitsDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_PlatenLength = SDKRatC(2980, 254);
        m_Caps.m_bFeederJamlessOffered = jamless;
        m_Caps.m_bTransferModeOffered = transferMode;
        m_Caps.m_AutoDeskew = {autoDeskew, 0};
    }
    bool IsFlatbedReported() override { return flatbedReported; }
    LONG ObjectPosition(LONG function) override {
        positionFunctions.push_back(function);
        if (!paperPresent) {
            throw static_cast<LONG>(PIX_ERR_NOPAGE);
        }
        return 0;
    }

    // The batch's pages on the driver's scan thread: what TransferMode reads there, and
    // whether that thread took the tags' working copies.
    LONG ScanPages(LONG, DWORD) override {
        scanThreadTransferMode = TransferMode.GetLong(0);
        scanThreadUsedCopies = IsScanThread() && IsScanThreadRunning();
        return 0;
    }
    bool WaitForScanEnd() {
        return WaitForSingleObject(m_Batch.m_hScanThread, 10000) == WAIT_OBJECT_0;
    }

    std::atomic<LONG> scanThreadTransferMode{-1};
    std::atomic<bool> scanThreadUsedCopies{false};
    bool jamless = true;
    bool transferMode = false;
    bool autoDeskew = false;
    bool flatbedReported = true;
    bool paperPresent = false;
    std::vector<LONG> positionFunctions;
};

LONG_PTR ModelText(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// The model's table: 21.6 cm wide and 14 in long.
std::vector<SDKCapabilityPair> LimitsModel(LONG optionWord) {
    // Grey pages uncompressed or JPEG.
    return TestModel({{11100, optionWord},
                      {1104, 0x41},
                      {3102 | CapabilityText, ModelText("21.6cm")},
                      {3106 | CapabilityText, ModelText("14in")}});
}

class FeederLimitRulesTest : public MakerDriverTest {
protected:
    template <class Configure>
    LimitsDriver& Open(Configure configure, LONG optionWord = 0xDCBD, bool start = true) {
        auto owned = std::make_unique<LimitsDriver>(LimitsModel(optionWord));
        LimitsDriver& limits = *owned;
        configure(limits);
        driver = std::move(owned);
        driver->ApplicationOpen();
        if (start) {
            driver->ApplicationStart();
        }
        return limits;
    }
    LimitsDriver& Open() {
        return Open([](LimitsDriver&) {});
    }
};

struct PlatenCase {
    const char* title;
    LONG optionWord;
    bool flatbedReported;
    LONG yResolution;
    LONG expected;
};

void PrintTo(const PlatenCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const PlatenCase kPlatenCases[] = {
    {"flatbed at 300 dpi", 0xDCBD, true, 300, 3519},
    {"flatbed at 600 dpi", 0xDCBD, true, 600, 7039},
    {"flatbed at 50 dpi", 0xDCBD, true, 50, 586},
    {"flatbed not reported", 0xDCBD, false, 300, 0},
    {"feeder only", 0xDCBC, true, 300, 0},
};

class PlatenLength : public FeederLimitRulesTest,
                     public ::testing::WithParamInterface<PlatenCase> {};

// The platen's length in dots at the vertical resolution, and 0 without a flatbed: one value,
// never saved.
TEST_P(PlatenLength, IsTheGlassInDotsAtTheVerticalResolution) {
    const PlatenCase& test = GetParam();
    LimitsDriver& limits =
        Open([&](LimitsDriver& d) { d.flatbedReported = test.flatbedReported; }, test.optionWord);
    limits.YResolution.SetRational(0, SDKRatC(test.yResolution, 1));
    ASSERT_EQ(limits.YResolution.GetRational(0), SDKRatC(test.yResolution, 1));
    EXPECT_EQ(ChoiceValues(limits.PlatenLength), (std::vector<LONG>{test.expected}));
    EXPECT_FALSE(limits.PlatenLength.IsSaveable());
    EXPECT_EQ(limits.PlatenLength.GetTagID(), 0x050B);
}

INSTANTIATE_TEST_SUITE_P(Platen, PlatenLength, ::testing::ValuesIn(kPlatenCases),
                         tovex::test::TitleName());

struct ExtentCase {
    const char* title;
    LONG orientation;
    LONG width;
    LONG length;
    bool offered;  // the data orientation of this model takes 0 and 270 degrees only
};

void PrintTo(const ExtentCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const ExtentCase kExtentCases[] = {
    {"0 degrees", 1, 217, 356, true},
    {"90 degrees", 2, 356, 217, false},
    {"180 degrees", 3, 217, 356, false},
    {"270 degrees", 4, 356, 217, true},
};

class FeederExtents : public FeederLimitRulesTest,
                      public ::testing::WithParamInterface<ExtentCase> {};

// The largest sheet in millimetres, one more than the truncated length (21.6 cm gives 217, 14
// in 356), turned with the scan orientation (the device's record gives the table's extents).
TEST_P(FeederExtents, AreTheLargestSheetTurnedWithTheOrientation) {
    const ExtentCase& test = GetParam();
    LimitsDriver& limits = Open();
    EXPECT_EQ(FeederLimits::MaxExtentMillimetres(limits, false, test.orientation), test.width);
    EXPECT_EQ(FeederLimits::MaxExtentMillimetres(limits, true, test.orientation), test.length);
    if (test.offered) {
        limits.QorScanOrientation.SetLong(0, test.orientation);
        ASSERT_EQ(limits.QorScanOrientation.GetLong(0), test.orientation);
        EXPECT_EQ(ChoiceValues(limits.FeederMaxWidth), (std::vector<LONG>{test.width}));
        EXPECT_EQ(ChoiceValues(limits.FeederMaxLength), (std::vector<LONG>{test.length}));
    }
    EXPECT_EQ(limits.FeederMaxWidth.GetTwainInfo(), 0x1805F);
    EXPECT_EQ(limits.FeederMaxLength.GetTwainInfo(), 0x18060);
    EXPECT_FALSE(limits.FeederMaxWidth.IsSaveable());
    EXPECT_FALSE(limits.FeederMaxLength.IsSaveable());
}

INSTANTIATE_TEST_SUITE_P(Orientations, FeederExtents, ::testing::ValuesIn(kExtentCases),
                         tovex::test::TitleName());

// Every read asks the scanner (OBJECT POSITION, function 1): 1 when it completes, 0 on its
// error, which goes no further; a set changes nothing that is read.
TEST_F(FeederLimitRulesTest, DocumentDetectedAsksTheScannerOnEveryRead) {
    LimitsDriver& limits = Open();
    limits.positionFunctions.clear();
    EXPECT_EQ(limits.DocumentDetected.GetLong(0), 0);
    limits.paperPresent = true;
    EXPECT_EQ(limits.DocumentDetected.GetLong(0), 1);
    EXPECT_EQ(limits.DocumentDetected.UserGetLong(0), 1);
    limits.paperPresent = false;
    EXPECT_EQ(limits.DocumentDetected.UserGetLong(0), 0);
    EXPECT_EQ(limits.positionFunctions, (std::vector<LONG>{1, 1, 1, 1}));
    limits.DocumentDetected.SetLong(0, 1);
    EXPECT_EQ(limits.DocumentDetected.GetLong(0), 0);
    EXPECT_EQ(ChoiceValues(limits.DocumentDetected), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(limits.DocumentDetected.GetTwainInfo(), 0x18051);
    EXPECT_FALSE(limits.DocumentDetected.IsSaveable());
}

// On this model the rollers do not deskew: AutoDeskew reads 0 and the combined view offers the
// image deskew only; a set of both stores the image deskew alone.
TEST_F(FeederLimitRulesTest, DeskewViewOffersWhatTheModelHas) {
    LimitsDriver& limits = Open();
    EXPECT_EQ(ChoiceValues(limits.AutoDeskew), (std::vector<LONG>{0}));
    EXPECT_EQ(limits.AutoDeskew.GetTwainInfo(), 0x8056);
    EXPECT_TRUE(limits.AutoDeskew.IsSaveable());
    EXPECT_FALSE(limits.DeskewEx.IsSaveable());
    EXPECT_EQ(limits.DeskewEx.GetTagID(), 0);
    EXPECT_EQ(ChoiceValues(limits.DeskewEx), (std::vector<LONG>{0, 2}));
    limits.DeskewEx.SetLong(0, 3);
    EXPECT_EQ(limits.AutoDeskew.GetLong(0), 0);
    EXPECT_EQ(limits.QorDeskew.GetLong(0), 1);
    EXPECT_EQ(limits.DeskewEx.GetLong(0), 2);
    EXPECT_STREQ(limits.DeskewEx.GetChoiceText(1, 0), "by Image");
    limits.DeskewEx.SetLong(0, 0);
    EXPECT_EQ(limits.QorDeskew.GetLong(0), 0);

    // A model whose rollers deskew: all four, each bit to its own tag; a change of the switch
    // clears the selected preference.
    LimitsDriver& rollers = Open([](LimitsDriver& d) { d.autoDeskew = true; });
    EXPECT_EQ(ChoiceValues(rollers.DeskewEx), (std::vector<LONG>{0, 1, 2, 3}));
    const char* const texts[] = {"Disable", "by Roller", "by Image", "by Roller and Image"};
    for (LONG entry = 0; entry < 4; ++entry) {
        EXPECT_STREQ(rollers.DeskewEx.GetChoiceText(entry, 0), texts[entry]);
    }
    SelectPreference();
    rollers.DeskewEx.SetLong(0, 1);
    EXPECT_EQ(rollers.AutoDeskew.GetLong(0), 1);
    EXPECT_EQ(rollers.QorDeskew.GetLong(0), 0);
    EXPECT_EQ(rollers.DeskewEx.GetLong(0), 1);
    EXPECT_FALSE(PreferenceSelected());
    SelectPreference();
    rollers.AutoDeskew.SetLong(0, 1);
    EXPECT_TRUE(PreferenceSelected());
    rollers.DeskewEx.SetLong(0, 3);
    EXPECT_EQ(rollers.DeskewEx.GetLong(0), 3);
    ExpectOnlyAChangingRestoreClears(rollers.AutoDeskew, 0);
}

struct JamlessCase {
    const char* title;
    LONG scanSide;  // set before; 32 to 36 put the place on automatic
    LONG expectedSide;
};

void PrintTo(const JamlessCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const JamlessCase kJamlessCases[] = {
    {"automatic with blank skip", 36, 6}, {"automatic duplex", 34, 2},
    {"automatic simplex", 32, 0},         {"feeder duplex stays", 2, 2},
    {"feeder blank skip stays", 6, 6},
};

class JamlessSwitch : public FeederLimitRulesTest,
                      public ::testing::WithParamInterface<JamlessCase> {};

// Switching jam-less feeding on while the place is automatic brings the scan side to the
// feeder's: blank skip to 6, else the duplex bit of the side; the selection is cleared.
TEST_P(JamlessSwitch, OnFromAutomaticMovesTheScanSideToTheFeeder) {
    const JamlessCase& test = GetParam();
    LimitsDriver& limits = Open();
    limits.ScanSide.SetLong(0, test.scanSide);
    ASSERT_EQ(limits.ScanSide.GetLong(0), test.scanSide);
    SelectPreference();
    limits.FeederJamless.UserSetLong(0, 1);
    EXPECT_EQ(limits.FeederJamless.GetLong(0), 1);
    EXPECT_EQ(limits.ScanSide.GetLong(0), test.expectedSide);
    EXPECT_FALSE(PreferenceSelected());
    // The same value again changes nothing and keeps the selection.
    SelectPreference();
    limits.FeederJamless.UserSetLong(0, 1);
    EXPECT_EQ(limits.ScanSide.GetLong(0), test.expectedSide);
    EXPECT_TRUE(PreferenceSelected());
}

INSTANTIATE_TEST_SUITE_P(Sides, JamlessSwitch, ::testing::ValuesIn(kJamlessCases),
                         tovex::test::TitleName());

// Offered by the model's flag while a feeder place is chosen; saved only where offered.
TEST_F(FeederLimitRulesTest, JamlessIsOfferedAndSavedWhereTheModelHasIt) {
    LimitsDriver& limits = Open();
    EXPECT_TRUE(limits.FeederJamless.IsSaveable());
    EXPECT_EQ(limits.FeederJamless.GetTwainInfo(), 0x8068);
    limits.ScanSide.SetLong(0, 2);
    EXPECT_TRUE(limits.FeederJamless.IsEnabled());
    EXPECT_EQ(ChoiceValues(limits.FeederJamless), (std::vector<LONG>{0, 1}));
    ExpectOnlyAChangingRestoreClears(limits.FeederJamless, 1);
    limits.ScanSide.SetLong(0, 32);
    ASSERT_EQ(limits.ScanType.GetLong(0), 0);
    EXPECT_FALSE(limits.FeederJamless.IsEnabled());
    EXPECT_EQ(ChoiceValues(limits.FeederJamless), (std::vector<LONG>{0}));
    limits.FeederJamless.SetLong(0, 1);
    EXPECT_EQ(limits.FeederJamless.GetLong(0), 0);

    LimitsDriver& without = Open([](LimitsDriver& d) { d.jamless = false; });
    without.ScanSide.SetLong(0, 2);
    EXPECT_FALSE(without.FeederJamless.IsSaveable());
    EXPECT_FALSE(without.FeederJamless.IsEnabled());
    EXPECT_EQ(ChoiceValues(without.FeederJamless), (std::vector<LONG>{0}));
}

// Not offered on this model: reads 0, not saved. Where offered, a stored 1 reads 0 while the
// panel's prescan runs on a bitonal image, and 1 otherwise.
TEST_F(FeederLimitRulesTest, TransferModeIsUsedOnlyWhereTheModelOffersIt) {
    LimitsDriver& limits = Open();
    EXPECT_FALSE(limits.TransferMode.IsSaveable());
    EXPECT_EQ(ChoiceValues(limits.TransferMode), (std::vector<LONG>{0}));
    limits.TransferMode.SetLong(0, 1);
    EXPECT_EQ(limits.TransferMode.GetLong(0), 0);
    EXPECT_EQ(limits.TransferMode.GetTwainInfo(), 0x806A);

    LimitsDriver& offering = Open([](LimitsDriver& d) { d.transferMode = true; });
    EXPECT_TRUE(offering.TransferMode.IsSaveable());
    EXPECT_EQ(ChoiceValues(offering.TransferMode), (std::vector<LONG>{0, 1}));
    SelectPreference();
    offering.TransferMode.SetLong(0, 0);
    EXPECT_TRUE(PreferenceSelected());
    offering.TransferMode.SetLong(0, 1);
    EXPECT_FALSE(PreferenceSelected());
    ASSERT_TRUE(offering.IsImageType(0));
    EXPECT_EQ(offering.TransferMode.GetLong(0), 1);
    offering.m_SaveRestore.m_bPanelPrescanRunning = true;
    EXPECT_EQ(offering.TransferMode.GetLong(0), 0);
    offering.m_SaveRestore.m_bPanelPrescanRunning = false;
    EXPECT_EQ(offering.TransferMode.GetLong(0), 1);
    ExpectOnlyAChangingRestoreClears(offering.TransferMode, 0);
}

// On the driver's own scan thread, with the working copies of a started batch, a stored 1
// reads 0 for a bitonal image and for an image the driver compresses; a grey image sent
// uncompressed keeps it. The application's thread reads the stored 1 all the while.
struct TransferCase {
    const char* title;
    LONG bitsPerSample;
    LONG compression;
    LONG scanThreadReads;
};

void PrintTo(const TransferCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const TransferCase kTransferCases[] = {
    {"bitonal", 1, 1, 0},
    {"grey uncompressed", 8, 1, 1},
    {"grey compressed", 8, 6, 0},
};

class TransferModeOnTheScanThread : public FeederLimitRulesTest,
                                    public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferModeOnTheScanThread, ReadsWhatTheScanSends) {
    const TransferCase& test = GetParam();
    LimitsDriver& scanning = Open([](LimitsDriver& d) { d.transferMode = true; });
    scanning.BitsPerSample.SetLong(0, test.bitsPerSample);
    scanning.Compression.SetLong(0, test.compression);
    ASSERT_EQ(scanning.BitsPerSample.GetLong(0), test.bitsPerSample);
    ASSERT_EQ(scanning.Compression.GetLong(0), test.compression);
    scanning.TransferMode.SetLong(0, 1);
    ASSERT_EQ(scanning.TransferMode.GetLong(0), 1);
    scanning.CreateTagCopies();
    scanning.StartScanThread(1, 0);
    ASSERT_TRUE(scanning.WaitForScanEnd());
    // The batch's one final message, taken as the application takes it.
    std::vector<std::unique_ptr<SDKMsgC>> messages;
    SDKScanQueueC& queue = scanning.ScanQueue();
    while (!queue.IsEmpty()) {
        messages.emplace_back(queue.SDKMaxByteQueueC::GetBuffer(1, nullptr, 0));
    }
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0]->GetType(), SDK_MSG_SCAN_DONE);
    EXPECT_TRUE(scanning.scanThreadUsedCopies);
    EXPECT_EQ(scanning.scanThreadTransferMode, test.scanThreadReads);
    EXPECT_EQ(scanning.TransferMode.GetLong(0), 1);
    EXPECT_EQ(scanning.TransferMode.UserGetLong(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Images, TransferModeOnTheScanThread, ::testing::ValuesIn(kTransferCases),
                         tovex::test::TitleName());

}  // namespace
