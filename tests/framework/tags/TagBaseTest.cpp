// The tag base class: its kit defaults, index tags that give a tag one value set per index
// combination (the first index tag varying fastest), the Window rule (both sides at 0: reads
// from the front, writes to both sides; tags without per-window values locked while a side is
// addressed), the scan thread's value cache, and defaults set for every value set.
#include <string>

#include "tags/TagTestSupport.h"
#include "tags/values/SDKChoiceOneC.h"

namespace {

// Overrides only the id and passes no driver to the base, so everything else the tests read from
// such a tag is SDKTagBaseC's own answer.
class BareTag : public SDKTagBaseC {
public:
    explicit BareTag(WORD id) : m_wId(id) {}
    WORD GetTagID() override { return m_wId; }

private:
    WORD m_wId;
};

using TagBase = TagTest;

// The two tags differ only in their id. An id of 0 counts as having none, so that tag is not
// saveable. RefreshTagIds runs once both are registered, before the first look-up by id.
TEST_F(TagBase, IdDecidesLookUpAndSaving) {
    BareTag numbered(0x0601);
    BareTag named(0);
    driver.Register(&numbered);
    driver.Register(&named);
    driver.RefreshTagIds();
    EXPECT_EQ(driver.FindTag(0x0601), &numbered);
    EXPECT_EQ(numbered.GetShortTagID(), 0x0601);
    EXPECT_TRUE(numbered.IsSaveable());
    EXPECT_EQ(named.GetShortTagID(), 0);
    EXPECT_FALSE(named.IsSaveable());
}

// The tag has neither driver nor choice. GetRational and UserGetRational have different defaults,
// 1/1 and 0/1. SDKRatC compares cross products, so these checks fix the value and not the stored
// fields.
TEST_F(TagBase, KitDefaultsAnswerHarmlessValues) {
    BareTag tag(0);
    EXPECT_STREQ(tag.GetName(), "bad; from SDKTagBaseC\n");
    EXPECT_EQ(tag.GetType(), SDKTagTypeLong);
    EXPECT_EQ(tag.GetLong(0), 1);
    EXPECT_EQ(tag.GetLongCheck(0, false), 1);
    EXPECT_EQ(tag.GetRational(0), SDKRatC(1, 1));
    EXPECT_EQ(tag.UserGetRational(0), SDKRatC(0, 1));
    EXPECT_STREQ(tag.GetAscii(), "bad");
    EXPECT_STREQ(tag.GetDisabledAscii(), "bad; called SDKTagBaseC::GetDisabledAscii");
    EXPECT_EQ(tag.GetLength(), 1);
    EXPECT_EQ(tag.GetVersionIndex(), 0);
    EXPECT_EQ(tag.GetTextColor(), 0xFF010101u);
    EXPECT_TRUE(tag.IsSticky() && tag.IsEnabled() && tag.IsVisible() && tag.NeedsRefresh());
    EXPECT_FALSE(tag.IsCacheable());
    EXPECT_FALSE(tag.GetChoice());
    // Without a choice, what needs one fails instead of crashing.
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { tag.GetLongDefault(0); });
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { tag.GetDefaultLength(); });
    // Nor are there value texts to show or parse.
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { tag.GetValueText(0, 0); });
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { tag.SetValueText("1", 0); });
}

