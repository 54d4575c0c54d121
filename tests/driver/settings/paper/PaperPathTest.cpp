// The paper path's settings on the maker's driver: which places, types, sides and read pages
// the units offer and how the views read (by capability bits, the flatbed the scanner reports
// and the business-card chute), the set tables that rewrite the tags behind the views, the
// document place the scan flow works with, and the change notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

// The maker's driver with the flatbed the scanner reports and the chute state of the test's
// choosing, which records what it sends to the scan panel.
class PaperDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;

    // The three overrides read and write plain members at call time, so a test can flip a unit's
    // state on a running driver and the next choice list or read follows it.
    bool IsFlatbedReported() override { return flatbedReported; }
    bool IsBizChuteOpened() override { return chuteOpen; }
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.push_back({tag, code}); }

    bool flatbedReported = true;
    bool chuteOpen = false;
    // Holds the tag and code pairs in the order they were sent, from startup on. A test that
    // checks notices clears it just before the step it measures.
    std::vector<std::pair<LONG, LONG>> panelNotices;
};

// Keeps the running driver in the base fixture's `driver` and hands the test a reference of the
// derived type, through which it reaches the two flags and the recorded notices.
class PaperPathTest : public MakerDriverTest {
protected:
    // Builds and starts a driver whose capability 11100 holds the option word. The flatbed flag is
    // set before ApplicationOpen, so startup already sees it. The reference is taken before the
    // pointer moves; the move leaves the object where it is, so the reference holds until `driver`
    // is reset or replaced by another start.
    PaperDriver& StartPaper(LONG optionWord = 0xDCBD, bool flatbed = true) {
        auto owned = std::make_unique<PaperDriver>(TestModel({{11100, optionWord}}));
        PaperDriver& paper = *owned;
        paper.flatbedReported = flatbed;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return paper;
    }
};

// Stores a raw value, as a restored setting leaves it.
void StoreRaw(SDKTagBaseC& tag, LONG value) {
    // The qualified call skips virtual dispatch, so a tag's own SetLong does not run and can
    // neither refuse the value nor rewrite other tags. The cast is unchecked: the tag has to
    // derive from SDKTagLongC.
    static_cast<SDKTagLongC&>(tag).SDKTagLongC::SetLong(0, value);
}

