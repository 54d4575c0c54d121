// The Tovex's display over the recording virtual scanner: the record's header and rows, an
// application's bitmap in the first 20 bytes of every row, the kinds sent while the scanner
// scans, a text too long for the smallest font, the display without its library, and the
// display notices of the scan panel's states (one table of state sequences).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "ModelTestSupport.h"
#include "model/PanelDisplay.h"
#include "tovex/wait_testing.h"

namespace {

class PanelDisplay : public ModelTest {
protected:
    TestVob& Started() {
        TestVob& started = StartVob();
        ForgetCalls();
        return started;
    }
    static void InstallRenderer() { InstallShared("Glyphbits.dll", "Glyphbits.dll"); }
    // The one display record sent since the last ForgetCalls.
    std::vector<BYTE> SentRecord() {
        const std::vector<FakeVSCall> calls = Calls();
        EXPECT_EQ(calls.size(), 1u);
        if (calls.size() != 1)
            return {};
        EXPECT_EQ(calls[0].cdb, Bytes("2A 00 84 00 00 64 00 05 05 00"));
        EXPECT_EQ(calls[0].written.size(), VobDisplay::RecordBytes);
        return calls[0].written;
    }
    // The bytes of one row of the record's image.
    static std::vector<BYTE> Row(const std::vector<BYTE>& record, size_t row, size_t from,
                                 size_t count) {
        const size_t at = VobDisplay::HeaderBytes + row * VobDisplay::RowBytes + from;
        return {record.begin() + static_cast<std::ptrdiff_t>(at),
                record.begin() + static_cast<std::ptrdiff_t>(at + count)};
    }
    static bool HasInk(const std::vector<BYTE>& record) {
        return std::any_of(record.begin() + VobDisplay::HeaderBytes, record.end(),
                           [](BYTE value) { return value != 0; });
    }
};

TEST_F(PanelDisplay, ATextBesideItsPictureFillsTheDisplaysWidthOnly) {
    InstallRenderer();
    TestVob& driver = Started();
    ASSERT_EQ(driver.LcdWidth.GetLong(0), 160);
    ASSERT_EQ(driver.LcdHeight.GetLong(0), 32);
    driver.SendPanelBitmap(3, reinterpret_cast<LONG_PTR>("Waiting..."));
    const std::vector<BYTE> record = SentRecord();
    ASSERT_EQ(record.size(), VobDisplay::RecordBytes);
    EXPECT_EQ(std::vector<BYTE>(record.begin(), record.begin() + 5), Bytes("01 01 00 00 A0"));
    EXPECT_TRUE(HasInk(record));
    for (size_t row = 0; row < VobDisplay::Rows; ++row)
        EXPECT_EQ(Row(record, row, 20, 20), std::vector<BYTE>(20, 0)) << row;
}

TEST_F(PanelDisplay, ATextTooLongForTheSmallestFontIsStillSent) {
    InstallRenderer();
    TestVob& driver = Started();
    const std::string text(400, 'W');
    driver.SendPanelBitmap(1, reinterpret_cast<LONG_PTR>(text.c_str()));
    const std::vector<BYTE> record = SentRecord();
    EXPECT_TRUE(HasInk(record));
}

TEST_F(PanelDisplay, WhileTheScannerScansOnlyTheWarningIsSent) {
    InstallRenderer();
    TestVob& driver = Started();
    driver.m_Commands.m_ScannerState.bScan = true;
    for (const LONG_PTR kind : {-1, 0, 1, 3, 7})
        driver.SendPanelBitmap(kind, reinterpret_cast<LONG_PTR>("Busy"));
    EXPECT_TRUE(Calls().empty());
    driver.SendPanelBitmap(2, reinterpret_cast<LONG_PTR>("Jam"));
    EXPECT_TRUE(HasInk(SentRecord()));
    driver.m_Commands.m_ScannerState.bScan = false;
}

TEST_F(PanelDisplay, AnApplicationBitmapFillsTheFirstTwentyBytesOfEveryRow) {
    InstallRenderer();
    TestVob& driver = Started();
    // Without a bitmap, kind -1 ends quietly.
    driver.SendPanelBitmap(-1, 0);
    EXPECT_TRUE(Calls().empty());
    // A 160 x 32 one-bit bitmap for slot 0 goes to the display at once.
    std::vector<BYTE> rows(32 * 20);
    for (size_t index = 0; index < rows.size(); ++index)
        rows[index] = static_cast<BYTE>(index * 7 + 1);
    HBITMAP bitmap = CreateBitmap(160, 32, 1, 1, rows.data());
    ASSERT_NE(bitmap, nullptr);
    driver.LcdBitmapId.SetLong(0, 0);
    driver.LcdBitmapHandle.SetLong(0, static_cast<LONG>(reinterpret_cast<LONG_PTR>(bitmap)));
    const std::span<const BYTE> stored = driver.LcdBitmapHandle.GetCurrentBitmap();
    ASSERT_EQ(stored.size(), 32u * 20u);
    const std::vector<BYTE> record = SentRecord();
    ASSERT_EQ(record.size(), VobDisplay::RecordBytes);
    // The stored lines run from the bottom up: line 0 is the display's row 31.
    for (size_t line = 0; line < 32; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Row(record, 31 - line, 0, 20),
                  std::vector<BYTE>(stored.begin() + static_cast<std::ptrdiff_t>(line * 20),
                                    stored.begin() + static_cast<std::ptrdiff_t>(line * 20 + 20)));
        EXPECT_EQ(Row(record, 31 - line, 20, 20), std::vector<BYTE>(20, 0));
    }
    DeleteObject(bitmap);
}

