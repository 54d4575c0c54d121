// The Tovex's one-bit display: the binding of the text-to-bitmap library that draws a picture
// and a text for it, and the SEND(10) of type 0x84, identification 100, with the 1,285-byte
// display record (a 5-byte header, then 32 rows of 40 bytes, top row first, most significant bit
// leftmost, 1 = ink).
#pragma once

#include <windows.h>

#include "Glyphbits.h"
#include "devicecommands/SDKCmdC.h"

namespace VobDisplay {

inline constexpr size_t HeaderBytes = 5;
inline constexpr size_t Rows = 32;
inline constexpr size_t RowBytes = 40;
inline constexpr size_t RecordBytes = HeaderBytes + Rows * RowBytes;
static_assert(RecordBytes == 1285);

class SendCDB : public SDKCmdC {
public:
    SendCDB()
        : SDKCmdC("SendCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x84),
                   SDKCmdFieldC::Raw("reserved_3", 1),
                   SDKCmdFieldC::Word("TransferIdentification", 100),
                   SDKCmdFieldC::Triple("TransferLength", static_cast<DWORD>(RecordBytes)),
                   SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("VenderUnique", 0xC0),
                   SDKCmdFieldC::Bits("Flag", 0x02), SDKCmdFieldC::Bits("Link", 0x01)}) {}
};

}  // namespace VobDisplay

// The text-to-bitmap library (Glyphbits.dll from the shared folder) for one drawing: loaded by
// Load, freed when the binding goes. A request goes to GlyphbitsIndirect, else to GlyphbitsEx with
// the record's fields, else to Glyphbits without the picture; with no entry bound the answer is
// NotBound.
class GlyphbitsBinding {
public:
    static constexpr DWORD NotBound = 5;

    GlyphbitsBinding() = default;
    ~GlyphbitsBinding();
    GlyphbitsBinding(const GlyphbitsBinding&) = delete;
    GlyphbitsBinding& operator=(const GlyphbitsBinding&) = delete;

    // True when the library loaded and at least one drawing entry is bound.
    bool Load();
    DWORD RenderIndirect(GlyphbitsParams& params);

private:
    HMODULE m_hModule = nullptr;
    GLYPHBITSPROC m_pfnGlyphbits = nullptr;
    GLYPHBITSEXPROC m_pfnGlyphbitsEx = nullptr;
    GLYPHBITSINDIRECTPROC m_pfnGlyphbitsIndirect = nullptr;
};
