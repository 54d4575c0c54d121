// The window-wide rule of the driver's setters: a value set while Window is 0 into a tag that
// keeps one value per window reaches every window the mode names, after the kit's own write of
// windows 1 and -1; a set while a window is chosen, or into a tag without per-window values,
// happens once; Window is 0 again afterwards, also when a window's set fails. And the front and
// back window that a Window value stands for.
#include <gtest/gtest.h>

#include "RecordingMembers.h"

namespace {

using WindowWideAccess = RecordingDriverTest;
using Windows = std::vector<LONG>;

// The four records are two passes: the kit's own write gives 1, -1, then the window-wide pass
// climbs from the lowest window, giving -1, 1. Window 0 is skipped, so its own value stays 0
// although Window was 0 during the set.
TEST_F(WindowWideAccess, AMemberSetAtWindowZeroReachesBothSides) {
    RecordingDriver& maker = StartRecording(1, 1);
    maker.perWindowLong.SetLong(0, 5);
    EXPECT_EQ(maker.perWindowLong.windows, (Windows{1, -1, -1, 1}));
    EXPECT_EQ(maker.Window.GetLong(0), 0);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 5);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, -1), 5);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 0), 0);
}

// reached is the full sequence of writes, so order and repeats count, not just which windows were
// touched.
struct ModeCase {
    LONG mode;
    Windows reached;
};

TEST_F(WindowWideAccess, ModesReachTheirWindowsWithinTheMaxima) {
    // Only AllWindows starts with the kit's pair 1, -1. Its pass over -2 to 3 then leaves out 0,
    // which makes seven writes for five windows. The one-sided modes write each window of their
    // side once, in ascending order.
    const ModeCase cases[] = {
        {SDK_DRIVERC::AllWindows, {1, -1, -2, -1, 1, 2, 3}},
        {SDK_DRIVERC::FrontWindows, {1, 2, 3}},
        {SDK_DRIVERC::BackWindows, {-2, -1}},
    };
    RecordingDriver& maker = StartRecording(3, 2);
    EXPECT_EQ(ChoiceValues(maker.Window), (Windows{-2, -1, 0, 1, 2, 3}));
    for (const ModeCase& test : cases) {
        SCOPED_TRACE(test.mode);
        // The members append to their records, so without this a row would also see the writes of
        // the row before it.
        maker.ClearRecords();
        maker.SetLongAllWindows(&maker.perWindowLong, 0, 7, test.mode);
        EXPECT_EQ(maker.perWindowLong.windows, test.reached);
        maker.SetRationalAllWindows(&maker.perWindowRational, 0, SDKRatC(1, 3), test.mode);
        EXPECT_EQ(maker.perWindowRational.windows, test.reached);
        maker.SetAsciiAllWindows(&maker.perWindowAscii, "text", test.mode);
        EXPECT_EQ(maker.perWindowAscii.windows, test.reached);
        EXPECT_EQ(maker.Window.GetLong(0), 0);
    }
    // The values themselves: every window of the mode, window 0 left alone.
    maker.SetLongAllWindows(&maker.perWindowLong, 0, 9, SDK_DRIVERC::BackWindows);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, -2), 9);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, -1), 9);
    // The 7 comes from the loop's AllWindows and FrontWindows rows; the later write of 9 to the
    // back windows must not touch it.
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 7);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 0), 0);
}

TEST_F(WindowWideAccess, UserFormsStoreAtWindowZeroThenInEveryWindow) {
    RecordingDriver& maker = StartRecording(3, 2);
    maker.UserSetLongAllWindows(&maker.perWindowLong, 0, 4, SDK_DRIVERC::AllWindows);
    // In the user form a single store at window 0 takes the place of the kit's pair 1, -1, and the
    // pass over the five windows follows.
    EXPECT_EQ(maker.perWindowLong.windows, (Windows{0, -2, -1, 1, 2, 3}));
    maker.UserSetRationalAllWindows(&maker.perWindowRational, 0, SDKRatC(1, 2),
                                    SDK_DRIVERC::FrontWindows);
    // The store at window 0 belongs to AllWindows only: the one-sided modes go straight to their
    // windows.
    EXPECT_EQ(maker.perWindowRational.windows, (Windows{1, 2, 3}));
    maker.UserSetAsciiAllWindows(&maker.perWindowAscii, "text", SDK_DRIVERC::BackWindows);
    EXPECT_EQ(maker.perWindowAscii.windows, (Windows{-2, -1}));
    EXPECT_EQ(maker.Window.GetLong(0), 0);
}

