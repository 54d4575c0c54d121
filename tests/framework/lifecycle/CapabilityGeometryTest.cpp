// The scan area as the device receives it, on a started driver whose model has an 8.5 by 14 inch
// maximum, a byte-aligned X position and a width aligned to 4 pixels: the pixel limits follow
// the selected page and the device limits, the window is aligned and kept inside them, a window
// turned by the orientations counts from the opposite edge, and a page fits the maximum width
// only within 5 %. Also the image type and total orientation the current settings give.
#include "LifeCycleTestSupport.h"

namespace {

constexpr LONG TextKey = SDKCapabilityTextKeyBit;

const SDKCapabilityPair GeometryTable[] = {
    {-1, 150},
    {1000, 1},
    {1100, 1},
    {1105, 0x80},
    {3000 | TextKey, reinterpret_cast<LONG_PTR>("Letter,8.5,11")},
    {3001 | TextKey, reinterpret_cast<LONG_PTR>("Letter,8.5,11")},
    {3002 | TextKey, reinterpret_cast<LONG_PTR>("Card,3.5,2")},
    {3102 | TextKey, reinterpret_cast<LONG_PTR>("8.5")},
    {3106 | TextKey, reinterpret_cast<LONG_PTR>("14")},
    {3200, -1},
    {3201, 4},
    {13001, 0},
    {13002, 0},
    {0, 0},
};

class CapabilityGeometry : public FreshMachine {
protected:
    void SetUp() override {
        FreshMachine::SetUp();
        LifeCycleTestDriver::capabilityTable = GeometryTable;
        LifeCycleTestDriver::pageSizesFromTable = true;
        handle_ = OpenAndStart();
        ASSERT_NE(handle_, nullptr);
        SetLong("BitsPerSample", 8);
        driver().Tag("XPositionInch")->SetRational(0, SDKRatC(1, 3));
        driver().Tag("ImageWidthInch")->SetRational(0, SDKRatC(2, 1));
    }
    LifeCycleTestDriver& driver() { return DriverOf(handle_); }
    void SetLong(const char* tag, LONG value) { driver().Tag(tag)->SetLong(0, value); }
    void SetOrientations(LONG scan, LONG data) {
        SetLong("ScanOrientation", scan);
        SetLong("DataOrientation", data);
    }

    PIXHANDLE handle_ = nullptr;
};

TEST_F(CapabilityGeometry, NegativeAlignmentCountsBytesAtTheCurrentDepth) {
    struct Case {
        LONG bitsPerSample;
        LONG pixels;
    };
    for (const Case& entry : {Case{8, 1}, Case{1, 8}, Case{3, 2}, Case{12, 1}}) {
        SCOPED_TRACE(entry.bitsPerSample);
        SetLong("BitsPerSample", entry.bitsPerSample);
        EXPECT_EQ(driver().GetPositionAlignment(false), entry.pixels);
    }
    EXPECT_EQ(driver().GetSizeAlignment(false), 4);
    EXPECT_EQ(driver().GetPositionAlignment(true), 1);
}

TEST_F(CapabilityGeometry, PixelLimitsFollowThePageAndTheDevice) {
    struct Case {
        bool xAxis;
        const char* page;
        LONG minimum;
        LONG maximum;
        LONG sizeAlignment;
    };
    const Case cases[] = {
        {true, "Letter", 4, 2548, 4},
        {false, "Letter", 1, 3300, 1},
        {true, "Card", 4, 1048, 4},
        {false, "Card", 1, 600, 1},
        {true, "Scanner's Maximum", 4, 2548, 4},
        {false, "Scanner's Maximum", 1, 4200, 1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.page) + (entry.xAxis ? " X" : " Y"));
        driver().Tag("PageSize")->SetAscii(entry.page);
        LONG minimum = 0;
        LONG maximum = 0;
        LONG sizeAlignment = 0;
        LONG positionAlignment = 0;
        driver().GetPixelLimits(entry.xAxis, &minimum, &maximum, &sizeAlignment,
                                &positionAlignment);
        EXPECT_EQ(minimum, entry.minimum);
        EXPECT_EQ(maximum, entry.maximum);
        EXPECT_EQ(sizeAlignment, entry.sizeAlignment);
        EXPECT_EQ(positionAlignment, 1);
    }
}

