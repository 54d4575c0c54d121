// The Tovex's display: a picture and a text drawn by the text-to-bitmap library, or an
// application's bitmap, composed into the display record and sent; and the display notices of
// the scan panel's states.
#include "model/PanelDisplay.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "files/LoadSharedLibrary.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "settings/periphery/DisplayBehaviours.h"

namespace {

template <class Proc>
Proc Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

constexpr LONG PIX_ERR_LIBRARY_NOT_BOUND = -4538;
constexpr LONG LargestFontHeight = 16;
constexpr LONG SmallestFontHeight = 10;
constexpr LONG AnsiCharacterSet = 1;
constexpr LONG GapAfterPicture = 7;
// The display kind sent while the scanner scans.
constexpr LONG_PTR ScanningKind = 2;
// The display notices' flags (the scan panel's states), the panel feature that shows the panel
// with them and the panel's mode while the scanner scans.
constexpr LONG NoticeReady = 0x1;
constexpr LONG NoticeScanning = 0x2;
constexpr LONG NoticeWaiting = 0x4;
constexpr DWORD PanelShownWithNotices = 0x80;
constexpr LONG ScanningPanelMode = 5;
// The record of the notice last shown: none, or its kind (the ready picture with the chute open
// apart).
constexpr LONG NoNoticeShown = -1;
constexpr LONG ReadyWithChuteNotice = 0x100;

// The picture and the application-bitmap slot of a display kind.
struct DisplayKind {
    LPCSTR picture = nullptr;
    bool ownPicture = false;  // a resource of the driver library, not of the renderer
    LONG bitmapSlot = -1;     // -1: no application bitmap looked up
};

DisplayKind KindOf(LONG_PTR kind, bool chuteOpen) {
    switch (kind) {
        case -1:
            return {nullptr, false, 0};
        case 0:
            return {chuteOpen ? "READY2" : "READY", true, 1};
        case 1:
            return {MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING), false, 2};
        case 2:
            return {MAKEINTRESOURCEA(GLYPHBITS_PICTURE_WARNING), false, -1};
        case 3:
            return {MAKEINTRESOURCEA(GLYPHBITS_PICTURE_HATCHED_SHEET), false, 3};
        default:
            return {};
    }
}

}  // namespace

GlyphbitsBinding::~GlyphbitsBinding() {
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
}

bool GlyphbitsBinding::Load() {
    if (m_hModule == nullptr)
        m_hModule = LoadSharedLibrary("Glyphbits.dll", nullptr, 0);
    if (m_hModule == nullptr)
        return false;
    m_pfnGlyphbits = Bind<GLYPHBITSPROC>(m_hModule, "Glyphbits");
    m_pfnGlyphbitsEx = Bind<GLYPHBITSEXPROC>(m_hModule, "GlyphbitsEx");
    m_pfnGlyphbitsIndirect = Bind<GLYPHBITSINDIRECTPROC>(m_hModule, "GlyphbitsIndirect");
    return m_pfnGlyphbits != nullptr || m_pfnGlyphbitsEx != nullptr ||
           m_pfnGlyphbitsIndirect != nullptr;
}

DWORD GlyphbitsBinding::RenderIndirect(GlyphbitsParams& params) {
    return GlyphbitsRenderThroughEntries(m_pfnGlyphbitsIndirect, m_pfnGlyphbitsEx, m_pfnGlyphbits,
                                         params, NotBound);
}

void SDK_VobC::SendPanelBitmap(LONG_PTR kind, LONG_PTR text) {
    std::lock_guard<std::mutex> hold(m_Vob.m_DisplayLock);
    // Whatever this sends, the display no longer shows the last notice.
    m_Vob.m_lDisplayNoticeShown = NoNoticeShown;
    SendDisplayRecord(kind, text);
}

void SDK_VobC::ShowDisplayNotice(LONG flags) {
    LONG kind = NoNoticeShown;
    std::string text;
    {
        SDKDriverContextGuardC guard(this);
        if ((flags & NoticeReady) != 0) {
            if (IsPanelReadyImage())
                kind = 0;
            if ((PanelOptions() & PanelShownWithNotices) != 0)
                ShowScanPanel(0, false);
        } else if ((flags & NoticeScanning) != 0) {
            if ((PanelOptions() & PanelShownWithNotices) != 0)
                ShowScanPanel(ScanningPanelMode, false);
        } else if ((flags & NoticeWaiting) != 0) {
            kind = 3;
            text = IsisRuntime::Translate("Waiting...");
        }
    }
    std::lock_guard<std::mutex> hold(m_Vob.m_DisplayLock);
    if (kind == NoNoticeShown) {
        m_Vob.m_lDisplayNoticeShown = NoNoticeShown;
        return;
    }
    // The ready picture differs with the chute; a failed command lets the scanner's own text
    // replace the display.
    const LONG shown = kind == 0 && IsBizChuteOpen() ? ReadyWithChuteNotice : kind;
    if (m_Vob.m_lDisplayNoticeShown == shown && IsPanelReadyImage())
        return;
    m_Vob.m_lDisplayNoticeShown = NoNoticeShown;
    try {
        if (!SendDisplayRecord(kind, reinterpret_cast<LONG_PTR>(text.c_str())))
            return;
    } catch (LONG code) {
        DriverLogPrintf("ShowDisplayNotice: the display was not written (%d)",
                        static_cast<int>(code));
        return;
    }
    m_VirtualScan.m_bPanelReadyImage = true;
    m_Vob.m_lDisplayNoticeShown = shown;
}

