// The colour conversions of the maker's dialog library qordlg.dll, as the driver calls them:
// hue 0 to 359 degrees, saturation and value 0 to 255, and an RGB colour in a COLORREF.
#pragma once

#include "windows.h"

struct QorHsvColour {
    LONG lHue;
    LONG lSaturation;
    LONG lValue;
};

inline constexpr LPCSTR kQorDlgLibrary = "qordlg.dll";

// 0 on success; -1 for a null argument or a value out of its range.
using ColorHSVtoRGBEntry = LONG(WINAPI*)(const QorHsvColour* hsv, COLORREF* rgb);
using ColorRGBtoHSVEntry = LONG(WINAPI*)(COLORREF rgb, QorHsvColour* hsv);
