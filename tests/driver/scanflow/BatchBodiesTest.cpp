// The batch's start and finish bodies and the automatic place's set-up on a started driver of the
// test's own: the start saves the settings only to a file the settings name, the window table
// has a row per window (the front windows first), the finish keeps the batch separation's setting
// and the scanner's state while the scanner keeps a page for the next batch, and an automatic
// place with an empty feeder goes on with the ScanSide of no paper (the failing batch restoring
// the scan-type settings it saved).
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisTagNumbers.h"
#include "MakerDriverTestSupport.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgTagC.h"
#include "settings/profile/SetupProfileC.h"
#include "tovex/wait_testing.h"

namespace {

// A driver whose scanner is always ready and feeds paper unless the test says, whose settings
// saves are recorded instead of written, and whose scanner reports the flatbed beside the feeder
// when the test says (DocumentPlace offers the automatic place 0 only with both units; with the
// feeder alone it offers only the feeder, 2, and reads back 2 whatever is set).
class BatchBodiesDriver : public TestMakerDriver {
public:
    BatchBodiesDriver(LONG frontWindows, LONG backWindows)
        : TestMakerDriver(TestModel(), frontWindows, backWindows) {}

    void TagSaveFile(const char* section, const char* file) override {
        saves.push_back({section == nullptr ? "" : section, file == nullptr ? "" : file});
    }
    LONG TestUnitReady() override {
        ++unitReadyCalls;
        return 0;
    }
    LONG ObjectPosition(LONG function) override {
        positions.push_back(function);
        if (function == 1 && loadFailure != 0)
            throw loadFailure;
        return 0;
    }
    bool IsFlatbedReported() override { return flatbedReported; }
    // The framework's two-sided batch (ScanType 4 or 5 when the batch starts).
    void SetDuplexBatch(bool duplex) { m_Scan.m_bDuplex = duplex; }