// Index tags A (1..3) and B (0..1): six value sets, A turning fastest.
TEST_F(TagBase, IndexTagsSelectTheValueSet) {
    // Declared before the tags because the choice made for B is given a pointer to this array.
    const SDKLongC bValues[] = {0, 1};
    FixtureLongTag indexA(&driver, "A");
    indexA.behaviour.makeChoice = [](auto&) { return new SDKChoiceRangeC(1, 3, 1, 1, 1, nullptr); };
    FixtureLongTag indexB(&driver, "B");
    indexB.behaviour.makeChoice = [&bValues](auto&) {
        return new SDKChoiceListLongC(2, bValues, 0, nullptr);
    };
    FixtureLongTag indexed(&driver, "Indexed");
    indexed.behaviour.indexTagNames = {"a", "B"};  // names are found without regard to case
    // The index tags go in before the tag that names them, since setting up a tag fails with
    // PIX_ERR_NOTAG when an index tag cannot be found.
    Adopt(indexA);
    Adopt(indexB);
    Adopt(indexed);
    // Three values of A times two of B give six sets. A's entry is checked by the first value and
    // size of its range, B's by the number of its choices.
    EXPECT_EQ(indexed.GetIndexMax(), 6);
    EXPECT_EQ(indexed.GetIndexTagCount(), 2);
    EXPECT_EQ(indexed.GetIndexEntry(0).first, 1);
    EXPECT_EQ(indexed.GetIndexEntry(0).range, 3);
    EXPECT_EQ(indexed.GetIndexEntry(1).choiceCount, 2);
    EXPECT_FALSE(indexed.IsPerWindow());

    const struct {
        LONG a, b, set;
    } cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {1, 1, 3}, {2, 1, 4}, {3, 1, 5}};
    for (const auto& test : cases) {
        indexA.SetLong(0, test.a);
        indexB.SetLong(0, test.b);
        // The set number is (a - 1) + 3 * b: for a = 2 and b = 1 that is 1 + 3 = 4.
        EXPECT_EQ(indexed.GetVersionIndex(), test.set);
        indexed.SetLong(0, 100 + test.set);
    }
    // A second pass does the reading, after all six sets are written. Two combinations sharing a
    // set would then show up, because the later write would have replaced the earlier value.
    for (const auto& test : cases) {
        indexA.SetLong(0, test.a);
        indexB.SetLong(0, test.b);
        EXPECT_EQ(indexed.GetLong(0), 100 + test.set);
    }
    // An index value outside its range selects no value set.
    indexA.SetLong(0, 4);
    // Storing 4 in A raised no error, although its range ends at 3. The error comes when the
    // dependent tag works out its value set, so both asking for the set and writing to it fail.
    ExpectIsisError(PIX_ERR_PARAM, [&] { indexed.GetVersionIndex(); });
    ExpectIsisError(PIX_ERR_PARAM, [&] { indexed.SetLong(0, 1); });
}

TEST_F(TagBase, SetUpFailsForAnIndexTagItCannotUse) {
    FixtureLongTag missing(&driver, "Orphan");
    missing.behaviour.indexTagNames = {"NoSuchTag"};
    driver.Register(&missing);
    // Register accepts the tag; the missing name is reported by Initialize, which is where index
    // tags are looked up.
    ExpectIsisError(PIX_ERR_NOTAG, [&] { missing.Initialize(); });

    FixtureLongTag inverted(&driver, "Inverted");
    // The minimum 5 lies above the maximum 1. Such a range still counts as one choice, so the
    // dependent tag below gets one value set instead of an error.
    inverted.behaviour.makeChoice = [](auto&) {
        return new SDKChoiceRangeC(5, 1, 1, 5, 1, nullptr);
    };
    FixtureLongTag onInverted(&driver, "OnInverted");
    onInverted.behaviour.indexTagNames = {"Inverted"};
    Adopt(inverted);
    driver.Register(&onInverted);
    EXPECT_NO_THROW(onInverted.Initialize());  // an inverted range offers its minimum alone
    EXPECT_EQ(onInverted.GetIndexMax(), 1);

    FixtureLongTag withoutDriver(nullptr, "Loose");
    withoutDriver.behaviour.indexTagNames = {"Window"};
    // Without a driver there is nowhere to look a name up, so even "Window" fails, and with
    // PIX_ERR_SOFTWARE instead of the PIX_ERR_NOTAG of an unknown name.
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { withoutDriver.Initialize(); });
}

