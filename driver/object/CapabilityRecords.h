// The shapes of the driver's capability records that are not a plain range: a flag with one
// value, and a range of rationals. The open gives every record its starting value
// (object/lifecycle/NewDriver.cpp); the model class replaces what its scanner has.
#pragma once

#include <windows.h>

#include "tags/values/SDKRatC.h"

// A function the model offers or not, with the one value the settings read with it.
struct FlagValueCapability {
    bool bOffered = false;
    LONG lValue = 0;
};

// A range of rationals: whether it is offered, its minimum, maximum and default.
struct RationalCapability {
    bool bOffered = false;
    SDKRatC Min{0, 1};
    SDKRatC Max{0, 1};
    SDKRatC Default{0, 1};
};

// One optional capability of a model: whether it is offered, its range, default and the value
// a disabled setting reports.
struct RangeCapability {
    bool bOffered = false;
    LONG lMin = 0;
    LONG lMax = 0;
    LONG lDefault = 0;
    LONG lDisabled = 0;
};

// A range of whole values with its step: its minimum, maximum, default and step (the blank-skip
// level).
struct LevelCapability {
    LONG lMin = 0;
    LONG lMax = 0;
    LONG lDefault = 0;
    LONG lStep = 1;
};
