// Plane-word routing of the line-order fix-up, and the refusal of side queues that do not exist.
#include <gtest/gtest.h>

#include "FixUpLineOrder.h"
#include "IsisDefinitions.h"

namespace {

// Feeds plane words to FixUpLineOrderRouteOf and checks the route, side queue and plane it
// answers, or the error it throws. Words 5 to 8 belong to side queue 1 and lose 4, so 8 becomes
// plane 4, while a negative word is deferred with its sign dropped.
TEST(FixUpLineOrder, RoutesByPlaneWord) {
    using enum FixUpLineOrderRoute;
    const struct {
        int word;
        FixUpLineOrderRoute route;
        int sideQueue, planeWord;
    } cases[] = {
        {-3, Deferred, 0, 3}, {0, PassOn, 0, 0},    {4, PassOn, 0, 4},    {1, Colour, 0, 1},
        {3, Colour, 0, 3},    {5, SideQueue, 1, 1}, {8, SideQueue, 1, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "plane word " << test.word);
        const auto target = FixUpLineOrderRouteOf(test.word);
        EXPECT_EQ(target.route, test.route);
        EXPECT_EQ(target.planeWord, test.planeWord);
        if (test.route == SideQueue) {
            EXPECT_EQ(target.sideQueue, test.sideQueue);
        }
    }
}

TEST(FixUpLineOrder, RefusesWordsBeyondTheSideQueues) {
    // 9 is the first word past side queue 1, whose last is 8.
    for (const int word : {9, 12, 100}) {
        try {
            FixUpLineOrderRouteOf(word);
            ADD_FAILURE() << "plane word " << word << " accepted";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_PARAM);
        }
    }
}

}  // namespace
