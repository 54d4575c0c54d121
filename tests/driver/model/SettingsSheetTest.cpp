// The model's small operations beside the commands: its settings dialogs as property sheets
// (the tab pages of each kind, the caption, the bottom row's buttons) and the area tags of a
// window from the batch's window table or the noticed size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"

namespace settings_sheet_test {

class SettingsSheet : public ModelTest {};

// The pages are joined by '|', and a comma separates them from the caption, in which %1 is left
// for the caller to fill. Kinds 0 and 1 differ only in the first page, kind 2 shares only the
// brightness page with them, and kind 7 has the three common pages alone.
TEST_F(SettingsSheet, EachKindOfDialogIsASheetOfItsPagesWithTheCaption) {
    TestVob& vob = BuildVob();
    struct Row {
        LONG kind;
        const char* pages;
    };
    const Row rows[] = {
        {0,
         "TAB_BASIC_SETTING|TAB_BRIGHTNESS_SETTING|TAB_IMAGEPROCESSING_SETTING|"
         "TAB_OTHERS_SETTING"},
        {1,
         "TAB_CORVANE_BASIC_SETTING|TAB_BRIGHTNESS_SETTING|TAB_IMAGEPROCESSING_SETTING|"
         "TAB_OTHERS_SETTING"},
        {2,
         "TAB_TWAIN_BASIC_SETTING|TAB_BRIGHTNESS_SETTING|TAB_TWAIN_IMAGEPROCESSING_SETTING|"
         "TAB_TWAIN_OTHERS_SETTING"},
        // A kind without a first page of its own.
        {7, "TAB_BRIGHTNESS_SETTING|TAB_IMAGEPROCESSING_SETTING|TAB_OTHERS_SETTING"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // The buffer has the full size the driver class defines and is filled with 'x', so a
        // missing terminator would show up as extra characters in the comparison.
        std::vector<char> name(SDKDriverBaseC::DialogResourceNameSize, 'x');
        bool sheet = false;
        // The flags go in with a value of their own and must come back unchanged, while the sheet
        // mark starts false and must be set.
        DWORD flags = 0x40;
        vob.GetDialogResourceName(row.kind, name.data(), &sheet, &flags);
        EXPECT_EQ(std::string(name.data()), std::string(row.pages) + ",Properties for %1");
        EXPECT_TRUE(sheet);
        EXPECT_EQ(flags, 0x40u);
    }
}

// The returned count, 5, leaves out the closing 0, which still takes a place in the array. Six
// entries are therefore the least that the caller must offer.
TEST_F(SettingsSheet, TheButtonRowIsRightAlignedAndNeedsRoomForItsEnd) {
    TestVob& vob = BuildVob();
    std::array<LONG, 8> ids{};
    // The filler -7 is no entry of the row, so it shows which places were written: the seventh
    // must still hold it after a successful call.
    ids.fill(-7);
    EXPECT_EQ(vob.GetDialogPanelButtons(ids.data(), static_cast<LONG>(ids.size())), 5);
    EXPECT_EQ(std::vector<LONG>(ids.begin(), ids.begin() + 7),
              (std::vector<LONG>{0x2112, 1, 2, 6, 9, 0, -7}));
    ids.fill(-7);
    // Five places would hold the buttons but not the closing 0. The call is refused before it
    // writes anything, so a caller never sees a list without its end.
    EXPECT_EQ(vob.GetDialogPanelButtons(ids.data(), 5), PIX_ERR_PARAM);
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](LONG id) { return id == -7; }));
    EXPECT_EQ(vob.GetDialogPanelButtons(nullptr, 8), PIX_ERR_PARAM);
}

// Runs on the simulated device with one front window, numbered 1, and one back window, numbered
// -1. The batch's window table is built once in SetUp; the tests then change the tags and check
// whether the table, the noticed size or neither is written back.
class WindowAreaTags : public ModelTest {
protected:
    struct Area {
        SDKRatC x, y, width, length;
    };
    // Selects the window before writing its four area tags.
    void SetArea(LONG window, const Area& area) {
        vob->Window.SetLong(0, window);
        vob->XPositionInch.SetRational(0, area.x);
        vob->YPositionInch.SetRational(0, area.y);
        vob->ImageWidthInch.SetRational(0, area.width);
        vob->ImageLengthInch.SetRational(0, area.length);
    }
    Area AreaTags() const {
        return {vob->XPositionInch.GetRational(0), vob->YPositionInch.GetRational(0),
                vob->ImageWidthInch.GetRational(0), vob->ImageLengthInch.GetRational(0)};
    }
    // Equal as numbers (a tag may keep a rational in other terms).
    static bool Same(const SDKRatC& a, const SDKRatC& b) {
        // Cross-multiplying compares the fractions without reducing them: 30/300 and 1/10 agree
        // because 30 * 10 equals 1 * 300. The products are formed in 64 bits, since two 32-bit
        // terms can overflow.
        return static_cast<long long>(a.Numerator()) * b.Denominator() ==
               static_cast<long long>(b.Numerator()) * a.Denominator();
    }
    static void ExpectArea(const Area& seen, const Area& expected) {
        EXPECT_TRUE(Same(seen.x, expected.x));
        EXPECT_TRUE(Same(seen.y, expected.y));
        EXPECT_TRUE(Same(seen.width, expected.width));
        EXPECT_TRUE(Same(seen.length, expected.length));
    }
    void SetUp() override {
        ModelTest::SetUp();
        UseConnection("None");
        vob = &StartVob();
        // The area members hold one value for every window: each row of the table is this one.
        vob->WindowCountFront.SetLong(0, 1);
        vob->WindowCountBack.SetLong(0, 1);
        // The area must be in the tags before BuildBatchScanSize, which takes the table's rows
        // from them. Later changes to the tags leave the rows as they are.
        SetArea(1, batch);
        vob->BuildBatchScanSize();
    }
    TestVob* vob = nullptr;
    const Area batch{SDKRatC(1, 2), SDKRatC(1, 1), SDKRatC(4, 1), SDKRatC(6, 1)};
    // Differs from the batch area, the noticed area and the largest page, so finding it after the
    // call proves that nothing was written.
    const Area untouched{SDKRatC(0, 1), SDKRatC(0, 1), SDKRatC(2, 1), SDKRatC(2, 1)};
};

