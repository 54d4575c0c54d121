// The scan geometry and options of the driver: the scan area in pixels (at a given resolution
// or the current ones), the front-back offset in pixels for each side and kind of read, the
// page image buffer in use, the planar size factor, and the page-size look-ups of a driver
// without a page-size table.
#include <gtest/gtest.h>

#include "ScanSupportDriver.h"
#include "RotatedPageSize.h"

namespace {

// Sets the driver's resolutions, options and offsets directly, then compares what its geometry
// methods compute with values worked out by hand. Inputs are chosen so that a wrong resolution,
// side or factor changes the result. Failing calls are checked for their error code and, in
// places, for leaving their outputs alone.
class ScanGeometry : public ScanSupportTest {};

TEST_F(ScanGeometry, TheScanAreaInPixelsUsesTheGivenResolutionElseTheCurrentOnes) {
    ScanSupportDriver& maker = StartDriver();
    // Page width, page length, maximum width and maximum length, in inches. Rationals keep 8.5
    // exact as 17/2.
    maker.scanAreaInches = {SDKRatC(17, 2), SDKRatC(11), SDKRatC(17, 2), SDKRatC(14)};
    maker.XResolution.SetRational(0, SDKRatC(600));
    maker.YResolution.SetRational(0, SDKRatC(200));
    ScanAreaPixels area{};
    // The given 300 counts for lengths as well as widths, although YResolution is 200: 17/2 x 300
    // = 2550 and 11 x 300 = 3300.
    maker.GetScanAreaPixels(&area, 300, 0);
    EXPECT_EQ(area.lPageWidth, 2550);
    EXPECT_EQ(area.lPageLength, 3300);
    EXPECT_EQ(area.lMaxWidth, 2550);
    EXPECT_EQ(area.lMaxLength, 4200);
    // With 0 each direction takes its own current resolution: 17/2 x 600 = 5100 across, 11 x 200 =
    // 2200 and 14 x 200 = 2800 down.
    maker.GetScanAreaPixels(&area, 0, 0);
    EXPECT_EQ(area.lPageWidth, 5100);
    EXPECT_EQ(area.lPageLength, 2200);
    EXPECT_EQ(area.lMaxLength, 2800);
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { maker.GetScanAreaPixels(nullptr, 300, 0); });
    // A product beyond 32 bits is refused, not wrapped.
    maker.scanAreaInches.MaxLength = SDKRatC(0x7FFFFFFF);
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { maker.GetScanAreaPixels(&area, 300, 0); });
}

// One offset setting with the pixel values expected afterwards; a and b stand for m_lOffsetPixelsA
// and m_lOffsetPixelsB.
struct OffsetCase {
    const char* name;
    LONG offset;  // micrometres
    bool bothSides;
    bool front;
    LONG readPage;
    BYTE option4;
    BYTE option5;
    LONG a;
    LONG b;
};