TEST_F(PanelDisplay, WithoutTheTextToBitmapLibraryTheDisplayFails) {
    TestVob& driver = Started();
    ExpectIsisFailure(-4538, [&] { driver.SendPanelBitmap(0, 0); });
    EXPECT_TRUE(Calls().empty());
}

// What happens between the scan panel's states, and what the display then shows: the records
// each row sends, named by what they show.
enum class NoticeStep {
    Ready,        // the panel state 1
    Scanning,     // the panel state 2
    Waiting,      // the panel state 4
    CreateReady,  // the panel created again in the mode 1 while its window exists
    Fail,         // a command fails: the scanner's own error text is on the display
    ScanOn,       // the scanner starts scanning
    ScanOff,      // and ends
    ChuteOpen,    // the business-card chute is opened
    Other,        // an application's display record (kind 1)
};
enum class Shown { Ready, ReadyWithChute, Waiting, Other };

struct NoticeCase {
    const char* title;
    std::vector<NoticeStep> steps;
    std::vector<Shown> sent;
};

using enum NoticeStep;
const NoticeCase NoticeCases[] = {
    {"the first ready state shows the ready picture", {Ready}, {Shown::Ready}},
    {"the scanning state shows nothing", {Scanning}, {}},
    {"waiting then ready", {Waiting, Ready}, {Shown::Waiting, Shown::Ready}},
    {"a creation shows its mode's notice", {CreateReady}, {Shown::Ready}},
    {"the start wait's steps send one record", {Waiting, Waiting, Waiting}, {Shown::Waiting}},
    {"after a failed command ready keeps the error and waiting replaces it",
     {Fail, Ready, Waiting, Ready},
     {Shown::Waiting, Shown::Ready}},
    {"a failed command between two waiting states sends both",
     {Waiting, Fail, Waiting},
     {Shown::Waiting, Shown::Waiting}},
    {"a scanning state between two waiting states sends both",
     {Waiting, Scanning, Waiting},
     {Shown::Waiting, Shown::Waiting}},
    {"another record between two waiting states sends both",
     {Waiting, Other, Waiting},
     {Shown::Waiting, Shown::Other, Shown::Waiting}},
    {"while the scanner scans no notice is sent",
     {ScanOn, Ready, Waiting, ScanOff, Waiting},
     {Shown::Waiting}},
    {"an opened chute changes the ready picture",
     {Ready, ChuteOpen, Ready, Ready},
     {Shown::Ready, Shown::ReadyWithChute}},
};

