// What every page filter step shares.
#include "imaging/steps/StepLog.h"

#include <new>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "logs/DriverLog.h"

namespace tovex::imaging {

// Gives the filter steps one way to log, fail, allocate and clean up. ThrowStepError writes its
// log line before throwing the bare LONG code, which a step's catch (LONG) can pick up.
// NewStepImage reports failed allocations through it, and DeleteStepImages is what such a catch
// calls to release the images the step still owns.
void LogStepLine(const char* source, int line, const char* text) {
    DriverLogPrintf("%s(%d) : %s", source, line, text);
}

void LogStepDelete(const char* source, int line, const char* name, const void* image) {
    // The cast keeps the low 32 bits of the address, the width that %08x prints.
    DriverLogPrintf("%s(%d) : delete %s 0x%08x", source, line, name,
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(image)));
}

void ThrowStepError(const char* source, int line, LONG code) {
    const char* name = code == PIX_ERR_NOMEM      ? "PIX_ERR_NOMEM"
                       : code == PIX_ERR_SOFTWARE ? "PIX_ERR_SOFTWARE"
                                                  : nullptr;
    if (name != nullptr) {
        LogStepLine(source, line, name);
    } else {
        DriverLogPrintf("%s(%d) : throw %d", source, line, static_cast<int>(code));
    }
    throw code;
}

CImageInfo* NewStepImage(const char* source, int line, LONG width, LONG sync, LONG height,
                         LONG bitsPerSample, LONG samplesPerPixel, LONG order) {
    CImageInfo* image = nullptr;
    try {
        image = sync == 0
                    ? new CImageInfo(width, height, bitsPerSample, samplesPerPixel, order)
                    : new CImageInfo(width, sync, height, bitsPerSample, samplesPerPixel, order);
    } catch (LONG) {
        // A code thrown by the constructor is dropped here; the caller sees PIX_ERR_NOMEM instead.
        image = nullptr;
    } catch (const std::bad_alloc&) {
        image = nullptr;
    }
    // An image object without a pixel buffer also counts as a failed allocation.
    if (image == nullptr || image->GetPtr() == nullptr) {
        delete image;
        ThrowStepError(source, line, PIX_ERR_NOMEM);
    }
    return image;
}

// Both pointers are references, so the caller's own variables become null and a repeated call
// deletes nothing twice.
void DeleteStepImages(const char* source, int line, CImageInfo*& page, CImageInfo*& made) {
    if (page != nullptr) {
        LogStepDelete(source, line, "pImg", page);
        delete page;
        page = nullptr;
    }
    if (made != nullptr) {
        LogStepDelete(source, line, "pDst", made);
        delete made;
        made = nullptr;
    }
}

}  // namespace tovex::imaging
