// Our stand-in of the maker's punch-hole removal library Vantrel.dll over the punch-hole
// removal of the image algorithms. It keeps no state.
#include "Vantrel.h"

#include "PunchHoles.h"
#include "RasterPix.h"
#include "tovex/export.h"
#include "windows.h"

namespace {

using namespace tovex::imaging;

// Fills punch holes in place on the caller's page. Both exports turn the caller's descriptors into
// HolePage records through Describe, which refuses inconsistent ones, then run a removal and pass
// its result through Answer. A refused descriptor may leave its HolePage partly filled, so callers
// drop it.
bool Describe(const DeleteHoleImageDesc* descriptor, HolePage* page) {
    if (descriptor == nullptr)
        return false;
    // A planar line holds three planes, and the raster wants the bytes of one: a lineSync of 7440
    // becomes 2480. A lineSync not divisible by 3 is refused above the division.
    const bool planar = descriptor->linePlanar == 1 && descriptor->bitsPerPixel == 24;
    if (planar && descriptor->lineSync % 3 != 0)
        return false;
    page->raster.buffer = descriptor->buffer;
    page->raster.width = descriptor->width;
    page->raster.height = descriptor->height;
    page->raster.sync = planar ? descriptor->lineSync / 3 : descriptor->lineSync;
    page->raster.bitsPerPixel = descriptor->bitsPerPixel;
    page->raster.linePlanar = planar;
    page->resolution = descriptor->resolution;
    const auto bytes = RasterBytes(page->raster);
    return bytes && descriptor->bufferSize >= 0 &&
           static_cast<std::size_t>(descriptor->bufferSize) >= *bytes && descriptor->resolution > 0;
}

// Counts pass through, so 3 stays 3; a negated error number such as -87 sets the last error to 87
// and answers -1.
LONG Answer(std::int32_t result) {
    if (result >= 0)
        return result;
    SetLastError(static_cast<DWORD>(-result));
    return -1;
}

}  // namespace

extern "C" {

TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        QuietLeptonica();
    return TRUE;
}

TOVEX_EXPORT LONG WINAPI ImgDeleteHole1(const DeleteHoleImageDesc* image, LPVOID,
                                        const DeleteHoleOption1* option) try {
    HolePage page;
    // The null test must come first, and the size word must match exactly, so a record of another
    // layout is refused before its other words are used.
    if (option == nullptr || option->size != static_cast<LONG>(sizeof(DeleteHoleOption1)) ||
        option->darkLevel < 1 || option->darkLevel > 255 || !Describe(image, &page))
        return Answer(-87);
    return Answer(RemoveHoles(page, option->darkLevel, option->errorDiffusion != 0));
}
TOVEX_EXPORT_FAILS(Answer(-8))

TOVEX_EXPORT LONG WINAPI ImgDeleteHole2(const DeleteHoleImageDesc* page, LPVOID,
                                        const DeleteHoleImageDesc* reference,
                                        const DeleteHoleOption2* option) try {
    HolePage target;
    HolePage referencePage;
    HolePage added;
    // Holes are looked for on the reference, which has to be one-bit; the page itself may have any
    // depth Describe accepts.
    if (option == nullptr || option->size != static_cast<LONG>(sizeof(DeleteHoleOption2)) ||
        !Describe(page, &target) || !Describe(reference, &referencePage) ||
        referencePage.raster.bitsPerPixel != 1)
        return Answer(-87);
    // Only the value 1 brings in the added page. Its descriptor must then be valid, or the call is
    // refused before either page is touched; with other values addedPage is not read.
    const bool withAdded = option->hasAddedPage == 1;
    if (withAdded && !Describe(option->addedPage, &added))
        return Answer(-87);
    return Answer(RemoveHolesByReference(target, withAdded ? &added : nullptr, referencePage));
}
TOVEX_EXPORT_FAILS(Answer(-8))

}  // extern "C"
