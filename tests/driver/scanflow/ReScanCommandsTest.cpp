// RESCAN and DISCARD of the kept page: outside re-sampling nothing is sent and no counter
// changes; RESCAN sends the side's byte, sets the re-scan flag and counts the side up (a failure
// frees the manual-feed panel wait and passes out); DISCARD of the back sends 1, zeroes only the
// back counter, clears the re-scan flags and counts the page.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "DriverLogCapture.h"
#include "scanflow/ReScanCommands.h"

namespace {

// The state reset is the main road's: recorded here.
class ReScanDriver : public CommandDriver {
public:
    void AllReset(WORD setMask, WORD clearMask) override {
        resets.emplace_back(setMask, clearMask);
    }
    std::vector<std::pair<WORD, WORD>> resets;
};

class ReScanCommandsTest : public DeviceCommandTest {
protected:
    ReScanDriver& Started(bool reSampling) {
        ReScanDriver& started = StartOnDevice<ReScanDriver>();
        // The start's own scanner initialisation resets the scanner state; the commands' are
        // what the cases count.
        started.resets.clear();
        if (reSampling)
            ReSamplingState::SetOn(started.m_Commands.m_ReSamplingState);
        else
            ReSamplingState::SetOff(started.m_Commands.m_ReSamplingState);
        started.m_Commands.m_lReSamplingFrontCounter = 3;
        started.m_Commands.m_lReSamplingBackCounter = 5;
        return started;
    }
};

TEST_F(ReScanCommandsTest, OutsideReSamplingNothingIsSent) {
    ReScanDriver& started = Started(false);
    DriverLogCapture log;
    EXPECT_EQ(started.ReScanSCSI_Scan(true), 0);
    started.ReSamplingEnd(BackSide);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(log.CountLinesWith("Not Resampling Mode"), 2);
    EXPECT_EQ(started.m_Commands.m_lReSamplingFrontCounter, 3);
    EXPECT_EQ(started.m_Commands.m_lReSamplingBackCounter, 5);
    EXPECT_TRUE(started.resets.empty());
}

TEST_F(ReScanCommandsTest, RescanSendsTheSidesByteAndCountsTheSideUp) {
    ReScanDriver& started = Started(true);
    EXPECT_EQ(started.ReScanSCSI_Scan(true), 0);
    EXPECT_EQ(started.ReScanSCSI_Scan(false), 0);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].cdb, Bytes("C3 00 00 00 01 00"));
    EXPECT_EQ(sent[0].dataOut, Bytes("00"));
    EXPECT_EQ(sent[1].dataOut, Bytes("01"));
    EXPECT_EQ(started.m_Commands.m_lReSamplingFrontCounter, 4);
    EXPECT_EQ(started.m_Commands.m_lReSamplingBackCounter, 6);
    EXPECT_EQ(started.resets, (std::vector<std::pair<WORD, WORD>>{{0x100, 0}, {0x100, 0}}));
}

TEST_F(ReScanCommandsTest, AFailingRescanFreesThePanelWaitAndPassesOut) {
    ReScanDriver& started = Started(true);
    started.m_Panel.m_ManualFeedPanelWait.Set(2, 0);
    ASSERT_TRUE(started.m_Panel.m_ManualFeedPanelWait.IsRunning());
    QueueCheckCondition(2, 0x0401);
    ExpectIsisFailure(-4400, [&] { started.ReScanSCSI_Scan(true); });
    EXPECT_FALSE(started.m_Panel.m_ManualFeedPanelWait.IsRunning());
    EXPECT_EQ(started.m_Commands.m_lReSamplingFrontCounter, 3);
    EXPECT_TRUE(started.resets.empty());
}

TEST_F(ReScanCommandsTest, DiscardOfTheBackZeroesOnlyTheBackCounterAndCountsThePage) {
    ReScanDriver& started = Started(true);
    DriverLogCapture log;
    const LONG pages = started.TagScannedPageCount.GetLong(0);
    started.ReSamplingEnd(BackSide);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb, Bytes("C4 00 00 00 01 00"));
    EXPECT_EQ(sent[0].dataOut, Bytes("01"));
    EXPECT_EQ(started.m_Commands.m_lReSamplingBackCounter, 0);
    EXPECT_EQ(started.m_Commands.m_lReSamplingFrontCounter, 3);
    EXPECT_EQ(started.resets, (std::vector<std::pair<WORD, WORD>>{{0, 0x3300}}));
    EXPECT_EQ(started.TagScannedPageCount.GetLong(0), pages + 1);
    EXPECT_TRUE(log.HasLine("ReSampling Back Counter Clear"));
    started.ReSamplingEnd(FrontSide);
    EXPECT_EQ(Sent().back().dataOut, Bytes("00"));
    EXPECT_EQ(started.m_Commands.m_lReSamplingFrontCounter, 0);
}

// A failing DISCARD keeps the counter and counts nothing.
TEST_F(ReScanCommandsTest, AFailingDiscardPassesOut) {
    ReScanDriver& started = Started(true);
    const LONG pages = started.TagScannedPageCount.GetLong(0);
    QueueCheckCondition(2, 0x0401);
    ExpectIsisFailure(-4400, [&] { started.ReSamplingEnd(FrontSide); });
    EXPECT_EQ(started.m_Commands.m_lReSamplingFrontCounter, 3);
    EXPECT_EQ(started.TagScannedPageCount.GetLong(0), pages);
    EXPECT_TRUE(started.resets.empty());
}

}  // namespace
