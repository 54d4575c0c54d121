// The heavy-image selection: two windows' images combine into the union of their areas at the
// higher resolution, colour codes that disagree (or ask for full colour) give full colour,
// dither and text enhancement take the larger value; a window's image comes from its settings
// (drop-out and emphasis only in a side's first window); all windows of a sheet are read in
// order and Window is as before afterwards.
#include <gtest/gtest.h>

#include "DriverLogCapture.h"
#include "ScanSupportDriver.h"
#include "object/CurrentWindowGuard.h"

namespace {

// Position and size are counted in pixels at the given resolution, which is the same on both axes.
// The braces zero every other field, so no colour code, dither or text enhancement counts as
// valid, and a test sees the effect of the area alone. One bit and one sample are the lowest depth
// used here, so a greater depth in a result must come from the other image.
HEAVYIMAGEINFO AreaImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t resolution) {
    HEAVYIMAGEINFO image{};
    image.bArea = 1;
    image.lXpos = x;
    image.lYpos = y;
    image.lWidth = width;
    image.lHeight = height;
    image.lXResolution = resolution;
    image.lYResolution = resolution;
    image.lBps = 1;
    image.lSpp = 1;
    return image;
}

class HeavyImage : public ScanSupportTest {};

// Areas at different resolutions are brought to the higher one before they are joined. The first
// area scales by 300/200: its origin goes from 100 to 150, its width from 800 to 1200 and its
// height from 1000 to 1500, so it ends at 1350 across and 1650 down. The second area starts at 0,0
// and is already at 300, so the union is 1350 by 1650.
TEST_F(HeavyImage, TwoAreasCombineIntoTheirUnionAtTheHigherResolution) {
    ScanSupportDriver& maker = StartDriver();
    const HEAVYIMAGEINFO first = AreaImage(100, 100, 800, 1000, 200);
    HEAVYIMAGEINFO second = AreaImage(0, 0, 300, 300, 300);
    second.lBps = 8;
    // The result may be one of the inputs.
    EXPECT_TRUE(maker.SelectHeavierImage(&first, &second, &second));
    // The result was written over the second input, so these values also show that the inputs are
    // read before they are overwritten.
    EXPECT_EQ(second.bArea, 1);
    EXPECT_EQ(second.lXpos, 0);
    EXPECT_EQ(second.lYpos, 0);
    EXPECT_EQ(second.lWidth, 1350);
    EXPECT_EQ(second.lHeight, 1650);
    EXPECT_EQ(second.lXResolution, 300);
    EXPECT_EQ(second.lBps, 8);
    EXPECT_EQ(second.lSpp, 1);
    // A combined image isn't marked as filled; that mark is expected on an image taken from a
    // window's settings.
    EXPECT_EQ(second.lFilled, 0);
}

// The image without an area still contributes its resolution. With the area's resolution of 0
// taken as 1, the factors are 3 across and 2 down: x 10 becomes 30, y 20 becomes 40, width 30
// becomes 90 and height 40 becomes 80.
TEST_F(HeavyImage, OneAreaIsConvertedAndAResolutionOf0CountsAs1) {
    ScanSupportDriver& maker = StartDriver();
    HEAVYIMAGEINFO withArea = AreaImage(10, 20, 30, 40, 0);
    HEAVYIMAGEINFO without{};
    without.lXResolution = 3;
    without.lYResolution = 2;
    HEAVYIMAGEINFO result{};
    maker.SelectHeavierImage(&without, &withArea, &result);
    EXPECT_EQ(result.bArea, 1);
    EXPECT_EQ(result.lXpos, 30);
    EXPECT_EQ(result.lYpos, 40);
    EXPECT_EQ(result.lWidth, 90);
    EXPECT_EQ(result.lHeight, 80);
    const HEAVYIMAGEINFO none{};
    // The result still holds the area of the call before, so the zeros below prove that a
    // selection without areas clears it.
    maker.SelectHeavierImage(&none, &none, &result);
    EXPECT_EQ(result.bArea, 0);
    EXPECT_EQ(result.lWidth, 0);
}