// One row: the units and raw stored values going in, then what the choices and views must read.
// Places are 0 automatic, 1 flatbed and 2 feeder.
struct UnitsCase {
    const char* title;
    LONG optionWord;
    bool flatbed;
    bool chute;
    // May be a place the units do not offer. The feeder-only row stores 0 and expects 2, so the
    // read corrects it without a set.
    LONG storedPlace;
    LONG storedOption;
    std::vector<LONG> placeChoices;
    LONG place;
    // 0 is the automatic place, 2 the flatbed, 3 the feeder's front side and 4 feeder duplex.
    LONG scanType;
    // Built from bits: 32 for the automatic place, 16 for the flatbed, 2 for duplex, 4 for blank
    // skip. The first row's automatic place with duplex therefore reads 32 + 2 = 34.
    LONG scanSide;
    // Coarser than the scan side on the automatic place: the first row's side 34 reads here as 32,
    // since 34 is not among this tag's choices.
    LONG readPage;
    LONG twainPlace;
    LONG twainAuto;
    std::vector<LONG> feederFlatbedChoices;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const UnitsCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// The stored option still counts when the automatic place falls away. With the feeder only, place
// 0 and option 1 (duplex) read as place 2, type 4, side 2; with option 0 the feeder rows read type
// 3, side 0. An open chute takes the flatbed away from the reads, though the place list still
// shows all three.
const UnitsCase kUnitsCases[] = {
    {"both units, automatic place, duplex option",
     0xDCBD,
     true,
     false,
     0,
     1,
     {0, 1, 2},
     0,
     0,
     34,
     32,
     0,
     1,
     {32, 0, 16}},
    {"both units, flatbed", 0xDCBD, true, false, 1, 0, {0, 1, 2}, 1, 2, 16, 16, 1, 0, {32, 0, 16}},
    {"feeder only, automatic stored",
     0xDCBD,
     false,
     false,
     0,
     1,
     {2},
     2,
     4,
     2,
     2,
     2,
     0,
     {32, 0, 16}},
    {"flatbed in the word but not reported",
     0xDCBD,
     false,
     false,
     1,
     0,
     {2},
     2,
     3,
     0,
     0,
     2,
     0,
     {32, 0, 16}},
    {"flatbed with the chute open", 0xDCBD, true, true, 1, 0, {0, 1, 2}, 2, 3, 0, 0, 2, 0, {64}},
    {"flatbed only", 0x0001, true, false, 1, 0, {1}, 1, 2, 16, 16, 1, 0, {32, 0, 16}},
    // TwainDocumentPlace answers the feeder for an automatic place without a flatbed, which its
    // one-value choice (the automatic place) replaces.
    {"no unit", 0x0000, false, false, 0, 0, {0}, 0, 0, 0, 0, 0, 0, {32, 0, 16}},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base
// beside the one PaperPathTest already has.
class PaperUnits : public PaperPathTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(PaperUnits, ChoicesAndViewsFollowTheUnits) {
    const UnitsCase& test = GetParam();
    PaperDriver& paper = StartPaper(test.optionWord, test.flatbed);
    paper.chuteOpen = test.chute;
    // Stored raw because several rows hold a place outside the offered choices, and because a
    // normal set could change the tags behind the views before they are read.
    StoreRaw(paper.DocumentPlace, test.storedPlace);
    StoreRaw(paper.FeederAutomaticOption, test.storedOption);

    EXPECT_EQ(ChoiceValues(paper.DocumentPlace), test.placeChoices);
    EXPECT_EQ(paper.DocumentPlace.GetLong(0), test.place);
    EXPECT_EQ(paper.ScanType.GetLong(0), test.scanType);
    EXPECT_EQ(paper.ScanSide.GetLong(0), test.scanSide);
    EXPECT_EQ(paper.TagReadPage.GetLong(0), test.readPage);
    EXPECT_EQ(paper.TwainDocumentPlace.GetLong(0), test.twainPlace);
    EXPECT_EQ(paper.TwainScanTypeAuto.GetLong(0), test.twainAuto);
    EXPECT_EQ(ChoiceValues(paper.FeederFlatbed), test.feederFlatbedChoices);
}

INSTANTIATE_TEST_SUITE_P(Units, PaperUnits, ::testing::ValuesIn(kUnitsCases),
                         tovex::test::TitleName());

// Pins the full lists, including their order, since the vectors are compared element by element.
TEST_F(PaperPathTest, ChoicesOfTheBothUnitsModel) {
    PaperDriver& paper = StartPaper();
    EXPECT_EQ(ChoiceValues(paper.ScanType), (std::vector<LONG>{0, 2, 3, 4}));
    EXPECT_EQ(ChoiceValues(paper.ScanSide), (std::vector<LONG>{32, 34, 36, 16, 0, 2, 6}));
    EXPECT_EQ(ChoiceValues(paper.TagReadPage), (std::vector<LONG>{32, 16, 0, 2, 6}));
    EXPECT_EQ(ChoiceValues(paper.FeederAutomaticOption), (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(ChoiceValues(paper.FeedOption), (std::vector<LONG>{0, 2, 3}));
    EXPECT_EQ(ChoiceValues(paper.ManualFeedEx), (std::vector<LONG>{0, 2, 3}));
    EXPECT_EQ(ChoiceValues(paper.TwainScanTypeAuto), (std::vector<LONG>{0, 1}));
    // Outside the TWAIN scan dialog only batch mode; the extended mode is disabled.
    EXPECT_EQ(ChoiceValues(paper.TwainScanMode), (std::vector<LONG>{0}));
    EXPECT_FALSE(paper.TwainScanModeEx.IsEnabled());
    // On the flatbed automatic feeding is not offered, and a stored 3 reads as panel feeding.
    StoreRaw(paper.FeedOption, 3);
    // A normal set this time. The raw 3 stays in FeedOption and is merely read as 2 while the
    // flatbed is selected.
    paper.DocumentPlace.SetLong(0, 1);
    EXPECT_EQ(ChoiceValues(paper.FeedOption), (std::vector<LONG>{0, 2}));
    EXPECT_EQ(paper.FeedOption.GetLong(0), 2);
    EXPECT_EQ(ChoiceValues(paper.ManualFeedEx), (std::vector<LONG>{0, 2}));
    paper.DocumentPlace.SetLong(0, 0);
    // The 3 is back without a new set, which proves that the reads on the flatbed did not
    // overwrite the stored value.
    EXPECT_EQ(paper.FeedOption.GetLong(0), 3);
    // The chute open: the manual feeding list is the chute's.
    paper.chuteOpen = true;
    // The place is automatic again, where 3 was offered before, so its absence here comes from the
    // chute and not from the flatbed.
    EXPECT_EQ(ChoiceValues(paper.ManualFeedEx), (std::vector<LONG>{0, 2}));
}

TEST_F(PaperPathTest, FeederAutomaticOptionFollowsTheDriversOwnCapabilities) {
    // A duplex model first, then a simplex one in the same process: each offers its own.
    PaperDriver& duplex = StartPaper();
    EXPECT_EQ(ChoiceValues(duplex.FeederAutomaticOption), (std::vector<LONG>{0, 1, 2}));
    driver->ApplicationClose();
    // From here on `duplex` refers to a destroyed driver and must not be used.
    driver.reset();
    // Clearing bit 0x80 turns 0xDCBD into 0xDC3D and takes choice 1, duplex, away. A list shared
    // between drivers would still show it.
    PaperDriver& simplex = StartPaper(0xDCBD & ~0x80);
    EXPECT_EQ(ChoiceValues(simplex.FeederAutomaticOption), (std::vector<LONG>{0, 2}));
    // Disabled for a place that is not automatic.
    simplex.DocumentPlace.SetLong(0, 2);
    EXPECT_FALSE(simplex.FeederAutomaticOption.IsEnabled());
}

// A set of one tag, then the values of the tags behind it.
struct SetCase {
    const char* title;
    bool scanDialog;
    // Applied in order with the normal SetLong, so these sets rewrite other tags too. A row starts
    // from the state they leave together.
    std::vector<std::pair<const char*, LONG>> before;
    const char* tag;
    // Can be a value the tag refuses or adjusts; the expected list then shows what remains.
    LONG value;
    std::vector<std::pair<const char*, LONG>> expected;
};

void PrintTo(const SetCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// Composite values are split over the tags behind. ScanSide 36 = 32 + 4 gives ScanType 0, blank
// skip 1 and automatic option 2. ScanSide2 leaves out the place, so its 4 on the automatic place
// reads as ScanSide 36. ScanSide 12 = 8 + 4 is no choice and leaves duplex at 2. TagReadPage 33
// loses its lowest bit and reads 32, because reverse order is disabled.
const SetCase kSetCases[] = {
    {"ScanType duplex", false, {}, "ScanType", 4, {{"DocumentPlace", 2}, {"ScanningSide", 1}}},
    {"ScanType feeder after duplex",
     false,
     {{"ScanType", 4}},
     "ScanType",
     3,
     {{"DocumentPlace", 2}, {"ScanningSide", 0}, {"ScanType", 3}}},
    {"ScanType flatbed", false, {}, "ScanType", 2, {{"DocumentPlace", 1}, {"ScanSide", 16}}},
    {"ScanSide folio",
     false,
     {},
     "ScanSide",
     8,
     {{"TagSpreadSize", 1}, {"TagBlankSkip", 0}, {"ScanSide", 8}, {"FeederFlatbed", 0}}},
    {"ScanSide automatic blank skip",
     false,
     {{"ScanType", 3}},
     "ScanSide",
     36,
     {{"ScanType", 0}, {"TagBlankSkip", 1}, {"FeederAutomaticOption", 2}, {"ScanSide", 36}}},
    {"ScanSide invalid value changes nothing",
     false,
     {{"ScanType", 4}},
     "ScanSide",
     12,
     {{"ScanType", 4}, {"ScanSide", 2}}},
    {"ScanSide2 blank skip on the automatic place",
     false,
     {},
     "ScanSide2",
     4,
     {{"ScanSide", 36}, {"ScanSide2", 4}}},
    {"ScanSide2 duplex on the feeder",
     false,
     {{"DocumentPlace", 2}},
     "ScanSide2",
     2,
     {{"ScanSide", 2}, {"ScanType", 4}}},
    {"TagReadPage blank skip front and back",
     false,
     {},
     "TagReadPage",
     6,
     {{"ScanType", 3}, {"TagBlankSkip", 1}, {"TagReadPage", 6}}},
    {"TagReadPage reverse order while ReverseScanType is disabled",
     false,
     {{"ScanType", 3}},
     "TagReadPage",
     33,
     {{"ScanType", 0}, {"ReverseScanType", 0}, {"TagReadPage", 32}}},
    {"FeederFlatbed flatbed",
     false,
     {},
     "FeederFlatbed",
     16,
     {{"ScanSide", 16}, {"DocumentPlace", 1}, {"FeederFlatbed", 16}}},
    {"FeederFlatbed feeder with blank skip",
     false,
     {{"TagBlankSkip", 1}},
     "FeederFlatbed",
     0,
     {{"ScanSide", 6}, {"DocumentPlace", 2}}},
    {"TwainScanModeEx single page",
     true,
     {{"ScanAhead", 1}},
     "TwainScanModeEx",
     2,
     {{"TwainScanMode", 1}, {"ScanAhead", 0}, {"TwainScanModeEx", 2}}},
    {"TwainScanModeEx scan ahead",
     true,
     {},
     "TwainScanModeEx",
     1,
     {{"TwainScanMode", 0}, {"ScanAhead", 1}, {"TwainScanModeEx", 1}}},
    {"TwainScanMode page switches blank skip off",
     true,
     {{"TagBlankSkip", 1}},
     "TwainScanMode",
     1,
     {{"TagBlankSkip", 0}, {"TwainScanMode", 1}}},
    {"ManualFeedEx manual feeding changes nothing on this model",
     false,
     {{"FeedOption", 2}},
     "ManualFeedEx",
     1,
     {{"NotSeparateButton", 0}, {"FeedOption", 2}, {"ManualFeedEx", 2}}},
    {"ManualFeedEx automatic feeding",
     false,
     {},
     "ManualFeedEx",
     3,
     {{"FeedOption", 3}, {"ManualFeedEx", 3}}},
    {"TwainScanTypeAuto 0 from automatic gives the feeder",
     false,
     {},
     "TwainScanTypeAuto",
     0,
     {{"DocumentPlace", 2}}},
    {"TwainScanTypeAuto 0 keeps the flatbed",
     false,
     {{"DocumentPlace", 1}},
     "TwainScanTypeAuto",
     0,
     {{"DocumentPlace", 1}}},
};

class PaperSets : public PaperPathTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PaperSets, SetTablesRewriteTheTagsBehind) {
    const SetCase& test = GetParam();
    PaperDriver& paper = StartPaper();
    // Applies to all rows, after startup has filled the capabilities. The row that writes
    // TagReadPage 33 depends on it.
    paper.m_Caps.m_bReverseScanType = false;
    // Has to precede the sets: outside the scan dialog TwainScanMode offers 0 alone and
    // TwainScanModeEx is disabled.
    paper.m_Lifecycle.m_bScanDialogMode = test.scanDialog;
    for (const auto& [name, value] : test.before) {
        SDKTagBaseC* tag = paper.FindTagByName(name);
        // A misspelt name in the table ends the test here instead of calling through a null
        // pointer.
        ASSERT_NE(tag, nullptr) << name;
        tag->SetLong(0, value);
    }
    SDKTagBaseC* target = paper.FindTagByName(test.tag);
    ASSERT_NE(target, nullptr);
    target->SetLong(0, test.value);
    for (const auto& [name, value] : test.expected) {
        SDKTagBaseC* tag = paper.FindTagByName(name);
        ASSERT_NE(tag, nullptr) << name;
        EXPECT_EQ(tag->GetLong(0), value) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, PaperSets, ::testing::ValuesIn(kSetCases), tovex::test::TitleName());

TEST_F(PaperPathTest, DocumentPlaceInUseFollowsScanType) {
    PaperDriver& paper = StartPaper();
    // Pairs of ScanType and the expected place. Both feeder types, 3 and 4, give place 2. The
    // automatic type comes last, so the part below starts from place 0.
    const std::pair<LONG, LONG> cases[] = {{2, 1}, {4, 2}, {3, 2}, {0, 0}};
    for (const auto& [scanType, inUse] : cases) {
        paper.ScanType.SetLong(0, scanType);
        EXPECT_EQ(paper.DocumentPlaceInUse(), inUse) << scanType;
    }
    // A restored flatbed place with ScanType reading 2.
    paper.DocumentPlace.SaveValue();
    // Saved values come back last in, first out. With 0 saved first and 1 second, the single
    // restore below brings back 1.
    paper.DocumentPlace.SetLong(0, 1);
    paper.DocumentPlace.SaveValue();
    // Moves the tag away from 1, so that the restore has a change to make and the place in use
    // must follow it.
    paper.DocumentPlace.SetLong(0, 0);
    ASSERT_EQ(paper.DocumentPlaceInUse(), 0);
    paper.DocumentPlace.RestoreValue();
    EXPECT_EQ(paper.DocumentPlace.GetLong(0), 1);
    EXPECT_EQ(paper.DocumentPlaceInUse(), 1);
}

TEST_F(PaperPathTest, SpreadSizeTakesTheFlatbedAwayOnlyWithTheSpreadCheck) {
    PaperDriver& paper = StartPaper();
    bool feeder = false;
    bool flatbed = false;
    // The return value is the model's option word; the usable units come back through the two
    // flags.
    EXPECT_EQ(paper.GetDocumentPlaceAbility(&feeder, &flatbed, true), 0xDCBD);
    EXPECT_TRUE(feeder);
    EXPECT_TRUE(flatbed);
    paper.TagSpreadSize.SetLong(0, 1);
    // The flag still holds true from the first call, so a false here shows that the call writes it
    // in both cases.
    paper.GetDocumentPlaceAbility(&feeder, &flatbed, true);
    EXPECT_FALSE(flatbed);
    paper.GetDocumentPlaceAbility(&feeder, &flatbed, false);
    EXPECT_TRUE(flatbed);
    // The choices apply the spread check. Losing the flatbed removes the automatic place as well,
    // so {0, 1, 2} shrinks to {2}.
    EXPECT_EQ(ChoiceValues(paper.DocumentPlace), (std::vector<LONG>{2}));
}

// A tag set to its current value sends nothing and keeps the selected preference; a change
// clears it, and the panel hears of the settings it shows.
struct NoticeCase {
    const char* title;
    const char* tag;
    // Must differ from the value the tag has after startup, or the set would be no change.
    LONG other;
    bool clearsPreference;
    bool notifiesPanel;
};

void PrintTo(const NoticeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const NoticeCase kNoticeCases[] = {
    {"DocumentPlace", "DocumentPlace", 2, true, true},
    {"ScanType", "ScanType", 4, true, true},
    {"ScanningSide", "ScanningSide", 1, true, true},
    {"FeederAutomaticOption", "FeederAutomaticOption", 2, true, false},
    {"FeedOption", "FeedOption", 2, true, false},
    {"ScanSide", "ScanSide", 34, true, true},
    {"TagReadPage", "TagReadPage", 2, true, true},
};

class PaperNotices : public PaperPathTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(PaperNotices, OnlyAChangeIsAnnounced) {
    const NoticeCase& test = GetParam();
    PaperDriver& paper = StartPaper();
    SDKTagBaseC* tag = paper.FindTagByName(test.tag);
    ASSERT_NE(tag, nullptr);
    // A fatal failure inside the helper returns from the helper alone; this wrapper ends the test
    // too.
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    paper.panelNotices.clear();

    tag->SetLong(0, tag->GetLong(0));
    EXPECT_STREQ(paper.UserPreference.GetAscii(), "Mine");
    EXPECT_TRUE(paper.panelNotices.empty());

    tag->SetLong(0, test.other);
    // Makes sure the value was taken, so that a refused set is not mistaken for a missing notice.
    ASSERT_EQ(tag->GetLong(0), test.other);
    EXPECT_EQ(std::string(paper.UserPreference.GetAscii()).empty(), test.clearsPreference);
    if (test.notifiesPanel) {
        ASSERT_FALSE(paper.panelNotices.empty());
        // Compares the last notice only, which leaves room for earlier ones from the same set. The
        // pair is the same for each notifying row and does not tell which tag changed.
        EXPECT_EQ(paper.panelNotices.back(), (std::pair<LONG, LONG>{0x084A, 0x17}));
    } else {
        EXPECT_TRUE(paper.panelNotices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Notices, PaperNotices, ::testing::ValuesIn(kNoticeCases),
                         tovex::test::TitleName());

// A restore announces as a set does: nothing when it brings back the value the tag holds, the
// notices of a change when it brings back another. (The views, ScanType, ScanSide and
// TagReadPage, read the tags behind them, which their own restore leaves alone.)
const NoticeCase kRestoreCases[] = {
    {"DocumentPlace", "DocumentPlace", 2, true, true},
    {"ScanningSide", "ScanningSide", 1, true, true},
    {"FeederAutomaticOption", "FeederAutomaticOption", 2, true, false},
    {"FeedOption", "FeedOption", 2, true, false},
};

class PaperRestoreNotices : public PaperPathTest,
                            public ::testing::WithParamInterface<NoticeCase> {};

// Two saves set up both kinds of restore. For DocumentPlace 0 is saved, then 2 is set and saved.
// The first restore brings back the 2 already held, the second the 0.
TEST_P(PaperRestoreNotices, OnlyARestoreThatChangesTheValueIsAnnounced) {
    const NoticeCase& test = GetParam();
    PaperDriver& paper = StartPaper();
    SDKTagBaseC* tag = paper.FindTagByName(test.tag);
    ASSERT_NE(tag, nullptr);
    const LONG first = tag->GetLong(0);
    ASSERT_NE(first, test.other);
    tag->SaveValue();
    tag->SetLong(0, test.other);
    tag->SaveValue();
    // Selected after the sets above, because a change of value would clear the preference again.
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    paper.panelNotices.clear();

    tag->RestoreValue();
    ASSERT_EQ(tag->GetLong(0), test.other);
    EXPECT_STREQ(paper.UserPreference.GetAscii(), "Mine");
    EXPECT_TRUE(paper.panelNotices.empty());

    tag->RestoreValue();
    ASSERT_EQ(tag->GetLong(0), first);
    EXPECT_EQ(std::string(paper.UserPreference.GetAscii()).empty(), test.clearsPreference);
    if (test.notifiesPanel) {
        // Stricter than the check after a set: the whole list is compared, so the restore must
        // send exactly one notice.
        EXPECT_EQ(paper.panelNotices, (std::vector<std::pair<LONG, LONG>>{{0x084A, 0x17}}));
    } else {
        EXPECT_TRUE(paper.panelNotices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Restores, PaperRestoreNotices, ::testing::ValuesIn(kRestoreCases),
                         tovex::test::TitleName());

TEST_F(PaperPathTest, ManualFeedingFormsOfScanType) {
    PaperDriver& paper = StartPaper();
    paper.ScanType.SetLong(0, 2);
    paper.ManualFeedEx.SetLong(0, 2);
    ASSERT_EQ(paper.ManualFeedEx.GetLong(0), 2);
    // With manual feeding on, this form reports 3, while the plain read of the same tag stays at
    // 2.
    EXPECT_EQ(paper.ScanType.GetLongWithManualFeed(0), 3);
    // A 3 is dropped; a 2 switches manual feeding off first.
    paper.ScanType.SetLongWithManualFeed(0, 3);
    EXPECT_EQ(paper.ScanType.GetLong(0), 2);
    EXPECT_EQ(paper.ManualFeedEx.GetLong(0), 2);
    paper.ScanType.SetLongWithManualFeed(0, 2);
    EXPECT_EQ(paper.ManualFeedEx.GetLong(0), 0);
    EXPECT_EQ(paper.ScanType.GetLongWithManualFeed(0), 2);
}

}  // namespace