// The cases run one after the other on one started driver: each starts from a display the
// notices did not write, the ready picture allowed, the chute closed and no scan.
TEST_F(PanelDisplay, EachStateShowsItsNoticeOnceOnTheDisplay) {
    InstallRenderer();
    TestVob& driver = Started();
    driver.ShowScanPanelWindow();
    // The record each notice sends, as the display itself draws it.
    const auto drawn = [&](LONG_PTR kind, const char* text) {
        ForgetCalls();
        driver.SendPanelBitmap(kind, reinterpret_cast<LONG_PTR>(text));
        return SentRecord();
    };
    std::map<Shown, std::vector<BYTE>> records;
    records[Shown::Ready] = drawn(0, "");
    records[Shown::Waiting] = drawn(3, "Waiting...");
    records[Shown::Other] = drawn(1, "Other");
    driver.m_Vob.m_bBizChuteOpen = true;
    records[Shown::ReadyWithChute] = drawn(0, "");
    // (The test's driver library holds no ready pictures: both ready records are blank.)
    ASSERT_NE(records[Shown::Ready], records[Shown::Waiting]);
    ASSERT_NE(records[Shown::Other], records[Shown::Waiting]);
    for (const NoticeCase& entry : NoticeCases) {
        SCOPED_TRACE(entry.title);
        driver.m_Vob.m_bBizChuteOpen = false;
        driver.m_VirtualScan.m_bPanelReadyImage = true;
        driver.SendPanelBitmap(1, reinterpret_cast<LONG_PTR>("Other"));
        ForgetCalls();
        for (const NoticeStep step : entry.steps) {
            switch (step) {
                case Ready:
                    driver.SetPanelState(1, 0);
                    break;
                case Scanning:
                    driver.SetPanelState(2, 0);
                    break;
                case Waiting:
                    driver.SetPanelState(4, 0);
                    break;
                case CreateReady:
                    driver.CreateScanPanel(1);
                    break;
                case Fail:
                    driver.m_VirtualScan.m_bPanelReadyImage = false;
                    break;
                case ScanOn:
                    driver.m_Commands.m_ScannerState.bScan = true;
                    break;
                case ScanOff:
                    driver.m_Commands.m_ScannerState.bScan = false;
                    break;
                case ChuteOpen:
                    driver.m_Vob.m_bBizChuteOpen = true;
                    break;
                case Other:
                    driver.SendPanelBitmap(1, reinterpret_cast<LONG_PTR>("Other"));
                    break;
            }
        }
        driver.m_Commands.m_ScannerState.bScan = false;
        const std::vector<FakeVSCall> calls = Calls();
        ASSERT_EQ(calls.size(), entry.sent.size());
        for (size_t index = 0; index < calls.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(calls[index].cdb, Bytes("2A 00 84 00 00 64 00 05 05 00"));
            EXPECT_EQ(calls[index].written, records[entry.sent[index]]);
        }
    }
}

// The application's thread and the scan thread show their notices at once: the notice the
// driver keeps as shown is the one the display got last (its repeat sends nothing, the other
// notice sends one record).
TEST_F(PanelDisplay, NoticesFromTwoThreadsKeepTheShownNoticeTrue) {
    InstallRenderer();
    TestVob& driver = Started();
    driver.ShowScanPanelWindow();
    driver.SendPanelBitmap(3, reinterpret_cast<LONG_PTR>("Waiting..."));
    const std::vector<BYTE> waiting = SentRecord();
    constexpr int Notices = 6;
    ForgetCalls();
    {
        tovex::platform::TestThread application([&] {
            for (int notice = 0; notice < Notices; ++notice)
                driver.SetPanelState(4, 0);
        });
        tovex::platform::TestThread scan([&] {
            for (int notice = 0; notice < Notices; ++notice)
                driver.SetPanelState(1, 0);
        });
    }
    const std::vector<FakeVSCall> calls = Calls();
    ASSERT_FALSE(calls.empty());
    const bool waitingLast = calls.back().written == waiting;
    ForgetCalls();
    driver.SetPanelState(waitingLast ? 4 : 1, 0);
    EXPECT_TRUE(Calls().empty());
    driver.SetPanelState(waitingLast ? 1 : 4, 0);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(PanelDisplay, WithoutThePanelWindowAStateShowsNoNotice) {
    InstallRenderer();
    TestVob& driver = Started();
    ASSERT_EQ(driver.GetPanelWindowHandle(), nullptr);
    driver.SetPanelState(4, 0);
    driver.SetPanelState(1, 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PanelDisplay, ANoticeThatCannotBeDrawnLeavesTheStateToBeSet) {
    DriverLogCapture log;
    TestVob& driver = Started();
    driver.ShowScanPanelWindow();
    driver.m_VirtualScan.m_bPanelReadyImage = false;
    EXPECT_NO_THROW(driver.SetPanelState(4, 0));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(log.HasLine("ShowDisplayNotice: the display was not written (-4538)"));
    EXPECT_TRUE(log.HasLine("SetPanelState(0x00000004)"));
    // Nothing reached the display: the ready picture stays withheld.
    EXPECT_FALSE(driver.IsPanelReadyImage());
}

}  // namespace
