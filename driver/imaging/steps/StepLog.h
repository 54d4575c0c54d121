// What every page filter step shares: the driver-log lines "<source>(<line>) : <text>" before a
// step throws its ISIS code or deletes an image it owns, the allocation of a step's new image,
// and the deletion of what a failed step holds.
#pragma once

#include <windows.h>

class CImageInfo;

namespace tovex::imaging {

// "<source>(<line>) : <text>".
void LogStepLine(const char* source, int line, const char* text);
// "<source>(<line>) : delete <name> 0x%08x" with the image's address.
void LogStepDelete(const char* source, int line, const char* name, const void* image);
// "<source>(<line>) : PIX_ERR_SOFTWARE" (or PIX_ERR_NOMEM, by the code), then throws the code.
[[noreturn]] void ThrowStepError(const char* source, int line, LONG code);

// A new image of its own buffer (`sync` 0: lines of the width rounded up to 4 bytes); when memory
// runs out, the "PIX_ERR_NOMEM" line and PIX_ERR_NOMEM.
CImageInfo* NewStepImage(const char* source, int line, LONG width, LONG sync, LONG height,
                         LONG bitsPerSample, LONG samplesPerPixel, LONG order);

// Deletes the images a failed step holds, each not null with its "delete pImg" (the page) or
// "delete pDst" (what the step made) line, and nulls both.
void DeleteStepImages(const char* source, int line, CImageInfo*& page, CImageInfo*& made);

}  // namespace tovex::imaging
