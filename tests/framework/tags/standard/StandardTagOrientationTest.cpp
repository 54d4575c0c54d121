// The standard orientation tags: the scan orientations the model and the page allow, the views
// of page, feed and total orientation and how setting a view sets the tags beneath, the
// orientation that follows the scan orientation without orientation support, and the area
// reset that a new orientation brings.
#include "tags/standard/StandardTagTestSupport.h"

namespace {

using StandardOrientationTags = StandardTagTest;

// A device 14 inches wide: every page of the test model fits across it, so the quarter turns
// are offered.
std::vector<SDKCapabilityPair> WideModel(std::vector<SDKCapabilityPair> overrides = {}) {
    // Static, so the pointer and its text are still there when the returned pairs are used after
    // this function has ended.
    static const char* const width = "14";
    overrides.push_back({3102 | CapabilityText, TextValue(width)});
    return TestModel(std::move(overrides));
}

TEST_F(StandardOrientationTags, TotalOrientationSevenSetsPageTwoAndFeedThree) {
    StandardTagDriver& scanner = Start(WideModel());
    // The total counts four feed orientations for each page orientation: 7 = (2 - 1) * 4 + 3.
    // Setting it therefore sets page 2, and feed 3 in turn moves the scan orientation to 4.
    scanner.totalOrientation.SetLong(0, 7);
    EXPECT_EQ(scanner.dataOrientation.GetLong(0), 2);
    EXPECT_EQ(scanner.pageOrientation.GetLong(0), 2);
    EXPECT_EQ(scanner.feedOrientation.GetLong(0), 3);
    EXPECT_EQ(scanner.scanOrientation.GetLong(0), 4);
    EXPECT_EQ(scanner.totalOrientation.GetLong(0), 7);
}

TEST_F(StandardOrientationTags, FeedAndTotalOrientationAreComputed) {
    StandardTagDriver& scanner = Start(WideModel());
    // In these cases the feed is the page orientation minus the scan orientation, counted round in
    // fours from 1: page 2 and scan 4 give -2, which wraps to 2 and makes feed 3. The total is
    // then (page - 1) * 4 + feed, here 7.
    const struct {
        LONG data;
        LONG scan;
        LONG feed;
        LONG total;
        const char* feedText;
    } cases[] = {
        {1, 1, 1, 1, "Top edge first"},   {2, 1, 2, 6, "Left edge first"},
        {1, 4, 2, 2, "Left edge first"},  {2, 4, 3, 7, "Bottom edge first"},
        {1, 2, 4, 4, "Right edge first"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.total);
        scanner.dataOrientation.SetLong(0, test.data);
        scanner.scanOrientation.SetLong(0, test.scan);
        EXPECT_EQ(scanner.feedOrientation.GetLong(0), test.feed);
        EXPECT_EQ(scanner.totalOrientation.GetLong(0), test.total);
        EXPECT_STREQ(scanner.feedOrientation.GetValueText(0, 0), test.feedText);
    }
}

TEST_F(StandardOrientationTags, ChoicesFollowSupportAndPageFit) {
    // A total is offered only if the scan orientation it needs is offered. On the narrow model
    // scan allows 1 and 3, so total 6 (page 2, feed 2, scan 1) stays and total 2 (page 1, feed 2,
    // scan 4) goes. Without support feed is fixed at 1, which leaves totals 1 and 5.
    const struct {
        LONG supported;
        bool wide;
        std::vector<LONG> scan;
        std::vector<LONG> feed;
        std::vector<LONG> total;
    } cases[] = {
        {1, true, {1, 2, 3, 4}, {1, 2, 4, 3}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {1, false, {1, 3}, {1, 3}, {1, 3, 6, 8}},
        {0, true, {1, 2}, {1}, {1, 5}},
        {0, false, {1}, {1}, {1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.supported) + (test.wide ? " wide" : " narrow"));
        const std::vector<SDKCapabilityPair> supported = {{13000, test.supported}};
        StandardTagDriver& scanner = Start(test.wide ? WideModel(supported) : TestModel(supported));
        // Confirms that the model has the width the case assumes before the lists that depend on
        // it are compared.
        EXPECT_EQ(scanner.PageFitsMaximumWidth(), test.wide);
        EXPECT_EQ(ChoiceValues(scanner.scanOrientation), test.scan);
        EXPECT_EQ(ChoiceValues(scanner.feedOrientation), test.feed);
        EXPECT_EQ(ChoiceValues(scanner.totalOrientation), test.total);
    }
}

TEST_F(StandardOrientationTags, WithoutOrientationSupportDataOrientationFollowsTheScan) {
    StandardTagDriver& scanner = Start(WideModel({{13000, 0}}));
    scanner.scanOrientation.SetLong(0, 2);
    // The data orientation has a single choice, the current scan orientation. Setting it to 1
    // still works and takes the scan orientation along, so the two cannot drift apart.
    EXPECT_EQ(ChoiceValues(scanner.dataOrientation), std::vector<LONG>{2});
    EXPECT_EQ(scanner.dataOrientation.GetLong(0), 2);
    scanner.dataOrientation.SetLong(0, 1);
    EXPECT_EQ(scanner.scanOrientation.GetLong(0), 1);
    EXPECT_FALSE(scanner.feedOrientation.IsEnabled());
    // The feed tag is disabled here but still has a value to read.
    EXPECT_EQ(scanner.feedOrientation.GetLongCheck(0, false), 1);
}

TEST_F(StandardOrientationTags, ANewOrientationResetsTheArea) {
    StandardTagDriver& scanner = Start(TestModel());
    for (SDKTagBaseC* orientation : {static_cast<SDKTagBaseC*>(&scanner.scanOrientation),
                                     static_cast<SDKTagBaseC*>(&scanner.dataOrientation)}) {
        // Moved off zero again for each tag, so the second reset cannot be mistaken for the first.
        scanner.xPositionInch.SetRational(0, SDKRatC(1, 1));
        orientation->SetLong(0, 1);
        EXPECT_EQ(scanner.xPositionInch.GetRational(0), SDKRatC(0, 1)) << orientation->GetName();
    }
    EXPECT_EQ(ChoiceTexts(scanner.dataOrientation),
              (std::vector<std::string>{"Portrait", "Landscape"}));
}

TEST_F(StandardOrientationTags, ViewsSaveAndRestoreTheTagsBeneath) {
    StandardTagDriver& scanner = Start(WideModel());
    scanner.totalOrientation.SaveValue();
    scanner.totalOrientation.SetLong(0, 6);
    EXPECT_EQ(scanner.totalOrientation.GetLong(0), 6);
    // The view has no value of its own, so restoring it has to put back the page and scan
    // orientations that total 6 changed.
    scanner.totalOrientation.RestoreValue();
    EXPECT_EQ(scanner.totalOrientation.GetLong(0), 1);
    scanner.scanOrientation.SetLong(0, 3);
    // The default of the view acts on the tag beneath: with page orientation 1, feed 1 needs scan
    // 1, so the 3 set above is replaced.
    scanner.feedOrientation.SetDefault();
    EXPECT_EQ(scanner.scanOrientation.GetLong(0), 1);
}

}  // namespace
