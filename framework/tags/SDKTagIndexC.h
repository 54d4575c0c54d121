// One index tag of a tag: a tag whose current value selects which of the tag's value sets is in
// use (the Window tag gives a tag one value set per window). The first value and the range come
// from the index tag's choice when the tag is set up.
#pragma once

#include <windows.h>

class SDKTagBaseC;

struct SDKTagIndexC {
    // Number of values the index tag takes: last choice value - first choice value + 1.
    LONG range = 0;
    LONG first = 0;
    LONG choiceCount = 0;
    SDKTagBaseC* tag = nullptr;
};
