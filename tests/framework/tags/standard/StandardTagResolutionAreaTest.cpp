// The standard resolution, scan-area, page-size and preview tags: the resolution groups give
// ranges or lists, X sets Y (and a "free" Y group shares X's value), UseOldAffects makes a new
// resolution reset the area; page sizes carry packed inch dimensions and exchange them for a
// landscape page; the inch tags show and take lengths in the Units tag's unit, the pixel tags
// are views of them; the default page size lives in the settings file.
#include "tags/standard/StandardTagTestSupport.h"

#include "tags/values/SDKParseRational.h"

namespace {

using StandardAreaTags = StandardTagTest;

TEST_F(StandardAreaTags, XResolutionSetsYResolutionButNotTheOtherWayRound) {
    StandardTagDriver& scanner = Start(TestModel());
    scanner.xResolution.SetRational(0, SDKRatC(200, 1));
    EXPECT_EQ(scanner.yResolution.GetRational(0), SDKRatC(200, 1));
    scanner.yResolution.SetRational(0, SDKRatC(150, 1));
    EXPECT_EQ(scanner.xResolution.GetRational(0), SDKRatC(200, 1));
    EXPECT_EQ(scanner.yResolution.GetRational(0), SDKRatC(150, 1));
}

TEST_F(StandardAreaTags, AFreeYGroupSharesTheXResolution) {
    // Bitonal: X group 0 (key 5000), Y group 3 (key 8000).
    StandardTagDriver& scanner = Start(TestModel({{8000, 2}}));
    scanner.xResolution.SetRational(0, SDKRatC(400, 1));
    EXPECT_EQ(scanner.yResolution.GetRational(0), SDKRatC(400, 1));
    scanner.yResolution.SetRational(0, SDKRatC(100, 1));
    EXPECT_EQ(scanner.xResolution.GetRational(0), SDKRatC(100, 1));
    EXPECT_EQ(scanner.yResolution.GetRational(0), SDKRatC(100, 1));
    // Its choice is the X choice.
    SDKChoicePtrC choice = scanner.yResolution.GetChoice();
    EXPECT_EQ(choice->GetRational(0xFFFF), SDKRatC(50, 1));
    EXPECT_EQ(choice->GetRational(0xFFFE), SDKRatC(600, 1));
}

TEST_F(StandardAreaTags, ResolutionGroupsAreRangesOrLists) {
    StandardTagDriver& scanner =
        Start(TestModel({{5000, 1}, {5004, 200}, {5010, 100}, {5011, 200}, {5012, 300}}));
    SDKChoicePtrC list = scanner.xResolution.GetChoice();
    ASSERT_EQ(list->GetFlags(), SDKChoiceFlagList);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetRational(2), SDKRatC(300, 1));
    EXPECT_EQ(list->GetRationalDefault(0), SDKRatC(200, 1));
    EXPECT_EQ(scanner.xResolution.GetRational(0), SDKRatC(200, 1));
    // The value text names the entry as a number.
    EXPECT_STREQ(scanner.xResolution.GetValueText(0, 0), "200");
}

TEST_F(StandardAreaTags, AResolutionGroupOfNoKnownTypeIsASoftwareFault) {
    StandardTagDriver& scanner = Start(TestModel({{5000, 7}, {8000, 7}}));
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { scanner.xResolution.GetChoice(); });
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { scanner.yResolution.GetChoice(); });
}

TEST_F(StandardAreaTags, UseOldAffectsDecidesWhetherANewResolutionResetsTheArea) {
    const struct {
        LONG useOldAffects;
        SDKRatC positionAfterResolution;
    } cases[] = {{1, SDKRatC(0, 1)}, {0, SDKRatC(1, 1)}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.useOldAffects);
        StandardTagDriver& scanner = Start(TestModel());
        scanner.useOldAffects.SetLong(0, test.useOldAffects);
        scanner.xPositionInch.SetRational(0, SDKRatC(1, 1));
        scanner.xResolution.SetRational(0, SDKRatC(200, 1));
        EXPECT_EQ(scanner.xPositionInch.GetRational(0), test.positionAfterResolution);
        // A new page size always resets it.
        scanner.xPositionInch.SetRational(0, SDKRatC(1, 1));
        scanner.pageSize.SetAscii("A4 - 210 x 297 mm");
        EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(0, 1));
    }
}