// One tag has Window among its index tags and the other does not. At -1 and 1 a single side is
// addressed, which the plain tag cannot represent, so it is locked; at 0 it is free again. The
// per-window tag is never locked here, and only at 0 does it report both sides.
TEST_F(TagBase, WindowRuleLocksTagsWithoutPerWindowValues) {
    FixtureLongTag perWindow(&driver, "PerWindow");
    perWindow.behaviour.indexTagNames = {"Window"};
    FixtureLongTag plain(&driver, "Plain");
    Adopt(perWindow);
    Adopt(plain);
    EXPECT_TRUE(perWindow.IsPerWindow());
    EXPECT_EQ(perWindow.GetIndexMax(), 3);
    const struct {
        LONG window;
        bool bothSides;
        bool locked;
    } cases[] = {{-1, false, true}, {0, true, false}, {1, false, true}};
    for (const auto& test : cases) {
        SetWindow(test.window);
        EXPECT_EQ(perWindow.IsBothSides(), test.bothSides) << test.window;
        EXPECT_FALSE(perWindow.IsLocked());
        EXPECT_EQ(plain.IsLocked(), test.locked) << test.window;
        EXPECT_FALSE(plain.IsBothSides());
        EXPECT_EQ(plain.GetVersionIndex(), 0);
    }
    // Windows 1 and 0 gave locked and both sides in the loop above. With no Window tag known to
    // the driver, the same two values change neither answer.
    driver.UseWindowTag(nullptr);  // a driver without Window tag: neither rule applies
    SetWindow(1);
    EXPECT_FALSE(plain.IsLocked());
    SetWindow(0);
    EXPECT_FALSE(perWindow.IsBothSides());
}

// Goes through the cache in four stages: first fetch, repeated read, flush, and cache switched
// off. The driverReads counter tells a fetched value from a cached one, which the value alone
// could not do for the uncached tag.
TEST_F(TagBase, ValueCacheFetchesOncePerPeriodOnTheScanThread) {
    FixtureLongTag cached(&driver, "Cached");
    cached.behaviour.cacheable = true;
    FixtureLongTag uncached(&driver, "Uncached");
    Adopt(cached).SetLong(0, 5);
    Adopt(uncached).SetLong(0, 6);
    // On the scan thread GetLongCheck with false goes through the driver read, which is what
    // driverReads counts. The initial values are stored before this point.
    driver.BecomeScanThread(false);

    driver.BeginTagValueCache();
    EXPECT_TRUE(driver.IsTagValueCacheOn());
    EXPECT_EQ(cached.GetLongCheck(0, false), 5);
    cached.SetLong(0, 7);
    // SetLong stores 7 but does not touch the cached 5, so one page sees one value throughout. The
    // counter stays at 1 for both reads.
    EXPECT_EQ(cached.GetLongCheck(0, false), 5);  // the page's value
    EXPECT_EQ(cached.behaviour.driverReads, 1);
    EXPECT_EQ(uncached.GetLongCheck(0, false), 6);
    EXPECT_EQ(uncached.GetLongCheck(0, false), 6);
    // The cache is on, but this tag is not cacheable, so each of the two reads fetches.
    EXPECT_EQ(uncached.behaviour.driverReads, 2);
    driver.FlushTagValueCache();
    // The flush makes the next read fetch again, so the 7 stored earlier appears and the count
    // goes from 1 to 2.
    EXPECT_EQ(cached.GetLongCheck(0, false), 7);
    EXPECT_EQ(cached.behaviour.driverReads, 2);

    driver.EndTagValueCache();
    EXPECT_FALSE(driver.IsTagValueCacheOn());
    EXPECT_EQ(cached.GetLongCheck(0, false), 7);
    EXPECT_EQ(cached.GetLongCheck(0, false), 7);
    // With the cache off the two reads both fetch, taking the count from 2 to 4.
    EXPECT_EQ(cached.behaviour.driverReads, 4);
    // The driver's own read never takes the scan-thread path.
    EXPECT_EQ(cached.GetLongCheck(0, true), 7);
    EXPECT_EQ(cached.behaviour.driverReads, 4);
    driver.EndScan();
}