bool SDK_VobC::SendDisplayRecord(LONG_PTR kind, LONG_PTR text) {
    if (IsScannerScanning() && kind != ScanningKind)
        return false;
    GlyphbitsBinding binding;
    if (!binding.Load()) {
        DriverLogPrintf("VobNative(3313) : throw %d", static_cast<int>(PIX_ERR_LIBRARY_NOT_BOUND));
        throw PIX_ERR_LIBRARY_NOT_BOUND;
    }
    // The display's size as the settings give it, never beyond the record's rows and bytes.
    const LONG width = std::max<LONG>(LcdWidth.GetLong(0), 0);
    const LONG height = std::max<LONG>(LcdHeight.GetLong(0), 0);
    const size_t rows = std::min(static_cast<size_t>(height), VobDisplay::Rows);
    const size_t lineBytes = LcdImage::LineBytes(width);
    const size_t rowBytes = std::min(lineBytes, VobDisplay::RowBytes);
    std::array<BYTE, VobDisplay::RecordBytes> record{};
    const BYTE header[VobDisplay::HeaderBytes] = {0x01, 0x01, 0x00, 0x00, 0xA0};
    std::memcpy(record.data(), header, sizeof header);
    BYTE* image = record.data() + VobDisplay::HeaderBytes;
    {
        SDKDriverContextGuardC guard(this);
        const std::string font = IsisRuntime::Translate("MS Sans Serif/8");
        const std::string face = font.substr(0, font.find('/'));
        const DisplayKind chosen = KindOf(kind, IsBizChuteOpen());
        std::span<const BYTE> bitmap;
        if (chosen.bitmapSlot >= 0) {
            LcdBitmapId.SetLong(0, chosen.bitmapSlot);
            bitmap = LcdBitmapHandle.GetCurrentBitmap();
        }
        if (!bitmap.empty()) {
            // The bitmap's rows run from the bottom up; rows it does not have stay 0.
            for (size_t row = 0; row < rows; ++row) {
                const size_t from = row * lineBytes;
                if (from >= bitmap.size())
                    break;
                const size_t count = std::min(rowBytes, bitmap.size() - from);
                std::memcpy(image + (rows - 1 - row) * VobDisplay::RowBytes, bitmap.data() + from,
                            count);
            }
        } else if (kind == -1) {
            return false;
        } else {
            const char* words = reinterpret_cast<const char*>(text);
            for (LONG fontHeight = LargestFontHeight; fontHeight >= SmallestFontHeight;
                 --fontHeight) {
                GlyphbitsParams params{};
                params.cbSize = GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE;
                params.hInstance = chosen.ownPicture ? GetInstance() : nullptr;
                params.lpszBitmap = chosen.picture;
                params.lpBits = image;
                params.lpszText = words != nullptr ? words : "";
                params.lpszFace = face.c_str();
                params.nCharSet = AnsiCharacterSet;
                params.nFontHeight = fontHeight;
                params.nWidth = std::min<LONG>(width, VobDisplay::RowBytes * 8);
                params.nHeight = static_cast<LONG>(rows);
                params.nBytesPerLine = VobDisplay::RowBytes;
                params.nBitmapSpace = GapAfterPicture;
                const DWORD result = binding.RenderIndirect(params);
                if (result == 0)
                    break;
                if (result != GLYPHBITS_TEXT_TRUNCATED) {
                    DriverLogPrintf("VobNative(3385) : throw %d",
                                    static_cast<int>(PIX_ERR_SOFTWARE));
                    throw PIX_ERR_SOFTWARE;
                }
                // Too long for this height: the next smaller one; at the smallest the image is
                // sent as drawn.
            }
        }
    }
    VobDisplay::SendCDB cdb;
    ExecuteWrite(&cdb, record.data(), static_cast<LONG>(record.size()));
    return true;
}
