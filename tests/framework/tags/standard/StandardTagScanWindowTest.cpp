// The standard scan and window tags: the scan types and the TWAIN mode follow the model's
// option flags, with their display texts; the Window tag offers back sides only where the model
// scans them (and has an ISIS number only then); the window counts follow the Window tag's
// choice; choosing a window starts at its scan area; writing ScanAhead 0 requests a stop.
#include "tags/standard/StandardTagTestSupport.h"

#include <fstream>
#include <sstream>

#include "debuglog/SDKDebugLogC.h"
#include "messages/SDKMsgC.h"

namespace {

using StandardScanTags = StandardTagTest;

TEST_F(StandardScanTags, OptionFlagsGiveTheScanTypesAndTheTwainModes) {
    const struct {
        LONG options;
        std::vector<LONG> scanTypes;
        std::vector<LONG> twainModes;
    } cases[] = {
        {0x25, {0}, {0, 1}},
        {0x01, {0, 2}, {1}},
        {0x04, {0, 3}, {0, 1}},
        {0x0D, {0, 2, 3}, {0, 1}},
        {0x3FF, {0, 1, 2, 3, 4, 5, 6}, {0, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        StandardTagDriver& scanner = Start({{11100, test.options}});
        EXPECT_EQ(ChoiceValues(scanner.scanType), test.scanTypes);
        EXPECT_EQ(ChoiceValues(scanner.twainScanMode), test.twainModes);
        EXPECT_EQ(scanner.scanType.GetLong(0), 0);
    }
}

TEST_F(StandardScanTags, ScanTypeAndTwainModeTextsIncludeTheirBadValues) {
    StandardTagDriver& scanner = Start({{11100, 0x3FF}});
    EXPECT_EQ(ChoiceTexts(scanner.scanType),
              (std::vector<std::string>{"Automatic", "Transparency", "Flatbed", "Feeder", "Duplex",
                                        "Back then Front", "Back Only"}));
    EXPECT_EQ(ChoiceTexts(scanner.twainScanMode), (std::vector<std::string>{"Batch", "Page"}));
    // A member reads its checked value: a stored value outside the choice shows the default.
    scanner.scanType.SDKTagLongC::SetLong(0, 7);
    EXPECT_STREQ(scanner.scanType.GetValueText(0, 0), "Automatic");
    scanner.scanType.SetValueText("Duplex", 0);
    EXPECT_EQ(scanner.scanType.SDKTagLongC::GetLong(0), 4);
    // Values without a name of their own.
    class OddChoices : public SDKTagScanTypeC {
    public:
        SDKChoicePtrC GetChoice() override { return RangeOf(6, 7, 1, 7); }
    } scanTypes;
    scanTypes.SetDriver(&scanner);
    EXPECT_STREQ(scanTypes.GetChoiceText(1, 0), "Bad ScanType Choice");
    class OddModes : public SDKTagTwainScanModeC {
    public:
        SDKChoicePtrC GetChoice() override { return OneValue(2); }
    } twainModes;
    twainModes.SetDriver(&scanner);
    EXPECT_STREQ(twainModes.GetChoiceText(0, 0), "Bad Value");
}

TEST_F(StandardScanTags, WindowFollowsTheBackSideOptions) {
    const struct {
        LONG options;
        WORD id;
        std::vector<LONG> windows;
        std::vector<std::string> texts;
        std::vector<LONG> backCounts;
    } cases[] = {
        {0x25, 0, {0}, {"Front"}, {1}},
        {0xA5, 0x069A, {-1, 0, 1}, {"Back", "Both", "Front"}, {1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        StandardTagDriver& scanner = Start({{11100, test.options}});
        EXPECT_EQ(scanner.window.GetTagID(), test.id);
        EXPECT_EQ(ChoiceValues(scanner.window), test.windows);
        EXPECT_EQ(ChoiceTexts(scanner.window), test.texts);
        EXPECT_EQ(ChoiceValues(scanner.windowCountFront), std::vector<LONG>{1});
        EXPECT_EQ(ChoiceValues(scanner.windowCountBack), test.backCounts);
        EXPECT_EQ(ChoiceValues(scanner.subWindowCount), std::vector<LONG>{0});
        EXPECT_FALSE(scanner.window.IsLocked());
        EXPECT_FALSE(scanner.window.IsSaveable());
    }
}

TEST_F(StandardScanTags, ChoosingAWindowStartsAtItsScanArea) {
    StandardTagDriver& scanner = Start({{11100, 0xA5}});
    scanner.subWindow.SDKTagLongC::SetLong(0, 3);
    scanner.window.SetLong(0, -1);
    EXPECT_EQ(scanner.window.GetLong(0), -1);
    EXPECT_EQ(scanner.subWindow.SDKTagLongC::GetLong(0), 0);
    EXPECT_EQ(ChoiceTexts(scanner.subWindow), std::vector<std::string>{"Scan Area"});
}

TEST_F(StandardScanTags, WindowTextsNumberFurtherWindowsInTheTranslation) {
    Translate("Front Window %d", "Vorderseite %d");
    Translate("Settings Area %d", "Bereich %d");
    StandardTagDriver& scanner = Start({{11100, 0xA5}});
    // A window tag that offers two windows per side.
    class WideWindow : public SDKTagWindowC {
    public:
        SDKChoicePtrC GetChoice() override { return RangeOf(-2, 2, 1, 0); }
    } wide;
    wide.SetDriver(&scanner);
    EXPECT_STREQ(wide.GetChoiceText(4, 0), "Vorderseite 2");
    EXPECT_STREQ(wide.GetChoiceText(0, 0), "Back Window 2");
    class AreasTag : public SDKTagSubWindowC {
    public:
        SDKChoicePtrC GetChoice() override { return RangeOf(0, 2, 1, 0); }
    } areas;
    areas.SetDriver(&scanner);
    EXPECT_STREQ(areas.GetChoiceText(2, 0), "Bereich 2");
}

TEST_F(StandardScanTags, ScanAheadZeroRequestsAStopAndScanAheadPagesFollowsTheQueue) {
    StandardTagDriver& scanner = Start({});
    EXPECT_EQ(ChoiceValues(scanner.scanAhead), (std::vector<LONG>{0, 1}));
    scanner.ClearScanStop();
    scanner.scanAhead.SetLong(0, 1);
    EXPECT_FALSE(scanner.IsScanStopped());
    scanner.scanAhead.SetLong(0, 0);
    EXPECT_TRUE(scanner.IsScanStopped());
    EXPECT_EQ(scanner.scanAheadPages.GetLong(0), 0);
    EXPECT_EQ(ChoiceValues(scanner.scanAheadMaxPages).back(), 500);
}

// Each ScanAhead write is logged in the scan-application category with its value.
TEST_F(StandardScanTags, ScanAheadLogsEveryWrite) {
    StandardTagDriver& scanner = Start({});
    SDKDebugSetFile("C:\\scanahead.log");
    scanner.scanAhead.SetLong(0, 1);
    scanner.scanAhead.SetLong(0, 0);
    SDKDebugSetFile(nullptr);
    std::ifstream file(RootFolder() / "drive_c" / "scanahead.log", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::vector<std::string> logged;
    for (std::string line; std::getline(content, line);) {
        const auto at = line.find("SCAN_APP  Setting TAG_SCANAHEAD");
        if (at != std::string::npos) {
            logged.push_back(line.substr(at + 10, line.find_last_not_of("\r\n") + 1 - at - 10));
        }
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"Setting TAG_SCANAHEAD to 1",
                                                "Setting TAG_SCANAHEAD to 0"}));
}

// During a batch ScanAheadPages reads the windows the scan thread has queued ahead of the
// application, whatever value was stored in the tag.
TEST_F(StandardScanTags, ScanAheadPagesCountsTheWindowsQueuedAhead) {
    StandardTagDriver& scanner = Start({});
    SDKScanQueueC& queue = scanner.ScanQueue();
    queue.SetMaxPagesAhead(0);
    scanner.scanAheadPages.SDKTagLongC::SetLong(0, 7);
    for (LONG queued = 1; queued <= 3; ++queued) {
        queue.PutBuffer(new SDKMsgWindowStartC(1));
        EXPECT_EQ(scanner.scanAheadPages.GetLong(0), queued);
    }
    queue.FinishedWindow();
    EXPECT_EQ(scanner.scanAheadPages.GetLong(0), 2);
    while (SDKMsgC* message = queue.GetBuffer(1, nullptr, 0)) {
        delete message;
    }
}

// A standard tag whose choice is one value ignores the application's choice modifications; the
// same tag with a list loses an excluded value.
TEST_F(StandardScanTags, OneValueChoiceIgnoresChoiceModifications) {
    const struct {
        LONG options;
        std::vector<LONG> modes;
    } cases[] = {
        {0x01, {1}},
        {0x04, {0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        StandardTagDriver& scanner = Start({{11100, test.options}});
        scanner.twainScanMode.AddExcludedChoice(1);
        EXPECT_EQ(ChoiceValues(scanner.twainScanMode), test.modes);
    }
}

}  // namespace
