// The Tovex's transfer sizes: the bytes of one line of the current window (the line sync) and
// of a width, the widest window at a resolution, and the whole lines of one READ.
#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "model/SDK_VobC.h"
#include "scanflow/TransferPlan.h"

namespace {

[[noreturn]] void Throw(int line, LONG code) {
    tovex::commands::LogThrowLine("TransferSizes", line, code);
    throw code;
}

}  // namespace

LONG SDK_VobC::GetSyncFromWidth(LONG width, BYTE flagB, LONG samples, LONG bits) {
    if (samples <= 0)
        samples = SamplesPerPixel.GetLong(0);
    if (bits <= 0)
        bits = BitsPerSample.GetLong(0);
    std::int64_t sync = 0;
    if (flagB == 0 && FilterTextEnhanced.GetLong(0) != 0)
        sync = width;  // eight-bit grey for the driver's own binarisation
    else if (samples == 1 && bits == 1)
        sync = (std::int64_t{width} + 7) / 8;
    else
        sync = std::int64_t{width} * samples;
    if (GetWriteLog() != 0)
        DriverLogPrintf("GetSyncFromWidth return %d", static_cast<int>(sync));
    if (sync <= 0 || sync > 0x7FFFFFFF)
        Throw(__LINE__, PIX_ERR_SOFTWARE);
    return static_cast<LONG>(sync);
}

LONG SDK_VobC::GetByteSync(LONG resolution, BYTE flagA, BYTE flagB, LONG samples, LONG bits) {
    const LONG r = resolution != 0 ? resolution : XResolution.GetRational(0).ToLong();
    const bool front = m_ScanSupport.m_bQor_Front;
    const SideScanArea& side = m_Commands.m_SideScanArea[front ? 0 : 1];
    ScanAreaPixels area{};
    GetScanAreaPixels(&area, r, flagA);
    const LONG deskew =
        QorDeskew.GetLong(0) != 0 && DocumentPlace.GetLong(0) == 2 ? DeskewMargin : 0;
    ImageTerritory territory{};
    ImageTerritoryPLUS_Margin(&territory, area, deskew, !front, resolution, 0, flagA);
    const LONG width = TagAutoSize.GetLong(0) != 0 && !side.bSizeDetected
                           ? GetMaxWidthPixelsAt(resolution)
                           : territory.ImageWidthPLUS;
    return GetSyncFromWidth(width, flagB, samples, bits);
}

LONG SDK_VobC::GetMaxWidthPixelsAt(LONG resolution) {
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    if (resolution == 0)
        resolution = XResolution.GetRational(0).ToLong();
    // The scanner's basic unit is the divisor: an answer without one has no widths.
    if (info.Basic_X_Resolution == 0)
        Throw(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
    const std::int64_t pixels =
        std::int64_t{info.WindowWidth} * resolution / info.Basic_X_Resolution;
    return pixels > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(pixels);
}

TranStatus SDK_VobC::ReadTransferByteCalc(DWORD maximum, LONG resolution, BYTE flagA, BYTE flagB,
                                          LONG samples, LONG bits) {
    const bool log = GetWriteLog() != 0;
    if (log)
        DriverLogPrintf("ReadTransferByteCalc(%d, %d)", static_cast<int>(maximum),
                        static_cast<int>(resolution));
    // Each side's lines are read on their own unless the model delivers a sheet's sides
    // together (this one never does: its page-handling kind is 4).
    const LONG sides = m_ScanSupport.m_bBothSides && GetPageHandlingKind() != 4 ? 2 : 1;
    const std::int64_t line =
        std::int64_t{GetByteSync(resolution, flagA, flagB, samples, bits)} * sides;
    if (line > 0x7FFFFFFF)
        Throw(__LINE__, PIX_ERR_SOFTWARE);
    if (log)
        DriverLogPrintf("ReadTransferByteCalc: PANLineByte = %d", static_cast<int>(line));
    std::int64_t lines = maximum / line;
    if (lines == 0)
        Throw(__LINE__, PIX_ERR_SOFTWARE);  // not one whole line fits
    const std::int64_t even = (lines + 1) & ~std::int64_t{1};
    if (even != 2)
        lines = even - 2;
    const std::int64_t unit = m_Caps.m_dwTransferUnit != 0 ? m_Caps.m_dwTransferUnit : 1;
    std::int64_t bytes = lines * line;
    while (bytes % unit != 0 && lines > 0) {
        --lines;
        bytes -= line;
    }
    if (bytes == 0)
        Throw(__LINE__, PIX_ERR_SOFTWARE);
    TranStatus status;
    status.lLineCount = static_cast<LONG>(lines);
    status.lLineBytes = static_cast<LONG>(line);
    status.dwTranByteCount = static_cast<DWORD>(bytes);
    return status;
}
