// One entry of a text choice list: the text, and two numbers whose meaning belongs to the list
// that holds the item (for example the value a device entry stands for).
#pragma once

#include <windows.h>

#include "tags/values/SDKAsciiC.h"

class SDKAsciiChoiceItemC {
public:
    SDKAsciiChoiceItemC() = default;
    SDKAsciiChoiceItemC(const char* itemText) : text(itemText) {}  // NOLINT: a text is an item
    SDKAsciiChoiceItemC(const char* itemText, LONG itemValue, LONG itemExtra)
        : text(itemText), value(itemValue), extra(itemExtra) {}

    SDKAsciiC text;
    LONG value = 0;
    LONG extra = 0;
};
