// The page start: the page's error state reset, the cancel, ending and stop requests checked,
// the batch separation's check, the page's side chosen and the filter stage told whether it
// processes the page; and the scan-area settings of one window restored from the batch's table
// or the detected size.
#include <windows.h>

#include <cstdlib>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/TransferPlan.h"

namespace {

// Errors leave these methods as thrown LONG codes. The page start notes the current window, tests
// the cancel, lets PreScanPageStart clear the page's flags, and only then runs the stop check and
// the separation step, which can end it early. What follows those tests is for a page that goes
// on: the message to the filter stage and the brightness kept for the back side. RestoreScanArea
// is a separate path: it takes a window's row through WindowRowOfBatch, may replace the values
// with those of the automatic size, and writes the tags unless a prescan is done.
constexpr const char* PageStartSource = "ScanPageStart";
// Paper jammed in the scanner.
constexpr LONG PaperJam = -4426;

}  // namespace

void SDK_DRIVERC::_ScanPageStart(DWORD scanFlags) {
    // ScanPageStartEnd later compares this value with the Window tag as it stands then, so it has
    // to be taken before the steps in between.
    m_Scan.m_iWindow = Window.GetLong(0);
    DriverLogPrintf("ScanPageStart START  Window=%d", static_cast<int>(m_Scan.m_iWindow));
    LogImageArea("ScanPageStart START");
    m_ScanFlow.m_lLastScanError = 0;
    if (GetWriteLog() != 0) {
        DriverLogPrintf(
            "ScanPageStart ------>>>>>> m_lPagesScanned = %d : m_iNumberOfPages = %d "
            ": m_dwPagesToScan = %d : m_bContinuePage = %d",
            static_cast<int>(m_Scan.m_lPagesScanned), static_cast<int>(m_Scan.m_iNumberOfPages),
            static_cast<int>(m_Scan.m_dwPagesToScan), m_Scan.m_bContinuePage ? 1 : 0);
        DriverLogPrintf("m_bFront = %d, Brightness = %d, Contrast = %d", m_Scan.m_bFront ? 1 : 0,
                        static_cast<int>(Brightness.GetLong(0)),
                        static_cast<int>(Contrast.GetLong(0)));
    }
    // Tested before PreScanPageStart, so a cancelled batch leaves without creating the panel or
    // touching the page's flags.
    if (m_Batch.m_bScanCancel)
        throw static_cast<LONG>(PIX_ERR_CANCEL);
    LogImageArea("PreScanPageStart START");
    PreScanPageStart(scanFlags);
    LogImageArea("PreScanPageStart END");
    MeasureAheadonpagescanByScanPageStart();
    WriteDriverLog("ScanPageStart  StopCheck");
    CheckPanelStop(3);
    // True means a separation was handled in place of the page: no process message is sent, and
    // the back side's brightness stays waiting for a later page start.
    if (ScanPageStartEnd())
        return;
    WriteDriverLog("ScanPageStart  ScanPageInitialize");
    PageImageBuffer* record = nullptr;
    GetPageImageBufferInUse(&record);
    // PreScanPageStart cleared the pending flag, so a flag found set here was raised during this
    // page start. No buffer in use counts as a page not filtered yet.
    if (!m_ScanFlow.m_bBatchSepPending && (record == nullptr || !record->IsImageFiltered()))
        PutProcessThisPage(true);
    BackSideBrightness& back = m_ScanFlow.m_BackSideBrightness;
    // The stored values serve once: a front page leaves them waiting, and the first back page
    // applies them and clears bSet, so later pages keep whatever the tags hold.
    if (back.bSet && !m_Scan.m_bFront) {
        if (GetWriteLog() != 0)
            DriverLogPrintf(
                "ScanPageStart(%d) : ScanPageStart  Set Brightness to %d and "
                "Contrast to %d",
                __LINE__, static_cast<int>(back.lBrightness), static_cast<int>(back.lContrast));
        Brightness.SetLong(0, back.lBrightness);
        Contrast.SetLong(0, back.lContrast);
        back.bSet = false;
    }
    LogImageArea("ScanPageStart END");
    // The simulated device's page starts afresh; its keyboard stands for an empty feeder
    // (Shift) and a jam (Alt).
    if (IsSimulated()) {
        // Released ahead of the key tests, so the old image is gone even when one of them throws.
        ReleaseSimulationImage();
        // The mask keeps the bit for a key held down at this moment. Shift is tested first, so
        // with both keys held the empty feeder wins over the jam.
        if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0)
            throw static_cast<LONG>(PIX_ERR_NOPAGE);
        if ((GetAsyncKeyState(VK_MENU) & 0x8000) != 0)
            throw PaperJam;
    }
    WriteDriverLog("ScanPageStart END");
}

