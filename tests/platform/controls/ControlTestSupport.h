// What the control tests share: running the thread's messages (and so the script of input)
// until none is left, and a system colour as the pixels of a picture hold it.
#pragma once

#include <cstdint>

#include "windows.h"

inline void PumpControlMessages() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

inline std::uint32_t PixelOfSystemColour(int index) {
    const COLORREF colour = GetSysColor(index);
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}