TEST_F(StandardAreaTags, PageSizesCarryPackedInchDimensions) {
    StandardTagDriver& scanner = Start(TestModel());
    SDKChoicePtrC choice = scanner.pageSize.GetChoice();
    const struct {
        const char* name;
        LONG width;
        LONG length;
    } cases[] = {
        {"Letter", 0x00020011, 0x0001000B},
        {"A4 - 210 x 297 mm", 0x007F041A, 0x007F05CD},
        {"Legal", 0x00020011, 0x0001000E},
        {"Scanner's Maximum", 0x00020011, 0x0001000E},
    };
    ASSERT_EQ(choice->GetCount(), 4);
    for (LONG entry = 0; entry < 4; ++entry) {
        SCOPED_TRACE(cases[entry].name);
        EXPECT_STREQ(choice->GetAscii(entry), cases[entry].name);
        LONG length = 0;
        EXPECT_EQ(choice->FindAscii(cases[entry].name, &length), cases[entry].width);
        EXPECT_EQ(length, cases[entry].length);
    }
    EXPECT_STREQ(scanner.pageSize.GetAscii(), "Letter");
    EXPECT_FALSE(scanner.pageSize.IsCustom());
}

TEST_F(StandardAreaTags, ALandscapePageExchangesWidthAndLength) {
    StandardTagDriver& scanner = Start(TestModel());
    scanner.pageSize.SetAscii("A4 - 210 x 297 mm");
    const struct {
        LONG dataOrientation;
        SDKRatC width;
        SDKRatC length;
    } cases[] = {{1, SDKRatC(1050, 127), SDKRatC(1485, 127)},
                 {2, SDKRatC(1485, 127), SDKRatC(1050, 127)}};
    for (const auto& test : cases) {
        scanner.dataOrientation.SetLong(0, test.dataOrientation);
        SDKRatC width;
        SDKRatC length;
        scanner.pageSize.GetPageDimensions(true, &width, &length);
        EXPECT_EQ(width, test.width) << test.dataOrientation;
        EXPECT_EQ(length, test.length) << test.dataOrientation;
    }
}

TEST_F(StandardAreaTags, CustomDimensionsArePackedWithinSixteenBits) {
    const struct {
        SDKRatC length;
        LONG packed;
    } cases[] = {
        {SDKRatC(17, 2), 0x00020011},
        {SDKRatC(100000, 3), 0x0001C350},
        // A whole number too large for 16 bits keeps its denominator of 1.
        {SDKRatC(100000, 1), 0x0001FFFF},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SDKPackCustomDimension(test.length), test.packed) << test.length.Numerator();
    }
}

TEST_F(StandardAreaTags, InchTagsShowAndTakeLengthsInTheUnitsTagsUnit) {
    StandardTagDriver& scanner = Start(TestModel());
    scanner.xPositionInch.SetRational(0, SDKRatC(3, 2));
    const struct {
        LONG unit;
        const char* text;
    } cases[] = {{1, "1 1/2\""}, {2, "3.81cm"}, {3, "108pt"}, {0, "450"}};
    for (const auto& test : cases) {
        scanner.units.SetLong(0, test.unit);
        EXPECT_STREQ(scanner.xPositionInch.GetValueText(0, 0), test.text) << test.unit;
    }
    // With pixels as the unit, a number is pixels at the axis's resolution.
    scanner.units.SetLong(0, 0);
    scanner.xPositionInch.SetValueText("150", 0);
    EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(1, 2));
    EXPECT_EQ(scanner.xPosition.GetLong(0), 150);
    // A unit in the text wins; a malformed length changes nothing.
    scanner.xPositionInch.SetValueText("2.54cm", 0);
    EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(1, 1));
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { scanner.xPositionInch.SetValueText("1 3", 0); });
    EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(1, 1));
}

TEST_F(StandardAreaTags, PixelTagsAreViewsOfTheInchTags) {
    StandardTagDriver& scanner = Start(TestModel());
    EXPECT_EQ(scanner.imageWidth.GetLong(0), 2550);
    EXPECT_EQ(scanner.imageLength.GetLong(0), 3300);
    scanner.xPosition.SetLong(0, 600);
    EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(2, 1));
    EXPECT_EQ(scanner.xPosition.GetLong(0), 600);
    // What is left of the page is the size's range; the size's default is all of it.
    SDKChoicePtrC widths = scanner.imageWidth.GetChoice();
    EXPECT_EQ(widths->GetLong(0xFFFE), 1950);
    SDKChoicePtrC inchWidths = scanner.imageWidthInch.GetChoice();
    EXPECT_EQ(inchWidths->GetRational(0xFFFE), SDKRatC(13, 2));
    // Defaults act on the inch tag.
    scanner.xPosition.SetDefault();
    EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(0, 1));
    EXPECT_FALSE(scanner.xPosition.IsSaveable());
    EXPECT_TRUE(scanner.xPositionInch.IsSaveable());
    EXPECT_EQ(scanner.xPositionInch.GetShortTagID(), 0x100011);
}