void SDK_DRIVERC::PreScanPageStart(DWORD scanFlags) {
    WriteDriverLog("PreScanPageStart START");
    LogImageArea("CreateScanPanel START");
    CreateScanPanel(0);
    LogImageArea("CreateScanPanel END");
    LogImageArea("ScanPageStart Set END");
    m_ScanFlow.m_dwScanFlags = scanFlags;
    m_ScanFlow.m_bBatchSepPending = false;
    m_ScanFlow.m_bTwainExecBatchSep = false;
    m_ScanFlow.m_bTwainBatchSepSaved = false;
    // A snapshot: later changes of the BitsPerSample tag during the page do not reach it.
    m_ScanFlow.m_lBitsPerSampleAtPageStart = BitsPerSample.GetLong(0);
    WriteDriverLog("PreScanPageStart END");
}

// Returns true when a separation request was handled and the page start must end. The request is
// tested twice because PageScanCommon runs between the tests and the second one has to see a
// request raised there; a request already standing, or a new file on the next page, skips that
// call.
bool SDK_DRIVERC::ScanPageStartEnd() {
    if (!m_ScanFlow.m_bSeparationRequest &&
        m_ScanSupport.m_NewFile != DriverScanSupport::NewFileNextPage)
        PageScanCommon(3);
    if (!m_ScanFlow.m_bSeparationRequest)
        return false;
    const LONG window = Window.GetLong(0);
    // The request is used up only when the noted window is 0 or still the current one. Noted 1
    // with Window now -1, it stays set and the next page start handles it again.
    if (m_Scan.m_iWindow == 0 || m_Scan.m_iWindow == window)
        m_ScanFlow.m_bSeparationRequest = false;
    HandleScanBatchSep(1);
    WriteDriverLog("ScanPageStart END");
    return true;
}

void SDK_DRIVERC::PutProcessThisPage(bool process) {
    QueuePutBuffer(&ScanQueue(), new SDKMsgTagLongC(IsisTag::ProcessThisPage, process ? 1 : 0));
}

// Returns a reference into the batch's table, which is built on first use, so a caller that wants
// to change values for itself must copy them first.
BatchScanSizeRow& SDK_DRIVERC::WindowRowOfBatch(LONG window) {
    if (!m_ScanFlow.m_lpBatchScanSize)
        BuildBatchScanSize();
    // Front windows come first, then the back ones. With two front windows, 1 and 2 give rows 0
    // and 1, while -1 becomes 1 + 2 = 3 and, less one, row 2. Window 0 shares row 0 with window 1.
    LONG row = std::abs(window) + (window < 0 ? WindowCountFront.GetLong(0) : 0);
    if (row > 0)
        --row;
    if (row >= m_ScanFlow.m_lBatchScanSizeRows) {
        tovex::commands::LogThrowLine(PageStartSource, __LINE__, PIX_ERR_PARAM);
        throw static_cast<LONG>(PIX_ERR_PARAM);
    }
    BatchScanSizeRow& entry = m_ScanFlow.m_lpBatchScanSize[static_cast<size_t>(row)];
    if (TagRotationPage.GetLong(0) != m_ScanFlow.m_lRotationPageOfBatch) {
        m_ScanFlow.m_lRotationPageOfBatch = TagRotationPage.GetLong(0);
        ScanAreaInches area{};
        GetScanAreaInches(&area, 0);
        entry.XPositionInch = SDKRatC(0, 1);
        entry.YPositionInch = SDKRatC(0, 1);
        entry.ImageWidthInch = area.PageWidth;
        entry.ImageLengthInch = area.PageLength;
        entry.XResolution = XResolution.GetRational(0);
        entry.YResolution = YResolution.GetRational(0);
    }
    return entry;
}