TEST_F(WindowAreaTags, TheWindowsRowOrTheNoticedSizeBecomesTheAreaTags) {
    ScannerInquiryInfo info{};
    vob->Inquiry(&info, false);
    // The basic resolutions serve as denominators below, where a zero would make the largest page
    // meaningless.
    ASSERT_GT(info.Basic_X_Resolution, 0);
    const Area largest{SDKRatC(0, 1), SDKRatC(0, 1),
                       SDKRatC(static_cast<LONG>(info.WindowWidth), info.Basic_X_Resolution),
                       SDKRatC(static_cast<LONG>(info.WindowLength), info.Basic_Y_Resolution)};
    // The same numbers as the side areas filled in the loop, in inches: 1/10 and 1/5 for the
    // position, 2 by 3 for the size.
    const Area noticed{SDKRatC(30, 300), SDKRatC(60, 300), SDKRatC(600, 300), SDKRatC(900, 300)};
    struct Row {
        const char* title;
        LONG window;
        BYTE keep;
        bool autoSize;
        bool frontNoticed;
        bool backNoticed;
        Area expected;
    };
    // The noticed size counts only when the keep argument and automatic size are both set; with
    // just one of them the table's row is used. If both are set, the window's own side comes
    // first, then the largest page if the other side was noticed, and otherwise the area stays as
    // it was.
    const Row rows[] = {
        {"front window from its row", 1, 0, false, false, false, batch},
        {"back window from its row", -1, 0, false, false, false, batch},
        {"kept without automatic size: the row", -1, 1, false, true, false, batch},
        {"not kept with automatic size: the row", 1, 0, true, true, false, batch},
        {"kept, the side noticed: the noticed size", 1, 1, true, true, false, noticed},
        {"kept, only the other side noticed: the largest page", 1, 1, true, false, true, largest},
        {"kept, no side noticed: nothing written", -1, 1, true, false, false, untouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        vob->TagAutoSize.SetLong(0, row.autoSize ? 1 : 0);
        for (int side = 0; side < 2; ++side) {
            // Index 0 is the front and 1 the back. Both sides get the same usable geometry in each
            // row, so only bSizeDetected can decide the outcome, and a driver that borrowed the
            // other side's area would be caught.
            SideScanArea& area = vob->m_Commands.m_SideScanArea[side];
            area = SideScanArea{};
            area.bSizeDetected = side == 0 ? row.frontNoticed : row.backNoticed;
            area.lX = 30;
            area.lY = 60;
            area.lWidth = 600;
            area.lLength = 900;
            area.lXResolution = 300;
            area.lYResolution = 300;
        }
        // Resets both the tags and the kept window, since a row would otherwise start with the
        // area written by the row before and the last row could not show that nothing is written.
        SetArea(1, untouched);
        vob->m_ScanArea.m_ScanWindowInch = {untouched.x, untouched.y, untouched.width,
                                            untouched.length};
        // The return value is the total orientation in each row, whichever source the area came
        // from.
        EXPECT_EQ(vob->SetWindowAreaTags(row.window, row.keep), vob->TotalOrientation.GetLong(0));
        const ScanWindowInches& kept = vob->m_ScanArea.m_ScanWindowInch;
        ExpectArea({kept.XPosition, kept.YPosition, kept.ImageWidth, kept.ImageLength},
                   row.expected);
        // With automatic size on the area tags answer for it; without, they read the area.
        if (!row.autoSize)
            ExpectArea(AreaTags(), row.expected);
    }
}

// The error is thrown as a plain LONG, so code that catches only class types would miss it.
TEST_F(WindowAreaTags, AWindowBeyondTheTableIsRefused) {
    EXPECT_THROW(vob->SetWindowAreaTags(3, 0), LONG);
    EXPECT_THROW(vob->SetWindowAreaTags(-2, 0), LONG);
}

}  // namespace settings_sheet_test
