// The heat-run test behind TestScanner op 0, on two simulated scanners (ports 0 and 1) on the
// auto-advancing platform clock: a count of two runs two full cycles on each and leaves the
// state finished; the next op 0 only resets it, the one after starts again; op 0 while it runs
// stops it after the current cycle; with no matching scanner it runs, pacing its passes on the
// clock, until stopped. Through the library: op 0 needs no engine, and unloading the library
// ends a running test.
#include <gtest/gtest.h>

#include <memory>

#include "KLDV3150.h"
#include "SimulatedScanner.h"
#include "engine/MultiScannerHeatRunTest.h"
#include "protocol/ControllerProtocol.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"
#include "windows.h"

using namespace tovex::test;
using tovex::lld::HeatRunTest;

namespace {

class HeatRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (unsigned port = 0; port < 2; ++port) {
            scanners_.push_back(std::make_unique<tovex::sim::SimulatedScanner>());
            ASSERT_TRUE(scanners_.back()->PlugIn(port));
        }
    }
    void TearDown() override {
        Test().Abandon();
        if (Test().State() == HeatRunTest::kFinished)
            Test().StartOrStop(0, 0);
        scanners_.clear();
    }
    static HeatRunTest& Test() { return HeatRunTest::Instance(); }

    // True when `done` holds within `milliseconds` of the platform clock (asked every 10 ms):
    // the test thread's progress is what the test waits for, never a stretch of time.
    template <typename Done>
    static bool WaitUntil(Done done, DWORD milliseconds = 600000) {
        for (DWORD waited = 0; !done(); waited += 10) {
            if (waited >= milliseconds)
                return false;
            Sleep(10);
        }
        return true;
    }
    // True when the test thread ended within `milliseconds` of the platform clock.
    static bool WaitForEnd(DWORD milliseconds = 600000) {
        return WaitUntil([] { return !Test().ThreadRuns(); }, milliseconds);
    }
    // How many moves the scanner was told to start.
    unsigned MovesStarted(unsigned port) {
        unsigned moves = 0;
        for (const auto& transfer : scanners_[port]->Controller().Traffic()) {
            if (!transfer.IsControlOut(tovex::protocol::kRequestWriteRegisters))
                continue;
            for (std::size_t i = 0; i + 1 < transfer.data.size(); i += 2)
                moves += transfer.data[i] == tovex::protocol::kRegisterStart &&
                         transfer.data[i + 1] == tovex::protocol::kTriggerValue;
        }
        return moves;
    }

    TemporaryMachine machine_;
    tovex::platform::AutoAdvancingClock clock_;
    std::vector<std::unique_ptr<tovex::sim::SimulatedScanner>> scanners_;
};

TEST_F(HeatRun, CountOfTwoRunsTwoCyclesOnEveryScannerAndFinishes) {
    EXPECT_EQ(Test().StartOrStop(0, 2), 1);
    EXPECT_TRUE(Test().ThreadRuns());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Test().State(), HeatRunTest::kFinished);
    EXPECT_EQ(Test().Remaining(), 1);
    for (unsigned port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        // Two cycles: forward and back twice (a scanner ahead of the other may start one more).
        EXPECT_GE(MovesStarted(port), 4u);
        EXPECT_LE(MovesStarted(port), 5u);
    }

    // The next op 0 only resets the state; the one after starts a new test.
    scanners_[0]->Controller().ClearTraffic();
    EXPECT_EQ(Test().StartOrStop(0, 1), 1);
    EXPECT_EQ(Test().State(), HeatRunTest::kIdleOrRunning);
    EXPECT_FALSE(Test().ThreadRuns());
    EXPECT_EQ(MovesStarted(0), 0u);
    EXPECT_EQ(Test().StartOrStop(0, 1), 1);
    EXPECT_TRUE(Test().ThreadRuns());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Test().State(), HeatRunTest::kFinished);
    EXPECT_GE(MovesStarted(0), 2u);
}

