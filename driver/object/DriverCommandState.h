// The driver object's command and device state: what the vendor commands (driver/commands/)
// leave in the driver and what the next command reads of it: the residual byte count and
// hardware code of the last command, the service data, the margins, the re-sampling state and
// counters, the panel read cache and key flags, the scanner's scan state, the windows last set
// and the simulated device's page, and the transfer size and front-back offset of the start.
//
// Writers: the command operations, on the thread that sends the command: the application's
// thread (open, start, settings, panel, the keep-alive's TEST UNIT READY during a scan) or the
// scan thread (the page flow). Commands run one at a time in the process, inside the command
// lock (ScsiCommandLock, commands/CommandExecution.cpp), and the error analysis writes the
// residual byte count, the hardware code and the re-sampling state inside it. Readers: the
// thread whose command wrote them, right after it; the message pre-handling reads the hardware
// code on the application's thread after a failed message, and tests after the command. The
// window, page and scan-state fields belong to the thread that runs the scan. The key flags
// are set and cleared by the application's thread and the scan thread while both run, so they
// are std::atomic. The start writes the transfer size and the front-back offset before any
// scan thread exists.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <vector>

#include "commands/GammaServiceData.h"
#include "commands/PanelCommands.h"
#include "commands/WindowSetup.h"
#include "scanflow/TransferPlan.h"

// The page the simulated device delivers: its size, the bytes delivered so far, its JPEG data
// and its kind (6: JPEG).
struct SimulatedPageImage {
    DWORD dwTotalBytes = 0;
    DWORD dwDeliveredBytes = 0;
    std::vector<BYTE> JpegData;
    LONG lImageKind = 0;
};

// The scanner has been told to scan (set by the scan start after SCAN, cleared by the state
// reset); windows sent after it stay inside the rectangles remembered before it. The further
// state flags are kept by their bit of the state reset (AllReset). Both are atomic: the scan
// thread sets and reads them through the batch, and the application's thread resets them (the
// scanner's initialisation when the application clears the pages scanned ahead) while the scan
// thread may still be finishing its batch.
struct ScannerStateFlags {
    std::atomic<bool> bScan{false};
    std::atomic<WORD> wFlags{0};
    bool IsSet(WORD bit) const { return bit == 0x1 ? bScan.load() : (wFlags.load() & bit) != 0; }
    void Clear() {
        bScan = false;
        wFlags = 0;
    }
};

// The bits of the scanner-state flags in the masks of the state reset (AllReset).
namespace ScannerStateMask {
inline constexpr WORD Scan = 0x0001;
inline constexpr WORD Ahead = 0x0002;
inline constexpr WORD PepaerCheck = 0x0004;
inline constexpr WORD FrontBack = 0x0008;
inline constexpr WORD DataReceptionInAhead = 0x0010;
inline constexpr WORD StartParameterSet = 0x0400;
inline constexpr WORD ParameterSet = 0x0020;
inline constexpr WORD BatchSepChack = 0x0040;
inline constexpr WORD BatchSepExec = 0x0080;
inline constexpr WORD ReSamplingScan = 0x0100;
inline constexpr WORD ReSamplingParameterSet = 0x0200;
inline constexpr WORD PreScanDoneYes = 0x0800;
inline constexpr WORD MultiScanProcDoneYes = 0x1000;
inline constexpr WORD BlankSkipProcDoneYes = 0x2000;
inline constexpr WORD StartSCSIReadDataSendDoneYes = 0x4000;
inline constexpr WORD Unnamed = 0x8000;
inline constexpr WORD All = 0xFFFF;
}  // namespace ScannerStateMask

struct DriverCommandState {
    // The bytes the last command did not transfer, the last hardware error code, the data of
    // the last service READ (zeroed by the open), the margins the model reads, and the
    // re-sampling state the error analysis switches off.
    LONG m_lResidualByteCount = 0;
    DWORD m_dwHardwareErrorCode = 0;
    std::array<BYTE, 128> m_ServiceData{};
    std::array<LONG, 4> m_AmountOfMargin{};
    std::array<BYTE, 2> m_ReSamplingState{};
    // The BATCH bit and the document count DEFINE SCAN MODE last sent (a renewal while the
    // scanner scans repeats the batch mode), and the re-sampling counters SCAN resets.
    bool m_bBatchMode = false;
    WORD m_wBatchDocuments = 0;
    LONG m_lReSamplingFrontCounter = 0;
    LONG m_lReSamplingBackCounter = 0;
    // The operation panel: the last state read, the key flags the scan flow reads and clears
    // (written from the application's thread and the scan thread), whether the scanner takes
    // key LOCK and UNLOCK (never set here: they are never sent), and whether the driver's page
    // loop (ScanPages) runs.
    CPanelReadCache m_PanelReadCache;
    std::atomic<bool> m_bStartKeyPressed{false};
    std::atomic<bool> m_bStopKeyPressed{false};
    std::atomic<bool> m_bStopKeyPending{false};
    bool m_bKeyLockSupported = false;
    std::atomic<bool> m_bInScanPages{false};
    ScannerStateFlags m_ScannerState;
    std::array<WindowRectangle, 2> m_WindowRectangle{};  // front, back
    std::array<SideScanArea, 2> m_SideScanArea{};
    // The bits per sample the page set-up recorded for the current page.
    LONG m_lPageBitsPerSample = 0;
    // The Compression setting of the batch (6: JPEG), taken by the scan flow at the batch
    // start and the page load; the model's SET WINDOW asks grey and colour windows for
    // compressed data by it.
    LONG m_lCompressionOfBatch = 0;
    // The document place the DocumentPlace setting remembers (0 feeder, 1 flatbed, 2 the
    // second place); DEFINE SCAN MODE tells the scanner the flatbed by it.
    LONG m_lRememberedDocumentPlace = 0;
    // The transfer plan of each side's last window (front, back): what its READ rounds read.
    std::array<TransferPlan, 2> m_TransferPlan{};
    // The last SET WINDOW's values: the image read inverts one-bit data and hands JPEG data of
    // the simulated device on.
    LONG m_lLastWindowRotationFront = 0;
    LONG m_lLastWindowRotationBack = 0;
    LONG m_lLastWindowRotation = 0;
    LONG m_lLastWindowBitsPerPixel = 0;
    LONG m_lLastWindowImageComposition = 0;
    LONG m_lLastWindowCompressionType = 0;
    // The simulated device's page, prepared by the page flow.
    SimulatedPageImage m_SimulatedPage;
    // The service data read at the start (its front-back offset goes to m_lFrontBackOffset).
    ServiceDataRecord m_ServiceDataRecord{};
    // The largest transfer of one read, a multiple of the transfer unit (the start's).
    DWORD m_MaxTransferBytes = 0;
    // The scanner's front-back offset in micrometres (from the service data the start reads)
    // and the two pixel offsets the window set-up adds.
    LONG m_lFrontBackOffset = 0;
    LONG m_lOffsetPixelsA = 0;
    LONG m_lOffsetPixelsB = 0;
};
