// The renderer behind GlyphbitsIndirect: a picture and a text drawn with the platform's text
// output onto a monochrome memory canvas, broken into lines that fit, read back and handed to
// the caller top row first with ink as 1.
#pragma once

#include "Glyphbits.h"

namespace glyphbits {

// Renders the caller's request; writes into the caller's record only its nHeight, and only
// when the text did not fit and the full record asks for it. Throws nothing but
// std::bad_alloc.
DWORD Render(GlyphbitsParams* callerRecord, HMODULE ownModule);

}  // namespace glyphbits
