// Tag references: a read at index coordinates sees that value set and leaves the index tags
// and the value cache as they were; a write designates one value set or every combination of
// the index tags (the last index tag turning fastest); an error on the way still puts the index
// tags back and switches the cache on again.
#include "tags/TagTestSupport.h"

namespace {

class TagReference : public TagTest {
protected:
    // Each window gets its own value, so a read shows which value set it came from. The tests
    // start at window 0, a set that differs from both sides they address.
    void SetUp() override {
        TagTest::SetUp();
        perWindow.behaviour.indexTagNames = {"Window"};
        Adopt(perWindow);
        perWindow.SetDefault();
        const struct {
            LONG window;
            LONG value;
        } values[] = {{-1, 10}, {0, 20}, {1, 30}};
        for (const auto& entry : values) {
            SetWindow(entry.window);
            // The qualified name calls the SDKTagLongC version directly and skips any override in
            // the fixture tag.
            perWindow.SDKTagLongC::SetLong(0, entry.value);
        }
        SetWindow(0);
    }

    FixtureLongTag perWindow{&driver, "Gamma"};
};

TEST_F(TagReference, AReadAtCoordinatesLeavesTheIndexTagsAndTheCacheAsTheyWere) {
    driver.BeginTagValueCache();
    // Both forms read the same way: converting the reference to LONG, or calling GetLong on it.
    // The check of the Window tag below shows that neither moved it from 0 for good.
    EXPECT_EQ(LONG(perWindow.AtIndex(1)), 30);
    EXPECT_EQ(perWindow.AtIndex(-1).GetLong(0), 10);
    EXPECT_EQ(window.GetLong(0), 0);
    EXPECT_TRUE(driver.IsTagValueCacheOn());
    EXPECT_TRUE(perWindow.IsValueCacheOn());
    // Element reads use the current value set.
    EXPECT_EQ(LONG(perWindow.Element(0)), 20);
    driver.EndTagValueCache();
}

TEST_F(TagReference, TheCacheIsOffDuringTheRead) {
    class CacheWatcher : public FixtureLongTag {
    public:
        using FixtureLongTag::FixtureLongTag;
        LONG GetLong(LONG element) override {
            // Notes the cache state at the moment of the read, which cannot be seen from outside
            // because the cache is on again once the reference has finished.
            cacheSeenOn = GetDriver()->IsTagValueCacheOn();
            return FixtureLongTag::GetLong(element);
        }
        // Starts true, so a false at the end can only come from a read that ran with the cache
        // off.
        bool cacheSeenOn = true;
    } watched(&driver, "Watched");
    watched.behaviour.indexTagNames = {"Window"};
    Adopt(watched);
    driver.BeginTagValueCache();
    watched.AtIndex(1).GetLong(0);
    EXPECT_FALSE(watched.cacheSeenOn);
    EXPECT_TRUE(driver.IsTagValueCacheOn());
    driver.EndTagValueCache();
}

TEST_F(TagReference, WritesDesignateOneValueSetOrEveryCombination) {
    // Assigning to the reference writes through to the tag at that coordinate. The other two
    // windows keep 20 and 30, as the loop below checks.
    perWindow.AtIndex(-1) = 5;
    const struct {
        LONG window;
        LONG value;
    } afterOne[] = {{-1, 5}, {0, 20}, {1, 30}};
    for (const auto& test : afterOne) {
        EXPECT_EQ(perWindow.AtIndex(test.window).GetLong(0), test.value) << test.window;
    }
    perWindow.AllElements() = 7;
    for (LONG side : {-1, 0, 1}) {
        EXPECT_EQ(perWindow.AtIndex(side).GetLong(0), 7) << side;
    }
    EXPECT_EQ(window.GetLong(0), 0);
    // Copying another reference's value.
    perWindow.AtIndex(1) = 40;
    // Copies the value 40 from window 1 to window 0. Window -1 still has the 7 written to all of
    // them, so nothing beyond the target changed.
    perWindow.AtIndex(0).AssignFrom(perWindow.AtIndex(1));
    EXPECT_EQ(perWindow.AtIndex(0).GetLong(0), 40);
    EXPECT_EQ(perWindow.AtIndex(-1).GetLong(0), 7);
}

TEST_F(TagReference, EveryCombinationIsWalkedLastIndexTagFastest) {
    const SDKLongC areas[] = {0, 1};
    FixtureLongTag area(&driver, "Area");
    area.behaviour.makeChoice = [&areas](auto&) {
        return new SDKChoiceListLongC(2, areas, 0, nullptr);
    };
    Adopt(area);
    // Declared before the recorder, which keeps a reference to it.
    std::vector<std::pair<LONG, LONG>> visited;
    class Recorder : public FixtureLongTag {
    public:
        Recorder(SDKDriverBaseC* owner, std::vector<std::pair<LONG, LONG>>& record,
                 SDKTagBaseC& first, SDKTagBaseC& second)
            : FixtureLongTag(owner, "Recorder"),
              m_Record(record),
              m_First(first),
              m_Second(second) {}
        void SetLong(LONG element, LONG value) override {
            // Records where the two index tags stand at each write, then passes the write on so
            // that the value is still stored.
            m_Record.emplace_back(m_First.GetLong(0), m_Second.GetLong(0));
            FixtureLongTag::SetLong(element, value);
        }

    private:
        std::vector<std::pair<LONG, LONG>>& m_Record;
        SDKTagBaseC& m_First;
        SDKTagBaseC& m_Second;
    } recorder(&driver, visited, window, area);
    recorder.behaviour.indexTagNames = {"Window", "Area"};
    Adopt(recorder);
    SetWindow(1);
    area.SetLong(0, 1);
    // This assignment makes a single write, at Window -1 with Area left at 1. The next one makes
    // six, three windows times two areas, so the comparison with the expected walk skips the first
    // record.
    SDKTagRefC(&recorder, 0, SDKTagRefC::Every) = 3;
    SDKTagRefC(&recorder, SDKTagRefC::Every) = 3;
    using Visits = std::vector<std::pair<LONG, LONG>>;
    const Visits expected = {{-1, 0}, {-1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(Visits(visited.begin() + 1, visited.end()), expected);
    // Written at coordinate -1 of the first index tag only, with the other at its value.
    EXPECT_EQ(visited.front(), (std::pair<LONG, LONG>{-1, 1}));
    EXPECT_EQ(window.GetLong(0), 1);
    EXPECT_EQ(area.GetLong(0), 1);
}

TEST_F(TagReference, AnErrorStillPutsTheIndexTagsAndTheCacheBack) {
    class FailingRead : public FixtureLongTag {
    public:
        using FixtureLongTag::FixtureLongTag;
        LONG GetLong(LONG) override { throw PIX_ERR_SOFTWARE; }
    } failing(&driver, "Failing");
    failing.behaviour.indexTagNames = {"Window"};
    Adopt(failing);
    driver.BeginTagValueCache();
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { failing.AtIndex(1).GetLong(0); });
    EXPECT_EQ(window.GetLong(0), 0);
    EXPECT_TRUE(driver.IsTagValueCacheOn());
    driver.EndTagValueCache();

    class FailingWrite : public FixtureLongTag {
    public:
        using FixtureLongTag::FixtureLongTag;
        void SetLong(LONG, LONG) override {
            // Fails at window 0, in the middle of the walk from -1 to 1, when the Window tag has
            // already been moved.
            if (GetDriver()->GetWindowTag()->GetLong(0) == 0) {
                throw PIX_ERR_PARAM;
            }
        }
    } failingWrite(&driver, "FailingWrite");
    failingWrite.behaviour.indexTagNames = {"Window"};
    Adopt(failingWrite);
    // Starts at 1 and not at 0, so finding 1 afterwards shows that the tag was put back and not
    // left where the write failed.
    SetWindow(1);
    ExpectIsisError(PIX_ERR_PARAM, [&] { failingWrite.AllElements() = 4; });
    EXPECT_EQ(window.GetLong(0), 1);
}

TEST_F(TagReference, TextReferencesDesignateTheText) {
    FixtureAsciiTag text(&driver, "Name");
    text.behaviour.indexTagNames = {"Window"};
    Adopt(text);
    text.AtIndex(1) = "front";
    text.AtIndex(-1) = "back";
    EXPECT_STREQ(static_cast<const char*>(text.AtIndex(1)), "front");
    EXPECT_STREQ(text.AtIndex(-1).GetAscii(), "back");
    // The argument of AtIndex selects the value set and not an element, so the reference still
    // reports element 0.
    EXPECT_EQ(text.AtIndex(1).Element(), 0);
    EXPECT_EQ(text.AtIndex(1).Tag(), &text);
}

}  // namespace