TEST_F(StandardAreaTags, TheModelsLargestImageCapsTheSize) {
    StandardTagDriver& scanner = Start(TestModel({{3108, 1500}}));
    SDKChoicePtrC pixels = scanner.imageWidth.GetChoice();
    EXPECT_EQ(pixels->GetLong(0xFFFE), 1500);
    EXPECT_EQ(pixels->GetLongDefault(0), 1500);
    // The inch range is capped at 1500 pixels at 300 dpi but keeps the whole page as default.
    SDKChoicePtrC inches = scanner.imageWidthInch.GetChoice();
    EXPECT_EQ(inches->GetRational(0xFFFE), SDKRatC(5, 1));
    EXPECT_EQ(inches->GetRationalDefault(0), SDKRatC(17, 2));
}

TEST_F(StandardAreaTags, DefaultPageSizeLivesInTheSettingsFile) {
    StandardTagDriver& scanner = Start(TestModel());
    EXPECT_STREQ(scanner.defaultPageSize.GetChoice()->GetAsciiDefault(), "Letter");
    scanner.defaultPageSize.SetAscii("Legal\r\nModel=Other");
    EXPECT_EQ(ReadSetting("DefaultPageSize"), "Legal  Model=Other");
    EXPECT_EQ(ReadSetting("Model"), ModelName);
    WriteSetting(DriverSection().c_str(), "DefaultPageSize", "A4 - 210 x 297 mm");
    EXPECT_STREQ(scanner.defaultPageSize.GetChoice()->GetAsciiDefault(), "A4 - 210 x 297 mm");
}

// The stored default page size replaces the model's own: PageSize offers it as its default and
// goes to it on SetDefault.
TEST_F(StandardAreaTags, StoredDefaultPageSizeIsPageSizesDefault) {
    StandardTagDriver& scanner = Start(TestModel());
    EXPECT_STREQ(scanner.pageSize.GetChoice()->GetAsciiDefault(), "Letter");
    WriteSetting(DriverSection().c_str(), "DefaultPageSize", "A4 - 210 x 297 mm");
    EXPECT_STREQ(scanner.defaultPageSize.GetChoice()->GetAsciiDefault(), "A4 - 210 x 297 mm");
    EXPECT_STREQ(scanner.pageSize.GetChoice()->GetAsciiDefault(), "A4 - 210 x 297 mm");
    scanner.pageSize.SetDefault();
    EXPECT_STREQ(scanner.pageSize.GetAscii(), "A4 - 210 x 297 mm");
}

TEST_F(StandardAreaTags, PreviewTagsFollowThePreviewSpeed) {
    StandardTagDriver& scanner = Start(TestModel({{1007, 75}, {1008, 2}}));
    EXPECT_EQ(ChoiceTexts(scanner.previewSpeed), (std::vector<std::string>{"Normal", "Fast"}));
    EXPECT_EQ(scanner.previewSpeed.GetLong(0), 1);
    EXPECT_EQ(scanner.previewResolution.GetRational(0), SDKRatC(75, 1));
    EXPECT_EQ(scanner.previewMode.GetLong(0), 2);
    scanner.previewSpeed.SetLong(0, 0);
    EXPECT_EQ(scanner.previewResolution.GetChoice()->GetRational(0), SDKRatC(0, 1));
    EXPECT_EQ(scanner.previewMode.GetChoice()->GetLong(0), 0);
}

TEST_F(StandardAreaTags, PointerTagsKeepTheWholeAddressAndThePreviewCallbackItsValue) {
    StandardTagDriver& scanner = Start(TestModel());
    static int marker = 0;
    const auto address = reinterpret_cast<LONG_PTR>(&marker);
    scanner.yieldProc.SetPointerValue(address);
    scanner.previewCallback.SetPointerValue(address);
    scanner.TagSetDefault(0);
    EXPECT_EQ(scanner.previewCallback.GetPointerValue(), address);
    EXPECT_EQ(scanner.yieldProc.GetPointerValue(), address);
}

}  // namespace