TEST_F(WindowWideAccess, AChosenWindowIsTheOnlyOneReached) {
    RecordingDriver& maker = StartRecording(3, 2);
    // A selected window switches the window-wide pass off for long, rational and text members
    // alike. Window also stays at 2 afterwards, because the return to 0 applies only to sets that
    // began there.
    maker.SelectWindow(2);
    maker.perWindowLong.SetLong(0, 6);
    maker.perWindowRational.SetRational(0, SDKRatC(2, 3));
    maker.perWindowAscii.SetAscii("two");
    EXPECT_EQ(maker.perWindowLong.windows, (Windows{2}));
    EXPECT_EQ(maker.perWindowRational.windows, (Windows{2}));
    EXPECT_EQ(maker.perWindowAscii.windows, (Windows{2}));
    EXPECT_EQ(maker.Window.GetLong(0), 2);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 2), 6);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 1), 0);
}

TEST_F(WindowWideAccess, WindowIsZeroAgainWhenAWindowsSetFails) {
    RecordingDriver& maker = StartRecording(3, 2);
    // failAt names a window, not a call count: the second write, at -1, still succeeds.
    maker.perWindowLong.failAt = 2;
    maker.perWindowLong.failure = PIX_ERR_NOMEM;
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { maker.perWindowLong.SetLong(0, 8); });
    // The failing write at window 2 is recorded too, and the pass stops there, so window 3 is
    // never tried and keeps 0. The earlier windows are not rolled back.
    EXPECT_EQ(maker.perWindowLong.windows, (Windows{1, -1, -2, -1, 1, 2}));
    EXPECT_EQ(maker.Window.GetLong(0), 0);
    // What was written before the failure stays written.
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, -2), 8);
    EXPECT_EQ(maker.LongAt(maker.perWindowLong, 3), 0);
}

TEST_F(WindowWideAccess, APlainWindowIndexedMemberAtWindowZeroChangesWindowsOneAndMinusOne) {
    RecordingDriver& maker = StartRecording(3, 2);
    // This member gets the kit's pair only, with no window-wide pass after it, so windows -2, 2
    // and 3 keep 0 even though the maxima allow them.
    maker.plainLong.SetLong(0, 3);
    EXPECT_EQ(maker.plainLong.windows, (Windows{1, -1}));
    // The same with one of the driver's own members.
    maker.SubWindowCount.SetLong(0, 3);
    for (LONG window = -2; window <= 3; ++window) {
        const LONG expected = window == 1 || window == -1 ? 3 : 0;
        EXPECT_EQ(maker.LongAt(maker.plainLong, window), expected) << window;
        EXPECT_EQ(maker.LongAt(maker.SubWindowCount, window), expected) << window;
    }
    EXPECT_EQ(maker.Window.GetLong(0), 0);
}

TEST_F(WindowWideAccess, AUserSetChangesTheCurrentWindowOnly) {
    RecordingDriver& maker = StartRecording(3, 2);
    // Unlike SetLong, the user form does not spread from window 0: it stores in that window's own
    // slot, and windows 1 and -1 stay 0.
    maker.perWindowLong.UserSetLong(0, 5);
    EXPECT_EQ(maker.perWindowLong.windows, (Windows{0}));
    maker.SelectWindow(-2);
    maker.perWindowLong.UserSetLong(0, 6);
    for (LONG window = -2; window <= 3; ++window) {
        // Window 0 keeps the first value, 5, window -2 has the second, 6, and the other four are
        // untouched.
        const LONG expected = window == 0 ? 5 : window == -2 ? 6 : 0;
        EXPECT_EQ(maker.LongAt(maker.perWindowLong, window), expected) << window;
    }
}

