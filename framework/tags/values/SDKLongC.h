// The value type of LONG setting tags: one signed 32-bit number. It carries tag values through
// the choices, the choice-modification lists and the tag messages, and converts to and from a
// plain LONG wherever the driver computes with it.
#pragma once

#include <windows.h>

class SDKLongC {
public:
    SDKLongC() = default;
    SDKLongC(LONG value) : m_lValue(value) {}  // NOLINT: a LONG is a valid SDKLongC

    operator LONG() const { return m_lValue; }  // NOLINT: reads as the plain number
    LONG operator=(LONG value) {
        m_lValue = value;
        return value;
    }

private:
    LONG m_lValue = 0;
};
