// The filtering of a held page: the raw page in a page buffer made into an image, shaded, its
// shaded bytes written back into the buffer, and run through the page filter chain; the result
// is the buffer's filtered image; a page held for the blank test with automatic size is cut to
// its paper there. The debug dumps of the held pages sit beside it.
#include <windows.h>

#include <memory>
#include <string>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/PageImages.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/FilterProcessScope.h"
#include "scanflow/PageParameters.h"

namespace {

constexpr const char* FilteringSource = "PreScanAndBlankSkip";
// The page settings' hole-removal bits: remove holes, and on the page alone (without the
// reference pages of a re-scan).
constexpr DWORD HeldPageHoles = 0x10;
constexpr DWORD HeldPageHolesAlone = 0x20;

[[noreturn]] void ThrowFiltering(int line, LONG code) {
    DriverLogPrintf("%s(%d) : throw %d", FilteringSource, line, static_cast<int>(code));
    throw code;
}

}  // namespace

FilterProcessScope::FilterProcessScope(SDK_DRIVERC& driver, ForwardTagsC& settings)
    : m_Driver(driver) {
    m_Driver.BeginFilterProcess(settings);
}

FilterProcessScope::~FilterProcessScope() {
    m_Driver.EndFilterProcess();
}

void SDK_DRIVERC::FillImageTerritory(FltParam&, BYTE, LONG, BYTE, LONG, LONG) {
    NotAvailable("SDK_DRIVERC::FillImageTerritory");
}

void SDK_DRIVERC::DumpHeldPage(LPCSTR fileName, const CImageInfo* image) {
    if (!IsWriteImageOn() || image == nullptr)
        return;
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return;
    const std::string path = std::string(folder) + fileName;
    // The older dump goes first (a name planted in its place is removed, not written through);
    // a dump that cannot be written changes nothing.
    DeleteFileA(path.c_str());
    const int saved = image->SaveBitmap(path.c_str());
    DriverLogPrintf("%s : %s (%d)", fileName, path.c_str(), saved);
}

void SDK_DRIVERC::FilterBufferedPage(PageImageBuffer* buffer, ForwardTagsC& settings) {
    if (buffer == nullptr)
        ThrowFiltering(__LINE__, PIX_ERR_SOFTWARE);
    if (buffer->IsImageFiltered())
        return;
    FilterProcessScope scope(*this, settings);
    CLargeBuffer& bytes = buffer->Buffer();
    std::unique_ptr<CImageInfo> image;
    try {
        image.reset(PageBufferToImage(bytes, settings));
    } catch (int code) {
        throw static_cast<LONG>(code);
    }
    if (image == nullptr)
        ThrowFiltering(__LINE__, PIX_ERR_NOMEM);
    DumpHeldPage("filterproc.bmp", image.get());
    FltParam& param = settings.m_Param;
    if ((param.ScannerState2 & HeldPageHolesAlone) == 0)
        param.ScannerState2 &= ~HeldPageHoles;
    image.reset(FLTShadingEntry(image.release(), settings, &m_ScanSupport.m_ShadingData));
    if (image == nullptr)
        ThrowFiltering(__LINE__, PIX_ERR_NOMEM);
    try {
        bytes.Clear();
        if (image->GetSize() > 0)
            bytes.Write(image->GetPtr(), static_cast<DWORD>(image->GetSize()), true);
    } catch (int code) {
        DriverLogPrintf("pPage->GetPtr()=0x%08x, pPage->GetSize()=%d",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(image->GetPtr())),
                        static_cast<int>(image->GetSize()));
        DriverLogPrintf("%s(847) : lpScanDataPointer->Write throw %d (LastError = %d)",
                        FilteringSource, code, static_cast<int>(GetLastError()));
        ThrowFiltering(848, static_cast<LONG>(code));
    }
    param.TransferWidthSync = image->Sync();
    param.BitsPerSample = image->Bps();
    // A page held for the blank test is the page itself too: with automatic size and the side's
    // area not known, the chain cuts it to its paper (the page's size detection), so that the
    // test counts the paper alone and a page kept comes out at its size.
    if (buffer->BlankCheck().bOn != 0 && TagAutoSize.GetLong(0) != 0 &&
        !m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1].bSizeDetected)
        param.ScannerState |= ScannerState::AutoSize;
    // The chain consumes the page: what it answers is the filtered page, and after a failure
    // it holds neither.
    std::unique_ptr<CImageInfo> filtered(PageFilterProcess(image.release(), settings));
    buffer->SetImage(filtered.release());
    buffer->SetImageFiltered(true);
}