// The resolutions only scale the closing log line, and 0 means the tag's own value; the area
// itself is kept in inches and does not depend on them.
void SDK_DRIVERC::RestoreScanArea(LONG window, LONG xResolution, LONG yResolution) {
    if (xResolution == 0)
        xResolution = XResolution.GetRational(0).ToLong();
    if (yResolution == 0)
        yResolution = YResolution.GetRational(0).ToLong();
    if (GetWriteLog() != 0)
        DriverLogPrintf("RestoreScanArea  nWindow=%d, XRes=%d, YRes=%d", static_cast<int>(window),
                        static_cast<int>(xResolution), static_cast<int>(yResolution));
    const BatchScanSizeRow& entry = WindowRowOfBatch(window);
    // Copies, so the automatic size below replaces the values without changing the batch's table.
    SDKRatC x = entry.XPositionInch;
    SDKRatC y = entry.YPositionInch;
    SDKRatC width = entry.ImageWidthInch;
    SDKRatC length = entry.ImageLengthInch;
    if (TagAutoSize.GetLong(0) != 0) {
        const SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
        // Both resolutions become denominators, so they must be positive as well as the size
        // detected. A width of 1700 at 200 dpi gives 1700/200, or 8.5 inches.
        if (side.bSizeDetected && side.lXResolution > 0 && side.lYResolution > 0) {
            x = SDKRatC(side.lX, side.lXResolution);
            y = SDKRatC(side.lY, side.lYResolution);
            width = SDKRatC(side.lWidth, side.lXResolution);
            length = SDKRatC(side.lLength, side.lYResolution);
        } else {
            // Without a usable detected size the area is the scanner's whole window from the
            // origin, its extent divided by the basic resolution; a resolution of 0 has no
            // quotient and throws before any tag is written.
            ScannerInquiryInfo info{};
            Inquiry(&info, false);
            if (info.Basic_X_Resolution == 0 || info.Basic_Y_Resolution == 0) {
                tovex::commands::LogThrowLine(PageStartSource, __LINE__,
                                              PIX_ERR_BAD_BASIC_RESOLUTION);
                throw static_cast<LONG>(PIX_ERR_BAD_BASIC_RESOLUTION);
            }
            x = SDKRatC(0, 1);
            y = SDKRatC(0, 1);
            width = SDKRatC(static_cast<LONG>(info.WindowWidth), info.Basic_X_Resolution);
            length = SDKRatC(static_cast<LONG>(info.WindowLength), info.Basic_Y_Resolution);
        }
    }
    // After a prescan the window and the tags keep what they hold. The values are still worked
    // out, and the log line below prints them either way.
    if (!m_Commands.m_ScannerState.IsSet(ScannerStateMask::PreScanDoneYes)) {
        m_ScanArea.m_ScanWindowInch = ScanWindowInches{x, y, width, length};
        XPositionInch.SetRational(0, x);
        YPositionInch.SetRational(0, y);
        ImageWidthInch.SetRational(0, width);
        ImageLengthInch.SetRational(0, length);
    }
    // Inches times dots per inch: a width of 17/2 at 200 dpi is logged as 1700.
    if (GetWriteLog() != 0)
        DriverLogPrintf(
            "RestoreScanArea sets m_XPositionInch=%d, m_YPositionInch=%d, "
            "m_ImageWidthInch=%d, m_ImageLengthInch=%d",
            static_cast<int>((x * SDKRatC(xResolution, 1)).ToLong()),
            static_cast<int>((y * SDKRatC(yResolution, 1)).ToLong()),
            static_cast<int>((width * SDKRatC(xResolution, 1)).ToLong()),
            static_cast<int>((length * SDKRatC(yResolution, 1)).ToLong()));
}
