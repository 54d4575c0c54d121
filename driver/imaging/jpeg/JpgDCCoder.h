// What the driver sees of "QorJpgDC.dll", the maker's JPEG coder library: the export
// CreateJpgDCClassObject, the coder object it makes (operations in slot order) and the call-back
// record through which the coder reports to its owner, inside Feed, on the feeding thread:
//   1  first = the decoded image's ImageInfoRecord (no buffer yet)
//   2  first = the first of `second` more decoded lines
//   3  first = an ImageInfoRecord the owner reads (a decoded image) or fills (an image to encode)
//   4  first = `second` bytes of JPEG data
#pragma once

#include <windows.h>

// The call-back; its answer is not read.
typedef LONG(WINAPI* JpgDCCallback)(LPVOID object, LONG kind, LPVOID first, LONG_PTR second);

// Registered with the coder's second operation; the coder calls back only while the last
// registration's flag is not 0.
struct JpgDCCallbackRecord {
    JpgDCCallback callback;
    LPVOID object;
    LONG flag;
};

// The coder object. Results are Windows error numbers (0 done).
class IJpgDCCoder {
public:
    virtual LONG WINAPI Release() = 0;
    virtual LONG WINAPI RegisterCallback(const JpgDCCallbackRecord* record) = 0;
    virtual LONG WINAPI EndOfStream() = 0;
    virtual LONG WINAPI SetQuality(LONG quality) = 0;
    virtual LONG WINAPI Feed(const BYTE* data, LONG length) = 0;

protected:
    ~IJpgDCCoder() = default;
};

typedef IJpgDCCoder*(WINAPI* CreateJpgDCClassObjectFunction)();
