// CQorVSLLD: the low-level layer of the virtual scanner. It drives the scanner through the
// low-level driver (CQorLLD): it finds the scanner and initialises its driver, runs the control
// thread that owns every conversation with the scanner outside a running scan (thread messages
// 0x400-0x404, WM_CLOSE, and a 300 ms timer restarted after each run that watches the scanner),
// applies the lamp stand-by time and the USB power setting, turns low-level statuses into sense
// data and keeps the error that blocks the scanner, shared with the other processes of the user.
//
// The control thread calls the hooks below, so a class that overrides them ends the thread
// (Terminate) in its own destructor, before its part of the object goes.
//
// State touched by the control thread, the command threads and the scan threads is atomic (the
// error, the flags, the length window); the binding serialises every library call.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lld/CQorErrorDisplay.h"
#include "lld/CQorLLD.h"
#include "scan/CQorVSScan.h"

class CQorVSLLD : public CQorVSScan {
public:
    // Thread messages of the control thread (wParam: the sender's event, lParam as listed).
    static constexpr UINT WM_LLD_SCAN_START = 0x400;
    static constexpr UINT WM_LLD_GET_MEDIUM_POSITION = 0x401;  // lParam: LLDAdfParam to fill
    static constexpr UINT WM_LLD_GET_BUTTONINFO = 0x402;       // lParam: LLDButtonInfo to fill
    static constexpr UINT WM_LLD_TEST_SCANNER = 0x403;
    static constexpr UINT WM_LLD_SETBITMAPDATA = 0x404;  // wParam: record, lParam: its length
    static constexpr UINT kTimerMs = 300;
    // A lost scanner is probed on every twelfth tick (3.6 s).
    static constexpr int kProbeAfterTicks = 10;
    static constexpr DWORD kLostProbePauseMs = 500;
    // Errors of the layer's own beside the low-level statuses.
    static constexpr int kScannerInitializationFailed = 8;
    static constexpr int kDoubleFeed = 500;
    static constexpr int kFeederNotConnected = 501;
    // The scanner's own stand-by timer: minutes in steps of 4, at most 60; -1 never.
    static constexpr int kLongestStandbyMinutes = 60;
    static constexpr int kNoStandby = -1;
    // The scanner's stand-by timer is re-armed at most once in this time (59 minutes).
    static constexpr DWORD kRearmIntervalMs = 3540001;
    // Names the scanner is looked for under when the record's name does not find it.
    static constexpr int kDeviceNames = 128;
    static constexpr DWORD kPortNameBuffer = 256;

    CQorVSLLD();
    ~CQorVSLLD() override;

    bool SetDriverInformation(const VSInformation* information) override;
    bool Init() override;
    bool SetScannerReady() override;
    bool Terminate() override;
    bool GetScannerInformation() override { return false; }
    int RestartDriver() override;
    // The control thread's body.
    void ScanImageThread() override;

