// The Tovex's operation panel over the recording virtual scanner: the panel reads and their key
// latches (one table), the record's fields and the bits beyond them, the record write, the key
// word, the Start lamp's guard, a latch taken by two threads at once, the poll's one-second
// cache on the test clock, and the start wait's steps (keys, chute, feeder and the automatic
// start after TagScanWait).
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/OperationPanel.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace {

using Latches = PanelKeyLatches;

// The model with the chute, the paper sensor and OBJECT POSITION scripted, so that the start
// wait's own commands are the panel poll's only.
class StartWaitVob : public TestVob {
public:
    // Counts each question, so a test can also prove that a step did not ask for the chute at all.
    bool CheckBizChuteOpened() override {
        ++chuteReads;
        return chuteOpen;
    }
    bool GetReadPaperCheck() override { return paper; }
    // Notes the function before it fails, so a refused feed is listed in positions as well.
    LONG ObjectPosition(LONG function) override {
        positions.push_back(function);
        if (positionFailure != 0)
            throw positionFailure;
        return 0;
    }
    bool chuteOpen = false;
    int chuteReads = 0;
    bool paper = false;
    // 0 lets OBJECT POSITION succeed, and another value is thrown as it stands, in the LONG form
    // the driver uses for its errors.
    LONG positionFailure = 0;
    std::vector<LONG> positions;
};

// Clears the poll timer on both sides of a test. The timer is one instance for the whole process,
// so a read time left by one test could make the first poll of the next one count as too early and
// send nothing.
class OperationPanel : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        PanelPollTimer::Instance().Set(nullptr);
    }
    void TearDown() override {
        PanelPollTimer::Instance().Set(nullptr);
        ModelTest::TearDown();
    }
    // Forgets the calls of the start, so the counts in the tests begin at the first command the
    // test itself causes.
    TestVob& Started() {
        TestVob& started = StartVob();
        ForgetCalls();
        return started;
    }
    // Does the work of StartVob for the derived class. The object is handed to vob, so TearDown
    // destroys it like the plain one, and the reference stays valid because only the pointer
    // moves.
    StartWaitVob& StartedWaiter() {
        auto built = std::make_unique<StartWaitVob>();
        StartWaitVob& waiter = *built;
        vob = std::move(built);
        waiter.ApplicationOpen();
        waiter.ApplicationStart();
        // The start may have asked for the chute or moved paper already, so its traces are wiped
        // and the tests count their own steps only.
        waiter.positions.clear();
        waiter.chuteReads = 0;
        ForgetCalls();
        return waiter;
    }
    // Queues one successful answer. Answers are used up in order, so a test has to queue them in
    // the order in which the driver will ask.
    void Answer(const std::string& hex) { Script({0, {}, Bytes(hex)}); }
    void Fail(int code) { Script({code, {}, {}}); }
    // Counts the ten-byte READs of type 84. Byte 4 is not compared, so a separation-only read
    // counts too.
    size_t PanelReads() {
        size_t count = 0;
        for (const FakeVSCall& call : Calls())
            count += call.cdb.size() == 10 && call.cdb[0] == 0x28 && call.cdb[2] == 0x84;
        return count;
    }
};

// --- Reads and latches -----------------------------------------------------------------------

enum class PanelRead { Information, Record };

// One read of the panel: the latches and the batch state before it, and the keys and latches
// expected after it.
struct LatchCase {
    const char* title;
    PanelRead read;
    const char* panel;
    bool scanAhead;
    bool inBatch;     // a batch runs and the caller is its thread
    unsigned before;  // latches set before the read
    LONG startKey;    // as the read reports them
    LONG stopKey;
    // The complete set: a latch missing here must be clear after the read, including one that was
    // set before it.
    unsigned after;
};

class PanelLatches : public OperationPanel, public ::testing::WithParamInterface<LatchCase> {};