// The two codes give the expected value and its valid flag at once: -1 stands for a flag of 0
// together with a value of 0, which the test derives with std::max.
struct SelectionColourCase {
    const char* name;
    HEAVYIMAGEINFO first;
    HEAVYIMAGEINFO second;
    bool fullColour;
    std::int32_t dropOutFront;  // -1: not valid
    std::int32_t emphasisBack;  // -1: not valid
};

// The image has no area and is bitonal, so 8 bits and 3 samples in a result can come from nothing
// but the handling of the colour codes.
HEAVYIMAGEINFO FrontDropOutImage(std::int32_t value) {
    HEAVYIMAGEINFO image{};
    image.lBps = 1;
    image.lSpp = 1;
    image.bDropOutFront = 1;
    image.lDropOutFront = value;
    return image;
}

HEAVYIMAGEINFO BackEmphasisImage(std::int32_t value) {
    HEAVYIMAGEINFO image{};
    image.lBps = 1;
    image.lSpp = 1;
    image.bColorEmphasisBack = 1;
    image.lColorEmphasisBack = value;
    return image;
}

// Codes compete only within the same field. Drop-outs 1 and 2 on the front disagree, and code 4
// asks for full colour even when both images agree on it; either way the codes are dropped from
// the result. A front drop-out of 3 and a back emphasis of 2 don't conflict, so both survive and
// the image stays bitonal.
TEST_F(HeavyImage, ColourCodesThatDisagreeOrAskForFullColourGiveFullColour) {
    ScanSupportDriver& maker = StartDriver();
    for (const SelectionColourCase& entry : {
             SelectionColourCase{"front drop-outs differ", FrontDropOutImage(1),
                                 FrontDropOutImage(2), true, -1, -1},
             SelectionColourCase{"both ask for code 4", FrontDropOutImage(4), FrontDropOutImage(4),
                                 true, -1, -1},
             SelectionColourCase{"the same drop-out", FrontDropOutImage(2), FrontDropOutImage(2),
                                 false, 2, -1},
             SelectionColourCase{"sides of their own", FrontDropOutImage(3), BackEmphasisImage(2),
                                 false, 3, 2},
         }) {
        SCOPED_TRACE(entry.name);
        HEAVYIMAGEINFO result{};
        maker.SelectHeavierImage(&entry.first, &entry.second, &result);
        EXPECT_EQ(result.lBps, entry.fullColour ? 8 : 1);
        EXPECT_EQ(result.lSpp, entry.fullColour ? 3 : 1);
        EXPECT_EQ(result.bDropOutFront, entry.dropOutFront >= 0 ? 1 : 0);
        EXPECT_EQ(result.lDropOutFront, std::max(entry.dropOutFront, 0));
        EXPECT_EQ(result.bColorEmphasisBack, entry.emphasisBack >= 0 ? 1 : 0);
        EXPECT_EQ(result.lColorEmphasisBack, std::max(entry.emphasisBack, 0));
    }
}

// A value counts when its flag is set. Both dithers are valid, so 5 wins over 2; text enhancement
// is valid in the first image alone, so its mode 3 is carried over.
TEST_F(HeavyImage, DitherAndTextEnhancementTakeTheLargerValidValue) {
    ScanSupportDriver& maker = StartDriver();
    HEAVYIMAGEINFO first{};
    first.bDither = 1;
    first.lDither = 2;
    first.bAE = 1;
    first.AE_mode = 3;
    HEAVYIMAGEINFO second{};
    second.bDither = 1;
    second.lDither = 5;
    HEAVYIMAGEINFO result{};
    maker.SelectHeavierImage(&first, &second, &result);
    EXPECT_EQ(result.bDither, 1);
    EXPECT_EQ(result.lDither, 5);
    EXPECT_EQ(result.bAE, 1);
    EXPECT_EQ(result.AE_mode, 3);
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { maker.SelectHeavierImage(&first, nullptr, &result); });
}

struct WindowImageCase {
    LONG window;
    bool allWindows;
    std::int32_t dropOutFront;  // -1: not valid
    std::int32_t dropOutBack;   // -1: not valid
};

