// CGlyphbitsDll: loading the text-to-bitmap library from the shared folder and rendering.
#include "lld/CGlyphbitsDll.h"

#include "files/LoadSharedLibrary.h"

namespace {

// Loads the text renderer's library, binds four entries by name and passes a rendering request to
// them. Load has to return true before Render, which hands three of the bound pointers on; the
// destructor gives the module back.
template <class Proc>
Proc Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

CGlyphbitsDll::~CGlyphbitsDll() {
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
}

bool CGlyphbitsDll::Load() {
    if (m_hModule == nullptr)
        m_hModule = LoadSharedLibrary(kLibraryName, nullptr, 0);
    if (m_hModule == nullptr)
        return false;
    m_pfnGlyphbits = Bind<GLYPHBITSPROC>(m_hModule, "Glyphbits");
    m_pfnGlyphbitsEx = Bind<GLYPHBITSEXPROC>(m_hModule, "GlyphbitsEx");
    m_pfnGlyphbitsIndirect = Bind<GLYPHBITSINDIRECTPROC>(m_hModule, "GlyphbitsIndirect");
    m_pfnGlyphbitsAuto = Bind<GLYPHBITSAUTOPROC>(m_hModule, "GlyphbitsAuto");
    // One missing entry makes the answer false, yet the module stays in m_hModule: a further Load
    // binds again without loading anew, and the destructor still frees it.
    return m_pfnGlyphbits != nullptr && m_pfnGlyphbitsEx != nullptr &&
           m_pfnGlyphbitsIndirect != nullptr && m_pfnGlyphbitsAuto != nullptr;
}

DWORD CGlyphbitsDll::Render(GlyphbitsParams& params) {
    // The record of this build: a 32-bit size would be refused.
    params.cbSize = GLYPHBITS_PARAMS_SIZE_FULL;
    return GlyphbitsRenderThroughEntries(m_pfnGlyphbitsIndirect, m_pfnGlyphbitsEx, m_pfnGlyphbits,
                                         params, kNotBound);
}
