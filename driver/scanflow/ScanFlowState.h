// The scan flow's own state in the driver object: the hooks' busy word, the batch's records
// (the window table, the per-batch copies, the first-check hand-over), the page's records (its
// error, the page-prepared flag, the chute watch, the side transfer records) and the quick
// no-page rule's tick.
//
// Writer: the thread that runs the scan (the scan thread inside ScanPages; the application's
// thread in the page-loaded check, which runs before the scan thread starts or, for the
// framework's automatic scan-type choice, on the scan thread itself). Readers: the same thread,
// except where a field says otherwise. A field that the application's thread and the scan
// thread touch while both run is std::atomic; its comment names both.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>

#include "imaging/params/KeyedIntListC.h"
#include "tags/values/SDKRatC.h"

// The busy bits of the scan hooks' overrides: a set bit means that hook's override runs.
namespace ScanHookBusy {
inline constexpr DWORD PageLoaded = 1u << 0;
inline constexpr DWORD BatchStart = 1u << 1;
inline constexpr DWORD PageStart = 1u << 2;
inline constexpr DWORD ReadDataFirst = 1u << 3;
inline constexpr DWORD TagForwarding = 1u << 4;
inline constexpr DWORD PageFinish = 1u << 5;
inline constexpr DWORD BatchFinish = 1u << 6;
inline constexpr DWORD Stop = 1u << 7;
inline constexpr DWORD Cancel = 1u << 8;
inline constexpr DWORD ReadPanel = 1u << 9;
inline constexpr DWORD AllHooks = 0x3FF;
}  // namespace ScanHookBusy

// The DocumentPlace and ManualFeedEx values the scan flow tests.
namespace ScanFlowPlace {
inline constexpr LONG Automatic = 0;
inline constexpr LONG Flatbed = 1;
inline constexpr LONG ManualFeedButton = 2;
}  // namespace ScanFlowPlace

// The page settings a held page was scanned with, as the batch start and the page-loaded check
// last saw them; a held page scanned with other settings is erased before the next page.
struct ImageParameterRecord {
    LONG lSamplesPerPixel = 0;
    LONG lBitsPerSample = 0;
    LONG lModeEx = 0;
    LONG lXResolution = 0;
    SDKRatC ImageWidthInch{0, 1};   // the current window's
    SDKRatC ImageLengthInch{0, 1};  // the current window's
    LONG lScanSide = 0;
    LONG lScanAhead = 0;
    LONG lSpreadSize = 0;
    LONG lRotationPage = 0;
    LONG lWindowCountFront = 0;
    LONG lWindowCountBack = 0;
    LONG lPreScan = 0;
    LONG lDeleteHole = 0;
    LONG lRecognizeDirection = 0;
};

// One row of the batch's window table: the window's area and resolutions when the batch began
// (the trailing word is never written).
struct BatchScanSizeRow {
    SDKRatC XPositionInch;
    SDKRatC YPositionInch;
    SDKRatC ImageWidthInch;
    SDKRatC ImageLengthInch;
    SDKRatC XResolution;
    SDKRatC YResolution;
    LONG lReserved = 0;
};

// The READ sizes of one side: the first and the following reads, the reads done and whether the
// side's page has ended.
struct SideTransferRecord {
    DWORD dwFirstReadBytes = 0;
    DWORD dwNextReadBytes = 0;
    LONG lReads = 0;
    bool bPageEnd = false;
    void Reset() { *this = SideTransferRecord{}; }
};

// The transfer of a page set: bytes per READ and the unit the page's last READ is rounded to.
struct TransferSetup {
    DWORD dwTransferBytes = 0;
    DWORD dwUnit = 0;
};

// The business-card chute as the prescan pages last saw it.
struct ChuteWatch {
    bool bSet = false;
    bool bOpen = false;
    void SetOnce(bool open) {
        if (!bSet) {
            bSet = true;
            bOpen = open;
        }
    }
    bool Changed(bool open) const { return bSet && bOpen != open; }
    void Clear() { *this = ChuteWatch{}; }
};

// The back side's brightness and contrast the panel prescan chose for the next back page.
struct BackSideBrightness {
    bool bSet = false;
    LONG lBrightness = 0;
    LONG lContrast = 0;
};

// The four scan-type settings an automatic document place changes for its batch.
struct SavedScanTypeTags {
    bool bSaved = false;
    LONG lDocumentPlace = 0;
    LONG lScanningSide = 0;
    LONG lBlankSkip = 0;
    LONG lSpreadSize = 0;
};

