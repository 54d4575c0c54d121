// The maker's dialog library qordlg.dll, held loaded from the maker's shared folder for the
// process's life, and the driver's colour conversions through it. A conversion binds its entry
// point at each call; without the library or the entry point it fails with -4538.
#pragma once

#include <windows.h>

#include "QorDlgInterface.h"

class QorDlgLibrary {
public:
    // Loads the library through the shared-folder loader (null module when it is missing).
    QorDlgLibrary();
    ~QorDlgLibrary();
    QorDlgLibrary(const QorDlgLibrary&) = delete;
    QorDlgLibrary& operator=(const QorDlgLibrary&) = delete;

    HMODULE GetModule() const { return m_hModule; }
    // The library's answers; -4538 is thrown without the library or its entry point.
    LONG ColorHSVtoRGB(const QorHsvColour* hsv, COLORREF* rgb) const;
    LONG ColorRGBtoHSV(COLORREF rgb, QorHsvColour* hsv) const;

private:
    HMODULE m_hModule;
};

// The process's dialog library, built when the driver library is loaded.
QorDlgLibrary& ProcessQorDlgLibrary();

// The colour conversions of the driver's common code, through the process's dialog library.
LONG ColorHSVtoRGBCall(const QorHsvColour* hsv, COLORREF* rgb);
LONG ColorRGBtoHSVCall(COLORREF rgb, QorHsvColour* hsv);

// The line call-back the driver hands to the panel library's memory map dump: each line goes
// to the driver log. Always 0.
int WINAPI DriverLogCallback(LPCSTR text);