// The rule the table shows: a Stop sets the keep latch when ScanAhead is on or the batch's own
// thread reads, and otherwise the next-page latch. If either of the two is already set, a further
// Stop adds nothing.
TEST_P(PanelLatches, AReadLatchesItsKeysByTheStopRule) {
    const LatchCase& entry = GetParam();
    TestVob& driver = Started();
    driver.ScanAhead.SetLong(0, entry.scanAhead ? 1 : 0);
    if (entry.inBatch) {
        // The driver must see both the running batch and this thread as the batch's thread, or the
        // Stop would be latched for the next page.
        driver.SetScanThreadId(GetCurrentThreadId());
        driver.m_Commands.m_bInScanPages = true;
    }
    driver.KeyLatches().Set(entry.before);
    Answer(entry.panel);
    LONG start = 0;
    LONG stop = 0;
    if (entry.read == PanelRead::Information) {
        PanelReadRecord record{};
        driver.GetReadPanel(&record);
        start = record.StartKey;
        stop = record.StopKey;
    } else {
        OperationPanelRecord record{};
        driver.ReadOperationPanel(&record);
        start = record.StartKey;
        stop = record.StopKey;
    }
    // Put back before the checks, since a failed assertion leaves the test early and the driver
    // would then be torn down with a batch still marked as running.
    driver.SetScanThreadId(0);
    driver.m_Commands.m_bInScanPages = false;
    EXPECT_EQ(start, entry.startKey);
    EXPECT_EQ(stop, entry.stopKey);
    // The latches are checked one by one, so that a failure names the one that differs.
    for (unsigned latch :
         {Latches::StartOnButton, Latches::KeepStopOnButton, Latches::NextStopOnButton}) {
        SCOPED_TRACE(latch);
        EXPECT_EQ(driver.KeyLatches().IsSet(latch), (entry.after & latch) != 0);
    }
    // One read makes one command, whichever of the two methods asked. Its length field is 00 00
    // 08, the eight bytes of the panel record.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].cdb, Bytes("28 00 84 00 00 00 00 00 08 00"));
}

constexpr unsigned StartLatch = Latches::StartOnButton;
constexpr unsigned KeepLatch = Latches::KeepStopOnButton;
constexpr unsigned NextLatch = Latches::NextStopOnButton;

// Byte 0 holds Start in 0x80 and Stop in 0x40, so C0 is both at once. There the information read
// lets Start win, reports Stop as 0 and latches Start alone, while the record read reports both
// and latches both.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelLatches,
    ::testing::Values(
        LatchCase{"information read of Start and Stop together", PanelRead::Information,
                  "C0 00 00 00 00 00 00 00", false, false, 0, 1, 0, StartLatch},
        LatchCase{"record read of Start and Stop together", PanelRead::Record,
                  "C0 00 00 00 00 00 00 00", false, false, 0, 1, 1, StartLatch | NextLatch},
        LatchCase{"Stop with ScanAhead on", PanelRead::Information, "40 00 00 00 00 00 00 00", true,
                  false, 0, 0, 1, KeepLatch},
        LatchCase{"Stop with no batch", PanelRead::Information, "40 00 00 00 00 00 00 00", false,
                  false, 0, 0, 1, NextLatch},
        LatchCase{"second Stop after the keep latch", PanelRead::Information,
                  "40 00 00 00 00 00 00 00", false, false, KeepLatch, 0, 1, KeepLatch},
        LatchCase{"Stop in a batch on its thread", PanelRead::Record, "40 00 00 00 00 00 00 00",
                  false, true, 0, 0, 1, KeepLatch},
        LatchCase{"Stop in a batch after a next-page Stop", PanelRead::Information,
                  "40 00 00 00 00 00 00 00", false, true, NextLatch, 0, 1, NextLatch},
        LatchCase{"no key", PanelRead::Record, "00 07 01 00 00 00 00 00", false, false, 0, 0, 0,
                  0}),
    tovex::test::TitleName());