struct ScanFlowState {
    // The hooks' busy bits (ScanHookBusy): each override sets and clears its own bit on its own
    // thread (the scan thread; the application's thread for the page-loaded check and the
    // panel read); ScanType reads the word on either thread. Atomic, changed bit by bit.
    std::atomic<DWORD> m_ScanHookBusy{0};
    // The ISIS code the current page last failed with (0: none): the scan thread's page start,
    // forwarded tags and data reads write it, its batch and page finish read it.
    LONG m_lLastScanError = 0;
    // The driver's own handle of the scan thread, open while ScanPages runs; only ScanPages
    // (scan thread) makes, uses and closes it. Nothing else waits on it.
    HANDLE m_hScanPagesThread = nullptr;
    // The document place of the batch: ScanPages (scan thread) and the page-loaded check
    // outside the loop (application) write it; the manual-feed error path reads it.
    std::atomic<LONG> m_lDocumentPlaceOfBatch{0};
    // The scan-type settings an automatic place saved for the batch.
    SavedScanTypeTags m_SavedScanType;
    // The window table of the batch (front windows, then back windows) and its row count.
    std::unique_ptr<BatchScanSizeRow[]> m_lpBatchScanSize;
    LONG m_lBatchScanSizeRows = 0;
    LONG m_lRotationPageOfBatch = 0;
    // Per-batch copies the batch start and the page-loaded check take. The scan-ahead pages
    // left (ScanAheadMaxPages at the batch start, counted down by the page finish) are also read by
    // the panel's separation check and feeding wait and the scan-mode page, so atomic.
    std::atomic<LONG> m_lPagesAhead{0};
    LONG m_lDetectJobSepCode = 0;
    LONG m_lDetectJobSepOfBatch = 0;
    DWORD m_dwScanFlags = 0;
    LONG m_lPagesInBatch = 0;
    bool m_bFrontBackSame = false;
    bool m_bSameSettingsBothSides = false;
    // The tick count of the batch start (0: no batch page in work): the scan thread writes it,
    // the message pre-handling reads it on the application's thread.
    std::atomic<DWORD> m_dwBatchStartTick{0};
    // The batch finish runs (scan thread; the stop request of the application's thread reads it)
    // and erases the scanner's data at its end (set by the stop on the scan thread).
    std::atomic<bool> m_bScanBatchFinish{false};
    std::atomic<bool> m_bEraseAtBatchFinish{false};
    // The page-loaded check runs its body (application's thread, or the scan thread for the
    // automatic choice); the tag behaviours read it on either thread.
    std::atomic<bool> m_bInScanPageLoaded{false};
    // A page kept in the scanner for the next batch (the batch separation sets it).
    bool m_bReSamplingNotErase = false;
    // The batch's scan-ahead flag: ScanAhead was on at the last scan-condition set-up.
    bool m_bScanAheadMode = false;
    // The transfer of the page set is computed (cleared when the page settings may change).
    bool m_bTransferSetupValid = false;
    TransferSetup m_TransferSetup;
    // The READ records of the front and the back side.
    SideTransferRecord m_SideTransfer[2];
    // The next page's side is done (the page end's bookkeeping).
    bool m_bSideDone = false;
    // The feeder's start conditions of the batch were handled.
    bool m_bPagePrepared = false;
    // A sheet was loaded (OBJECT POSITION 1) for the scan that has not started yet; the state
    // reset of the scan flag clears it.
    bool m_bPageFed = false;
    ChuteWatch m_ChuteWatch;
    BackSideBrightness m_BackSideBrightness;
    // BitsPerSample at the page start, and the page's two scanner-state words.
    LONG m_lBitsPerSampleAtPageStart = 0;
    DWORD m_ScannerStateWord = 0;
    DWORD m_ScannerStateWord2 = 0;
    LONG m_lTransferWidthSync = 0;
    // A new document is asked for at the next page start: the panel-feeding wait sets it on the
    // thread that runs the scan, the page start and the blank skip clear it.
    std::atomic<bool> m_bSeparationRequest{false};
    // The batch separation's hand-over flags, cleared at every page start.
    bool m_bBatchSepPending = false;
    bool m_bTwainExecBatchSep = false;
    bool m_bTwainBatchSepSaved = false;
    // The job separation asked for: 0 none, 1 by the panel's separation key, 2 by the batch
    // partition.
    LONG m_lJobSeparationRequest = 0;
    // The quick no-page rule: the tick the last page reached the application (written on the
    // application's thread, read by the page set-up on either thread). The stop request it
    // takes is the panel's (m_Panel.m_bPanelStopRequest).
    std::atomic<DWORD> m_dwLastPageToAppTick{0};
    // A batch ended with an error of the scanner, which a person clears with the stop key: the
    // stop press the next page-loaded question reads is that clearing, not a stop of the next
    // batch. Set by the batch finish (scan thread), taken by the page-loaded question
    // (application's thread).
    std::atomic<bool> m_bStopKeyOwedToError{false};
    // The blank skip: each side's page was judged (front, back; cleared when the side's page
    // ends or a blank page is dropped), and whether the last page judged was blank.
    bool m_bBlankTestDone[2] = {false, false};
    bool m_bLastPageBlank = false;
    // The re-scan road: the re-scan sends the windows of sides set differently (the scan thread
    // writes it around its windows; the image deskew's rule reads it on any thread), and the
    // condition of the driver's own image the page's heaviest image last took (the scan thread
    // writes and reads it; empty while none).
    std::atomic<bool> m_bSendingUnlikeWindows{false};
    std::optional<FilterPageRequest> m_CurrentReScanCondition;
    // The settings of the last batch start or page-loaded check (IsImageParameterChanged); it
    // lives as long as the driver object.
    ImageParameterRecord m_LastImageParameter;
    // Multi-scan: a bar-code entry is being scanned, so its image is not turned (the scan
    // thread writes it around the entry's re-scan; the rotation angle of the image territory
    // reads it on any thread).
    std::atomic<bool> m_bBarcodeMode{false};
};
