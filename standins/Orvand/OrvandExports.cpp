// Our stand-in of the maker's text-orientation library Orvand.dll over the text orientation of
// the image algorithms. It keeps no state.
#include "Orvand.h"

#include "RasterPix.h"
#include "TextOrientation.h"
#include "tovex/export.h"
#include "windows.h"

using namespace tovex::imaging;

extern "C" {

// The library-wide setup runs at process attach only; thread notifications pass straight through.
TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        QuietLeptonica();
    return TRUE;
}

TOVEX_EXPORT LONG WINAPI OcrRecognizeDirection(const OcrDirectionImage* image,
                                               LONG* direction) try {
    // Cleared before anything can fail, so a caller that ignores the result reads 0 rather than an
    // old value.
    if (direction != nullptr)
        *direction = 0;
    Raster page;
    if (image != nullptr) {
        page.buffer = image->buffer;
        page.sync = image->sync;
        page.width = image->width;
        page.height = image->height;
        page.bitsPerPixel = 1;
    }
    // The null test must stay first: it keeps xResolution from being read through a null image.
    // RasterBytes comes last and judges the geometry copied above.
    if (image == nullptr || direction == nullptr || image->xResolution < 0 || !RasterBytes(page)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    std::int32_t degrees = 0;
    const OrientationResult result = FindTextOrientation(page, image->xResolution, &degrees);
    // Only a found orientation writes the out value. Running out of memory also sets the last
    // error; other results are just returned.
    if (result == kOrientationFound)
        *direction = degrees;
    else if (result == kOrientationNoMemory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return result;
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

}  // extern "C"
