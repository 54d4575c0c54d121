// The dialog library's binding and the driver's small library helpers.
#include "object/libraries/QorDlgLibrary.h"

#include "files/LoadSharedLibrary.h"
#include "logs/DriverLog.h"

namespace {

// Each conversion looks up its entry point in the module the constructor loaded, and Bind throws
// this LONG before anything is called when the module or the name is missing. The two free
// functions go through the process's one instance, so their callers must expect that throw besides
// the library's own return value.
constexpr LONG LibraryMissing = -4538;

template <class Entry>
Entry Bind(HMODULE module, const char* name) {
    FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
    if (address == nullptr) {
        throw LibraryMissing;
    }
    // Nothing checks the exported function against Entry: signature and calling convention must
    // agree with the library's.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

QorDlgLibrary::QorDlgLibrary() : m_hModule(LoadSharedLibrary(kQorDlgLibrary, nullptr, 0)) {}

QorDlgLibrary::~QorDlgLibrary() {
    if (m_hModule != nullptr) {
        FreeLibrary(m_hModule);
    }
}

LONG QorDlgLibrary::ColorHSVtoRGB(const QorHsvColour* hsv, COLORREF* rgb) const {
    return Bind<ColorHSVtoRGBEntry>(m_hModule, "ColorHSVtoRGB")(hsv, rgb);
}

LONG QorDlgLibrary::ColorRGBtoHSV(COLORREF rgb, QorHsvColour* hsv) const {
    return Bind<ColorRGBtoHSVEntry>(m_hModule, "ColorRGBtoHSV")(rgb, hsv);
}

LONG ColorHSVtoRGBCall(const QorHsvColour* hsv, COLORREF* rgb) {
    return ProcessQorDlgLibrary().ColorHSVtoRGB(hsv, rgb);
}

LONG ColorRGBtoHSVCall(COLORREF rgb, QorHsvColour* hsv) {
    return ProcessQorDlgLibrary().ColorRGBtoHSV(rgb, hsv);
}

int WINAPI DriverLogCallback(LPCSTR text) {
    // A null line is logged as an empty one.
    WriteDriverLog(text != nullptr ? text : "");
    return 0;
}