TEST_F(HeatRun, OpZeroWhileRunningStopsAfterTheCurrentCycle) {
    ASSERT_EQ(Test().StartOrStop(1, 0), 1);  // 256 cycles
    // Some cycles ran.
    ASSERT_TRUE(WaitUntil([] { return Test().Remaining() < 257; }));
    ASSERT_TRUE(Test().ThreadRuns());
    EXPECT_EQ(Test().StartOrStop(0, 0), 1);
    EXPECT_EQ(Test().State(), HeatRunTest::kStopRequested);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Test().State(), HeatRunTest::kIdleOrRunning);
    EXPECT_GT(Test().Remaining(), 1);
    // Each scanner ended its cycle on the move back home.
    for (auto& scanner : scanners_) {
        EXPECT_TRUE(WaitUntil([&] { return !scanner->Controller().MotorRunning(); }));
        EXPECT_LE(scanner->Controller().CarriagePosition(), 0.0);
    }
}

TEST_F(HeatRun, WithoutAMatchingScannerItPacesItsPassesUntilStopped) {
    scanners_.clear();
    tovex::sim::ScannerSettings otherMaker;
    otherMaker.identity->vendorId = 0x1234;
    scanners_.push_back(std::make_unique<tovex::sim::SimulatedScanner>(otherMaker));
    ASSERT_TRUE(scanners_.back()->PlugIn(0));

    ASSERT_EQ(Test().StartOrStop(0, 3), 1);
    Sleep(100000);
    EXPECT_TRUE(Test().ThreadRuns());
    EXPECT_EQ(Test().Remaining(), 4);  // never decreases
    // One pass every 10 ms of the platform clock, not a spinning loop.
    EXPECT_GE(Test().Passes(), 9000u);
    EXPECT_LE(Test().Passes(), 10001u);
    for (const auto& transfer : scanners_[0]->Controller().Traffic())  // nothing but questions
        EXPECT_TRUE(transfer.kind != tovex::sim::TransferKind::ControlOut &&
                    transfer.kind != tovex::sim::TransferKind::BulkOut);

    EXPECT_EQ(Test().StartOrStop(0, 0), 1);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Test().State(), HeatRunTest::kIdleOrRunning);
}

// Callers on several threads start, stop and watch the test while it runs and ends.
TEST_F(HeatRun, ItsStateIsSafeToShareBetweenCallers) {
    std::vector<std::unique_ptr<tovex::platform::TestThread>> callers;
    for (int i = 0; i < 3; ++i) {
        callers.push_back(std::make_unique<tovex::platform::TestThread>([] {
            for (int call = 0; call < 20; ++call) {
                Test().StartOrStop(0, 1);
                Test().ThreadRuns();
                Sleep(50);
            }
        }));
    }
    for (auto& caller : callers)
        caller->join();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_NE(Test().State(), HeatRunTest::kStopRequested);
}

// Through KLDV3150.dll.org, as callers reach it.
TEST_F(HeatRun, TheLibraryRunsItWithoutAnEngineAndEndsItWhenUnloaded) {
    HMODULE library = LoadLibraryA(kldv3150::kLibraryName);
    ASSERT_NE(library, nullptr);
    const auto testScanner = reinterpret_cast<kldv3150::TestScannerProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "TestScanner")));
    const auto state = reinterpret_cast<kldv3150::NoArgumentProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "TovexHeatRunState")));
    ASSERT_NE(testScanner, nullptr);
    ASSERT_NE(state, nullptr);

    EXPECT_EQ(testScanner(0, 0, 0, 1), 1);
    for (int waited = 0; (state() & kldv3150::kHeatRunThreadRuns) != 0 && waited < 60000;
         waited += 10)
        Sleep(10);
    EXPECT_EQ(state(), HeatRunTest::kFinished);
    EXPECT_EQ(testScanner(0, 0, 0, 0), 1);
    EXPECT_EQ(state(), HeatRunTest::kIdleOrRunning);

    // A long test, and the engine's key polling, end when the library goes, even without
    // TerminateDriver.
    const auto find = reinterpret_cast<kldv3150::FindScannerExProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "FindScannerEx")));
    ASSERT_EQ(find("\\\\.\\usbscan1"), 1);
    EXPECT_EQ(testScanner(0, 0, 200, 0), 1);
    Sleep(1000);
    EXPECT_NE(state() & kldv3150::kHeatRunThreadRuns, 0);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(GetModuleHandleA(kldv3150::kLibraryName), nullptr);
}

}  // namespace