void PrintTo(const LatchCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// Bits beyond the defined keys (byte 0 bits 0x3C, byte 2 bits 0xFE) are never read.
TEST_F(OperationPanel, TheReadsCarryTheDefinedFieldsOnly) {
    TestVob& driver = Started();
    // Byte 1 is 07, so the three keys in its low bits read 1. Byte 2 is FF, but only its lowest
    // bit counts, as StartLED 1. The last four bytes are the counter, high byte first: 00 00 01 02
    // is 256 + 2 = 258.
    Answer("3C 07 FF 2A 00 00 01 02");
    PanelReadRecord information{};
    driver.GetReadPanel(&information);
    EXPECT_EQ(information.StartKey, 0);
    EXPECT_EQ(information.StopKey, 0);
    EXPECT_EQ(information.NewFileKey, 1);
    EXPECT_EQ(information.CountOnlyKey, 1);
    EXPECT_EQ(information.MFKey, 1);
    EXPECT_EQ(information.StartLED, 1);
    EXPECT_EQ(information.PanelCounter, 258u);
    EXPECT_EQ(information.AE, 0);
    // 05 is 0x04 and 0x01 without 0x02, so the count-only key is the one that reads 0. Byte 3 is
    // the job number, 2A = 42.
    Answer("00 05 00 2A 12 34 56 78");
    OperationPanelRecord record{};
    driver.ReadOperationPanel(&record);
    EXPECT_EQ(record.SeparationKey, 1);
    EXPECT_EQ(record.CountOnlyKey, 0);
    EXPECT_EQ(record.MFKey, 1);
    EXPECT_EQ(record.StartLED, 0);
    EXPECT_EQ(record.JobNumber, 42);
    EXPECT_EQ(static_cast<DWORD>(record.PanelCounter), 0x12345678u);
    EXPECT_EQ(driver.KeyLatches().IsSet(StartLatch | KeepLatch | NextLatch), false);
}

// The driver is opened but not started. The record is filled with 7 and 9 beforehand, so the zeros
// afterwards prove that the read clears it and does not just leave it alone.
TEST_F(OperationPanel, BeforeTheStartTheInformationReadIsZerosAndSendsNothing) {
    TestVob& driver = BuildVob();
    driver.ApplicationOpen();
    PanelReadRecord record{};
    record.StartKey = 7;
    record.PanelCounter = 9;
    EXPECT_EQ(driver.GetReadPanel(&record), &record);
    EXPECT_EQ(record.StartKey, 0);
    EXPECT_EQ(record.PanelCounter, 0u);
    // Both ways out are checked: no command reached the virtual scanner and none the device behind
    // it.
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(device->Commands().empty());
}

// StartKey and StopKey are set, yet byte 0 goes out as 00: the keys belong to the scanner and can
// only be read.
TEST_F(OperationPanel, TheRecordWriteNeverWritesTheKeys) {
    TestVob& driver = Started();
    OperationPanelRecord record{};
    record.StartKey = 1;
    record.StopKey = 1;
    record.SeparationKey = 1;
    record.MFKey = 5;
    record.StartLED = 1;
    record.JobNumber = 42;
    record.PanelCounter = 0x01020304;
    driver.WriteOperationPanel(&record);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].cdb, Bytes("2A 00 84 00 00 00 00 00 08 00"));
    // Byte 1 carries single bits: the separation key gives 01 and MFKey 5 gives only 04, together
    // 05, where a 5 shifted whole would have run into other bits. After it come the lamp 01, job
    // 42 as 2A and the counter with its high byte first.
    EXPECT_EQ(Calls()[0].written, Bytes("00 05 01 2A 01 02 03 04"));
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { driver.WriteOperationPanel(nullptr); });
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { driver.ReadOperationPanel(nullptr); });
}

TEST_F(OperationPanel, TheKeyWordNamesEveryKeyAndNothingElse) {
    // A panel record and the key word it must give. Single keys come first, then a record of
    // undefined bits only, then one with every key pressed.
    struct KeyCase {
        const char* panel;
        LONG word;
    };
    const KeyCase keys[] = {
        {"80 00 00 00 00 00 00 00", 0x1},   {"40 00 00 00 00 00 00 00", 0x2},
        {"00 80 00 00 00 00 00 00", 0x4},   {"00 40 00 00 00 00 00 00", 0x8},
        {"00 20 00 00 00 00 00 00", 0x10},  {"00 10 00 00 00 00 00 00", 0x20},
        {"00 08 00 00 00 00 00 00", 0x40},  {"00 04 00 00 00 00 00 00", 0x80},
        {"00 02 00 00 00 00 00 00", 0x100}, {"00 01 00 00 00 00 00 00", 0x200},
        {"02 00 00 00 00 00 00 00", 0x400}, {"01 00 00 00 00 00 00 00", 0x800},
        {"3C 00 FF FF FF FF FF FF", 0},     {"FF FF 00 00 00 00 00 00", 0xFFF},
    };
    TestVob& driver = Started();
    for (const KeyCase& key : keys) {
        SCOPED_TRACE(key.panel);
        Answer(key.panel);
        // The word numbers the keys from bit 0: byte 0's 0x80 and 0x40, then byte 1 from 0x80 down
        // to 0x01, then byte 0's 0x02 and 0x01. That makes twelve keys, so FF FF gives FFF, while
        // 3C in byte 0 and the bytes from 2 on add nothing.
        EXPECT_EQ(driver.ReadPanelKeys(), key.word);
    }
    // The ScannerButton tag reads the same word; a failed read is 0.
    Answer("80 00 00 00 00 00 00 00");
    EXPECT_EQ(driver.ScannerButton.GetLong(0), 0x1);
    Fail(PIX_ERR_NOPAGE);
    EXPECT_EQ(driver.ScannerButton.GetLong(0), 0);
}

