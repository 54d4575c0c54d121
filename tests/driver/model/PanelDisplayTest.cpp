// The Tovex's display over the recording virtual scanner: the record's header and rows, an
// application's bitmap in the first 20 bytes of every row, the kinds sent while the scanner
// scans, a text too long for the smallest font, and the display without its library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/PanelDisplay.h"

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

}  // namespace
