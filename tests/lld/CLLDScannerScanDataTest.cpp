// The engine's wait for image data against the simulated scanner on virtual time: without
// data the wait for the data count ends after exactly its time; an unreadable status fails at
// once; without the data count nothing more is awaited once the busy bit is clear. The feeder
// watchdog is written with the profile's code, armed after reading the phase table word, and
// released.
#include <gtest/gtest.h>

#include "EngineTestBench.h"
#include "windows.h"

using namespace tovex::test;
namespace lld = tovex::lld;
using DataWait = lld::CLLDScanner::DataWait;

class CLLDScannerScanDataTest : public EngineTestBench {};

TEST_F(CLLDScannerScanDataTest, NoDataCountEndsAfterTheWait) {
    auto& engine = Engine();
    const DWORD start = GetTickCount();
    EXPECT_EQ(engine.WaitForImageData(500, true), DataWait::TimedOut);
    const DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 500u);
    EXPECT_LT(waited, 520u);
}

TEST_F(CLLDScannerScanDataTest, WithoutTheDataCountAClearBusyBitIsEnough) {
    auto& engine = Engine();
    const DWORD start = GetTickCount();
    EXPECT_EQ(engine.WaitForImageData(500, false), DataWait::Ready);
    EXPECT_LT(GetTickCount() - start, 10u);
}

TEST_F(CLLDScannerScanDataTest, AnUnreadableStatusFails) {
    auto& engine = Engine();
    Device().CorruptRegisterMarker(1);
    EXPECT_EQ(engine.WaitForImageData(500, true), DataWait::ReadFailed);
}

TEST_F(CLLDScannerScanDataTest, ArmingTheWatchdogWritesItsCodeAndStartsIt) {
    auto& engine = Engine();  // the built-in profile: WatchDogTime 2
    Device().ClearTraffic();
    const DWORD start = GetTickCount();
    ASSERT_TRUE(engine.ArmFeederWatchdog());
    EXPECT_GE(GetTickCount() - start, 50u);
    EXPECT_EQ(Device().MainRegister(0x1E) >> 4, 4);
    EXPECT_EQ(Device().MainRegister(0x1C) & 0x08, 0);
    EXPECT_NE(Device().MainRegister(0x01) & 0x40, 0);
    EXPECT_NE(Device().MainRegister(0x6B) & 0x80, 0);
    EXPECT_NE(Device().MainRegister(0x0D) & 0x10, 0);
    // The phase table word was read by the word path: its address went out by 0x8B.
    const std::vector<std::uint8_t> address = {0x00, 0x0A, 0x00, 0x01};
    bool wordRead = false;
    for (const auto& transfer : Device().Traffic())
        wordRead = wordRead || (transfer.IsControlOut(tovex::protocol::kRequestSetWordAddress) &&
                                transfer.data == address);
    EXPECT_TRUE(wordRead);

    ASSERT_TRUE(engine.ReleaseFeederWatchdog());
    EXPECT_EQ(Device().MainRegister(0x6B) & 0x80, 0);
    ASSERT_TRUE(engine.SwitchFeederWatchdog(false));
    EXPECT_EQ(Device().MainRegister(0x01) & 0x40, 0);
}

TEST_F(CLLDScannerScanDataTest, SheetLengthWaitsForTheTrailingEdge) {
    auto& engine = Engine();
    Device().SetSheetLineCount(3000);
    // No trailing edge yet: the length stays unknown and the count is not read.
    Device().ClearTraffic();
    const auto length = engine.ReadSheetLength({.xResolution = 300});
    ASSERT_TRUE(length);
    EXPECT_EQ(length->result, 0);
    for (const auto& transfer : Device().Traffic())
        EXPECT_FALSE(transfer.IsControlOut(tovex::protocol::kRequestSetWordAddress));
    Device().CorruptRegisterMarker(1);
    EXPECT_FALSE(engine.ReadSheetLength({.xResolution = 300}));
}
