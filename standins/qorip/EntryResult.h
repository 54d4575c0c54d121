// What every entry of the image-processing library leaves for IpGetLastError (kept per
// thread): 0 after a success, else the reason of the failure. No exception leaves an entry.
#pragma once

#include <new>

#include "QorIpExports.h"
#include "imaging/GreyPlane.h"

namespace tovex::qorip {

inline thread_local DWORD threadLastError = kQorIpSuccess;

// Runs an entry's body, which answers its reason: 0 success, else the error IpGetLastError then
// gives. The reason, with running out of memory as 8 and any other exception as 87.
template <class Body>
DWORD RunEntry(Body body) {
    DWORD reason;
    try {
        reason = body();
    } catch (const std::bad_alloc&) {
        reason = kQorIpNoMemory;
    } catch (...) {
        reason = kQorIpBadRecord;
    }
    threadLastError = reason;
    return reason;
}

// The reason of an imaging routine's result.
inline DWORD Reason(tovex::imaging::ImagingResult result) {
    return result == tovex::imaging::ImagingResult::Done ? kQorIpSuccess : kQorIpNoMemory;
}

// An entry answering 0 for success and -1 for failure.
template <class Body>
LONG Run(Body body) {
    return RunEntry(body) == kQorIpSuccess ? 0 : -1;
}

}  // namespace tovex::qorip