TEST_F(TagBase, SetDefaultGivesEveryWindowItsDefaultUnderTheBulkFlag) {
    const SDKLongC values[] = {100, 200, 300};
    // Starts true and turns false for good as soon as one choice is made outside the bulk flag. It
    // would also stay true if no choice were made, but the default 200 read at the end rules that
    // out.
    bool bulkSeen = true;
    FixtureLongTag tag(&driver, "Defaulted");
    tag.behaviour.indexTagNames = {"Window"};
    tag.behaviour.makeChoice = [&](auto&) {
        bulkSeen = bulkSeen && driver.IsBulkSetting();
        return new SDKChoiceListLongC(3, values, 200, nullptr);
    };
    Adopt(tag);
    for (LONG side : {-1, 0, 1}) {
        SetWindow(side);
        // Two elements are set up in each window, so a length of 1 afterwards shows that the
        // default also decides the number of elements and does not merely overwrite the first.
        tag.SetLength(2);
        tag.SetLong(1, 9);
    }
    SetWindow(-1);
    tag.SetDefault();
    EXPECT_TRUE(bulkSeen);
    EXPECT_FALSE(driver.IsBulkSetting());
    EXPECT_EQ(window.GetLong(0), -1);  // the walk put the Window tag back
    for (LONG side : {-1, 0, 1}) {
        SetWindow(side);
        EXPECT_EQ(tag.GetLength(), 1) << side;
        EXPECT_EQ(tag.GetLong(0), 200) << side;
    }
}

TEST_F(TagBase, SetDefaultSwallowsAnErrorAndPutsEverythingBack) {
    int choicesMade = 0;
    FixtureLongTag tag(&driver, "Failing");
    tag.behaviour.indexTagNames = {"Window"};
    tag.behaviour.makeChoice = [&](auto&) -> SDKChoiceBaseC* {
        // The walk makes one choice per window, beginning at -1, so the second call belongs to
        // window 0. Window -1 already has its default 4 by then, and window 0 keeps the 0 it had.
        if (++choicesMade == 2) {
            throw PIX_ERR_NOTREADY;  // fails on the second window
        }
        return new SDKChoiceOneLongC(4);
    };
    Adopt(tag);
    // The starting window differs from window 0, where the walk breaks off, so reading 1
    // afterwards shows that the Window tag was put back.
    SetWindow(1);
    driver.SetBulkSetting(false);
    EXPECT_NO_THROW(tag.SetDefault());
    EXPECT_FALSE(driver.IsBulkSetting());
    EXPECT_EQ(window.GetLong(0), 1);
    SetWindow(-1);
    EXPECT_EQ(tag.GetLong(0), 4);  // the window before the failure got its default
    SetWindow(0);
    EXPECT_EQ(tag.GetLong(0), 0);
}

// The same rule for the three value kinds.
struct LongKind {
    using Tag = FixtureLongTag;
    using Value = LONG;
    // Different arguments give different values, so the tests can tell by number which window a
    // value was stored for.
    static Value Sample(int which) { return 10 * which; }
    static bool BulkWritesBothSides() { return true; }
    static void Store(Tag& tag, Value value) { tag.SetLong(0, value); }
    static Value Load(Tag& tag) { return tag.GetLong(0); }
    static Value CheckedRead(Tag& tag) { return tag.GetLongCheck(0, false); }
    static void CheckedWrite(Tag& tag, Value value) { tag.SetLongCheck(0, value); }
};

struct RationalKind {
    using Tag = FixtureRatTag;
    using Value = SDKRatC;
    static Value Sample(int which) { return SDKRatC(which, 3); }
    // Under the bulk-setting flag a rational goes to the current window alone.
    static bool BulkWritesBothSides() { return false; }
    static void Store(Tag& tag, const Value& value) { tag.SetRational(0, value); }
    static Value Load(Tag& tag) { return tag.GetRational(0); }
    static Value CheckedRead(Tag& tag) { return tag.GetRationalCheck(0, false); }
    static void CheckedWrite(Tag& tag, const Value& value) { tag.SetRationalCheck(0, value); }
};

// Value is a std::string, so a loaded text is a copy of its own. It is compared by content and
// stays as it was when the tag is read or written again.
struct TextKind {
    using Tag = FixtureAsciiTag;
    using Value = std::string;
    static Value Sample(int which) { return "text " + std::to_string(which); }
    static bool BulkWritesBothSides() { return true; }
    static void Store(Tag& tag, const Value& value) { tag.SetAscii(value.c_str()); }
    static Value Load(Tag& tag) { return tag.GetAscii(); }
    static Value CheckedRead(Tag& tag) { return tag.GetAsciiCheck(false); }
    static void CheckedWrite(Tag& tag, const Value& value) { tag.SetAsciiCheck(value.c_str()); }
};

