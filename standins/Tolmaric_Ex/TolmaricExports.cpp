// Our stand-in of the maker's binarisation library Tolmaric_Ex.dll over the background-estimating
// threshold of the image algorithms. It keeps no state.
#include "TolmaricEx.h"

#include "BackgroundThreshold.h"
#include "RasterPix.h"
#include "tovex/export.h"
#include "windows.h"

using namespace tovex::imaging;

extern "C" {

// Turns an 8-bit grey page into a one-bit page of the same size. Table_Bina_Ex describes the
// caller's two buffers as rasters, checks them and lets BinariseOnBackground write the bits, so
// nothing is kept between calls.
TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        QuietLeptonica();
    return TRUE;
}

TOVEX_EXPORT LONG WINAPI Table_Bina_Ex(TolmaricSource source, TolmaricDestination destination,
                                       LONG brightness) try {
    Raster grey;
    grey.buffer = source.address;
    grey.sync = source.sync;
    grey.width = source.width;
    grey.height = source.height;
    grey.bitsPerPixel = 8;
    Raster bits;
    bits.buffer = destination.address;
    bits.sync = destination.sync;
    bits.width = source.width;
    bits.height = source.height;
    bits.bitsPerPixel = 1;
    const auto needed = RasterBytes(bits);
    // The source carries no buffer size, so only the destination's can be checked. Its sign is
    // tested before the cast, which would make a negative size look large enough.
    if (source.height2 != source.height || !RasterBytes(grey) || !needed || destination.size < 0 ||
        static_cast<std::size_t>(destination.size) < *needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    const LONG result = BinariseOnBackground(grey, bits, brightness);
    // 0 and 1 both mean the bits were written, so only higher results set the last error.
    if (result > 1)
        SetLastError(static_cast<DWORD>(result));
    return result;
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

}  // extern "C"
