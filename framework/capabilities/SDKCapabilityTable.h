// One entry of a model's capability table: a key and its value. Text keys (bit 0x80000000)
// carry the address of a text, so the value is pointer-sized; every other value is a signed
// 32-bit number held in it. A key of 0 ends the table, -1 starts a section, -2 is free.
#pragma once

#include <windows.h>

struct SDKCapabilityPair {
    LONG key;
    LONG_PTR value;
};

constexpr LONG SDKCapabilityTextKeyBit = static_cast<LONG>(0x80000000u);