    // Starts the control thread once; false when it cannot be started or is being started.
    bool beginScanThreadWithoutScan();
    // The command handlers on the low-level driver (LLDHandlers.cpp). Every copy into the
    // caller's buffer is at most the call's data length; a command whose answer is shorter than
    // what it asks for (within the buffer) answers -4996.
    int OnCommand(BYTE* commandBlock, DWORD commandLength, BYTE* data, DWORD length,
                  int direction) override;
    int OnNotSupportedCommand(BYTE* commandBlock, BYTE* data, DWORD length, int direction) override;
    int OnTestUnitReady(BYTE* commandBlock, DWORD commandLength) override;
    int OnRequestSense(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnInquiry(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReserveUnit(BYTE* commandBlock, DWORD commandLength) override;
    int OnReleaseUnit(BYTE* commandBlock, DWORD commandLength) override;
    int OnSpareNoData(BYTE* commandBlock, DWORD commandLength) override;
    int OnModeSense(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSendDiagnostic(BYTE* commandBlock, DWORD commandLength) override;
    int OnReceiveDiagnostic(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnModeSelect(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSetWindow(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnGetWindow(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadType86(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadService(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSend(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnObjectPositionType2(BYTE* commandBlock, DWORD commandLength) override;
    int OnObjectPositionUnload(BYTE* commandBlock, DWORD commandLength) override;
    int OnStopBatch(BYTE* commandBlock, DWORD commandLength) override;
    int OnSleepControl(BYTE* commandBlock, DWORD commandLength) override;
    int OnGetAdjustData(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSetAdjustData(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnDefineScanModePage30(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnDefineScanModePage32(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnDefineScanModePage36(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnDefineScanModePage3A(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnGetScanModePage30(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnGetScanModePage32(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnGetScanModePage36(BYTE* commandBlock, CQorMemoryBlock& page) override;
    int OnGetScanModePage3A(BYTE* commandBlock, CQorMemoryBlock& page) override;
    bool IsBatchStopRequested() const { return m_stopBatch.load(); }

    // The document position and the feeder between pages (LLDMediumPosition.cpp).
    // On the control thread: fills the 4-byte record ({1, status, 0, 0}), a card always present
    // with the chute open, "no document" once the batch's page count is reached.
    virtual void OnGetMediumPosition(BYTE* adfParam);
    int DirectCheckMediumPosition(BYTE* commandBlock, DWORD commandLength) override;
    int ResetPageCounter(BYTE* commandBlock, DWORD commandLength) override;
    int CheckBeforeScan(BYTE* commandBlock, BYTE* data, DWORD length) override;
    // The sense of a feeder status: true when a document is present, else false with the sense.
    bool SetMediumSense(BYTE status, CQorSenseData& sense);
    bool IsDocumentInFeeder();
    // After a page: true when the batch ends, its reason queued as an error message.
    bool CheckFeederForNextPage();
    // The double-feed length window: set from the page just read when it is off; a page outside
    // it is a double feed.
    void SetLengthWindowWhenDue();
    void ClearLengthWindow();
    void ReportDoubleFeed();
    DWORD MinimumPageLength() const { return m_minPageLength.load(); }
    DWORD MaximumPageLength() const { return m_maxPageLength.load(); }
    void SetPageLength(DWORD length) { m_pageLength.store(length); }
    void SetChuteOpen(bool open) { m_bizChuteOpen.store(open); }

    // The page readers (LLDPageReader.cpp). A batch runs on the control thread; per page the
    // reader starts the scanner, reads the lines into rasters, queues them and stops it.
    bool InitializeScanImageThread() override;
    void ReadImageProcess() override;
    int SendFrontPageResults() override;
    int SendBackPageResults() override;
    bool IsBatchEnd() override;
    // The reader's raster: the adjusted front window's width, samples, bits and resolutions,
    // as many lines as the maximum transfer holds (at least one; with size detection at least
    // an inch), or `lines` lines. Null when the window describes no line or too large a raster.
    // The first form's rasters take line reads, which write every line kept, so their buffer is
    // not zero-filled first (a large one is a buffer given back before); the second form's is
    // zero-filled unless `forLineReads` (a page's filler is its zeros).
    CQorImageRaster* CreateImageRasterObject() override;
    virtual CQorImageRaster* CreateImageRasterObject(DWORD lines, bool forLineReads);
    bool ReadPlatenPage();
    bool ReadSimplexPage();
    bool ReadDuplexPage();
    // Fill the rasters line by line; `last` tells that the page ended (status 112), after which
    // a raster holds the lines read and no storage when there were none.
    bool LLDReadImage(CQorImageRaster& raster, bool& last);
    bool LLDDuplexReadImage(CQorImageRaster& front, CQorImageRaster& back, bool& last);
    // The end of a page's image (front side), and the back side of a duplex page queued whole.
    using CQorVSScan::ImageDataEnd;
    bool ImageDataEnd();
    bool DuplexImageData();
    // The length of the page read last, in units of 1/U inch.
    DWORD PageLength() const { return m_pageLength.load(); }
    // Whether a batch is running on the control thread.
    bool IsBatchRunning() const { return m_batchRunning.load(); }

    // The scan layer's request for one batch: starts the control thread when needed, posts the
    // scan start and returns once the control thread holds the scanning mutex; false when the
    // message cannot be posted or the thread ends first.
    bool StartScanOnControlThread();
    // Posts `message` with a new event and waits until the control thread has handled it: 0, or
    // -4996 when no event can be made or the message cannot be posted (no control thread).
    int GetLLDDataWithMessage(UINT message, LPARAM lParam);
    // Whether the control thread holds the scanning mutex: tested for 10 s when the batch is
    // one page (platen set or BATCH clear), else at once.
    bool IsScanning();

    // The status reporters.
    // Reads the status: 0 → 0 and nothing happens; 173 is reported as 103; 113 is remembered
    // without a message; any other status is remembered, published in the shared error word and
    // sent as sense data on the scan-image queue. Returns the status as handled.
    int GetLLDErrorAndSendMessage();
    void SendLLDErrorMessage(BYTE status);
    // The status, or 0 when it cannot be read.
    BYTE ReadLLDStatus();
    // The driver's sense data for a failed command: -4999 always.
    int SetLLDErrorSense();

    // The lamp stand-by time (minutes) as the scanner takes it.
    static int StandbyMinutesForScanner(int minutes);
    // Reads the configured time and, when asked, sends it to the scanner.
    void SetLampTime(bool apply);
    // Re-arms the scanner's stand-by timer with what is left of a configured time above 60.
    void KeepLampAlive();
    // Makes the scanner's USB power setting follow USBPower. Throws the status of a failed read.
    void ApplyUsbPower();
    // One run of the 300 ms timer.
    void OnTimer();

    CQorLLD* LLD() { return m_LLD.get(); }
    int ScanningError() const { return m_LLDScanningError.load(); }
    void SetScanningError(int error) { m_LLDScanningError.store(error); }
    bool IsScannerReady() const { return m_scannerReady.load(); }
    int StandbyTime() const { return m_standbyTime.load(); }
    DWORD ControlThreadId() const { return m_scanThreadId.load(); }
    // Whether the keys kept for the driver hold a stop press.
    bool HasPendingStopKey();

    // Panel, display and chute (LLDPanel.cpp).
    // A step of the timer that fails throws the status it read.
    struct StatusThrown {
        BYTE status;
    };
    static constexpr std::size_t kDisplayRecordSize = CQorErrorDisplay::kRecordSize;
    // Two identical display records within this time: the second is not sent.
    static constexpr DWORD kDisplayRepeatMs = 500;
    // Reads the keys; a new press is added to the driver's and the timer's records. False when
    // the read fails (a lost scanner reads as a stop press).
    bool ReadButtons();
    // Takes in the press the low-level driver holds, if any (a failed read changes nothing): at
    // the control thread's start, so that a press the low-level driver's key poll took as the
    // scanner was found is kept for the driver and not lost with a session that ends before
    // the first tick.
    void TakeInHeldPress();
    int OnReadPanelData(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnReadSensorStatus(BYTE* commandBlock, BYTE* data, DWORD length) override;
    int OnSendDisplayData(BYTE* commandBlock, BYTE* data, DWORD length) override;
    // The chute sensor: true when the chute is open (false when it cannot be read).
    bool OnGetBizSensorStatus();
    // After a batch: the chute's picture, and the solenoid moved when the chute changed.
    void ShowLCD();
    bool IsChuteOpen() const { return m_bizChuteOpen.load(); }
    bool IsRollerArmed() const { return m_rollerArmed.load(); }
    // Forgets the keys pressed so far (a batch start).
    void ClearPendingKeys();

    // Display texts (LLDDisplay.cpp).
    static constexpr DWORD kErrorTextSize = 512;
    // The text for the error in force, localised, at most `size` bytes with its zero.
    void GetLCDErrorText(char* buffer, DWORD size);
    // A picture of the text-to-bitmap library and a text on the display at once: false when
    // nothing can be shown (no picture or text, no renderer).
    bool SetStringToLLD(WORD picture, const char* text);
    bool HasErrorDisplay() const { return m_errorDisplay != nullptr; }

protected:
    // The batch runs on the control thread; ending it drains the queues while it runs.
    bool beginScanThread() override { return StartScanOnControlThread(); }
    void EndScanThread() override;
    // The model's steps around each page: before it (false: the page is not read) and after it.
    virtual bool BeforeReadPage() { return true; }
    virtual void PostReadImageProcess() {}
    // Deletes what the pipeline holds while a batch on the control thread or the edit image
    // thread still runs, so that neither stays blocked on a full queue or the page semaphore.
    void DrainWhileBatchRuns();
    // A failed low-level call of the reader: its status reported (GetLLDErrorAndSendMessage);
    // a failure without a status is reported as 7/01/02 rather than passed over.
    void ReportFailedCall();
    // A filler raster of `lines` lines that completes a short side to its window: queued for
    // the front, kept in the back list for the back. False after a memory error.
    bool QueueFiller(DWORD lines, bool back);
    // Adds a raster's `lines` (at `resolution`, in 1/`unit` inch) to the page's length: true,
    // the double feed reported, when the page read so far is beyond the length window.
    bool CheckTooLong(DWORD lines, DWORD unit, DWORD resolution);
    // At the page's end: true, the double feed reported, when it is short of the length window.
    bool CheckTooShort();
    // The size-detection result (with size detection) and the margin result of one side.
    int SendPageResult(int set, int side);

    // The model's hooks: the wrapper's path, and the process-wide claim of the low-level driver.
    virtual std::string GetLLDPath();
    virtual bool LockLLD() { return true; }
    virtual void UnlockLLD() {}
    // The scan body the control thread runs for a scan start (the scan layer's).
    virtual void RunScanBody() { CQorVSScan::ScanImageThread(); }
    // The panel, display and chute parts of the timer (LLDPanel.cpp).
    virtual void CheckPowerButton();
    virtual void CheckChute();
    virtual void CheckPickUpRollerWithADF();
    virtual void ShowErrorOnLCD();
    virtual void CheckButton2();
    virtual void BizChuteCheckAndShowLCD();
    virtual void OnGetButtonInfo(BYTE* buttonInfo);
    virtual void OnSetBitmapData(BYTE* record, int length);
    // The model's display pictures: the chute picture (1) or the standard one (0).
    virtual void SetDefaultBitmap(int /*which*/) {}
    // A new press in a key record (byte 0 bit 7) added to the driver's and the timer's records.
    // `clearedSince`: the press is dropped when the keys were cleared after that count of
    // clearings was read (a lost scanner's press decided before the scanner was found again).
    void KeepPress(const BYTE* record, const unsigned* clearedSince = nullptr);
    // Reads the chute sensor: shows its picture and moves the solenoid to match.
    void ChuteCheckWithSolenoid();
    // Moves the solenoid to the chute (open) or the feeder; at the feeder the roller is disarmed.
    void MoveSolenoid(bool open);
    // Sets the scanner's USB power-on setting from USBPower.
    void SetUsbPowerFromSetting();

    // The model's window X origin rule for a re-scan window of `side` (0 front, 1 back).
    virtual bool RescanWindowHook(CQorWindowData& /*window*/, int /*side*/) { return true; }
    // The driver's sense data: an illegal request (5) with `asc`, or another key and code.
    int CheckCondition(DWORD senseKey, WORD code);
    // Copies `source` into the caller's buffer, at most `length` bytes: 0 when the caller got
    // all it asked for that its buffer holds (the smaller of `transferLength` and `length`),
    // else (an answer shorter than asked) -4996.
    static int CopyAnswer(const BYTE* source, DWORD sourceSize, DWORD transferLength, BYTE* data,
                          DWORD length);
    // The scanner's device path from the still-image service (CheckScannerConnection).
    virtual bool FindDevicePath(char* buffer, DWORD size);
    // After a restart: reads the chute and shows its picture and solenoid position.
    virtual void RestartChute() { ChuteCheckWithSolenoid(); }
    int RestartUnderCommandLock();
    // Tries the record's name, then \\.\usbscan0-127; false when none is accepted.
    bool FindScanner(const char* firstName);
    void HandleScanStart(HANDLE event);

    std::unique_ptr<CQorLLD> m_LLD;
    HANDLE m_hScanning = nullptr;
    HANDLE m_scanThreadHandle = nullptr;
    std::atomic<DWORD> m_scanThreadId{0};
    HANDLE m_hThreadReady = nullptr;
    std::atomic<int> m_LLDScanningError{0};
    std::atomic<bool> m_scannerReady{false};
    std::atomic<int> m_standbyTime{0};
    // Only the control thread counts.
    int m_retryCount = 0;
    std::atomic<bool> m_stopBatch{false};
    std::atomic<bool> m_stopBizScan{false};
    std::atomic<bool> m_bizChuteOpen{false};
    std::atomic<DWORD> m_minPageLength{0};
    std::atomic<DWORD> m_maxPageLength{0};
    std::atomic<DWORD> m_pageLength{0};
    // The keys kept for the driver's panel read and for the timer's power-key check (16-byte
    // key records), under one lock.
    std::mutex m_keysLock;
    std::array<BYTE, CQorLLD::kButtonInfoSize> m_pendingKeys{};
    std::array<BYTE, CQorLLD::kButtonInfoSize> m_timerKeys{};
    // How often the keys were cleared (ClearPendingKeys), under the keys' lock.
    unsigned m_keysCleared = 0;
    // A document was seen in the feeder since the solenoid last went to the feeder.
    std::atomic<bool> m_rollerArmed{false};
    // The error shown on the display while one is in force (the control thread's only).
    std::unique_ptr<CQorErrorDisplay> m_errorDisplay;
    // Set while the control thread runs a batch (from before the scan start is acknowledged).
    std::atomic<bool> m_batchRunning{false};
    // The back side of a duplex page, in reading order, until its front side is queued. Only
    // the thread that reads pages touches it.
    std::vector<std::unique_ptr<CQorImageRaster>> m_backRasters;
};
