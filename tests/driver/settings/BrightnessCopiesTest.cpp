// The copies between the user's side brightness and contrast tags and the window-wide ones:
// the front values (and the back values while the back brightness is on) and the user contrast
// go into every window, the automatic brightness only where the model offers the exposure
// adjustment, and Window is as before afterwards, also when a set fails; the stored manual
// values come back into the user's front tags.
#include <gtest/gtest.h>

#include <tuple>

#include "MakerDriverTestSupport.h"

namespace {

using BrightnessCopies = MakerDriverTest;

void SetUserValues(TestMakerDriver& maker) {
    maker.BrightnessManualFront.UserSetLong(0, 100);
    maker.BrightnessAutoFront.UserSetLong(0, 1);
    maker.BrightnessManualBack.UserSetLong(0, 50);
    maker.ContrastManualUser.UserSetLong(0, 5);
    maker.ContrastAutoUser.UserSetLong(0, 0);
    maker.BrightnessAuto.UserSetLong(0, 0);
    maker.ContrastAuto.UserSetLong(0, 1);
}

TEST_F(BrightnessCopies, UserValuesGoIntoTheWindows) {
    TestMakerDriver& maker = Start();
    SetUserValues(maker);
    maker.Window.SetLongAll(1);
    maker.ApplyFrontBackBrightness();
    EXPECT_EQ(maker.BrightnessManual.UserGetLong(0), 100);
    EXPECT_EQ(maker.ContrastManual.UserGetLong(0), 5);
    EXPECT_EQ(maker.ContrastAuto.UserGetLong(0), 0);
    // The exposure adjustment is not offered: the automatic brightness stays.
    EXPECT_EQ(maker.BrightnessAuto.UserGetLong(0), 0);
    EXPECT_EQ(maker.Window.GetLong(0), 1);

    maker.m_Caps.m_AEAdjustment.bOffered = true;
    maker.ApplyFrontBackBrightness();
    EXPECT_EQ(maker.BrightnessAuto.UserGetLong(0), 1);
}

TEST_F(BrightnessCopies, WindowComesBackWhenASetFails) {
    TestMakerDriver& maker = Start();
    SetUserValues(maker);
    maker.Window.SetLongAll(1);
    // The first window's contrast set fails: ContrastManual holds no element any more.
    maker.ContrastManual.SetLength(0);
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { maker.ApplyFrontBackBrightness(); });
    EXPECT_EQ(maker.Window.GetLong(0), 1);
}

TEST_F(BrightnessCopies, StoredManualValuesComeBackIntoTheFrontTags) {
    TestMakerDriver& maker = Start();
    maker.BrightnessManual.UserSetLong(0, 77);
    maker.ContrastManual.UserSetLong(0, 3);
    maker.Window.SetLongAll(-1);
    maker.CopyWindowBrightnessToFront();
    EXPECT_EQ(maker.BrightnessManualFront.UserGetLong(0), 77);
    EXPECT_EQ(maker.ContrastManualUser.UserGetLong(0), 3);
    EXPECT_EQ(maker.Window.GetLong(0), -1);
}

// A model with back brightness and several windows keeps brightness and contrast per window:
// the first front window's values come back, not the back window's or window 0's.
TEST_F(BrightnessCopies, PerWindowTagsGiveTheFirstFrontWindowsValues) {
    TestMakerDriver& maker = Start(TestModel(), 2, 1);
    maker.m_Caps.m_bBrightnessBackSupported = true;
    maker.m_Caps.m_bContrastBackSupported = true;
    ASSERT_TRUE(maker.BrightnessManual.IsPerWindow());
    ASSERT_TRUE(maker.ContrastManual.IsPerWindow());
    for (const auto& [window, brightness, contrast] :
         {std::tuple{1, 66, 2}, std::tuple{-1, 55, 1}, std::tuple{2, 44, 3}}) {
        maker.Window.SetLongAll(window);
        maker.BrightnessManual.UserSetLong(0, brightness);
        maker.ContrastManual.UserSetLong(0, contrast);
    }
    maker.CopyWindowBrightnessToFront();
    EXPECT_EQ(maker.BrightnessManualFront.UserGetLong(0), 66);
    EXPECT_EQ(maker.ContrastManualUser.UserGetLong(0), 2);
}

}  // namespace
