// What callers of QorJpgDC.dll, the maker's JPEG coder library, see: the one export
// CreateJpgDCClassObject, the coder object it makes (operations in slot order) and the call-back
// record through which the coder reports to its owner.
//
// Call-back kinds, each (object, kind, first, second), all on the feeding thread inside Feed:
//   1  first = the decoded image's ImageInfoRecord (no buffer yet)
//   2  first = the first of `second` more decoded lines
//   3  first = the decoded image's ImageInfoRecord; when the call returns, the coder encodes
//      the image the record then describes (an owner that took the pixels empties it, an owner
//      with an image to encode puts that image's record there)
//   4  first = `second` bytes of JPEG data of that encoded image
#pragma once

#include "windef.h"

#include "image/ImageInfoRecord.h"

// The call-back; its answer is not read.
typedef LONG(WINAPI* JpgDCCallback)(LPVOID object, LONG kind, LPVOID first, LONG_PTR second);

// Registered with the coder's second operation. The coder calls back only while the last
// registration's flag is non-zero (an owner registers with 0 while it is still being built).
struct JpgDCCallbackRecord {
    JpgDCCallback callback;
    LPVOID object;
    LONG flag;
};

// The coder object. Results are Windows error numbers: 0 done, 8 out of memory, 13 not a JPEG
// stream (or a truncated one at EndOfStream), 87 a bad argument.
class IJpgDCCoder {
public:
    // 1: releases the object; it must not be used afterwards.
    virtual LONG WINAPI Release() = 0;
    // 2: registers the call-back (a copy of the record is kept); null stops the call-backs.
    virtual LONG WINAPI RegisterCallback(const JpgDCCallbackRecord* record) = 0;
    // 3: the stream ends; an incomplete image is dropped and refused with 13.
    virtual LONG WINAPI EndOfStream() = 0;
    // 4: the quality of the images it encodes, 1 … 100 (75 until set).
    virtual LONG WINAPI SetQuality(LONG quality) = 0;
    // 5: the next `length` bytes of the stream.
    virtual LONG WINAPI Feed(const BYTE* data, LONG length) = 0;

protected:
    ~IJpgDCCoder() = default;
};

typedef IJpgDCCoder*(WINAPI* CreateJpgDCClassObjectFunction)();
