// CGlyphbitsDll: the binding of the text-to-bitmap library (Glyphbits.dll) that renders the
// display's texts. It loads the library from the maker's shared folder and binds its four
// entries by name; a request goes to GlyphbitsIndirect with the record sized for this build
// (GLYPHBITS_PARAMS_SIZE_FULL), else to GlyphbitsEx or Glyphbits with the record's fields. One
// binding is made for each rendering and frees the library when it goes.
#pragma once

#include "Glyphbits.h"
#include "windows.h"

class CGlyphbitsDll {
public:
    static constexpr const char* kLibraryName = "Glyphbits.dll";
    // The answer when no entry can render.
    static constexpr DWORD kNotBound = 5;

    CGlyphbitsDll() = default;
    ~CGlyphbitsDll();
    CGlyphbitsDll(const CGlyphbitsDll&) = delete;
    CGlyphbitsDll& operator=(const CGlyphbitsDll&) = delete;

    // True only when the library loaded and all four entries are bound.
    bool Load();
    // Renders the request (its cbSize is set here): 0 when the whole text fitted, else the
    // renderer's answer.
    DWORD Render(GlyphbitsParams& params);

private:
    HMODULE m_hModule = nullptr;
    GLYPHBITSPROC m_pfnGlyphbits = nullptr;
    GLYPHBITSEXPROC m_pfnGlyphbitsEx = nullptr;
    GLYPHBITSINDIRECTPROC m_pfnGlyphbitsIndirect = nullptr;
    GLYPHBITSAUTOPROC m_pfnGlyphbitsAuto = nullptr;
};
