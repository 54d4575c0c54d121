// The add-on manager a start makes: none before the start, and one set up from the model's
// capability values after it (restricted, mode and option flag).
#include "LifeCycleTestSupport.h"
#include "filters/CIPManager.h"

namespace {

class AddOnManagerStart : public FreshMachine {};

TEST_F(AddOnManagerStart, TheStartMakesItFromTheCapabilityValues) {
    struct Case {
        const char* what;
        LONG capability13100, capability13200, capability12050, capability13150;
        bool restricted;
        LONG mode;
    };
    // The switch 12050 restricts the manager only when 13100 is offered, as rows one and two show.
    // In row three 13200 is 3 and the switch is off, and the mode becomes 5, the value of 13150.
    const Case cases[] = {
        {"no add-on offered", 0, 0, 1, 5, false, 1},
        {"13100 offered with switch 12050 on", 1, 0, 1, 5, true, 1},
        {"13200 offered with the option bit, switch off", 0, 3, 0, 5, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SDKCapabilityPair table[] = {
            {-1, 150},
            {13100, c.capability13100},
            {13200, c.capability13200},
            {12050, c.capability12050},
            {13150, c.capability13150},
            {0, 0},
        };
        // The driver reads this local table through a static pointer, so it is set before the
        // first open and the array has to last until the final close of the round.
        LifeCycleTestDriver::capabilityTable = table;
        const PIXHANDLE opened = Open();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(DriverOf(opened).GetIPManager(), nullptr);
        Close(opened);
        const PIXHANDLE handle = OpenAndStart();
        ASSERT_NE(handle, nullptr);
        CIPManager* manager = DriverOf(handle).GetIPManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->IsRestricted(), c.restricted);
        EXPECT_EQ(manager->GetMode(), c.mode);
        Close(handle);
    }
    // The last table has gone out of scope, so the pointer is cleared for later tests.
    LifeCycleTestDriver::capabilityTable = nullptr;
}

}  // namespace
