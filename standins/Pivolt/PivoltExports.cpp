// Our stand-in of the maker's free-rotation library Pivolt.dll over the free rotation of the
// image algorithms. It keeps no state.
#include "Pivolt.h"

#include "FreeRotation.h"
#include "RasterPix.h"
#include "tovex/export.h"
#include "windows.h"

namespace {

using namespace tovex::imaging;

// Fills the raster from the descriptor and tells whether it is usable. Widths of 640 and 641 are
// refused before the raster is touched, but a refusal by RasterBytes leaves it filled, so callers
// must use it only after true.
bool Describe(const RotateImageDesc* descriptor, LONG bits, Raster* raster) {
    if (descriptor == nullptr || descriptor->width != descriptor->width2)
        return false;
    raster->buffer = descriptor->buffer;
    raster->sync = descriptor->sync;
    raster->width = descriptor->width;
    raster->height = descriptor->height;
    raster->bitsPerPixel = bits;
    return RasterBytes(*raster).has_value();
}

// Common body of the three exports. Source and destination are described with the same depth, so a
// rotation never converts between depths.
LONG Rotate(LONG bits, const RotateImageDesc* source, const RotateImageDesc* destination,
            POINT sourceCentre, POINT destinationCentre, double angle) {
    Raster in;
    Raster out;
    // Preset to the bad-parameter code, which therefore stands when either descriptor is refused.
    // A refused source also means the destination is not examined.
    LONG result = ERROR_INVALID_PARAMETER;
    if (Describe(source, bits, &in) && Describe(destination, bits, &out))
        result = RotateAboutCentres(in, out, {sourceCentre.x, sourceCentre.y},
                                    {destinationCentre.x, destinationCentre.y}, angle);
    // Nonzero results double as Windows error codes and are mirrored into the last error. Success
    // leaves the last error as this function found it.
    if (result != 0)
        SetLastError(static_cast<DWORD>(result));
    return result;
}

}  // namespace

extern "C" {

TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        QuietLeptonica();
    return TRUE;
}

// The exports differ only in the depth they pass on. The try spans the whole function, so the
// macro after the body has to supply its handler; keep the two together.
TOVEX_EXPORT LONG WINAPI free_rotate1s(const RotateImageDesc* source,
                                       const RotateImageDesc* destination, POINT sourceCentre,
                                       POINT destinationCentre, double angle) try {
    return Rotate(1, source, destination, sourceCentre, destinationCentre, angle);
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

TOVEX_EXPORT LONG WINAPI free_rotate8s(const RotateImageDesc* source,
                                       const RotateImageDesc* destination, POINT sourceCentre,
                                       POINT destinationCentre, double angle) try {
    return Rotate(8, source, destination, sourceCentre, destinationCentre, angle);
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

TOVEX_EXPORT LONG WINAPI free_rotate24s(const RotateImageDesc* source,
                                        const RotateImageDesc* destination, POINT sourceCentre,
                                        POINT destinationCentre, double angle) try {
    return Rotate(24, source, destination, sourceCentre, destinationCentre, angle);
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

}  // extern "C"