    struct Save {
        std::string section;
        std::string file;
        bool operator==(const Save&) const = default;
    };
    std::vector<Save> saves;
    int unitReadyCalls = 0;
    std::vector<LONG> positions;
    LONG loadFailure = 0;
    bool flatbedReported = false;
};

class BatchBodies : public MakerDriverTest {
protected:
    BatchBodiesDriver& Started(LONG frontWindows = 1, LONG backWindows = 1,
                               bool flatbedReported = false) {
        auto made = std::make_unique<BatchBodiesDriver>(frontWindows, backWindows);
        BatchBodiesDriver& started = *made;
        started.flatbedReported = flatbedReported;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.unitReadyCalls = 0;
        started.positions.clear();
        return started;
    }
    static std::string SectionOf(BatchBodiesDriver& maker) {
        char section[MAX_PATH] = {};
        maker.GetDriverKeyName(section, sizeof section);
        return section;
    }
    tovex::platform::AutoAdvancingClock clock;
};

// The start saves every setting to the file "SettingFileName" names, in the driver's own section
// of the settings, when "SaveSettings" asks and the name is not empty.
TEST_F(BatchBodies, TheStartSavesTheSettingsOnlyToANamedFile) {
    struct Case {
        const char* name;
        const char* saveSettings;
        const char* fileName;
        std::vector<BatchBodiesDriver::Save> saves;
    };
    const Case cases[] = {
        {"SaveSettings 1 with a file name", "1", "batch.ini", {{"", "batch.ini"}}},
        {"SaveSettings 1 with an empty file name", "1", "", {}},
        {"SaveSettings 0 with a file name", "0", "batch.ini", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BatchBodiesDriver& maker = Started();
        const std::string section = SectionOf(maker);
        ASSERT_TRUE(SetupProfile().WriteSetupProfileString(section.c_str(), "SaveSettings",
                                                           test.saveSettings));
        ASSERT_TRUE(SetupProfile().WriteSetupProfileString(section.c_str(), "SettingFileName",
                                                           test.fileName));
        maker.ScanBatchStart(0);
        EXPECT_EQ(maker.saves, test.saves);
        driver.reset();
    }
}

// Two front windows and one back window give three rows, for windows 1, 2 and -1 in that order:
// the resolutions are kept per window while a side has several windows (the area is one for
// every window), and the Window setting is as it was.
TEST_F(BatchBodies, TheWindowTableHasARowPerWindowFrontWindowsFirst) {
    BatchBodiesDriver& maker = Started(2, 1);
    ASSERT_TRUE(maker.IsMultiWindow());
    maker.WindowCountFront.SetLong(0, 2);
    maker.WindowCountBack.SetLong(0, 1);
    ASSERT_EQ(maker.WindowCountFront.GetLong(0), 2);
    ASSERT_EQ(maker.WindowCountBack.GetLong(0), 1);
    const LONG windows[] = {1, 2, -1};
    const LONG resolutions[] = {150, 200, 300};
    for (std::size_t index = 0; index < 3; ++index) {
        maker.Window.SetLong(0, windows[index]);
        maker.XResolution.SetRational(0, SDKRatC(resolutions[index], 1));
    }
    maker.Window.SetLong(0, 2);
    const SDKRatC width = maker.ImageWidthInch.GetRational(0);
    maker.BuildBatchScanSize();
    ASSERT_EQ(maker.m_ScanFlow.m_lBatchScanSizeRows, 3);
    ASSERT_TRUE(maker.m_ScanFlow.m_lpBatchScanSize);
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(windows[index]);
        const BatchScanSizeRow& row = maker.m_ScanFlow.m_lpBatchScanSize[index];
        EXPECT_EQ(row.XResolution, SDKRatC(resolutions[index], 1));
        EXPECT_EQ(row.ImageWidthInch, width);
    }
    EXPECT_EQ(maker.Window.GetLong(0), 2);
}

// The finish of a batch whose scanner keeps a page for the next batch (a batch separation that
// keeps the page) leaves the scanner as it is and DetectJobSep at the value the separation gave
// it; with scan-ahead the finish is a normal end but still keeps DetectJobSep; without a kept
// page the batch's own value comes back and the application hears it.
TEST_F(BatchBodies, TheFinishKeepsTheSeparationsSettingWhileAPageStaysInTheScanner) {
    struct Case {
        const char* name;
        bool pageKept;
        bool scanAhead;
        bool initialised;  // the scanner was brought back to its idle state
        LONG detectJobSep;
        bool told;  // the application heard DetectJobSep
        int keptLines;
    };
    constexpr LONG OfBatch = 0;
    constexpr LONG Separated = 2;
    const Case cases[] = {
        {"a page kept", true, false, false, Separated, false, 1},
        {"a page kept, scan-ahead", true, true, true, Separated, false, 0},
        {"no page kept", false, false, true, OfBatch, true, 0},
    };
    // The log is read back whole: each case counts the lines it added.
    DriverLogCapture log;
    const std::string keptLine = "ScanBatchFinish End (m_bReSamplingNotErase is true)";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BatchBodiesDriver& maker = Started();
        // Separator detection is the driver's own setting: its walks (the bulk setting) reach
        // it, with a batch partition that asks for it.
        maker.SetBulkSetting(true);
        maker.TagBatchPartition.SetLong(0, 1);
        maker.DetectJobSep.SetLong(0, Separated);
        ASSERT_EQ(maker.DetectJobSep.GetLong(0), Separated);
        maker.m_ScanFlow.m_lDetectJobSepOfBatch = OfBatch;
        maker.m_ScanFlow.m_bReSamplingNotErase = test.pageKept;
        maker.m_ScanFlow.m_bScanAheadMode = test.scanAhead;
        maker.m_Commands.m_ScannerState.bScan = true;
        const int keptBefore = log.CountLinesWith(keptLine);
        maker.ScanBatchFinish(0);
        EXPECT_EQ(maker.unitReadyCalls > 0, test.initialised);
        EXPECT_EQ(maker.DetectJobSep.GetLong(0), test.detectJobSep);
        std::vector<WORD> heard;
        while (!maker.ScanQueue().IsEmpty()) {
            std::unique_ptr<SDKMsgC> message(maker.ScanQueue().GetBuffer(1, nullptr, 0));
            if (message && message->GetType() == SDK_MSG_TAG_LONG)
                heard.push_back(static_cast<SDKMsgTagLongC&>(*message).GetTag());
        }
        EXPECT_EQ(heard,
                  test.told ? std::vector<WORD>{IsisTag::DetectJobSep} : std::vector<WORD>{});
        EXPECT_EQ(log.CountLinesWith(keptLine) - keptBefore, test.keptLines);
        maker.SetBulkSetting(false);
        driver.reset();
    }
}

