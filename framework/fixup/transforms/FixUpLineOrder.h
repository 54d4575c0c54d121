// Where the line-order fix-up sends a data message, by its plane word: deferred until the
// window's end (negative words), passed on (0 and 4), held as one colour of a red-green-blue
// triple (1, 2, 3), or put aside in the second side queue with a colour word (5 to 8). Only two
// side queues exist, so words of 9 and above are refused rather than written past them.
#pragma once

#include <windows.h>

// The side queues a layer keeps; every index FixUpLineOrderRouteOf answers is below this.
constexpr int FixUpLineOrderSideQueues = 2;

enum class FixUpLineOrderRoute { Deferred, PassOn, Colour, SideQueue };

struct FixUpLineOrderTarget {
    FixUpLineOrderRoute route;
    int sideQueue;  // for SideQueue
    int planeWord;  // the word the message carries from here on
};

// PIX_ERR_PARAM for plane words of 9 and above, and for the lowest int, which has no positive
// counterpart.
FixUpLineOrderTarget FixUpLineOrderRouteOf(int planeWord);
