// The operation panel commands: the panel read once a second (on virtual time) and nothing
// before the start, the Stop key's three cases, the panel SEND of one changed setting (border
// and N/P groups, counter, unknown selectors), the key bits of the LOCK and UNLOCK data, keys
// unlocked after a failed SEND, the panel-state operations and the Start LED exchange.
#include <gtest/gtest.h>

#include <vector>

#include "DeviceCommandTestSupport.h"
#include "commands/PanelCommands.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::ScriptedReply;

// Checks how the driver reads the operation panel, sends changes back to it and locks its keys. A
// test queues eight-byte panel answers in the order the driver will ask for them, calls the
// driver, then compares the recorded commands, the key flags or the record filled in. The driver
// keeps the last panel read, so a test that needs a second read must let time pass or empty that
// cache first. PanelSends runs one test body over a table of settings.
ScriptedReply Panel(const char* hex) {
    ScriptedReply reply;
    reply.data = Bytes(hex);
    return reply;
}

class PanelCommands : public DeviceCommandTest {
protected:
    // Only a READ (0x28) of data type 0x84 counts, so other commands do not disturb the number.
    // The size check comes first because a shorter command block has no third byte to look at.
    size_t Reads() const {
        size_t count = 0;
        for (const auto& command : Sent())
            count += command.cdb.size() > 2 && command.cdb[0] == 0x28 && command.cdb[2] == 0x84;
        return count;
    }
};

TEST_F(PanelCommands, ThePanelIsReadAtMostOnceASecond) {
    tovex::platform::AutoAdvancingClock clock;
    StartOnDevice();
    // The second byte, 0x82, holds two settings: 0x80 is AE and 0x02 is NPPositive. Brightness, AE
    // intensity and the page count follow in bytes of their own.
    device->Queue(Panel("00 82 40 02 05 00 00 00"));
    PanelReadRecord record{};
    commands->GetReadPanel(&record);
    EXPECT_EQ(record.AE, 1);
    EXPECT_EQ(record.NPPositive, 1);
    EXPECT_EQ(record.Brightness, 0x40);
    EXPECT_EQ(record.AEIntensity, 2);
    EXPECT_EQ(record.NumberOfPages, 5);
    EXPECT_EQ(Sent().back().cdb, Bytes("28 00 84 00 00 00 00 00 08 00"));
    // At 500 the kept answer is still used; the further 600 makes 1100, past the second, and the
    // device is asked again.
    tovex::platform::Clock::Advance(500);
    PanelReadRecord cached{};
    commands->GetReadPanel(&cached);
    EXPECT_EQ(cached.Brightness, 0x40);
    EXPECT_EQ(Reads(), 1u);
    tovex::platform::Clock::Advance(600);
    commands->GetReadPanel(&cached);
    EXPECT_EQ(Reads(), 2u);
}

TEST_F(PanelCommands, BeforeTheStartThePanelReadsZerosAndSendsNothing) {
    auto built = std::make_unique<CommandDriver>();
    // The reference is taken before the move, which leaves the unique_ptr empty.
    CommandDriver& unstarted = *built;
    driver = std::move(built);
    TraceOn();
    PanelReadRecord record{};
    // A value other than 0 is put in first, so that the 0 below proves the record was written and
    // not just left alone.
    record.AE = 7;
    unstarted.GetReadPanel(&record);
    EXPECT_EQ(record.AE, 0);
    unstarted.Send(4, 1, 0);
    EXPECT_TRUE(device->Commands().empty());
    // Both counts are 1, so the Start line is the only one that names GetReadPanel, and Send adds
    // none.
    EXPECT_EQ(LogLinesWith("GetReadPanel").size(), 1u);
    EXPECT_EQ(LogLinesWith("GetReadPanel Start").size(), 1u);
}

// In the first panel byte 0x40 is the Stop key and 0x80 the Start key. Each case clears the flag
// set by the one before, so that what it finds comes from its own read.
TEST_F(PanelCommands, TheStopKeyIsPressedOrPendingByWhoReadsIt) {
    StartOnDevice();
    // The application's thread while no scan runs: pending.
    device->Queue(Panel("40 00 00 00 00 00 00 00"));
    commands->GetReadPanel(nullptr);
    EXPECT_TRUE(commands->m_Commands.m_bStopKeyPending);
    EXPECT_FALSE(commands->m_Commands.m_bStopKeyPressed);
    // The scan thread inside ScanPages: pressed, unless pending already.
    commands->m_Commands.m_bStopKeyPending = false;
    // Without emptying the cache the read just made could answer again, and the reply queued below
    // would stay unused.
    commands->m_Commands.m_PanelReadCache.Store(nullptr);
    // The test's own thread plays the scan thread. The id and the ScanPages flag are both taken
    // back afterwards, so that the last case rests on ScanAhead alone.
    commands->SetScanThreadId(GetCurrentThreadId());
    commands->m_Commands.m_bInScanPages = true;
    device->Queue(Panel("40 00 00 00 00 00 00 00"));
    commands->GetReadPanel(nullptr);
    EXPECT_TRUE(commands->m_Commands.m_bStopKeyPressed);
    EXPECT_FALSE(commands->m_Commands.m_bStopKeyPending);
    commands->SetScanThreadId(0);
    commands->m_Commands.m_bInScanPages = false;
    // Pages scanned ahead: pressed whoever reads it; the Start key too.
    commands->m_Commands.m_bStopKeyPressed = false;
    commands->m_Commands.m_PanelReadCache.Store(nullptr);
    commands->ScanAhead.SetLong(0, 1);
    device->Queue(Panel("C0 00 00 00 00 00 00 00"));
    commands->GetReadPanel(nullptr);
    EXPECT_TRUE(commands->m_Commands.m_bStopKeyPressed);
    EXPECT_TRUE(commands->m_Commands.m_bStartKeyPressed);
    EXPECT_FALSE(commands->m_Commands.m_bStopKeyPending);
}