// The sign of the window number gives the side: 1 is the front's first window and -1 the back's.
// Window 2 gets no drop-out, although the setting is made there too, while window -2 gets it
// because its case allows drop-out in all windows.
TEST_F(HeavyImage, AWindowsImageComesFromItsSettingsWithDropOutOnlyInTheFirstWindows) {
    ScanSupportDriver& maker = StartDriver();
    // Drop-out offered on both sides.
    maker.m_Caps.m_bDropOutFront = true;
    maker.m_Caps.m_bDropOutBack = true;
    for (const WindowImageCase& entry :
         {WindowImageCase{1, false, 2, -1}, WindowImageCase{-1, false, -1, 2},
          WindowImageCase{2, false, -1, -1}, WindowImageCase{-2, true, -1, 2}}) {
        SCOPED_TRACE(entry.window);
        maker.m_Caps.m_bDropOutAllWindows = entry.allWindows;
        // The window is selected before the settings are made, because they have to belong to the
        // window whose image is read next.
        CurrentWindowGuard guard(maker, entry.window);
        maker.SamplesPerPixel.SetLong(0, 1);
        maker.BitsPerSample.SetLong(0, 8);
        maker.XResolution.SetRational(0, SDKRatC(300));
        maker.DropOut.SetLong(0, 2);
        HEAVYIMAGEINFO image{};
        EXPECT_TRUE(maker.GetHeavistImageOne(&image));
        EXPECT_EQ(image.lFilled, 1);
        EXPECT_EQ(image.bArea, 1);
        // The image size follows the page size at the resolution: 8 1/2 inches at 300 dpi.
        EXPECT_EQ(image.lXpos, maker.XPosition.GetLong(0));
        EXPECT_EQ(image.lWidth, 2550);
        EXPECT_EQ(image.lHeight, maker.ImageLength.GetLong(0));
        EXPECT_EQ(image.lBps, 8);
        EXPECT_EQ(image.lXResolution, 300);
        EXPECT_EQ(image.bDropOutFront, entry.dropOutFront >= 0 ? 1 : 0);
        EXPECT_EQ(image.lDropOutFront, std::max(entry.dropOutFront, 0));
        EXPECT_EQ(image.bDropOutBack, entry.dropOutBack >= 0 ? 1 : 0);
        EXPECT_EQ(image.lDropOutBack, std::max(entry.dropOutBack, 0));
    }
}

// One window on each side gives three reads, in the order -1, 0, 1. The order can't be seen in the
// combined image, so the test takes it from the driver's log.
TEST_F(HeavyImage, EveryWindowOfATwoSidedSheetIsReadInOrderAndWindowComesBack) {
    DriverLogCapture log;
    ScanSupportDriver& maker = StartDriver();
    maker.ScanType.SetLong(0, 4);
    maker.WindowCountFront.SetLong(0, 1);
    maker.WindowCountBack.SetLong(0, 1);
    CurrentWindowGuard start(maker, 1);
    HEAVYIMAGEINFO image{};
    EXPECT_TRUE(maker.GetHeavistImageMulti(&image));
    EXPECT_EQ(maker.Window.GetLong(0), 1);
    const std::string text = log.Text();
    // Each search gives the first place where the text occurs, so the comparisons below rank the
    // windows by their first mention. The three texts can't be confused: "Window = 1" doesn't
    // match inside "Window = -1".
    const size_t back = text.find("Window = -1");
    const size_t first = text.find("Window = 0");
    const size_t front = text.find("Window = 1");
    ASSERT_NE(back, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(front, std::string::npos);
    EXPECT_LT(back, first);
    EXPECT_LT(first, front);
    EXPECT_EQ(log.CountLinesWith("GetHeavistImageOne returns"), 3);
    EXPECT_EQ(log.CountLinesWith("GetHeavistImageMulti returns"), 1);
    // Four lines fit three single-window results and the combined one.
    EXPECT_EQ(log.CountLinesWith("lpHeavyImage->AE_mode = "), 4);
}

}  // namespace