TEST_F(CapabilityGeometry, WindowIsAlignedAndKeptInsideTheLimits) {
    struct Case {
        LONG bitsPerSample;
        SDKRatC width;
        LONG position;
        LONG size;
    };
    // 1/3 inch is 100 pixels: byte-aligned at 1 bit per sample that is 96, and the 4 pixels cut
    // off the position are added to the width, which is then aligned to 4 pixels.
    const Case cases[] = {
        {8, {2, 1}, 100, 600},
        {1, {2, 1}, 96, 604},
        {1, {17, 2}, 96, 2452},
        {8, {1, 1000}, 100, 4},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.width.ToDouble());
        SetLong("BitsPerSample", entry.bitsPerSample);
        driver().Tag("ImageWidthInch")->SetRational(0, entry.width);
        EXPECT_EQ(driver().GetPixelWindow(true, 0), entry.position);
        EXPECT_EQ(driver().GetPixelWindow(true, 1), entry.size);
        EXPECT_EQ(driver().GetDevicePixelWindow(true, 0), entry.position);
    }
    // A window that starts beyond the area has no size, never a negative one.
    driver().Tag("XPositionInch")->SetRational(0, SDKRatC(9, 1));
    EXPECT_EQ(driver().GetPixelWindow(true, 1), 0);
}

TEST_F(CapabilityGeometry, TurnedWindowCountsFromTheOppositeEdge) {
    SetOrientations(1, 3);
    EXPECT_EQ(driver().GetDevicePixelWindow(true, 1), 600);
    EXPECT_EQ(driver().GetDevicePixelWindow(true, 0), 2548 - 100 - 600);
    SetOrientations(1, 1);
    EXPECT_EQ(driver().GetDevicePixelWindow(true, 0), 100);
}

TEST_F(CapabilityGeometry, PageFitsTheMaximumWidthWithinFivePercent) {
    driver().Tag("PageSize")->SetAscii("Letter");
    EXPECT_FALSE(driver().PageFitsMaximumWidth());
    driver().Tag("PageSize")->SetAscii("Card");
    EXPECT_TRUE(driver().PageFitsMaximumWidth());
}

TEST_F(CapabilityGeometry, ImageTypeAndTotalOrientation) {
    struct Case {
        LONG samples;
        LONG bits;
        LONG imageType;
        bool bitonal;
        bool grey;
        bool colour;
    };
    for (const Case& entry : {Case{1, 1, SDKImageBitonal, true, true, false},
                              Case{1, 8, SDKImageGrey, false, true, false},
                              Case{3, 8, SDKImageColour, false, false, true}}) {
        SCOPED_TRACE(entry.imageType);
        SetLong("SamplesPerPixel", entry.samples);
        SetLong("BitsPerSample", entry.bits);
        EXPECT_EQ(driver().GetImageType(), entry.imageType);
        EXPECT_EQ(driver().IsImageType(SDKImageBitonal), entry.bitonal);
        EXPECT_EQ(driver().IsImageType(SDKImageGrey), entry.grey);
        EXPECT_EQ(driver().IsImageType(SDKImageColour), entry.colour);
    }
    struct Orientation {
        LONG scan;
        LONG data;
        LONG total;
    };
    for (const Orientation& entry :
         {Orientation{1, 1, 1}, Orientation{1, 3, 3}, Orientation{4, 1, 2}, Orientation{2, 1, 4}}) {
        SetOrientations(entry.scan, entry.data);
        EXPECT_EQ(driver().GetTotalOrientation(), entry.total) << entry.scan << entry.data;
    }
}

}  // namespace