struct PanelSend {
    const char* title;
    const char* panel;  // what the read answers
    DWORD selector;
    BYTE value;
    LONG counter;
    const char* sent;  // the SEND data, null for no SEND
};

class PanelSends : public PanelCommands, public ::testing::WithParamInterface<PanelSend> {};

// Send reads the panel first and builds its data from that answer, so the settings not selected
// must come back as they were read. Brightness 0x30, for example, changes only the third byte.
TEST_P(PanelSends, OnlyAChangedSettingIsSent) {
    const PanelSend& send = GetParam();
    StartOnDevice();
    device->Queue(Panel(send.panel));
    commands->Send(send.selector, send.value, send.counter);
    const auto sent = Sent();
    if (send.sent == nullptr) {
        EXPECT_EQ(sent.size(), 1u);  // the read only
        return;
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].cdb, Bytes("2A 00 84 00 00 00 00 00 08 00"));
    EXPECT_EQ(sent[1].dataOut, Bytes(send.sent));
}

// Settings of one group replace each other: border erase turns 0x40 into 0x20, and negative turns
// 0x04 into 0x01. The key bit 0x80 read in the first byte is not sent back. The counter takes the
// last bytes, high byte first: 1234 is 04 D2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelSends,
    ::testing::Values(PanelSend{"BorderEraseFromMargin", "00 40 10 20 00 00 00 00", 16, 1, 0,
                                "00 20 10 20 00 00 00 00"},
                      PanelSend{"BorderEraseAlreadySet", "00 20 10 20 00 00 00 00", 16, 1, 0,
                                nullptr},
                      PanelSend{"BorderEraseZeroWhileSet", "00 20 10 20 00 00 00 00", 16, 0, 0,
                                "00 20 10 20 00 00 00 00"},
                      PanelSend{"NegativeFromAuto", "80 04 00 00 00 00 00 00", 512, 1, 0,
                                "00 01 00 00 00 00 00 00"},
                      PanelSend{"AutomaticExposureOff", "00 80 00 00 00 00 00 00", 4, 0, 0,
                                "00 00 00 00 00 00 00 00"},
                      PanelSend{"Brightness", "00 00 10 00 00 00 00 00", 1024, 0x30, 0,
                                "00 00 30 00 00 00 00 00"},
                      PanelSend{"Counter", "00 00 00 00 00 00 00 00", 0x1000000, 0, 1234,
                                "00 00 00 00 00 00 04 D2"},
                      PanelSend{"UnknownSelector", "00 40 00 00 00 00 00 00", 3, 1, 0, nullptr}),
    tovex::test::TitleName());

TEST_F(PanelCommands, AFailedSendStillUnlocksTheKeysItLocked) {
    StartOnDevice();
    commands->m_Commands.m_bKeyLockSupported = true;
    device->Queue(ScriptedReply{});  // LOCK
    device->Queue(Panel("00 40 00 00 00 00 00 00"));
    // This queues replies for the SEND and its REQUEST SENSE, so the five commands are LOCK, panel
    // read, SEND, REQUEST SENSE and UNLOCK.
    QueueCheckCondition(2, 0x0401);  // the SEND fails
    // The error must still reach the caller, after the UNLOCK has gone out.
    ExpectIsisFailure(-4400, [&] { commands->Send(16, 1, 0); });
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].cdb, Bytes("E2 00 00 00 00 00 00 00 02 00"));
    EXPECT_EQ(sent[0].dataOut, Bytes("C0 FF"));  // every key
    EXPECT_EQ(sent[2].cdb[0], 0x2A);
    EXPECT_EQ(sent[4].cdb, Bytes("E3 00 00 00 00 00 00 00 02 00"));
    EXPECT_EQ(sent[4].dataOut, Bytes("C0 FF"));
}

TEST_F(PanelCommands, TheStartLedIsExchangedAndThePanelStateFollowsThePanelMode) {
    StartOnDevice();
    // The record lives in CommandDriver, whose overrides read and write it, so no reply is queued.
    // The exchange returns the old 3 and stores the new 5.
    commands->m_OperationPanel.StartLED = 3;
    EXPECT_EQ(commands->ExchangePanelValue(5), 3);
    EXPECT_EQ(commands->m_OperationPanel.StartLED, 5);
    commands->PanelMode.SetLong(0, 0);
    EXPECT_EQ(commands->GetPanelState(), 0);
    EXPECT_EQ(commands->SetPanelStatusText("ignored"), 0);
    EXPECT_STREQ(commands->GetPanelStatusText(), "");
    EXPECT_EQ(commands->GetCurrentJobNumber(), 0);
}

}  // namespace
