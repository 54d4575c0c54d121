// Our stand-in of the maker's deskew library Skevrin.dll over the page deskew of the image
// algorithms. What the last page gave is kept in one record that DllMain makes at load and
// frees at unload.
#include "Skevrin.h"

#include <cmath>
#include <mutex>
#include <new>

#include "PageDeskew.h"
#include "RasterPix.h"
#include "tovex/export.h"
#include "windows.h"

namespace {

using namespace tovex::imaging;

// Straightens one page at a time and keeps what was found for later questions. DllMain makes the
// shared record before an export can use it, rms_modeset stores the mode, and rm_slant reads that
// mode and overwrites the results the getters hand out. Every access to the record's fields takes
// its lock, so a getter waits while a page is being worked on. Results belong to the last page,
// whichever thread sent it.
struct SkevrinState {
    std::mutex lock;
    LONG mode = 0;
    double slant = 0;
    LONG width = 0;
    LONG height = 0;
    LONG information[6] = {};
};

SkevrinState* gState = nullptr;

LONG Refuse(LONG code) {
    SetLastError(static_cast<DWORD>(code));
    return code;
}

}  // namespace

extern "C" {

TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        QuietLeptonica();
        gState = new (std::nothrow) SkevrinState;
        // FALSE at attach makes the load fail, so a process does not go on with a library that has
        // no record.
        return gState != nullptr;
    }
    if (reason == DLL_PROCESS_DETACH) {
        delete gState;
        gState = nullptr;
    }
    return TRUE;
}

TOVEX_EXPORT LONG WINAPI rms_modeset(LONG mode) try {
    if (gState == nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(gState->lock);
    // Must come before the range check, which refuses negative values.
    if (mode == -1)
        return gState->mode;
    // Only bits 0 and 2 may be set, so 0, 1, 4 and 5 are accepted while 2 or 8 is refused. A
    // refused mode leaves the stored one in place.
    if (mode < 0 || (mode & ~(1 | kSkevrinModeMoveSheet)) != 0)
        return Refuse(ERROR_INVALID_PARAMETER);
    gState->mode = mode;
    return mode;
}
TOVEX_EXPORT_FAILS(ERROR_INVALID_PARAMETER)

TOVEX_EXPORT LONG WINAPI rm_slant(const BYTE* source, BYTE* destination, LONG sync, LONG width,
                                  LONG height, LONG bits, LONG parameter) try {
    if (gState == nullptr || destination == nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    Raster in;
    in.buffer = const_cast<BYTE*>(source);
    in.sync = sync;
    in.width = width;
    in.height = height;
    // 124 is a layout code, not a depth: it becomes 24 bits with linePlanar set. Other values pass
    // through as the depth.
    in.bitsPerPixel = bits == kSkevrinLinePlanar24 ? 24 : bits;
    in.linePlanar = bits == kSkevrinLinePlanar24;
    // A refusal up to here leaves the previous page's results for the getters, unlike a bad
    // argument answered by DeskewPage, which is recorded below.
    if (!RasterBytes(in))
        return Refuse(ERROR_INVALID_PARAMETER);
    // The destination takes over the source's line bytes, size and depth, so the caller's buffer
    // must be laid out the same way.
    Raster out = in;
    out.buffer = destination;
    const LONG darkLevel =
        parameter >= 1 && parameter <= 255 ? parameter : kSkevrinDefaultDarkLevel;
    // Held through the whole deskew, so the mode cannot change between its use here and its copy
    // into word 5.
    std::lock_guard lock(gState->lock);
    DeskewOutcome outcome;
    const DeskewResult result =
        DeskewPage(in, out, darkLevel, (gState->mode & kSkevrinModeMoveSheet) != 0, &outcome);
    // Without a measured angle the getters answer 0 degrees and the size passed in, not values of
    // an earlier page.
    gState->slant = result == kDeskewDone ? outcome.slant : 0.0;
    gState->width = result == kDeskewDone ? outcome.sheetWidth : width;
    gState->height = result == kDeskewDone ? outcome.sheetHeight : height;
    gState->information[0] = result;
    // Hundredths of a degree, rounded to nearest: 1.237 gives 124 and -0.5 gives -50.
    gState->information[1] = static_cast<LONG>(std::lround(gState->slant * 100));
    gState->information[2] = static_cast<LONG>(std::lround(outcome.confidence * 100));
    gState->information[3] = outcome.sheetX;
    gState->information[4] = outcome.sheetY;
    gState->information[5] = gState->mode;
    return result == kDeskewBadArgument ? Refuse(result) : static_cast<LONG>(result);
}
TOVEX_EXPORT_FAILS(ERROR_NOT_ENOUGH_MEMORY)

TOVEX_EXPORT double WINAPI get_slant() try {
    if (gState == nullptr)
        return 0.0;
    std::lock_guard lock(gState->lock);
    return gState->slant;
}
TOVEX_EXPORT_FAILS(0.0)

TOVEX_EXPORT LONG WINAPI rms_getwidth() try {
    if (gState == nullptr)
        return 0;
    // Width and height are read under separate locks; a page finished by another thread between
    // the two calls would mix two pages.
    std::lock_guard lock(gState->lock);
    return gState->width;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI rms_getheight() try {
    if (gState == nullptr)
        return 0;
    std::lock_guard lock(gState->lock);
    return gState->height;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI rms_getinfo(LONG* information) try {
    if (gState == nullptr || information == nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(gState->lock);
    // Copied under one lock, so the six words describe the same page. The caller's array must have
    // room for all six.
    for (int i = 0; i < 6; ++i)
        information[i] = gState->information[i];
    return 0;
}
TOVEX_EXPORT_FAILS(ERROR_INVALID_PARAMETER)

}  // extern "C"
