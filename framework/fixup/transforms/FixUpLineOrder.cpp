// Plane-word routing of the line-order fix-up.
#include "fixup/transforms/FixUpLineOrder.h"

#include <limits>

#include "IsisDefinitions.h"

// Sorts a plane word into one of four routes by range, testing the lowest int first because
// negating it would overflow.
FixUpLineOrderTarget FixUpLineOrderRouteOf(int planeWord) {
    if (planeWord < 0) {
        if (planeWord == std::numeric_limits<int>::min()) {
            throw PIX_ERR_PARAM;
        }
        return {FixUpLineOrderRoute::Deferred, 0, -planeWord};
    }
    if (planeWord == 0 || planeWord == 4) {
        return {FixUpLineOrderRoute::PassOn, 0, planeWord};
    }
    if (planeWord <= 3) {
        return {FixUpLineOrderRoute::Colour, 0, planeWord};
    }
    // Word 7 gives queue 6 / 4 = 1 and colour 6 % 4 + 1 = 3; word 9 gives queue 2 and is refused.
    const int sideQueue = (planeWord - 1) / 4;
    if (sideQueue >= FixUpLineOrderSideQueues) {
        throw PIX_ERR_PARAM;
    }
    return {FixUpLineOrderRoute::SideQueue, sideQueue, (planeWord - 1) % 4 + 1};
}
