// The maker's driver class with its tag members: built in the order of the member table and
// registered in that order, opened, started and closed, destroyed in the reverse order; a
// member its driver cannot register fails the construction with PIX_ERR_NOMEM and unwinds the
// members built before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FailingAllocation.h"
#include "MakerDriverTestSupport.h"
#include "object/lifecycle/DriverList.h"
#include "settings/members/DriverMemberObserver.h"

namespace {

// What the observer saw: the positions built and destroyed, in order.
struct MemberEvents {
    std::vector<size_t> built;
    std::vector<size_t> destroyed;
    // Arms an allocation failure once the tag list is full after this many members (0: never).
    size_t failAfter = 0;
};

MemberEvents* events = nullptr;

void Observe(size_t position, SDKTagBaseC& member, bool built) {
    if (events == nullptr) {
        return;
    }
    (built ? events->built : events->destroyed).push_back(position);
    if (built && events->failAfter != 0 && position + 1 >= events->failAfter) {
        // The next registration needs a larger tag list once the list is full.
        const auto& list = member.GetDriver()->TagList();
        if (list.size() == list.capacity()) {
            events->failAfter = 0;
            FailNextAllocation();
        }
    }
}

class DriverMemberLife : public MakerDriverTest {
protected:
    void SetUp() override {
        MakerDriverTest::SetUp();
        events = &m_Events;
        SetDriverMemberObserver(Observe);
    }
    void TearDown() override {
        driver.reset();
        SetDriverMemberObserver(nullptr);
        events = nullptr;
        DisarmAllocationFailure();
        MakerDriverTest::TearDown();
    }

    MemberEvents m_Events;
};

std::vector<size_t> Ascending(size_t count) {
    std::vector<size_t> positions(count);
    for (size_t position = 0; position < count; ++position) {
        positions[position] = position;
    }
    return positions;
}

TEST_F(DriverMemberLife, BuiltInOrderOpenedStartedClosedAndDestroyedInReverse) {
    Build();
    EXPECT_EQ(m_Events.built, Ascending(278));
    const auto& list = driver->TagList();
    ASSERT_EQ(list.size(), 278u);
    for (size_t position = 0; position < list.size(); ++position) {
        EXPECT_STREQ(list[position].tag->GetName(), DriverMembers[position].name);
        EXPECT_EQ(list[position].tag->GetType(), static_cast<LONG>(DriverMembers[position].kind))
            << DriverMembers[position].name;
    }
    EXPECT_STREQ(list.front().tag->GetName(), "Configurations");
    EXPECT_STREQ(list[119].tag->GetName(), "GammaColor");  // the 120th
    EXPECT_STREQ(list.back().tag->GetName(), "ScannerConnected");
    EXPECT_EQ(list[14].tag, &driver->Window);

    driver->ApplicationOpen();
    driver->ApplicationStart();
    EXPECT_TRUE(driver->IsStarted());
    driver->ApplicationClose();
    EXPECT_TRUE(m_Events.destroyed.empty());

    driver.reset();
    std::vector<size_t> reverse = Ascending(278);
    std::reverse(reverse.begin(), reverse.end());
    EXPECT_EQ(m_Events.destroyed, reverse);
}

TEST_F(DriverMemberLife, AMemberTheTagListCannotTakeFailsTheConstructionAndUnwinds) {
    const LONG listed = g_DriverList.GetCount();
    m_Events.failAfter = 200;
    ExpectIsisFailure(PIX_ERR_NOMEM, [this] { Build(); });
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(g_DriverList.GetCount(), listed);
    ASSERT_FALSE(m_Events.built.empty());
    const size_t built = m_Events.built.size();
    EXPECT_GE(built, 200u);
    EXPECT_LT(built, 278u);
    EXPECT_EQ(m_Events.built, Ascending(built));
    std::vector<size_t> reverse = Ascending(built);
    std::reverse(reverse.begin(), reverse.end());
    EXPECT_EQ(m_Events.destroyed, reverse);
    EXPECT_FALSE(DisarmAllocationFailure());
}

}  // namespace
