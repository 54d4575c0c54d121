// The processing wrappers' base: loading, the library's error query, the life-cycle log lines.
#include "imaging/wrappers/QorCFilter.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"

// Loads a processing library, binds its optional error query and turns the library's errors into
// driver codes. CallBlock in the header ties the parts together: it checks both images, makes the
// call, then queries the error unless told not to. Derived wrappers bind their own exports once
// this constructor has loaded the library.
bool IsImageSafeForLibrary(const CImageInfo& image) {
    const ImageInfoRecord* record = image.GetInfo();
    if (record == nullptr || record->lSize != static_cast<LONG>(sizeof(ImageInfoRecord)) ||
        image.Height() < 0 || image.Sync() < 0 || !image.LinesHoldWidth()) {
        return false;
    }
    // In line order each row takes one sync per sample plane, otherwise one sync holds the whole
    // row. Sync 100, 3 samples and height 10 therefore need 3000 bytes in line order and 1000
    // otherwise.
    const LONG planes = image.RGBOrder() == LINE_ORDER ? image.Spp() : 1;
    const auto bytes = tovex::base::TryMultiply<LONG>(image.Sync(), planes, image.Height());
    if (!bytes || *bytes > image.GetSize()) {
        return false;
    }
    // An image of zero bytes passes even without a buffer.
    return *bytes == 0 || image.GetPtr() != nullptr;
}

QorCFilter::QorCFilter(LPCSTR libraryName) {
    if (libraryName != nullptr) {
        const size_t length = std::strlen(libraryName) + 1;
        try {
            m_lpLibName = std::make_unique<char[]>(length);
        } catch (const std::bad_alloc&) {
            throw PIX_ERR_NOMEM;
        }
        std::memcpy(m_lpLibName.get(), libraryName, length);
    }
    // The name must be copied first, because Load asks GetLibraryName, which reads m_lpLibName.
    // During this constructor a derived override is not reached yet, so a wrapper has to pass its
    // library name in.
    Load();
    // The export is optional: when it is missing the pointer stays null and GetLastErrorCode
    // reports 0.
    m_pfnIpGetLastError = Bind<IpGetLastErrorProc>("IpGetLastError", false);
}

QorCFilter::~QorCFilter() {
    if (m_lpLibName) {
        DriverLogPrintf("FilterProcess\\CFilter(152) : delete [] m_lpLibName 0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_lpLibName.get())));
        m_lpLibName.reset();
    }
}

LPCSTR QorCFilter::GetLibraryName() const {
    return m_lpLibName ? m_lpLibName.get() : "QORIP.DLL";
}

LONG QorCFilter::GetLastErrorCode() const {
    if (m_pfnIpGetLastError == nullptr) {
        return 0;
    }
    switch (m_pfnIpGetLastError()) {
        case 0:
            return 0;
        case 8:
            return PIX_ERR_NOMEM;
        default:
            return PIX_ERR_SOFTWARE;
    }
}

void QorCFilter::CheckLastError() const {
    if (const LONG code = GetLastErrorCode(); code != 0) {
        throw code;
    }
}

void QorCFilter::LogLifeCycle(LPCSTR stage) const {
    if (GetWriteLog() == 0) {
        return;
    }
    char line[256];
    std::snprintf(line, sizeof line, "%s::%s", GetClassName(), stage);
    WriteDriverLog(line);
}

void QorCFilter::CheckImagesForLibrary(const CImageInfo& destination, const CImageInfo& source) {
    if (!IsImageSafeForLibrary(destination) || !IsImageSafeForLibrary(source)) {
        throw PIX_ERR_PARAM;
    }
}