// The finish keeps the re-sampling state, and the scanner's windows under blank skip, only for
// a sheet whose back page is still to come after its front (a two-sided sheet, or one read on
// both sides for its holes). Blank skip reads the back with the front on this two-sided model,
// but a one-sided batch never asks for that back: the front's batch ends as a one-sided sheet's
// does, its re-sampling and scanner state cleared and the scanner brought back to its idle state.
TEST_F(BatchBodies, TheFinishKeepsTheReSamplingOnlyForABackPageStillToCome) {
    struct Case {
        const char* name;
        LONG scanType;  // 3 one-sided pages, 4 two-sided
        LONG blankSkip;
        LONG deleteHole;
        bool backRead;  // the sheet's back is read with its front
        bool kept;      // the re-sampling state stays
        bool initialised;
    };
    const Case cases[] = {
        {"blank skip, one-sided batch", 3, 1, 0, true, false, true},
        {"blank skip, two-sided batch", 4, 1, 0, true, true, true},
        {"holes of a two-sided sheet, one-sided batch", 3, 0, 1, true, true, true},
        {"front only", 3, 1, 0, false, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BatchBodiesDriver& maker = Started();
        maker.ScanType.SetLong(0, test.scanType);
        maker.TagBlankSkip.SetLong(0, test.blankSkip);
        maker.TagDeleteHole.SetLong(0, test.deleteHole);
        maker.SetDuplexBatch(test.scanType == 4);
        maker.SetPageSides(true, test.backRead);
        maker.m_Commands.m_ScannerState.bScan = true;
        maker.m_Commands.m_ReSamplingState = {1, 1};
        maker.ScanBatchFinish(0);
        EXPECT_EQ(maker.m_Commands.m_ReSamplingState[1] != 0, test.kept);
        EXPECT_EQ(maker.unitReadyCalls > 0, test.initialised);
        if (!test.kept)
            EXPECT_FALSE(maker.m_Commands.m_ScannerState.bScan);
        while (!maker.ScanQueue().IsEmpty())
            delete maker.ScanQueue().GetBuffer(1, nullptr, 0);
        driver.reset();
    }
}

// An automatic place takes the paper into the feeder before the batch: with paper the feeder's
// side of FeederAutomaticOption (duplex: 2) and the next document place 2; with the feeder empty
// and no manual feeding the batch goes on with the ScanSide of no paper (16, the flatbed's) and
// the next document place 1; with manual feeding the empty feeder ends it. The place reads as the
// unit in use during the batch. Whatever ends the batch, its end puts the place at the start back
// (ScanPages) and the four scan-type settings the set-up saved come back.
TEST_F(BatchBodies, AnAutomaticPlaceWithAnEmptyFeederGoesOnWithTheScanSideOfNoPaper) {
    struct Case {
        const char* name;
        LONG loadFailure;
        LONG manualFeed;
        LONG thrown;
        LONG scanSide;
        LONG nextPlace;
        LONG placeInUse;
    };
    constexpr LONG Duplex = 1;
    const Case cases[] = {
        {"paper in the feeder", 0, 0, 0, 2, 2, 2},
        {"an empty feeder", PIX_ERR_NOPAGE, 0, 0, 16, 1, 1},
        {"an empty feeder with manual feeding", PIX_ERR_NOPAGE, 2, PIX_ERR_NOPAGE, -1, -1, -1},
        {"a jam", -4426, 0, -4426, -1, -1, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BatchBodiesDriver& maker = Started(1, 1, true);
        maker.DocumentPlace.SetLong(0, 0);
        ASSERT_EQ(maker.DocumentPlace.GetLong(0), 0);
        maker.ManualFeedEx.SetLong(0, test.manualFeed);
        ASSERT_EQ(maker.ManualFeedEx.GetLong(0), test.manualFeed);
        maker.FeederAutomaticOption.SetLong(0, Duplex);
        const LONG side = maker.ScanSide.GetLong(0);
        const LONG scanningSide = maker.ScanningSide.GetLong(0);
        const LONG blankSkip = maker.TagBlankSkip.GetLong(0);
        const LONG spreadSize = maker.TagSpreadSize.GetLong(0);
        maker.loadFailure = test.loadFailure;
        LONG thrown = 0;
        bool automatic = false;
        try {
            automatic = maker.SetScanTypeForAutomatic(0);
        } catch (LONG code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, test.thrown);
        EXPECT_EQ(maker.positions, std::vector<LONG>{1});
        if (test.thrown != 0) {
            EXPECT_EQ(maker.ScanSide.GetLong(0), side);
            driver.reset();
            continue;
        }
        EXPECT_TRUE(automatic);
        EXPECT_EQ(maker.ScanSide.GetLong(0), test.scanSide);
        EXPECT_EQ(maker.m_Panel.m_ManualFeedPanelWait.SecondOwner(), test.nextPlace);
        EXPECT_EQ(maker.DocumentPlace.GetLong(0), test.placeInUse);
        // The batch changes a saved setting and fails.
        maker.ScanningSide.SetLong(0, scanningSide == 0 ? 1 : 0);
        maker.DocumentPlace.SetLong(0, 0);
        maker.RestoreScanTypeTags(0, -4426);
        EXPECT_EQ(maker.DocumentPlace.GetLong(0), 0);
        EXPECT_EQ(maker.ScanningSide.GetLong(0), scanningSide);
        EXPECT_EQ(maker.TagBlankSkip.GetLong(0), blankSkip);
        EXPECT_EQ(maker.TagSpreadSize.GetLong(0), spreadSize);
        EXPECT_FALSE(maker.m_ScanFlow.m_SavedScanType.bSaved);
        driver.reset();
    }
}

}  // namespace