TEST_F(OperationPanel, TheLampGuardGivesTheFormerValueBackAndLeavesAFailedOneAlone) {
    TestVob& driver = Started();
    {
        Answer("00 00 00 05 00 00 00 00");  // lamp off, job 5
        // The guard reads the record, keeps the lamp's former value and writes the record back
        // with the lamp lit. Job 5 goes through unchanged, because the whole record is written
        // each time.
        StartLedGuard lit(driver, 1);
        ASSERT_EQ(Calls().size(), 2u);
        EXPECT_EQ(Calls()[1].written, Bytes("00 00 01 05 00 00 00 00"));
        Answer("00 00 01 05 00 00 00 00");
    }
    // Two calls from the constructor and two from the destructor, which reads the record anew
    // before it puts the lamp back to 0.
    ASSERT_EQ(Calls().size(), 4u);
    EXPECT_EQ(Calls()[3].written, Bytes("00 00 00 05 00 00 00 00"));
    ForgetCalls();
    bool guardedRan = false;
    {
        Answer("00 00 00 00 00 00 00 00");
        Fail(-4400);  // the write of the lit lamp
        StartLedGuard lit(driver, 1);
        // Reached only if the guard's constructor keeps the failed write to itself, since a lamp
        // that cannot be lit must not stop the work it accompanies.
        guardedRan = true;
    }
    EXPECT_TRUE(guardedRan);
    EXPECT_EQ(Calls().size(), 2u);  // nothing given back
}

// A press taken by two threads at once is seen exactly once.
TEST_F(OperationPanel, TwoThreadsTakingALatchSeeEachPressOnce) {
    tovex::platform::AutoAdvancingClock clock;
    PanelKeyLatches latches;
    constexpr int Presses = 2000;
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    // Run by both threads at once. Testing and clearing the latch must be one indivisible step in
    // Take, or both threads could count the same press and the total would pass 2000.
    auto take = [&] {
        int mine = 0;
        while (!done.load()) {
            if (latches.Take(Latches::StartOnButton)) {
                ++mine;
                ++taken;
            }
        }
        return mine;
    };
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    {
        tovex::platform::TestThread a([&] { first = take(); });
        tovex::platform::TestThread b([&] { second = take(); });
        for (int press = 0; press < Presses; ++press) {
            // A latch holds one press, not a count. Each press therefore waits until the one
            // before has been taken, as two in a row would melt into one and the total would fall
            // short.
            while (latches.IsSet(Latches::StartOnButton)) {
            }
            latches.LatchStart();
        }
        // The last press must be taken before done is set, or both threads could leave their loops
        // with it still latched.
        while (latches.IsSet(Latches::StartOnButton)) {
        }
        done = true;
    }
    // Read only after the scope of the threads has closed, because a thread adds to the count a
    // moment after it has cleared the latch.
    EXPECT_EQ(taken.load(), Presses);
    EXPECT_EQ(first.load() + second.load(), Presses);
}

// --- The poll ----------------------------------------------------------------------------------

TEST_F(OperationPanel, APollWithinASecondOfTheLastReadReportsNothingAndSendsNothing) {
    tovex::platform::AutoAdvancingClock clock;
    TestVob& driver = Started();
    Answer("80 00 00 00 00 00 00 00");
    EXPECT_EQ(driver.PollPanelEvent(0), PanelStartEvent);
    // 300 ms after the read the poll is still within the second. The 700 ms further down complete
    // the 1000, which is enough for a new READ.
    tovex::platform::Clock::Advance(300);
    EXPECT_EQ(driver.PollPanelEvent(0), 0);
    EXPECT_EQ(PanelReads(), 1u);
    // A press latched by an earlier read is reported by the next real poll, once.
    driver.KeyLatches().LatchStart();
    tovex::platform::Clock::Advance(700);
    Answer("00 00 00 00 00 00 00 00");
    // The panel answers no key this time, so the event can come only from the latch, and reporting
    // it clears the latch.
    EXPECT_EQ(driver.PollPanelEvent(0), PanelStartEvent);
    EXPECT_FALSE(driver.KeyLatches().IsSet(StartLatch));
    tovex::platform::Clock::Advance(1000);
    Answer("00 00 00 00 00 00 00 00");
    EXPECT_EQ(driver.PollPanelEvent(0), 0);
    EXPECT_EQ(PanelReads(), 3u);
}

