// The base of the image-processing library's one-shot judgement wrappers (blank page, page width,
// outline): a library binding plus a page holder, loading "QORIP.DLL" in its constructor. These
// wrappers log no life-cycle lines and answer the library's own results.
#pragma once

#include <windows.h>

#include "imaging/wrappers/CFilterImageHolder.h"
#include "imaging/wrappers/CFilterLibrary.h"

class CIpLibraryFilter : public CFilterLibrary, public CFilterImageHolder {
public:
    // Throws -4702 when the library cannot be loaded.
    CIpLibraryFilter() { Load(GetLibraryName()); }
    LPCSTR GetLibraryName() const override { return "QORIP.DLL"; }
};
