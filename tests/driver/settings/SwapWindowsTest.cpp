// The window swap: nothing while each side has one window; with several windows every
// window-indexed value of one window is exchanged with the other's through the tags' own
// operations (all kinds, disabled tags too), other tags keep their values, and Window and the
// bulk-setting flag are as before afterwards, also when a tag fails. Windows the Window tag does
// not offer are refused before anything changes; the values can be written to the driver log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RecordingMembers.h"
#include "logs/DriverLog.h"
#include "settings/windows/TagValueC.h"

namespace {

using SwapWindows = RecordingDriverTest;

// Window-indexed values of the test members at windows 1 and 2, and a plain value.
void FillWindows(RecordingDriver& maker) {
    maker.SelectWindow(1);
    maker.perWindowLong.UserSetLong(0, 11);
    maker.perWindowRational.UserSetRational(0, SDKRatC(1, 3));
    maker.perWindowAscii.UserSetAscii("first");
    maker.SelectWindow(2);
    maker.perWindowLong.UserSetLong(0, 22);
    maker.perWindowRational.UserSetRational(0, SDKRatC(2, 3));
    maker.perWindowAscii.UserSetAscii("second");
    maker.NopageTimeout.UserSetLong(0, 1234);
}

std::string TextAt(RecordingDriver& maker, SDKTagBaseC& tag, LONG window) {
    const LONG current = maker.Window.GetLong(0);
    maker.SelectWindow(window);
    std::string text = tag.UserGetAscii();
    maker.SelectWindow(current);
    return text;
}

SDKRatC RationalAt(RecordingDriver& maker, SDKTagBaseC& tag, LONG window) {
    const LONG current = maker.Window.GetLong(0);
    maker.SelectWindow(window);
    const SDKRatC value = tag.UserGetRational(0);
    maker.SelectWindow(current);
    return value;
}

TEST_F(SwapWindows, NothingHappensWithOneWindowASide) {
    RecordingDriver& maker = StartRecording(1, 1);
    maker.SelectWindow(1);
    maker.perWindowLong.UserSetLong(0, 11);
    maker.SelectWindow(-1);
    maker.perWindowLong.UserSetLong(0, 22);
    maker.ClearRecords();
    EXPECT_EQ(maker.SwapWindows(1, -1), 0);
    // Not even a window the Window tag does not offer is looked at.
    EXPECT_EQ(maker.SwapWindows(7, 1), 0);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 11);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, -1), 22);
    EXPECT_TRUE(maker.perWindowLong.windows.empty());
    EXPECT_EQ(maker.Window.GetLong(0), -1);
}

TEST_F(SwapWindows, WindowIndexedValuesChangePlacesAndWindowStays) {
    RecordingDriver& maker = StartRecording(2, 1);
    FillWindows(maker);
    maker.SelectWindow(-1);
    maker.ClearRecords();
    EXPECT_EQ(maker.SwapWindows(1, 2), 0);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 22);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 2), 11);
    EXPECT_EQ(RationalAt(maker, maker.perWindowRational, 1), SDKRatC(2, 3));
    EXPECT_EQ(RationalAt(maker, maker.perWindowRational, 2), SDKRatC(1, 3));
    EXPECT_EQ(TextAt(maker, maker.perWindowAscii, 1), "second");
    EXPECT_EQ(TextAt(maker, maker.perWindowAscii, 2), "first");
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, -1), 0);
    EXPECT_EQ(maker.NopageTimeout.UserGetLong(0), 1234);
    EXPECT_EQ(maker.Window.GetLong(0), -1);
    EXPECT_FALSE(maker.IsBulkSetting());
    // Each value was written back through the member's own setter at its new window.
    EXPECT_EQ(maker.perWindowLong.windows, (std::vector<LONG>{2, 1}));
}

TEST_F(SwapWindows, DisabledTagsAreSwappedAndTheBulkFlagComesBack) {
    RecordingDriver& maker = StartRecording(2, 1);
    FillWindows(maker);
    maker.perWindowLong.enabled = false;
    maker.SwapWindows(2, 1);
    EXPECT_FALSE(maker.IsBulkSetting());
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 22);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 2), 11);
    // A flag that was raised before stays raised.
    maker.SetBulkSetting(true);
    maker.SwapWindows(2, 1);
    EXPECT_TRUE(maker.IsBulkSetting());
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 11);
    EXPECT_EQ(maker.Window.GetLong(0), 2);
}

TEST_F(SwapWindows, AFailingTagLeavesWindowAndTheBulkFlagAsTheyWere) {
    RecordingDriver& maker = StartRecording(2, 1);
    FillWindows(maker);
    maker.SelectWindow(0);
    maker.perWindowLong.failAt = 1;
    maker.perWindowLong.failure = PIX_ERR_SOFTWARE;
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { maker.SwapWindows(1, 2); });
    EXPECT_EQ(maker.Window.GetLong(0), 0);
    EXPECT_FALSE(maker.IsBulkSetting());
}

TEST_F(SwapWindows, WindowsTheWindowTagDoesNotOfferAreRefused) {
    RecordingDriver& maker = StartRecording(2, 1);
    FillWindows(maker);
    maker.SelectWindow(1);
    maker.ClearRecords();
    for (const auto& windows : {std::pair<LONG, LONG>{3, 1}, {1, -2}, {-5, 7}}) {
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { maker.SwapWindows(windows.first, windows.second); });
    }
    EXPECT_EQ(maker.Window.GetLong(0), 1);
    EXPECT_TRUE(maker.perWindowLong.windows.empty());
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 11);
}

TEST_F(SwapWindows, CapturedValuesAreWrittenToTheDriverLogWhileItIsOn) {
    RecordingDriver& maker = StartRecording(2, 1);
    FillWindows(maker);
    TagValueListC values;
    maker.SelectWindow(2);
    const LONG captured = maker.CaptureTagValues(values, true);
    EXPECT_GE(captured, 4);
    EXPECT_EQ(maker.DumpTagValues(values), 0);  // the log is off

    char temporary[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(sizeof temporary, temporary), 0u);
    SetDriverLogSwitches(1, 0, false);
    EXPECT_EQ(maker.DumpTagValues(values), captured);
    SetDriverLogSwitches(0, 0, false);
    const std::string log =
        ReadHostFile(Host(std::string(temporary) + kDriverLogBaseName + ".LOG"));
    EXPECT_NE(log.find("  GammaGrayFront=22"), std::string::npos) << log;
    EXPECT_NE(log.find("  GammaFactorGrayFront=2/3"), std::string::npos);
    EXPECT_NE(log.find("  Dither=\"second\""), std::string::npos);
}

}  // namespace