TEST_F(OperationPanel, TheSeparationRequestKeepsTheLatchesAndReadsTheSeparationKey) {
    tovex::platform::AutoAdvancingClock clock;
    TestVob& driver = Started();
    // The Tovex offers no partition by the panel's key; a model that does reads the key.
    driver.m_Caps.m_bPanelBatchPartition = true;
    // The feed mode comes first, since partition 2 is offered only when fed from the panel.
    driver.ManualFeedEx.SetLong(0, 2);
    driver.TagBatchPartition.SetLong(0, 2);
    ASSERT_EQ(driver.TagBatchPartition.GetLong(0), 2);
    driver.KeyLatches().Set(StartLatch | KeepLatch);
    Answer("C0 01 00 00 00 00 00 00");
    // The answer holds Start, Stop and the separation key together (C0 01). The separation request
    // reports the last one alone and leaves the Start and Stop latches for a later full poll.
    EXPECT_EQ(driver.PollPanelEvent(PanelPollSeparationOnly), PanelSeparationEvent);
    // The request itself differs from a normal read: byte 4 is 01.
    EXPECT_EQ(Calls().back().cdb, Bytes("28 00 84 00 01 00 00 00 08 00"));
    EXPECT_TRUE(driver.KeyLatches().IsSet(StartLatch));
    EXPECT_TRUE(driver.KeyLatches().IsSet(KeepLatch));
    // Without batch partition 2 the key is no event.
    driver.TagBatchPartition.SetLong(0, 0);
    tovex::platform::Clock::Advance(1000);
    Answer("00 01 00 00 00 00 00 00");
    // The answer carries only the separation key, which is no event now. Start and Stop are the
    // two latches kept above, reported and cleared by this full poll.
    EXPECT_EQ(driver.PollPanelEvent(0), PanelStartEvent | PanelStopEvent);
    EXPECT_FALSE(driver.KeyLatches().IsSet(StartLatch | KeepLatch));
}

TEST_F(OperationPanel, AnEmptyFeederReportsTheLatchesAndAFailureLeavesTheCacheAlone) {
    tovex::platform::AutoAdvancingClock clock;
    TestVob& driver = Started();
    driver.KeyLatches().Set(KeepLatch);
    Fail(PIX_ERR_NOPAGE);
    // PIX_ERR_NOPAGE is no error for the poll: the keys of the failed read are missing, but the
    // latched Stop is still reported.
    EXPECT_EQ(driver.PollPanelEvent(0), PanelStopEvent);
    tovex::platform::Clock::Advance(1000);
    Fail(-4400);
    ExpectIsisFailure(-4400, [&] { driver.PollPanelEvent(0); });
    // Not renewed: the next poll reads again at once.
    Answer("40 00 00 00 00 00 00 00");
    // The clock was not moved after the failure, so a cache renewed by it would have answered 0
    // here without a READ.
    EXPECT_EQ(driver.PollPanelEvent(0), PanelStopEvent);
    EXPECT_EQ(PanelReads(), 3u);
}

// Twenty pages of a batch, a page every 250 ms: one READ a second.
TEST_F(OperationPanel, ABatchPollsThePanelAtMostOnceASecond) {
    tovex::platform::AutoAdvancingClock clock;
    TestVob& driver = Started();
    for (int page = 0; page < 20; ++page) {
        driver.PollPanelEvent(0);
        tovex::platform::Clock::Advance(250);
    }
    // The polls run from 0 to 4750 ms, and the reads fall at 0, 1000, 2000, 3000 and 4000 ms. The
    // other fifteen send nothing.
    EXPECT_EQ(PanelReads(), 5u);
}

// --- The start wait ------------------------------------------------------------------------