TEST_F(WindowWideAccess, ATagWithoutPerWindowValuesIsSetOnceInEveryMode) {
    // The false argument starts the test members without per-window values.
    RecordingDriver& maker = StartRecording(3, 2, false);
    for (LONG mode :
         {SDK_DRIVERC::AllWindows, SDK_DRIVERC::FrontWindows, SDK_DRIVERC::BackWindows}) {
        maker.ClearRecords();
        maker.SetLongAllWindows(&maker.perWindowLong, 0, 2, mode);
        maker.UserSetLongAllWindows(&maker.perWindowLong, 0, 2, mode);
        // One record comes from the plain form and one from the user form, both made at window 0.
        // The kit's pair 1, -1 is absent too, and the mode makes no difference.
        EXPECT_EQ(maker.perWindowLong.windows, (Windows{0, 0})) << mode;
    }
    // A null tag is refused with an error here, whereas the window index lookups answer 0 for it.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { maker.SetLongAllWindows(nullptr, 0, 1, 0); });
}

struct WindowIndexCase {
    LONG window;
    LONG front;
    LONG back;
};

TEST_F(WindowWideAccess, FrontAndBackWindowOfTheCurrentWindow) {
    // The front window is the absolute value of Window and the back window its negative, so 2 and
    // -2 both give 2 and -2. Window 0 counts as 1, giving 1 and -1.
    const WindowIndexCase cases[] = {{0, 1, -1}, {2, 2, -2}, {-2, 2, -2}, {1, 1, -1}, {-1, 1, -1}};
    RecordingDriver& maker = StartRecording(3, 2);
    for (const WindowIndexCase& test : cases) {
        maker.SelectWindow(test.window);
        EXPECT_EQ(maker.GetFrontWindowIndex(&maker.perWindowLong), test.front) << test.window;
        EXPECT_EQ(maker.GetBackWindowIndex(&maker.perWindowLong), test.back) << test.window;
        // A tag without per-window values has no window.
        EXPECT_EQ(maker.GetFrontWindowIndex(&maker.ScanType), 0);
        EXPECT_EQ(maker.GetBackWindowIndex(&maker.ScanType), 0);
    }
    // Window is still -1 from the last row, so this 0 comes from the null tag and not from the
    // selection.
    EXPECT_EQ(maker.GetFrontWindowIndex(nullptr), 0);
}

TEST_F(WindowWideAccess, WindowIndexedTagsInRegistrationOrder) {
    RecordingDriver& maker = StartRecording(1, 1);
    // The driver's own window-indexed members (by their kit classes; the area members hold one
    // value for all windows) and the test's members.
    const std::vector<std::string> every = {
        "SubWindowCount", "ColorEmphasis",  "DropOut",        "ColorEffect",
        "DropOutRGB",     "DropOutRange",   "GammaGrayFront", "GammaFactorGrayFront",
        "Dither",         "GammaGrayLength"};
    // The same order with ColorEffect, GammaFactorGrayFront and Dither left out, which leaves
    // seven of the ten.
    const std::vector<std::string> numbered = {"SubWindowCount", "ColorEmphasis", "DropOut",
                                               "DropOutRGB",     "DropOutRange",  "GammaGrayFront",
                                               "GammaGrayLength"};
    for (bool onlyNumbered : {false, true}) {
        const std::vector<std::string>& expected = onlyNumbered ? numbered : every;
        // A null array asks for the count alone. The second call fills the array and is given no
        // size, so the array must be sized from this answer with the same flag.
        const LONG count = maker.CollectWindowIndexedTags(nullptr, onlyNumbered);
        // This has to stop the test on a mismatch, because the loop below indexes expected by the
        // number of tags collected.
        ASSERT_EQ(count, static_cast<LONG>(expected.size()));
        std::vector<SDKTagBaseC*> tags(static_cast<size_t>(count));
        EXPECT_EQ(maker.CollectWindowIndexedTags(tags.data(), onlyNumbered), count);
        for (size_t index = 0; index < tags.size(); ++index) {
            EXPECT_EQ(tags[index]->GetName(), expected[index]);
        }
    }
}

}  // namespace
