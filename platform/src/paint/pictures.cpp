// Pictures of windows for tests and people: TakeWindowPicture and SaveWindowPicture
// (tovex/ui_testing.h).
#include "paint/Painting.h"
#include "paint/PngWriter.h"
#include "system/CallFailure.h"
#include "tovex/ui_testing.h"
#include "errhandlingapi.h"
#include "winerror.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace tovex::platform {

// Both functions ask PictureOf to fill a local WindowPixels, then either move the pixels out to
// the caller or write them as a PNG. A window that gives no picture yields an empty WindowPicture
// or FALSE.
WindowPicture TakeWindowPicture(HWND window) {
    WindowPixels pixels;
    if (!PictureOf(window, pixels))
        return {};
    return WindowPicture{pixels.width, pixels.height, std::move(pixels.pixels)};
}

BOOL SaveWindowPicture(HWND window, const std::string& path) {
    WindowPixels pixels;
    if (!PictureOf(window, pixels))
        return FALSE;
    const DWORD error = WritePng(path, pixels.width, pixels.height, pixels.pixels);
    // WritePng reports its failure as an error code, which FailWith passes on.
    if (error != ERROR_SUCCESS)
        return FailWith(error);
    return TRUE;
}

}  // namespace tovex::platform