TEST_F(OperationPanel, AutomaticFeedingStartsInTheFirstStepAfterThePaperDelay) {
    tovex::platform::AutoAdvancingClock clock;
    StartWaitVob& driver = StartedWaiter();
    driver.ManualFeedEx.SetLong(0, 3);
    // In seconds: 2 makes the paper lie for more than 2000 ms before the automatic start.
    driver.TagScanWait.SetLong(0, 2);
    ASSERT_EQ(driver.TagScanWait.GetLong(0), 2);
    driver.paper = true;
    const DWORD seen = GetTickCount();
    std::vector<LONG> steps;
    for (int step = 0; step < 7; ++step) {
        if (step == 2) {
            // Taken out and put back: the delay starts again in the step after.
            driver.paper = false;
        } else if (step == 3) {
            driver.paper = true;
        }
        // Each step runs at 500 ms times its number, so the paper comes back at 1500 ms and the
        // loop leaves the clock at 3500 ms.
        steps.push_back(driver.WaitStartStep());
        tovex::platform::Clock::Advance(500);
    }
    // Seen in step 0, gone in step 2, seen again in step 3 (1500 ms): the first step more
    // than 2000 ms after it is step 8 (4000 ms); before that no start and no feed.
    EXPECT_EQ(steps, std::vector<LONG>(7, 0));
    EXPECT_TRUE(driver.positions.empty());
    EXPECT_EQ(GetTickCount() - seen, 3500u);
    EXPECT_EQ(driver.WaitStartStep(), 0);  // 3500 ms: exactly 2000 after, not more
    tovex::platform::Clock::Advance(500);
    // 4000 - 1500 = 2500 ms, the first step beyond the delay. It feeds one sheet and reports the
    // start as if the key had been pressed.
    EXPECT_EQ(driver.WaitStartStep(), PanelStartEvent);
    EXPECT_EQ(driver.positions, std::vector<LONG>{1});
    // Cleared with the start, so the next sheet has to wait out a delay of its own.
    EXPECT_FALSE(driver.m_Vob.m_bPaperSeen);
}

TEST_F(OperationPanel, AStepTurnsManualFeedZeroIntoAutomaticAndTheOpenChuteRefusesIt) {
    tovex::platform::AutoAdvancingClock clock;
    StartWaitVob& driver = StartedWaiter();
    driver.ManualFeedEx.SetLong(0, 0);
    driver.chuteOpen = true;
    // The step throws, but the change of the feed mode from 0 to 3 made before it stays, as the
    // next check shows. The second step then starts from 3 and is refused in the same way.
    ExpectIsisFailure(-4800, [&] { driver.WaitStartStep(); });
    EXPECT_EQ(driver.ManualFeedEx.GetLong(0), 3);
    tovex::platform::Clock::Advance(500);
    ExpectIsisFailure(-4800, [&] { driver.WaitStartStep(); });
    EXPECT_FALSE(driver.m_Vob.m_bPaperSeen);
}

// One press of Start: the place the batch began with, the chute and the feeder's answer go in, and
// the step's flags and the settings it leaves come out.
struct StartCase {
    const char* title;
    LONG placeAtStart;
    bool chuteOpen;
    LONG positionFailure;
    LONG flags;                   // the step's answer
    std::vector<LONG> positions;  // OBJECT POSITIONs sent
    LONG documentPlace;           // DocumentPlace afterwards (starts at 0)
    LONG firstWait;               // bFirstWaitYES afterwards (starts at 1)
};

class StartPresses : public OperationPanel, public ::testing::WithParamInterface<StartCase> {};

// The press goes through one step of the wait inside a batch. A flatbed batch takes it as it is,
// while for the other places the chute is looked at first and a sheet is loaded only when it is
// closed.
TEST_P(StartPresses, AStartIsCheckedAgainstTheChuteAndTheFeeder) {
    const StartCase& entry = GetParam();
    tovex::platform::AutoAdvancingClock clock;
    StartWaitVob& driver = StartedWaiter();
    driver.m_bFlatbedReported = true;
    driver.ManualFeedEx.SetLong(0, 2);
    driver.ScanAhead.SetLong(0, 0);
    driver.DocumentPlace.SetLong(0, 0);
    // Set directly to give the batch's place at its start, which may differ from the DocumentPlace
    // in force, here 0 in every row.
    driver.m_ScanSupport.m_lDocumentPlaceAtStart = entry.placeAtStart;
    driver.m_ScanSupport.m_FirstCheck.bFirstWaitYES = 1;
    driver.m_Commands.m_bInScanPages = true;
    driver.chuteOpen = entry.chuteOpen;
    driver.positionFailure = entry.positionFailure;
    Answer("80 00 00 00 00 00 00 00");
    EXPECT_EQ(driver.WaitStartStep(), entry.flags);
    // Put back before the checks, so that the driver does not close with a batch marked as
    // running.
    driver.m_Commands.m_bInScanPages = false;
    EXPECT_EQ(driver.positions, entry.positions);
    EXPECT_EQ(driver.DocumentPlace.GetLong(0), entry.documentPlace);
    EXPECT_EQ(driver.m_ScanSupport.m_FirstCheck.bFirstWaitYES.load(), entry.firstWait);
    // The chute's state is published whatever becomes of the start: 2 for open, 3 for closed.
    EXPECT_EQ(driver.BizChuteStatus.GetLong(0), entry.chuteOpen ? 2 : 3);
}

