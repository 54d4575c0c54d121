// The base of the processing wrappers: the library (the image-processing library unless the
// wrapper names another), its optional error query, the adjustable parameter and the block
// protocol (IpStart for the first line block of a page, IpCont for the middle ones, IpFinish
// for the last, IpFunc for a whole page in one call). A library error after a call is thrown
// as the driver's code: 8 as -4500, anything else as -4433.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "image/CImageInfo.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "imaging/wrappers/CFilterLibrary.h"

// A processing export: destination, source, the wrapper's parameter record; the library's
// result.
using IpBlockProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                  void* parameters);
using IpGetLastErrorProc = DWORD(WINAPI*)();

// True when the image may be handed to a library: a record of the right size, lines that hold
// the width, and sync x planes x height computed without overflow and within the buffer.
bool IsImageSafeForLibrary(const CImageInfo& image);

class QorCFilter : public CFilterImageHolder, public virtual CFilterLibrary {
public:
    // Loads `libraryName` (or "QORIP.DLL" when null) and looks up IpGetLastError. Throws -4702
    // when the library cannot be loaded, -4500 when the name cannot be copied.
    explicit QorCFilter(LPCSTR libraryName = nullptr);
    ~QorCFilter() override;

    LPCSTR GetLibraryName() const override;
    virtual LPCSTR GetClassName() const { return "QorCFilter"; }
    virtual bool IsUnloaded() const { return GetModule() == nullptr; }
    virtual LONG SetParam(LONG value) {
        m_lParam = value;
        return GetParam();
    }
    virtual LONG GetParam() const { return m_lParam; }
    virtual LONG AddParam(LONG delta) { return SetParam(GetParam() + delta); }
    virtual LONG IpStart(CImageInfo& /*destination*/, CImageInfo& /*source*/) { return 0; }
    virtual LONG IpCont(CImageInfo& /*destination*/, CImageInfo& /*source*/) { return 0; }
    virtual LONG IpFinish(CImageInfo& /*destination*/, CImageInfo& /*source*/) { return 0; }
    virtual LONG IpFunc(CImageInfo& /*destination*/, CImageInfo& /*source*/) { return 0; }

    // 0 without IpGetLastError; else 0, -4500 for 8, -4433 for anything else.
    LONG GetLastErrorCode() const;
    // Throws GetLastErrorCode when it is not 0.
    void CheckLastError() const;

protected:
    // "<class>::constructor" / "<class>::destructor" in the driver log.
    void LogLifeCycle(LPCSTR stage) const;
    // Calls `function` with the two records and `parameters`, then (unless told not to) checks
    // the library's error. An image that is not safe to hand over is refused with -4501 before
    // the call. The function's type is the export's own, so that the call is made through it.
    template <class Parameters>
    LONG CallBlock(LONG(WINAPI* function)(ImageInfoRecord*, ImageInfoRecord*, Parameters*),
                   CImageInfo& destination, CImageInfo& source,
                   std::type_identity_t<Parameters>* parameters, bool checkError = true) const {
        CheckImagesForLibrary(destination, source);
        const LONG result = function(destination.GetInfo(), source.GetInfo(), parameters);
        if (checkError) {
            CheckLastError();
        }
        return result;
    }
    // Throws -4501 unless both images are safe to hand over.
    static void CheckImagesForLibrary(const CImageInfo& destination, const CImageInfo& source);

private:
    LONG m_lParam = 0;
    std::unique_ptr<char[]> m_lpLibName;
    IpGetLastErrorProc m_pfnIpGetLastError = nullptr;
};