// 500 micrometres at 600 dpi are 500 x 600 / 25400 = 11.8 pixels, cut to 11. In a two-sided read a
// negative offset goes to A for the front and to B for the back, and a positive one the other way
// round. A one-sided read gets an offset only by option: option 4 is enough for read page 2, while
// read page 0 needs options 4 and 5 together.
TEST_F(ScanGeometry, TheFrontBackOffsetGoesToTheSideItLiesOn) {
    for (const OffsetCase& entry : {
             OffsetCase{"front of a two-sided read", -500, true, true, 0, 0, 0, 11, 0},
             OffsetCase{"back of a two-sided read", -500, true, false, 0, 0, 0, 0, 11},
             OffsetCase{"positive offset, front", 500, true, true, 0, 0, 0, 0, 11},
             OffsetCase{"positive offset, back", 500, true, false, 0, 0, 0, 11, 0},
             OffsetCase{"one-sided read", -500, false, true, 2, 0, 0, 0, 0},
             OffsetCase{"one-sided, option 4", -500, false, true, 2, 1, 0, 11, 0},
             OffsetCase{"read page 0, option 4", -500, false, true, 0, 1, 0, 0, 0},
             OffsetCase{"read page 0, options 4 and 5", -500, false, true, 0, 1, 1, 11, 0},
             OffsetCase{"no offset keeps the values", 0, true, true, 0, 0, 0, 7, 8},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.XResolution.SetRational(0, SDKRatC(600));
        maker.TagReadPage.SetLong(0, entry.readPage);
        maker.m_Caps.m_ScanOptions[4] = entry.option4;
        maker.m_Caps.m_ScanOptions[5] = entry.option5;
        maker.m_Commands.m_lFrontBackOffset = entry.offset;
        maker.m_ScanSupport.m_bBothSides = entry.bothSides;
        // Values no case computes. They tell a result of 0 from a field left alone: a non-zero
        // offset writes both fields, an offset of 0 writes neither.
        maker.m_Commands.m_lOffsetPixelsA = 7;
        maker.m_Commands.m_lOffsetPixelsB = 8;
        maker.ComputeFrontBackOffset(entry.bothSides, entry.front);
        EXPECT_EQ(maker.m_Commands.m_lOffsetPixelsA, entry.a);
        EXPECT_EQ(maker.m_Commands.m_lOffsetPixelsB, entry.b);
    }
}

// The front buffer is also the answer when neither holds a page, so the caller gets a usable
// pointer in that case too.
TEST_F(ScanGeometry, ThePageImageBufferInUseIsTheOneThatHoldsAPageFrontFirst) {
    ScanSupportDriver& maker = StartDriver();
    struct BufferCase {
        bool front;
        bool back;
        PageImageBuffer* expected;
    };
    // The expected pointers are addresses of this driver's own members, so the table has to be
    // built after the driver is started.
    for (const BufferCase& entry :
         {BufferCase{false, false, &maker.m_ScanSupport.m_pPageFrontImageBuffer},
          BufferCase{false, true, &maker.m_ScanSupport.m_pPageBackImageBuffer},
          BufferCase{true, true, &maker.m_ScanSupport.m_pPageFrontImageBuffer}}) {
        maker.m_ScanSupport.m_pPageFrontImageBuffer.SetPagePresent(entry.front);
        maker.m_ScanSupport.m_pPageBackImageBuffer.SetPagePresent(entry.back);
        // Reset for each case, so a call that wrote nothing could not pass on the previous answer.
        PageImageBuffer* buffer = nullptr;
        maker.GetPageImageBufferInUse(&buffer);
        EXPECT_EQ(buffer, entry.expected) << entry.front << entry.back;
    }
}

// Chunky data gives 100 x 8 = 800 and ignores the 3; planar data gives 100 x 8 x 3 = 2400.
TEST_F(ScanGeometry, ThePlanarConfigurationDecidesWhetherTheThirdFactorCounts) {
    // Planar configuration 1 (chunky) by default; the model offers only 2 (planar) when asked
    // to, for three samples per pixel.
    EXPECT_EQ(StartDriver().ScaleByPlanarConfiguration(100, 8, 3), 800);
    ScanSupportDriver& maker = StartDriver(TestModel({{1206, 4}}));
    // Has to come before the check below, because planar is offered only for three samples.
    maker.SamplesPerPixel.SetLong(0, 3);
    ASSERT_EQ(maker.PlanarConfiguration.GetLong(0), 2);
    EXPECT_EQ(maker.ScaleByPlanarConfiguration(100, 8, 3), 2400);
    // 0x10000 x 0x8000 is 2^31, one more than a signed 32-bit value can hold, so the product is
    // refused even with a third factor of 1.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { maker.ScaleByPlanarConfiguration(0x10000, 0x8000, 1); });
}

TEST_F(ScanGeometry, ADriverWithoutPageSizeTablesFindsNoSizeAndNoPartner) {
    ScanSupportDriver& maker = StartDriver();
    // Recognisable start values: a look-up that finds nothing must return false and leave both as
    // they are.
    SDKRatC width(3);
    SDKRatC length(4);
    EXPECT_FALSE(maker.GetPageSizeDimensions(nullptr, &width, &length));
    EXPECT_FALSE(maker.GetPageSizeDimensions("Letter", &width, &length));
    EXPECT_EQ(width, SDKRatC(3));
    EXPECT_EQ(length, SDKRatC(4));
    EXPECT_EQ(maker.GetRotatedPageSizeName("Letter"), nullptr);
    EXPECT_EQ(ParseRationalText("8.5", "11", &width, &length), 0);
    EXPECT_EQ(width, SDKRatC(17, 2));
    EXPECT_EQ(length, SDKRatC(11));
    // A space inside the number makes the text invalid. The width parsed before must survive the
    // failure.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { ParseRationalText("1 3", "11", &width, &length); });
    EXPECT_EQ(width, SDKRatC(17, 2));
    // The simulated device has no still-image device.
    EXPECT_FALSE(maker.IsStiDeviceCreated());
    // The rotated variant of the page size counts with the rotation unit only.
    tovex::test::SelectRotatedPageSize(maker, true);
    EXPECT_FALSE(maker.IsRotationPageOn());
    // Both conditions are needed: the selection alone gave false above, and the unit alone gives
    // false once the selection is taken back below.
    maker.m_Caps.m_lOptionUnits = 0x8;
    EXPECT_TRUE(maker.IsRotationPageOn());
    tovex::test::SelectRotatedPageSize(maker, false);
    EXPECT_FALSE(maker.IsRotationPageOn());
}

}  // namespace