// The same empty feeder ends in two ways. From place 0 the start stands, DocumentPlace moves to 1
// and the first-wait mark drops to 0. From place 2 there is nowhere else to go, so the step
// answers 0 and both stay as they were. Only PIX_ERR_NOPAGE withdraws a start, while -4400 leaves
// it standing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartPresses,
    ::testing::Values(
        StartCase{"flatbed batch", 1, false, 0, PanelStartEvent, {}, 0, 1},
        StartCase{"feeder with a sheet", 0, false, 0, PanelStartEvent, {1}, 0, 1},
        StartCase{"empty automatic place", 0, false, PIX_ERR_NOPAGE, PanelStartEvent, {1}, 1, 0},
        StartCase{"empty second place withdraws the start", 2, false, PIX_ERR_NOPAGE, 0, {1}, 0, 1},
        StartCase{"other failure keeps the start", 2, false, -4400, PanelStartEvent, {1}, 0, 1},
        StartCase{"open chute turns to the second place", 0, true, 0, PanelStartEvent, {}, 2, 0}),
    tovex::test::TitleName());

void PrintTo(const StartCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(OperationPanel, AKeptStopAndAClosingDriverAreStops) {
    tovex::platform::AutoAdvancingClock clock;
    StartWaitVob& driver = StartedWaiter();
    driver.ManualFeedEx.SetLong(0, 2);
    Answer("00 00 00 00 00 00 00 00");
    // This step only fills the cache with a read that holds no key, so that the next one 300 ms
    // later sends nothing.
    driver.WaitStartStep();
    // The cache is fresh: the kept Stop stands for the poll and stays latched.
    driver.KeyLatches().Set(KeepLatch);
    tovex::platform::Clock::Advance(300);
    EXPECT_EQ(driver.WaitStartStep(), PanelStopEvent);
    EXPECT_TRUE(driver.KeyLatches().IsSet(KeepLatch));
    // The first step of a feeding wait only polls (and reports the latch the poll takes).
    tovex::platform::Clock::Advance(1000);
    // The chute is open and the feed mode automatic, which a normal step refuses with -4800. The
    // first step of a feeding wait must return before that check, and chuteReads at 0 proves that
    // it did.
    driver.m_Vob.m_bPanelFeedingWait = true;
    driver.chuteOpen = true;
    driver.ManualFeedEx.SetLong(0, 3);
    Answer("80 00 00 00 00 00 00 00");
    // Start comes from the panel's answer, Stop from the keep latch set above. This real poll also
    // clears the latch, so the last part begins without one.
    EXPECT_EQ(driver.WaitStartStep(), PanelStartEvent | PanelStopEvent);
    EXPECT_FALSE(driver.m_Vob.m_bPanelFeedingWait);
    EXPECT_EQ(driver.chuteReads, 0);
    EXPECT_TRUE(driver.positions.empty());
    // A closing driver adds Stop.
    driver.chuteOpen = false;
    driver.ManualFeedEx.SetLong(0, 2);
    driver.m_Lifecycle.m_bTerminating = true;
    tovex::platform::Clock::Advance(300);
    // 300 ms after the last read nothing is sent and no Stop is latched any more, so the Stop can
    // come only from the closing driver.
    EXPECT_EQ(driver.WaitStartStep(), PanelStopEvent);
    // Taken back so that TearDown closes the driver from its ordinary state.
    driver.m_Lifecycle.m_bTerminating = false;
}

}  // namespace
