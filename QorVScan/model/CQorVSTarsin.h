// CQorVSTarsin: the model class of the virtual scanner, what the library's singleton is. It adds
// to the low-level layer what belongs to this scanner: the hand-over of the scanner from the
// monitor program and back, the wrapper's path, the scanner's information pages, the scanner-side
// window with its resolution steps and X origins, the low-level scan parameter (ScanParam) with
// lamp warm-up, gamma and calibration at batch start, the steps before and after each page, the
// stop key's last sheet, the look-ahead of pages and the display pictures.
//
// Every batch step runs on the control thread; PrepareScanSettings runs on the command thread
// and only looks whether a scan runs. ScanParam is the batch's and guarded by its own lock.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "lld/CQorVSLLD.h"

class CQorVSTarsin : public CQorVSLLD {
public:
    using ScanParamBytes = std::array<BYTE, CQorLLD::kScanParamSize>;

    // The monitor program's hidden frame window and its file beside this library.
    static constexpr const char* kMonitorWindowTitle =
        "Vellmonwindow2E3C7E9C6ED0428aBEE1F5516CD6D397";
    static constexpr const char* kMonitorFileName = "Vellmon.exe";
    static constexpr DWORD kMonitorEndWaitMs = 10000;
    // The scanner's windows in units of 1/1200 inch: the widest window (the feeder's X origin is
    // on its other side), what INQUIRY page 0xF0 reports, and the flatbed's length.
    static constexpr DWORD kMaximumWidth = 10224;
    static constexpr DWORD kReportedWidth = 10205;
    static constexpr DWORD kMaximumLength = 16800;
    static constexpr DWORD kFlatbedLength = 14032;
    // The chute's window X origins.
    static constexpr DWORD kChuteFrontOrigin = 3800;
    static constexpr DWORD kChuteBackEdge = 6344;
    // Calibration: source 0 on the flatbed, 4 elsewhere; level 3; 75 dpi. One retry after 300 ms.
    static constexpr BYTE kCalibrationLevel = 3;
    static constexpr WORD kCalibrationResolution = 75;
    static constexpr DWORD kRetryPauseMs = 300;
    // The longest lamp warm-up the low-level driver's profile can run: its 24-volt phase (timer
    // 1, WarmUpTime value 2: 20 s) and then its longest measured wait (value 11: 75 s), with a
    // margin for the measurements between (value 3: 2 s each). A lamp that draws no current
    // answers "warming up" for ever; the model gives up at this bound.
    static constexpr DWORD kWarmUpLimitMs = 120000;
    // Waiting for a scan still running before SCAN prepares the settings.
    static constexpr DWORD kScanningWaitMs = 60000;
    // Pages larger than this (samples × lines × pixels) are read one ahead.
    static constexpr unsigned long long kLargePageSamples = 104383199;
    // Display pictures (bitmap resources of the library): the standard, the unused, the chute's.
    static constexpr WORD kStandardPicture = 101;
    static constexpr WORD kSparePicture = 102;
    static constexpr WORD kChutePicture = 103;
    // The texts of a batch start on the display.
    static constexpr WORD kScanningPicture = 32511;

    // What a lamp warm-up ended with.
    enum class WarmUp { Ready, Failed, TimedOut, Stopped };

    CQorVSTarsin();
    ~CQorVSTarsin() override;

    bool GetScannerInformation() override;
    bool InitializeScanImageThread() override;
    bool FinishScanImageThread() override;
    LONG PagesAhead() override;
    int PrepareScanSettings() override;
    bool ChangeSetWindow(CQorWindowData& window) override;
    bool Page32Hook(CQorMemoryBlock& page) override;

    // The window X origin rule of one side (0 front, 1 back) on a received window.
    bool WindowXOrigin(CQorWindowData& window, int side);
    // The scanner's resolution step for a requested one.
    static DWORD StepResolution(DWORD requested, bool flatbed, bool enhancedColour, bool chuteOpen);
    // The scan parameter of the adjusted front window and the settings: false when the window
    // does not fit the scanner (a feeder window with X below 0 or beyond the maximum width).
    bool BuildScanParam(ScanParamBytes& param);
    // Lamp warm-up: the warm-up window shown (call-back 1 and 2) when `show`; retried while the
    // lamp warms up, up to kWarmUpLimitMs on the platform clock; an unload or STOP BATCH ends it.
    WarmUp LLDWarmUp(bool show);
    // The gamma curve the low-level driver applies (65536 entries).
    static const std::vector<WORD>& GammaTable();
    bool LLDSetGamma();
    // Sets the scan parameter and calibrates (one retry); the calibration is skipped for a
    // second continuous batch of the same mode whose calibration status answers 0.
    bool LLDSetParam();
    ScanParamBytes ScanParam();
    // The display record (LLDBitmapData, 1285 bytes) of a picture, the library's bitmap resource
    // 101-103: 1, 1, 0, 0, 160 and its device bits. False for another number or a resource that
    // is not a one-bit 320 x 32 bitmap.
    static bool DisplayPictureRecord(WORD picture, std::vector<BYTE>& record);

protected:
    void SetDefaultBitmap(int which) override;
    bool BeforeReadPage() override;
    void PostReadImageProcess() override;
    bool RescanWindowHook(CQorWindowData& window, int side) override {
        return WindowXOrigin(window, side);
    }
    // The monitor program beside this library: started on the way out (when the destructor
    // runs only this class's functions are called, so a test sets the member, never a hook).
    static std::string DefaultMonitorPath();
    void StartMonitor();
    // Asks a running monitor to let the scanner go.
    static void TakeOverFromMonitor();
    // The warm-up step of a batch start: one retry after InitializeScanner; a failure is reported
    // with the last status read (its own row, else 7/01/02).
    bool WarmUpForBatch();
    void SetScanParamBytes(const ScanParamBytes& param);
    BYTE CalibrationSource();
    // SetScanParameter with bytes 31 and 33 cleared, the calibration status read and the
    // calibration run: before a further page and for the stop key's last sheet. False when any
    // step fails (the failure is logged only).
    bool Recalibrate();
    // The stop key's last sheet: read only while one is at sensor B.
    bool SheetAtSensorB();
    void FetchLastSheet();
    void ReportWarmUpFailure(BYTE status);

    // The monitor program started on the way out; empty: none.
    std::string m_monitorPath;
    std::mutex m_scanParamLock;
    ScanParamBytes m_scanParam{};
    // The batch's own (control thread).
    DWORD m_lastPageTime = 0;
    bool m_stopInContinuous = false;
    BYTE m_lastLampStatus = 0;
};
