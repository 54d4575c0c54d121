// The library's own pictures for the scanner's display (GlyphbitsArt.inc), 32 x 32 pixels each
// inside a one-pixel frame with rounded corners, kept as one-bit bitmap resources that callers
// name by number. This is their registration with the stand-in; the Windows build carries the
// same bits as bitmap resources in the library's file (cmake/WritePictureResources.cmake).
#include <cstddef>

#include "Glyphbits.h"
#include "tovex/one_bit_pictures.h"
#include "tovex/resources.h"

namespace {

constexpr std::size_t kSide = 32;

#define GLYPHBITS_ART(number, name, ...) \
    constexpr auto name = tovex::PackOneBitPicture<kSide, kSide>({__VA_ARGS__});
#include "GlyphbitsArt.inc"
#undef GLYPHBITS_ART

}  // namespace

extern "C" const TovexResourceEntry TovexResourceTable[] = {
#define GLYPHBITS_ART(number, name, ...) \
    {RT_BITMAP, MAKEINTRESOURCEA(number), name.data(), static_cast<DWORD>(name.size())},
#include "GlyphbitsArt.inc"
#undef GLYPHBITS_ART
    {nullptr, nullptr, nullptr, 0},
};