// Each test of this fixture runs once per kind. Kind supplies the tag type, the sample values and
// both ways of access: Store and Load work on the current value set, the checked calls apply the
// Window rule.
template <class Kind>
class BothSides : public TagTest {
protected:
    void SetUp() override {
        TagTest::SetUp();
        tag.behaviour.indexTagNames = {"Window"};
        Adopt(tag);
        for (int side : {-1, 0, 1}) {
            SetWindow(side);
            Kind::Store(tag, Kind::Sample(side + 2));  // back 1, both 2, front 3
        }
        SetWindow(0);
    }
    // Uses the unchecked Load, so window 0 gives its own set and not the front's. It leaves Window
    // at 0 whatever it was before, which matters to a test that addresses one side.
    typename Kind::Value ValueOfWindow(LONG side) {
        SetWindow(side);
        const auto value = Kind::Load(tag);
        SetWindow(0);
        return value;
    }

    typename Kind::Tag tag{&this->driver, "Sided"};
};

using Kinds = ::testing::Types<LongKind, RationalKind, TextKind>;
TYPED_TEST_SUITE(BothSides, Kinds);

TYPED_TEST(BothSides, ReadsTheFrontAndWritesBothSides) {
    using Kind = TypeParam;
    // Window is 0 here, yet the checked read gives the front's sample 3 and not the 2 stored in
    // the set of window 0.
    EXPECT_EQ(Kind::CheckedRead(this->tag), Kind::Sample(3));
    EXPECT_EQ(this->window.GetLong(0), 0);
    Kind::CheckedWrite(this->tag, Kind::Sample(7));
    EXPECT_EQ(this->window.GetLong(0), 0);
    EXPECT_EQ(this->ValueOfWindow(1), Kind::Sample(7));
    EXPECT_EQ(this->ValueOfWindow(-1), Kind::Sample(7));
    EXPECT_EQ(this->ValueOfWindow(0), Kind::Sample(2));  // the both-sides set is never used

    // Under the bulk flag long and text tags still write to both sides. A rational goes to the set
    // of window 0 alone, so the two comparisons below have opposite outcomes for it.
    this->driver.SetBulkSetting(true);
    Kind::CheckedWrite(this->tag, Kind::Sample(8));
    this->driver.SetBulkSetting(false);
    EXPECT_EQ(this->ValueOfWindow(-1) == Kind::Sample(8), Kind::BulkWritesBothSides());
    EXPECT_EQ(this->ValueOfWindow(0) == Kind::Sample(8), !Kind::BulkWritesBothSides());
}

TYPED_TEST(BothSides, AFailedWritePutsTheWindowBack) {
    using Kind = TypeParam;
    this->tag.behaviour.userSetThrows = PIX_ERR_NOTREADY;
    // The write reaches the front first and fails on the back. The front therefore keeps the new
    // sample 7 and the back its old sample 1: a failed write is not undone on the side already
    // written.
    this->tag.behaviour.userSetThrowsOnWindow = -1;
    ExpectIsisError(PIX_ERR_NOTREADY, [this] { Kind::CheckedWrite(this->tag, Kind::Sample(7)); });
    EXPECT_EQ(this->window.GetLong(0), 0);
    EXPECT_EQ(this->ValueOfWindow(1), Kind::Sample(7));
    EXPECT_EQ(this->ValueOfWindow(-1), Kind::Sample(1));
}

TYPED_TEST(BothSides, OneSideAddressedWritesThatSideOnly) {
    using Kind = TypeParam;
    this->SetWindow(-1);
    Kind::CheckedWrite(this->tag, Kind::Sample(9));
    // With one side addressed the checked read takes that side too, here the back, and not the
    // front as it does at window 0.
    EXPECT_EQ(Kind::CheckedRead(this->tag), Kind::Sample(9));
    EXPECT_EQ(this->ValueOfWindow(1), Kind::Sample(3));
}

}  // namespace
