// The maker's model-independent driver class. It holds the driver's 278 settings as tag
// members, built before any other member in the order of the member table and registered with
// the driver base's tag list in that order, and destroyed in the reverse order. It adds the
// operations that reach a setting across the scan windows (the window-wide setters, the window
// swap, the brightness copies between the side tags and the windows) and the maker's tag names.
//
// Its construction puts the object into the process's driver list; its opening (NewDriver)
// counts it among the open drivers, applies the language setting, creates the scan panel and
// gives the capability members their starting values. The model class (SDK_VobC) derives from
// it and gives the capability table and the operations this class leaves without a body.
//
// Its other state lives in parts, one header each beside this one, each saying which thread
// writes it, who reads it and how the fields two threads touch are protected: the capability
// records, the command and device state, the scan support and page processing, the still-image
// thread and device lock, the settings save and restore, the helper-library bindings, the open,
// start and end, the message pre-handling, and the panel and keys. Operations reach a field
// through its part (m_Commands.m_lResidualByteCount); code outside the class uses the few
// accessors below. The ownership table is in docs/driver/object.md.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "base/ThreadSafety.h"
#include "commands/PanelCommands.h"
#include "commands/WindowSetup.h"
#include "object/CapabilityRecords.h"
#include "object/DriverCapabilityState.h"
#include "object/DriverCommandState.h"
#include "object/DriverDeviceState.h"
#include "object/DriverFilterJobState.h"
#include "object/DriverLibraryBindings.h"
#include "object/DriverLifecycleState.h"
#include "object/DriverMessageState.h"
#include "object/DriverPanelState.h"
#include "object/DriverSaveRestoreState.h"
#include "object/DriverScanAreaState.h"
#include "object/DriverScanSupport.h"
#include "object/SDKDeviceDriverC.h"
#include "object/device/StiDeviceList.h"
#include "object/pageprocessing/CorrectionRecords.h"
#include "object/pageprocessing/HeavyImageInfo.h"
#include "object/pageprocessing/ScanSupportRecords.h"
#include "scanflow/ScanFlowState.h"
#include "scanflow/ScanStepsState.h"
#include "scanflow/TransferPlan.h"
#include "settings/members/DriverTagMembers.h"
#include "tags/values/CNodeListManager.h"
#include "tags/values/SDKChoiceBaseC.h"

class CFilterParams;
class KeyedIntListC;
struct FilterPageRequest;
namespace SizeNoticeArea {
struct PixelRectangle;
}  // namespace SizeNoticeArea
struct AreaCheckAxes;
struct AreaCheckCase;
struct AreaCheckOutcome;
class CImageInfo;
class COcrDirection;
class ForwardTagsC;
class CHistogram;
struct LMTRParameterBlock;
class QorPanelC;
class SDKCmdC;
class SDKMsgDataBaseC;
class SDKMsgDataListC;
class SDKMsgDataVarC;
class SDKMsgErrorC;
class SDKMsgTagLongC;
class SDKMsgTagRatC;
class SDKMsgTagAsciiC;
struct ScannerInquiryInfo;
struct ServiceDataRecord;
struct ShadingData;

// The shading read's request: a kind and a resolution.
struct ShadingRequest {
    BYTE kind;
    SDKRatC resolution;
};

class SDKPropertyTableC;
class TagValueListC;

// The defaults of a page filter kind: 13 values, three of them 32-bit floats.
struct FilterDefaultParameters {
    LONG lLeading[6];
    float fFactors[3];
    LONG lTrailing[4];
};

// An entry of the driver's page-size table: a name and its width and length; the table ends
// with an entry without a name.
struct PageSizeEntry {
    const char* pszName;
    LONG lWidth;
    LONG lLength;
};

// The ISIS codes that count as the scanner's errors (LastScannerError).
bool IsScannerErrorCode(LONG code);

class SDK_DRIVERC : public SDKDeviceDriverC {
public:
    // Modes of the window-wide setters.
    static constexpr LONG AllWindows = 0;
    static constexpr LONG FrontWindows = 1;
    static constexpr LONG BackWindows = 2;

    SDK_DRIVERC();
    ~SDK_DRIVERC() override;

    // The framework's life cycle (object/NewDriver.cpp, object/StartDriver.cpp,
    // object/EndDriver.cpp).
    void NewDriver() override;
    void StartDriver() override;
    void EndDriver() override;
    // The scan hooks (scanflow/ScanHooks.cpp): each override marks its busy bit while it runs,
    // calls the maker's body and logs a thrown code before it passes on. ScanPages frames the
    // framework's batch loop: the device lock the page-loaded check left is released, the
    // scanner probed, the document place resolved (an automatic place prepares the feeder and
    // is put back at the end, also on failure).
    LONG ScanPages(LONG pages, DWORD scanFlags) override;
    void ScanBatchStart(DWORD scanFlags) override;
    void ScanBatchFinish(DWORD scanFlags) override;
    // The page-loaded check on the application's thread: the device lock taken, the scanner
    // probed and the first page set up; the lock stays only while the scanner scans for the
    // batch that follows (also when the check fails).
    bool ScanPageLoaded(DWORD scanFlags) override;
    void ScanPageStart(DWORD scanFlags) override;
    void ScanPageFinish(DWORD scanFlags) override;
    void ScanPageToAppFinish(LONG resultCode) override;
    void ScanReadData(SDKMsgC** message, DWORD scanFlags) override;
    void ScanReadFirstData(SDKMsgC** message, DWORD scanFlags) override;
    void ScanCancel(DWORD scanFlags) override;
    void ScanStop(DWORD scanFlags) override;
    void ScanForwardTags(DWORD scanFlags) override;
    void ScanReadPanel() override;
    // The device part's name match: the still-image part's answer, logged.
    bool Match(const char* inquiryPattern, const char* mask, LONG length) override;
    // The device walk's filter: true when the record names a still-image device of this driver's
    // list whose bus kind the settings allow; then the entry's capability section becomes the
    // current model's. A null record or name is false.
    bool MatchSTI(const StiDeviceRecord* record) override;

    // Operations the maker's class adds after those of the driver base, in this order.
    // The still-image devices the model serves (null: none).
    virtual const StiDeviceEntry* GetStiDeviceList();
    // The front and the back window that the current Window value stands for (1 and -1 for
    // Window 0, else |Window| and -|Window|); 0 for a tag that is not window-indexed.
    virtual LONG GetFrontWindowIndex(SDKTagBaseC* tag);
    virtual LONG GetBackWindowIndex(SDKTagBaseC* tag);
    // The name of a tag number: the maker's name table, else the log library's constant name.
    // With a null buffer, the length of the table's name plus 1; else the name cut to
    // `size` - 1 characters and terminated (nothing written when `size` is 0), and the number
    // of characters copied. Without a name in the table or a log library: -1, the buffer
    // untouched.
    virtual int GetTagName(LONG number, char* buffer, LONG size, LONG extra);
    // Exchanges the values of every window-indexed tag between windows `first` and `second`;
    // nothing while each side has one window. A window the Window tag does not offer fails
    // with PIX_ERR_PARAM before anything changes. Window and the bulk-setting flag are as
    // before afterwards, also when a tag fails. Answers 0.
    virtual LONG SwapWindows(LONG first, LONG second);
    // The setting queries the scan flow and the model layer ask (object/SettingQueries.cpp).
    // Kind 1: the 13 defaults of the page filter, and 1; any other kind or no block: 0.
    virtual LONG GetFilterDefaultParameters(FilterDefaultParameters* block, LONG kind);
    // The spread-size option word (capability key 11100): flag A its bit 0x4, flag B its bit
    // 0x1, B off when `check` is set while the started driver's device is open and a spread
    // size is chosen. Answers the word.
    virtual LONG GetSpreadCapability(bool* flagA, bool* flagB, bool check);
    // The scan area is the plain one: no automatic size, direction recognition or spread size
    // over one side without blank skip, and the open's scan-area flag set.
    virtual bool IsSimpleScanArea();
    // 10 when the current window deskews a sheet on the flatbed (DocumentPlace 2), else 0.
    virtual LONG GetDeskewAreaValue();
    virtual bool UsesHiSpeedTextEnhancement();
    virtual bool UsesFastOrAdvancedTextEnhancement();
    // Logged; false.
    virtual bool WillBeMemoryNotEnough();
    // The process's page-size table (empty here: its first entry has no name).
    virtual const PageSizeEntry* GetPageSizeEntryTable();
    // The scan-option flags' defaults (flags 1, 2, 15, 21, 23-26 and 30 on, the others off);
    // the open sets them and nothing in the common driver changes them afterwards.
    virtual void SetScanOptionDefaults();
    LONG ReservedPureOperation(LONG_PTR first, LONG_PTR second) override;

    // The model's start-wait step, its panel poll (panel key bits) and its panel-key read; the
    // common class has no body for them.
    virtual LONG WaitStartStep() = 0;
    virtual LONG PollPanelEvent(LONG flags) = 0;
    virtual LONG ReadPanelKeys() = 0;
    // The maker's helper library Pradlet.dll (object/PradletBinding.cpp): the exchange record
    // saved and restored (0 without the library), the multi-start question (true without it),
    // and the crash handler (0 when not installed).
    virtual LONG SuSaveBuffer();
    virtual LONG SuRestoreBuffer();
    virtual BOOL SuIsMultiStartChecked();
    // The language may be shown: qorlang.lst in the maker's shared folder decides; without the
    // file every language may.
    virtual bool IsLanguageSupported(WORD languageId);
    virtual LONG InstallExceptionHandler();

    // The queue wrappers (object/QueueWrappers.cpp): every put and take of the maker's code, with
    // its trace in the driver log. A put owns the message: when it refuses it (-4526: the scan
    // queue's consumers are gone, or the driver closes), the message is deleted. An information
    // message goes to the scan queue (wrapped) from the scan thread, to the information queue
    // from the additional filter thread, and is deleted on any other thread.
    virtual void QueuePutBuffer(SDKQueueC* queue, SDKMsgC* message);
    virtual void PutInfoMessage(SDKMsgC* message);
    SDKMsgC* QueueGetBuffer(SDKQueueC* queue, LONG timeout, SDKYieldProc yield, DWORD category);
    // The additional filter thread (imaging/filterthread/CustomFilterThread.*), with its thread id
    // and its end recorded on every way out.
    void CustomFilterPages() override;
    // The additional filter thread's operations (imaging/filterthread/) and the page filter chain's
    // entries it calls: the image parameters and data of a page into the extra queue, the page's
    // tag values into its record, the message tests, the record's start and release, and the
    // messages held back in the information queue until the page's image has gone out.
    virtual void SendImageParameters(ForwardTagsC& block);
    virtual CImageInfo* SendImageData(CImageInfo* image, ForwardTagsC* block, bool deleteImage);
    virtual CImageInfo* SendImageData8K(CImageInfo* image, bool deleteImage);
    virtual void SendDataMessage64K(SDKMsgDataBaseC* message);
    virtual LONG StorePageTag(SDKMsgC* message, ForwardTagsC& block);
    virtual SDKMsgC* StoreLongPageTag(SDKMsgTagLongC* message, ForwardTagsC& block);
    virtual SDKMsgC* StoreRationalPageTag(SDKMsgTagRatC* message, ForwardTagsC& block);
    virtual SDKMsgC* StoreAsciiPageTag(SDKMsgTagAsciiC* message, ForwardTagsC& block);
    virtual SDKMsgC* StoreErrorPageTag(SDKMsgErrorC* message, ForwardTagsC& block);
    virtual bool IsProcessThisPageTag(const SDKMsgC* message);
    virtual bool IsNextPageMessage(const SDKMsgC* message);
    virtual bool IsWindowDoneMessage(const SDKMsgC* message);
    virtual bool IsWindowStartMessage(const SDKMsgC* message);
    virtual bool IsDataMessage(const SDKMsgC* message);
    virtual bool IsJobSepDetectedTag(const SDKMsgC* message);
    virtual bool IsExitMessage(const SDKMsgC* message);
    virtual void ThreadProcessInitialize(ForwardTagsC& block);
    virtual void ReleaseFltParam(ForwardTagsC* block);
    virtual LONG PutPointerMessageToExtInfoQueue(SDKMsgC* message);
    virtual void PutExtraQueueFromExtInfoQueue();
    virtual void FlushExtInfoQueue();
    friend class CustomFilterThread;
    SDKQueueC* NextPageQueue() { return &m_Batch.m_qNextPage; }

    // The pre-handling of every message the application sends (object/MessagePreHandling.cpp):
    // the obsolete tag number converted, the maker's own answers and adjustments around the
    // framework's dispatcher, and the error bookkeeping afterwards.
    LONG HandleMessage(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                       LONG_PTR parameter2) override;
    // The text of an ISIS code (plain or packed) into a buffer of StringBufferSize bytes.
    bool GetErrorText(LONG code, char* text);
    bool IsScanDialogMode() const { return m_Lifecycle.m_bScanDialogMode; }
    // The end winds the threads down.
    bool IsTerminating() const { return m_Lifecycle.m_bTerminating.load(); }

    // Start and end (object/StartDriver.cpp, object/EndDriver.cpp). The one-touch library hears
    // that the driver takes (0) or gives back (1) the scanner. The largest allowed X and Y
    // resolutions are remembered; the common restart is the connection check.
    void NotifyOneTouch(BYTE flag);
    virtual void RememberMaximumResolutions();
    virtual void RestartDriver();
    // The busy mutex names: "QOR_MUTEX_<key name>" and the device's "QOR_MUTEX_<key name>_None"
    // (simulated) or "QOR_MUTEX_<key name>_<SCSI id>".
    std::string DriverMutexName();
    std::string DeviceMutexName();
    // The keep-alive timer (object/PanelKeys.cpp): a thread timer of the calling thread, one per
    // driver; a start while it runs restarts it. With `runNow` the action runs once at once. Its
    // call-back finds the driver by the timer's id and asks the scanner whether it is ready
    // while a scan runs. The start answers the timer's id (0 when the system refused).
    virtual UINT_PTR StartKeepAliveTimer(UINT period, bool runNow = false);
    virtual void StopKeepAliveTimer();
    virtual UINT_PTR RestartKeepAliveTimer(UINT period, bool runNow);
    virtual void KeepAliveAction();

    // Panel keys during a scan (object/PanelKeys.cpp), on the thread that runs the scan. The
    // keys are read when due; a pending stop ends the scan-ahead (ScanStop, or -4526 when the
    // application asked to cancel) or, at the page-load step (kind 2), the scan with -4401;
    // otherwise it stays pending.
    virtual void CheckPanelStop(LONG kind);
    // The application's cancel request becomes a pending stop (not at kind 2).
    virtual void NoteCancelRequest(LONG kind);
    // True when a new document starts with the next page: a batch partition, or the panel's
    // separation key (in `bits`, or the scan panel's state). `bits` (may be null) receives the
    // panel bits seen.
    virtual bool CheckPanelSeparation(LONG* bits);
    // A separation may start a new document: batch-separator detection is on, and the settings
    // dialog does not run as a scan dialog with one scan-ahead page left.
    virtual bool IsSeparationAllowed();
    // The common cancel sequence: the scanner initialised again (a failure is only logged), the
    // scan variables reset, the panel's counter and state put back.
    virtual void ScanCancelCommon();
    // The text of an ISIS code in a message box; its answer.
    virtual int ShowErrorMessage(HWND owner, LONG code, const char* caption, UINT style);
    // The panel-feeding wait (object/panel/PanelFeedingWait.cpp): without the scan panel, or
    // with a cancel or stop already asked, a stop (0x20000) at once; else the panel shown and
    // waiting (state 4) until `check`, called every `interval` ms, or the panel reports Start
    // or Stop (a key left from before the wait is not taken). Start sets the panel `state`,
    // notes a separation, and feeds a sheet unless on the flatbed: fed, no paper at an automatic
    // place (the start stands), or no paper at a chosen place (the start withdrawn). A wait that
    // cannot run is a stop. Stop clears the cancel and stop requests. The event flags.
    using PanelWaitCheck = DWORD (*)(PanelDriver* link);
    virtual LONG PanelFeedingWait(PanelWaitCheck check, DWORD state, DWORD interval);
    // The wait's check on every pass: a stop while the driver ends or after its additional
    // filter thread failed (IsPanelWaitEnding), or when the TWAIN bridge's yield call-back
    // answers non-zero (not on the first pass); else the start-wait step's flags.
    static DWORD PanelStartCheck(PanelDriver* link);
    // The driver ends, or the additional filter thread failed: no operator's key is waited for.
    // The panel link reports it with the cancel and stop requests, so that it ends a panel wait
    // at its next pass (a stop the check reports is taken only after a pass without one, the
    // rule for a key still down from before the wait).
    bool IsPanelWaitEnding() const;
    // The feeding wait's first-pass flag (the model keeps it; none in the common driver).
    virtual void SetPanelFeedingWait(bool) {}
    virtual bool IsPanelFeedingWait() { return false; }
    // The scan panel's state bits (0x10000 start, 0x20000 stop, 0x40000 separation key), its
    // state and its page counter: the model layer's; until it comes they answer as a panel
    // without a window (no bits; nothing shown).
    virtual LONG GetScanPanelState(LONG flag);
    virtual void SetPanelState(LONG state, LONG flag);
    virtual void SetPanelCounter(LONG count);

    // Scan wind-down (object/WindDown.cpp). At the end: the extra queue drained while the
    // additional filter thread ends (it is woken first), and a clean end of batch left in it
    // (the last error drained, then one scan done).
    void EndDriverScanWaitProc();
    // With jam-less feeding: after each page step the scanner is armed for the next sheet or a
    // buffered page is dropped; the feeder's jam and double-feed codes become "no page".
    virtual void JamLessScan(LONG pageKind);
    virtual LONG JamErrorToNoPage(LONG code);
    // The model scans jam-less by itself (false here).
    virtual bool IsJamlessCapable();
    // Scan-flow steps the jam-less re-arm calls: the re-scan start (scanflow/ReScanExecution.cpp:
    // the re-scan executor without a condition record or page buffer, `second` its binary mode
    // value and `fourth` its code; the first and third stand for those and are 0) and the page
    // read into the page buffers (scanflow/PageBuffers.cpp; kind 5, nothing while a page is held,
    // else PIX_ERR_ENDZONE thrown once the page is whole).
    virtual void ReScanStart(LONG first, LONG second, LONG third, LONG fourth);
    virtual void PrescanBlankSkipPage(LONG kind, LONG first, LONG second, LONG third);

    // Settings save and restore through the application (object/SettingsSaveRestore.cpp). Both
    // do nothing before the driver has started; in scan-dialog mode without a file they use
    // the program's TWAIN setting file when asked to. The application's reader and writer are
    // reached through the driver's own hooks, which log and act on some restored keys.
    void TagSaveFileEx(LONG_PTR writer, LONG_PTR file) override;
    void TagRestoreFileEx(LONG_PTR reader, LONG_PTR file) override;
    // What the hooks do for this driver with the reader and writer of its last restore and
    // save: the application's answer.
    DWORD ReadRestoredKey(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                          LPCSTR file);
    BOOL WriteSavedKey(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
    // Whether the business-card chute is open (scanflow/ChuteCheck.cpp): READ 0x8B of a
    // started driver; false before the start, with nothing sent.
    virtual bool CheckBizChuteOpened();
    // The start-page panel read (scanflow/ChuteCheck.cpp): when the scan panel handed over
    // changed settings, they are pulled from it once and the flag cleared.
    void _ScanReadPanel();
    // The scan panel's poll request (its call-back 21, for an open and started driver that is
    // not closing) and the chute check before a PageSize request answers: nothing in the
    // common driver.
    virtual void PollScannerPanel();
    virtual void BeforePageSizeRequest();
    // The scan panel's class and the dialogs its call-backs ask after: the panel object the open
    // builds (the plain binding here; the model builds its own), and whether a driver dialog is
    // open (the dialogs count them; in scan-dialog mode the panel's poll request waits meanwhile).
    virtual std::unique_ptr<QorPanelC> MakeScanPanelObject();
    bool IsDriverDialogOpen() const { return m_Dialog.m_lDialogNesting > 0; }

    // The maker's scan bodies behind the hooks (scanflow/): batch start and finish
    // (BatchBodies.cpp), page start and the scan-area restore (PageStart.cpp), the data reads
    // (DataReads.cpp), page finish and the page-loaded body (PageFinish.cpp), the forwarded
    // tags (the model's, model/VobScanForwardTags.cpp).
    virtual bool _ScanPageLoaded(DWORD scanFlags);
    virtual void _ScanBatchStart(DWORD scanFlags);
    virtual void _ScanPageStart(DWORD scanFlags);
    virtual void _ScanForwardTags(DWORD scanFlags);
    virtual void _ScanReadData(SDKMsgC** message, DWORD scanFlags);
    virtual void _ScanPageFinish(DWORD scanFlags);
    virtual void _ScanBatchFinish(DWORD scanFlags);
    // An automatic document place (DocumentPlace 0): the four scan-type settings saved, the
    // feeder loaded (no paper with ManualFeedEx 0: ScanSide 16) and ScanSide set for it; true
    // when it prepared the batch. The restore puts the saved settings back.
    bool SetScanTypeForAutomatic(DWORD scanFlags);
    void RestoreScanTypeTags(DWORD scanFlags, LONG code);
    void SetScanSideTagForFeeder();
    // The document place the manual-feed wait kept for the next sheet.
    void SetNextDocumentPlace();
    // The batch's window table: one row per front window, then per back window.
    virtual void BuildBatchScanSize();
    void FreeBatchScanSize(const char* where);
    // The batch flags the finish clears (also the panel-feeding wait's).
    virtual void ResetBatchState();
    virtual void PreScanPageStart(DWORD scanFlags);
    virtual bool ScanPageStartEnd();
    // The scan-area settings of window `window` (negative: a back window) from the batch's
    // window table or the detected size; resolutions 0 are the settings'.
    virtual void RestoreScanArea(LONG window, LONG xResolution, LONG yResolution);
    // The batch window table's row of `window` (built when missing; PIX_ERR_PARAM beyond the
    // table), filled again from the page's area and the resolutions when TagRotationPage
    // changed since the last fill.
    BatchScanSizeRow& WindowRowOfBatch(LONG window);
    // Tells the filter stage whether it processes the page that follows.
    virtual void PutProcessThisPage(bool process);
    // The per-page set-up (scanflow/PageScanSetup.cpp): code 3 from the page start, 2 from the
    // page-loaded check.
    virtual void PageScanCommon(LONG code);
    virtual LONG ScanErrProc(LONG code, LONG error);
    // The operator's wait of a feed that found no paper: the sheet withdrawn, the panel-feeding
    // wait (until Start or Stop, or the application's cancel or stop), then the kept next place
    // and the batch flags put back; the wait's event flags. The paper the model's start wait
    // has seen in the feeder is forgotten before it (none in the common driver).
    LONG WaitForOperator(LONG code, LONG manual);
    virtual void ForgetPaperSeen() {}
    virtual void IndispensablePictureProc(LONG code, CFilterParams** filterParams);
    virtual void PageScanSetup(LONG code, bool retry, CFilterParams** filterParams);
    virtual void PaperCheckAndScanAhead(LONG code);
    virtual void CheckManualFeedButton();
    // Loads a sheet (OBJECT POSITION 1) unless the flatbed is in use; a simulated scanner with
    // manual feed has no paper unless Ctrl is held down. The model's chute check (nothing here).
    virtual LONG FeedPaper(bool waitOnPanel);
    virtual void CheckBizChute();
    // The simulated device's page made afresh for the page in work, its read position at 0: a
    // JPEG stream of the page's geometry with Compression 6, else the page's bytes (whole lines
    // of the current window; both sides' when one stream carries a sheet's two sides).
    virtual void ReleaseSimulationImage();
    // The scan common services (scanflow/ScanCommon.cpp).
    virtual void ScanConditionSetup();
    virtual void SetPageProcessing(bool duplex, bool front);
    // Plans the side's READ passes from its transfer plan.
    virtual void PlanTransfer(TransferPlan& plan);
    // One page's READs into `block` until `bytes` are read or the page ends: true when the
    // round failed, the code in `error` (-4700: the page ended).
    virtual bool ReadRound(SDKMsgDataBaseC* block, DWORD bytes, LONG* error, LONG transferCount);
    virtual bool IsImageParameterChanged();
    virtual LONG ResetIfParametersChanged();
    virtual bool IsSameSettingsBothSides();
    // A stop request soon after the last page ends the batch with PIX_ERR_NOPAGE (MaxTime in
    // tenths of a second); codes 1 and 2 only.
    virtual bool CheckMaxTimeNoPage(LONG code);
    virtual LONG HandleScanBatchSep(LONG request);
    // The page buffers emptied (front and/or back).
    virtual void ClearPageImageBuffers(bool front, bool back);
    // The data reads' parts (scanflow/DataReads.cpp).
    SDKMsgDataBaseC* AllocateReadBlock(LONG* error);
    virtual void SplitSides(SDKMsgDataBaseC** message, bool end, bool toFront, bool toBack,
                            LONG kind);
    virtual void PageProcessingDone(LONG code);
    // The transfer sizes of the page set: the bytes per READ and the rounding unit.
    void ComputeTransferSetup(DWORD capacity);
    // The held pages (scanflow/PageBuffers.cpp). The replay of the held page (the front's
    // first) puts its next block on the scan queue and ends the page with PIX_ERR_ENDZONE after
    // the last one; TakeBufferedBlock answers the size of the block it took (1 MiB at most:
    // compressed pages in pieces, uncompressed ones in whole lines, each padded to the line
    // pitch the transfer's alignment gives), EndBufferedPage empties the buffers and throws.
    // ReadPageData reads one pass from the scanner into the page buffers (PIX_ERR_ENDZONE at
    // the page's end, else 0), the block it used in `block`; while a page is held it hands out
    // the held page's next block instead (PIX_ERR_ENDZONE with the last, once).
    void ReplayBufferedPage();
    DWORD TakeBufferedBlock(PageImageBuffer* buffer, SDKMsgDataBaseC** message);
    [[noreturn]] void EndBufferedPage(bool front, bool back, PageImageBuffer* buffer);
    LONG ReadPageData(std::unique_ptr<SDKMsgDataBaseC>& block);
    virtual LONG GetTransferLineAlignment();
    // At the end of a page read from one stream of both sides: the back's part is held (for
    // TagReadPage 1 dropped), the front buffer emptied.
    void HoldStreamedBackSide();
    // Two sides in one block split into the first and the second part (kind 1 the source, 2
    // the back bytes, 3 front and back, 4 back and front) by the model's interleave; the
    // source is consumed.
    void SplitDuplexData(SDKMsgDataBaseC* source, SDKMsgDataBaseC** first, SDKMsgDataBaseC** second,
                         LONG frontLineBytes, LONG backLineBytes, LONG kind);
    // The blank skip (scanflow/BlankSkip.cpp): WhitePaperSkip answers 1 for a blank held page
    // (and drops it), JudgeBlankImage 1 when a page image holds fewer dots than `threshold`
    // allows, IsDriverBlankSkip whether the driver judges blank pages itself (false here).
    virtual LONG WhitePaperSkip();
    virtual LONG JudgeBlankImage(CImageInfo* image, LONG threshold);
    virtual bool IsDriverBlankSkip();
    // Blank skip on a two-sided model reads the back of a sheet with its front (the read-page
    // mode's both sides), while a one-sided batch asks for one page a sheet, the side in work:
    // true when the sheet's back is read but never asked for, so that the side in work ends
    // its sheet and nothing stays kept on the scanner for the back.
    bool IsUnaskedBackSide();
    // The held page's filtering (scanflow/BufferedPageFilter.cpp): FilterBufferedPage makes the
    // filtered image of a held page with `settings` inside a filter job (nothing when the buffer
    // has one), the shaded raw page written back into the buffer; FillImageTerritory fills a
    // page parameter block (the model's; here an error); DumpHeldPage writes `image` as
    // `fileName` to the user's temporary folder while the WriteImage switch is on.
    void FilterBufferedPage(PageImageBuffer* buffer, ForwardTagsC& settings);
    virtual void FillImageTerritory(FltParam& block, BYTE flagA, LONG resolution, BYTE flagB,
                                    LONG samples, LONG bits);
    void DumpHeldPage(LPCSTR fileName, const CImageInfo* image);
    // The blank test of a held page not filtered yet: its settings filled with the blank
    // test's request, the page filtered, and the filtered page judged (1 blank).
    LONG JudgeHeldPage(PageImageBuffer& held, LONG threshold, bool holeRemoval);
    // The punch holes of a page filtered before the blank test, removed on its image before
    // the judgement (scanflow/HoleRemoval.cpp).
    virtual void RemoveHolesBeforeJudgement(CImageInfo& image);

    // The side road's steps the main road calls: the blank skip (scanflow/BlankSkip.cpp), and,
    // built with their features off (scanflow/SideRoadPending.cpp), the flatbed paper check and
    // the re-sampling state.
    virtual void BlankSkipFunction(LONG code, CFilterParams* filterParams);
    virtual void FlatbedPaperCheck(LONG code);
    // The re-scan executor without a condition record or page buffer (the paper checks').
    void ReScanExecute() { ReScanExecute(nullptr, 0, nullptr, -1); }
    virtual bool IsReSamplingOn();
    virtual void ClearReSamplingState();
    // Multi-scan and punch-hole re-processing (scanflow/MultiScan.cpp, scanflow/HoleRemoval.cpp).
    // MultiScanMain re-scans the page once for each entry of the list that needs an image of
    // its own, filters it and attaches it to the entry (a bar-code entry at the bar-code
    // settings of setscan.ini, each checked); unless `keepList`, a list that got an image goes
    // to the filter thread as the image-data message (2159), which owns it, and the pointer is
    // cleared. True when the list was handed on. A list that asks for no image is freed (kept
    // with spread pages). ReScanDeleteHole makes the punch-hole reference pages of a hole-
    // removal entry in the page buffers (false with TagDeleteHole off or when the re-scan
    // declines; the side flag as it was on every way out); PrescanDeleteHole makes a prescan
    // page's list with the hole-removal entry and runs the multi-scan over it, keeping the list
    // (null when it was handed on). ReadBarcodeSettings puts the bar-code settings into an
    // entry's request, each that is out of its range left at the entry's own value (logged).
    virtual bool MultiScanMain(CFilterParams** filterParams, bool keepList);
    virtual bool ReScanDeleteHole(KeyedIntListC& entry, CFilterParams* list);
    virtual void PrescanDeleteHole(CFilterParams** list);
    void ReadBarcodeSettings(FilterPageRequest& request);
    // Whether the business-card chute is in use: the chute state the model's check keeps; false
    // in the common driver.
    virtual bool IsBizChuteOpened();
    // The paper units (settings/paper/PaperPathRules.cpp): answers the capability word 11100
    // (default 0); the feeder is its bit 0x4, the flatbed its bit 0x1 while the scanner's
    // identification reports the flatbed unit and, with `spreadCheck`, not while a started
    // driver scans spread pages (TagSpreadSize on). Either output may be null.
    virtual LONG GetDocumentPlaceAbility(bool* feeder, bool* flatbed, bool spreadCheck);
    // The scanner's identification, as last read, reports the flatbed unit (the model's option
    // flag of the vendor INQUIRY); nothing is sent to the scanner.
    virtual bool IsFlatbedReported();
    // The document place the scan flow works with (0 automatic, 1 flatbed, 2 feeder), set by
    // DocumentPlace and ScanningSide from ScanType's value.
    LONG DocumentPlaceInUse() const { return m_ScanSupport.m_lDocumentPlaceInUse.load(); }
    void UpdateDocumentPlaceInUse();
    // The model offers blank-page skip (whichever form of sensitivity it has), and the
    // back-side-first order (ReverseScanType).
    bool OffersBlankSkip() const { return m_Caps.m_BlankSkip.bOffered; }
    bool OffersReverseScanType() const { return m_Caps.m_bReverseScanType; }
    // The manual-feed panel wait is running.
    bool IsManualFeedPanelWaiting();
    // Puts the not-separate key's value into the operation-panel record (read, changed and
    // written under the panel-value lock); a failing read or write throws its code.
    void WriteManualFeedKey(LONG key);

    // What the rules of blank skip, scan wait, batch partition, the page sides and the scan
    // limits read of the driver (settings/blankskip/, settings/paper/, settings/resolution/).
    // The blank-skip sensitivity: its fraction form and its level form are offered, the
    // fraction's range and the level's range.
    bool OffersBlankSkipFraction() const { return m_Caps.m_bBlankSkipModes[0]; }
    bool OffersBlankSkipLevel() const { return m_Caps.m_bBlankSkipModes[1]; }
    const RationalCapability& BlankSkipFractionRange() const { return m_Caps.m_BlankSkip; }
    const LevelCapability& BlankSkipLevelRange() const { return m_Caps.m_BlankSkipLevel; }
    // The wait before automatic feeding starts a scan: offered, its range and default.
    const RangeCapability& ScanWaitRange() const { return m_Caps.m_ScanWait; }
    // Automatic feeding (ManualFeedEx 3): scanning starts when paper is put in.
    bool IsManualFeedButton();
    // Batch partition by the panel's key and automatically; the panel options' bit 0x4 offers
    // the panel's partition without the panel mode.
    bool OffersPanelBatchPartition() const { return m_Caps.m_bPanelBatchPartition; }
    bool OffersAutoBatchPartition() const { return m_Caps.m_bAutoBatchPartition; }
    DWORD PanelOptions() const { return m_Caps.m_dwPanelOptions; }
    // The sides of the page in work: the front is read first, the side in work is the front,
    // the sheet has a back side to read. Set by FrontBack; read by the scan flow.
    bool IsFrontFirst() const { return m_ScanSupport.m_bFrontFirst; }
    bool IsFrontSide() const { return m_ScanSupport.m_bQor_Front; }
    bool HasBackSide() const { return m_ScanSupport.m_bBackSide; }
    void SetFrontFirst(bool frontFirst) { m_ScanSupport.m_bFrontFirst = frontFirst; }
    void SetPageSides(bool front, bool backSide) {
        m_ScanSupport.m_bQor_Front = front;
        m_ScanSupport.m_bBackSide = backSide;
    }
    // The side of its sheet the framework's page in work is (the front when true), asked on the
    // scan thread: the side in work, but the other side on the second side of a sheet read on
    // both sides, which comes with the sheet's one scan while the side in work stays the side
    // that scan began with. The scanner keeps each side's page for the re-scans: they and the
    // release at the page's end address this side. Off the scan thread, where the framework's
    // page is not to be read, it is the side in work.
    bool IsPageFrontSide();
    // The framework's page in work is the second side of a sheet read on both sides (its back
    // window in a two-sided batch, on the scan thread): the side in work is not the page's side.
    bool IsSheetSecondSidePage();
    // The scanner is scanning (its scan state flag).
    bool IsScannerScanning() const { return m_Commands.m_ScannerState.bScan; }
    // One read of the scanner delivers the whole sheet (`kind` of read); the scan flow answers
    // it, and until then it is true.
    virtual bool IsSingleReadPage(LONG kind);
    // The scan-stop request of the batch, which writing ScanAhead 0 raises.
    bool IsScanStopRequested() const { return m_Batch.m_bScanStop; }
    void SetScanStopRequest(bool stop) { m_Batch.m_bScanStop = stop; }
    // A resolution change recomputes the scan limits, and the largest resolutions they are
    // counted at.
    bool LimitsFollowResolution() const { return m_Caps.m_bResolutionScanLimits; }
    LONG MaxXResolution() const { return m_Lifecycle.m_lMaxXResolution; }
    LONG MaxYResolution() const { return m_Lifecycle.m_lMaxYResolution; }

    // The connection check over the still-image service (object/ConnectionCheck.cpp): true when
    // a still-image device of this model is present (and, with a name, that one); without a
    // name the first found is written as Connection and Model. Never throws.
    bool CheckScannerConnection(LONG_PTR ignored, const char* connection);
    // The same check without a name, writing nothing: what the ScannerConnected tag answers,
    // since reading a tag never changes the stored settings.
    bool IsScannerPresent();
    // The opened still-image device hears that a driver holds it (escape 3); its device object
    // is released before the scanner-adjustment program runs and created again afterwards.
    virtual void NotifyStiDevice();
    virtual void CloseStiDevice();
    virtual void ReopenStiDevice();

    // The device lock (object/DeviceLock.cpp). The device part's hooks go to the still-image
    // thread while it runs (DoLockDeviceThrow, DoUnlockDeviceThrow); the page lock counts one
    // holder at most.
    void DoLockDevice() override;
    void DoUnlockDevice() override;
    void DoLockDeviceThrow();
    void DoUnlockDeviceThrow();
    void QorDeviceLock();
    void QorDeviceUnlock();
    // The still-image device's own lock and unlock, on the calling thread: the passthrough's.
    // Only the still-image thread calls them while it runs.
    virtual void LockStillImageDevice();
    virtual void UnlockStillImageDevice();
    // The still-image thread's id, 0 while none runs.
    DWORD StiThreadId() const { return m_Device.m_dwStiThreadId.load(); }

    // Scan-flow and model steps that the start and end call; their bodies come with the scan
    // flow and the model layer. Until then each logs and throws PIX_ERR_SOFTWARE, except the
    // three that are empty in the common driver (the virtual scanner's opening and closing, the
    // start hook).
    virtual void SendSettingsToPanel(LONG first, LONG second);
    virtual void OpenVirtualScanner();
    virtual void CloseVirtualScanner();
    virtual void DriverStartHook();
    // The library's detach while this driver is still open (its end never came): with
    // `mayWait` (the loader's detach, before static destructors and outside the system's lock)
    // what runs on threads of its own ends and the libraries those threads run in are freed;
    // without (a static destructor) nothing that waits for a thread is done, what stays is
    // logged. The common driver ends its still-image thread.
    virtual void ReleaseAtLibraryDetach(bool mayWait);
    virtual void InitializeScanner();
    virtual void InitializeVariable();
    virtual void CreateScanPanel(LONG mode);
    virtual void DestroyScanPanel();
    virtual void SetPanelMessage(LONG message);
    // The XResolution and YResolution tags recompute the scan limits for the current
    // resolutions (settings/paper/ScanLimitBehaviours.cpp), and the page filter's running state
    // is cleared (the page filter process brings it).
    virtual void UpdateResolutionScanLimits();
    virtual void ResetPageFilterState();

    // The page filter's steps beside binarisation (object/pageprocessing/PageFilterSteps.cpp),
    // in this order: the two pass-through steps answer the page unchanged; the punch-hole step
    // answers the page (null for none) after hole removal when the block asks for it
    // (DeleteHoleStep, imaging/steps/); the deskew step hands the option mode (true) to
    // CRemSlant's slant mode, which then adds 4.
    virtual CImageInfo* FLTPassThrough1(CImageInfo* page, const ForwardTagsC& block,
                                        CFilterParams* list);
    virtual CImageInfo* FLTPassThrough2(CImageInfo* page, const ForwardTagsC& block,
                                        CFilterParams* list);
    virtual CImageInfo* FLTDeleteHole(CImageInfo* page, const ForwardTagsC& block,
                                      CFilterParams* list);
    virtual bool IsDeskewOptionMode();
    // The page filter's geometry and delivery steps (the same file; the work is in
    // imaging/steps/): the stretch to the page's scale ratios (whole-page calls only, `flags`
    // bits 0 and 1; it moves the page position in `block` while automatic size is on), the
    // quarter turn of a page whose state asks for it, the mirror and add-on steps, which pass the
    // page on (this driver never asks for either), packing to the output width, and the blank
    // check, which passes the page on (its request is never set). Each consumes its page: what it
    // answers is the page to go on with, and after a failure it holds neither image.
    virtual CImageInfo* FLTStretch(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    // The sample steps (object/pageprocessing/PageToneSteps.cpp, the work in
    // imaging/steps/ToneSteps): 12-bit samples unpacked (in order, or with the pixels of the two
    // line halves apart), the cut to the window, colour to grey, and the gamma step, which runs
    // the automatic exposure (negative/positive judgement and brightness from the histogram of
    // the page's centre, on whole-page calls; a failure leaves the page and its values as they
    // were); the average and edge steps pass the page on.
    virtual CImageInfo* FLTUnpack12(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTUnpack12Split(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTClip(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTColor2Gray(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTGamma(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTAverage(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTAutoExposure(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTEdge(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    // A filter job's frame (object/pageprocessing/FilterJob.cpp): the begin picks the filter
    // index of the calling thread (0 on the additional filter thread, 1 elsewhere), writes it to
    // the block, clears that index's wrappers and makes its line counter; the end deletes them,
    // each with a driver-log line. The steps below keep their wrappers there from their first
    // call of a job: the median filter, the binarisation (by text-enhancement method or
    // brightness; `ocrSlot` picks the second binariser slot), the one-bit filter (notch erase,
    // thin-line thickening, the transparency inversion) and the grey conversion through the
    // image library. Each answers the page to go on with and null after a failure (both images
    // then deleted).
    virtual LONG BeginFilterProcess(ForwardTagsC& block);
    virtual void EndFilterProcess();
    virtual bool SetLumatraceParameters(LMTRParameterBlock* record, LONG kind);
    virtual CImageInfo* FLTMedian(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTBinarize(CImageInfo* page, ForwardTagsC& block, DWORD flags,
                                    bool ocrSlot = false);
    virtual CImageInfo* FLTBinFilter(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTToGray(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    // Saves the histogram as text to the file the General key's string `valueName` names, in the
    // driver's own folder under the maker folder; a name with a folder, a drive or ".." is
    // refused with a driver-log line.
    void SaveExposureHistogram(LPCSTR valueName, const CHistogram& histogram);
    virtual CImageInfo* FLTRotate90(CImageInfo* page, const ForwardTagsC& block);
    virtual CImageInfo* FLTMirror(CImageInfo* page, const ForwardTagsC& block);
    virtual CImageInfo* FLTAddon(CImageInfo* page, const ForwardTagsC& block);
    virtual CImageInfo* FLTPacking(CImageInfo* page, const ForwardTagsC& block);
    virtual CImageInfo* FLTBlankCheck(CImageInfo* page, const ForwardTagsC& block);
    // The two halves of a spread page side by side (imaging/steps/PageMerge.h); both inputs are
    // consumed. The counters DebugPelvoraLeft and DebugPelvoraRight dump the halves first.
    virtual CImageInfo* MergeLeftRight(CImageInfo* left, CImageInfo* right, DWORD flags);
    // While the General key's DWORD `counterName` is not 0, writes `image` to the user's
    // temporary folder as "<counterName>NNN.bmp" (".tif" for 16-bit samples), NNN the counter,
    // and counts it on (object/pageprocessing/FilterImageDumps.cpp). Nothing without the key.
    void DumpFilterImage(LPCSTR counterName, const CImageInfo* image);
    // The whole-page geometry steps (object/pageprocessing/PageSizeSteps.cpp), on whole-page
    // calls only: skew correction runs the deskew, then the size detection or the fit to the
    // page's length, then the turn by the page's rotation angle (90, 180, 270; others leave it).
    // The deskew (state bit 0, cleared once handled) goes through CRemSlant under one lock for
    // the process; a failure, or the General switch DebugDeskewError, leaves the page undeskewed
    // but cut by FLTClip (DeskewFailMessage shows "Deskew fail"). The size detection (state bit 3)
    // cuts to the document CDetectWidth finds, widened by the border margin (border mode 3) and
    // kept inside the page, and moves the page position by the cut's origin; the mask (CropDetect)
    // blanks the page outside its outline in place. Each consumes its page: what it answers is
    // the page to go on with, and null after a failure, both images then deleted. The direction
    // recognition answers the library's code and the direction in degrees; its parameters and
    // the outline's come from the operations after it.
    virtual CImageInfo* FLTSkewCorrection(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTMask(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTAutoSize(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual CImageInfo* FLTDeskew(CImageInfo* page, ForwardTagsC& block, DWORD flags);
    virtual void GetDetectPair(LONG& first, LONG& second);
    virtual LONG CRecognizeDirection(CImageInfo* page, LONG* direction);
    virtual LONG GetMaskParamA();
    virtual LONG GetMaskParamAForward();
    virtual LONG GetMaskParamB();
    // The shading entry that the callers outside the filter apply to a fresh page (the same
    // file): a negative page of more than one bit whose samples arrive inverted (Photo 0) turns
    // positive, 12-bit samples unpack with the line halves apart, then the shading step, which in
    // this driver passes the page on (the scanner shades). A page the unpacking cannot take is
    // deleted and null answered. The de-interleave flag's clear and the de-interleave step,
    // which passes the page on, sit beside it.
    virtual CImageInfo* FLTShadingEntry(CImageInfo* page, ForwardTagsC& block,
                                        ShadingData* shading);
    virtual void ClearDeinterleaveFlag(ForwardTagsC& block);
    virtual CImageInfo* FLTShading(CImageInfo* page, ForwardTagsC& block, ShadingData* shading);
    virtual CImageInfo* FLTDeinterleave(CImageInfo* page, ForwardTagsC& block);

    // The page filter chain and the JPEG page road (imaging/chain/, imaging/jpeg/). The whole-page
    // chain runs the steps from the shading to the blank check with flags 7 (the first
    // binarisation 0x107) and the General key's dump counters between them; the block chain runs
    // the line steps with the first and last flags from the job's line counter. Both consume
    // `page` (null gives null) and answer the processed page, which the caller owns; a step's
    // failure is thrown (no page at the end is PIX_ERR_NOMEM). `list` is the page's filter
    // parameters, for the punch-hole step. The additional filter thread calls both.
    // `shading` and `value` are reserved: the block steps take neither.
    virtual CImageInfo* BlockFilterProcess(CImageInfo* page, ForwardTagsC& block,
                                           ShadingData* shading = nullptr, LONG_PTR value = 0);
    virtual CImageInfo* PageFilterProcess(CImageInfo* page, ForwardTagsC& block,
                                          ShadingData* shading = nullptr,
                                          CFilterParams* list = nullptr);
    // A JPEG page (compression 6 whose block asks for thawing) decoded into a new page of the
    // added scale size; any other page comes back as it is.
    virtual CImageInfo* JpegPageThawing(CImageInfo* page, ForwardTagsC& block,
                                        CFilterParams* list = nullptr);
    // The pieces of a JPEG page joined into one message (with 1024 zero bytes of room behind
    // it), then JpegInputPage. The pieces are taken from `collector` and deleted.
    virtual SDKMsgDataVarC* JpegInputFromCollector(SDKMsgDataListC& collector, ForwardTagsC& block,
                                                   CFilterParams* list = nullptr);
    // The page's JPEG stream repaired (a JFIF segment with the page's resolution when it has
    // none, cut or ended where its frame ends), and decoded, filtered and coded again when the
    // page asks for pixel processing. Answers the message to send: `message` itself, or a new one
    // after `message` was deleted. A failure is thrown and leaves `message` with the caller.
    virtual SDKMsgDataVarC* JpegInputPage(SDKMsgDataVarC* message, ForwardTagsC& block,
                                          CFilterParams* list = nullptr);
    // A data message of `size` bytes (size set), header and data in one block; a failed
    // allocation is tried again after the memory retry policy's pause, and PIX_ERR_NOMEM is
    // thrown when every attempt failed.
    SDKMsgDataVarC* CreateSDKMsgDataC(DWORD size);
    // A simulated JPEG page of that geometry (the built-in 8 x 8 image coded again at that size).
    SDKMsgDataVarC* CreateSimulationJpeg(LONG width, LONG height, LONG bitsPerSample,
                                         LONG samplesPerPixel);

    // Spread pages (imaging/spread/SpreadSize.cpp), on the thread that scans the sheet: with
    // TagSpreadSize on, both sides are read into the page buffers, filtered one by one (with the
    // punch-hole reference pages while TagDeleteHole is on), joined side by side into the front
    // buffer (front left) and, when the page turns or is sized, filtered again as one page. The
    // side flag is restored on every way out; failures are thrown on after their log line. A
    // list handed over with `ownsList` is deleted on every way out. `type` is the caller's scan
    // type code;
    // mode 9 filters a pre-made page for `request` into `buffer`, the other modes the side's
    // held page (or `buffer`). The diagnostic images go through DumpFilterImage (their counters
    // in docs/driver/imaging.md), none while their counter is 0.
    virtual void SpreadSizeProc(LONG type, CFilterParams* list, bool ownsList);
    virtual void SpreadSizeFilterPage(LONG mode, const FilterPageRequest* request,
                                      PageImageBuffer* buffer, CFilterParams* list);
    virtual void SpreadSizeDeleteHolePages(LONG type, const FilterPageRequest* request,
                                           CFilterParams* list, bool front);
    virtual void SpreadSizeFilterBothPages(LONG type, const FilterPageRequest* request);
    virtual void SpreadSizeMergePages(LONG type);
    // True when it read a side (or a pre-made page) into a page buffer.
    virtual bool SpreadSizeReadPages(LONG type, const FilterPageRequest* request,
                                     CFilterParams* list);
    // The joined page in the front buffer filtered again as one front page (sized, turned).
    void FilterSpreadPage(PageImageBuffer& front);
    // The page parameter block of a page path that makes its own page record, cleared and filled
    // from the settings and the current side at `resolution` (0: the settings'), samples or bits
    // below 1 the settings'. The model fills it; the common driver has no territory to fill.
    virtual void MakePageParameters(ForwardTagsC& block, LONG resolution, LONG samples, LONG bits);

    // Device commands (bodies in driver/commands/)
    // Every vendor command is built from local command blocks and runs through one of the nine
    // execution operations, which serialise all commands of the process (ScsiCommandLock), trace
    // them to the driver log and let failures come back as thrown ISIS codes.
    //
    // Error analysis (commands/SenseAnalysis.cpp): the device part's check after every command;
    // CHECK CONDITION becomes the code of the sense data, a short transfer -4700 with the
    // residual byte count set.
    LONG CheckError(LONG code, void* request) override;
    [[noreturn]] virtual void AnalyzeSenseKey(LONG senseKey, WORD senseCode);
    virtual LONG ErrExeProc(LONG code);
    // Drops the buffered front and/or back page image (the first argument is not used here).
    virtual void DataErase(LONG all, LONG front, LONG back);
    // Execution (commands/CommandExecution.cpp). A length of 0 means the whole data block or
    // data message. Null arguments throw PIX_ERR_NOMEM before the lock.
    virtual void ExecuteCmd(SDKCmdC* cdb);
    virtual void ExecuteRawCdb(const BYTE* cdb, LONG cdbLength);
    virtual void ExecuteReadImage(SDKCmdC* cdb, SDKMsgDataBaseC* message, LONG length);
    virtual void ExecuteRead(SDKCmdC* cdb, void* buffer, LONG length);
    virtual void ExecuteReadData(SDKCmdC* cdb, SDKCmdC* data, LONG length);
    virtual void ExecuteRawRead(const BYTE* cdb, void* buffer, LONG length);
    virtual void ExecuteWrite(SDKCmdC* cdb, const void* buffer, LONG length);
    virtual void ExecuteWriteData(SDKCmdC* cdb, SDKCmdC* data, LONG length);
    virtual void ExecuteRawWrite(const BYTE* cdb, const void* buffer, LONG length);
    // The sense bytes the transport kept from the failed command; only inside a command's lock.
    virtual void RequestSense(SDKCmdC* sense);
    virtual void EnterScsiCommand();
    virtual void LeaveScsiCommand();
    // Readiness and identification (commands/Readiness.cpp).
    virtual LONG CheckUnitReady();
    // 0, or the ISIS code of the failure (never throws).
    virtual LONG TestUnitReady();
    // A negative wait before is 0, a negative wait after the setting Options/TestUnitReadyTime.
    virtual LONG TestUnitReadyWithWait(LONG waitBefore, LONG waitAfter);
    // The process's standard INQUIRY data (asked once per process); throws on failure.
    virtual const BYTE* StandardInquiry();
    virtual LONG PanelValueChanged(LONG value, LONG reserved);
    // Vendor, product and revision texts (room for 9, 17 and 16 characters; null: not wanted);
    // nothing while the driver is not started.
    void GetInquiryStrings(char* vendor, char* product, char* revision);
    // The command time-out: escape 0x8000 and the device part's time-out on the still-image
    // path, else the device part's time-out.
    LONG SetTimeout(LONG milliseconds) override;
    LONG SetScsiTimeout(LONG milliseconds);
    // Scanner information (commands/ScannerInformation.cpp).
    virtual ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool refresh);
    // The largest transfer of one READ in bytes; always positive.
    virtual LONG GetMaxTransferLength(BYTE hostAdapter);
    // Vendor text (17 bytes) and version text (9 bytes) of the SERVICE command.
    void ServiceCommand(DWORD subMode, char* vendor, char* version);
    // Hardware diagnostics (commands/Diagnostics.cpp). The scanner's hardware error code, or
    // the failed command's negative code; never throws.
    LONG ReceiveDiagnosticResults();
    // The text of a hardware code: copied (at most 255 characters) with a buffer, the length it
    // needs with its terminator without one.
    LONG GetHardwareErrorText(LONG code, char* text);
    // Gamma tables and service data (commands/GammaServiceData.cpp). The service READ answers
    // 1, or 0 when it failed; the gamma operations 0, or 1 with the code in `error`.
    virtual LONG GetServiceData(ServiceDataRecord* record);
    virtual LONG ReadGamma(WORD tagNumber, LONG* error);
    virtual LONG SendGammaRaw(WORD transferId, const BYTE* table, LONG* error);
    virtual LONG SendGamma(WORD tagNumber, LONG* error);
    // The framework's gamma message keeps its own SendGamma beside the command.
    using SDKDriverBaseC::SendGamma;
    // Feeder and service (commands/FeederService.cpp).
    virtual LONG WriteServiceData(const ServiceDataRecord* record);
    virtual LONG StopBatch();
    virtual void ReadAmountOfMargin();
    virtual bool GetReadPaperCheck();
    virtual bool CheckObjectPosition();
    // Measurement units and scan window set-up (commands/WindowSetup.cpp); each answers 0 and
    // throws a failed command's code. SetWindowValues builds the request record from its nine
    // values; SetWindow and ModeSelectAndSetWindow are the model's (nothing here).
    virtual LONG ModeSelect();
    virtual LONG SetWindowValues(BYTE side, BYTE secondFlag, LONG composition, LONG bits,
                                 LONG xResolution, LONG yResolution, LONG value5, LONG brightness,
                                 LONG value7);
    virtual LONG SetWindowData(ScanConditionRecord* record);
    virtual LONG SetWindow();
    virtual void ModeSelectAndSetWindow();
    // The scan geometry the window is built from: the current window's area in pixels (0: at
    // the current resolutions; object/ScanGeometry.cpp, from the model's area in inches), the
    // territory with margins (the margin, the side, the territory's resolution and the scan
    // resolution it is quantised to, 0 for none; the computation writes the image and true
    // widths into the page area, so callers hand it their own copy), and the largest length
    // in pixels. The territory is in scanflow/ScanTerritory.cpp.
    virtual void GetScanAreaPixels(ScanAreaPixels* area, LONG resolution, LONG flag);
    virtual void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area,
                                           LONG marginMm, bool back, LONG resolution,
                                           LONG resolution2, LONG flag);
    virtual LONG GetMaxLengthPixels(LONG resolution);
    // The image territory (scanflow/ScanTerritory.cpp). Resolution 0 is the XResolution
    // setting's. Without margins: the territory of the requested area (zero position with
    // deskew; the image size the true one once an image-detected size is held).
    // ImageTerritoryPLUS_Ex fills it from the two model steps and writes the image width into
    // the page area's first word and the true width into its third (a null territory throws
    // PIX_ERR_UNKNOWN). ComputeImageArea and ComputeTrueImageArea fill the image and the true
    // area from the requested area in pixels and answer the width ImageTerritoryPLUS_Ex keeps;
    // the defaults centre the page in the paper path (a basic X resolution of 0 throws -4463,
    // a page or maximum of no width PIX_ERR_PARAM).
    virtual void ImageTerritoryPLUS(ImageTerritory* territory, ScanAreaPixels& area, bool back,
                                    bool flag, LONG resolution);
    void ImageTerritoryPLUS_Ex(ImageTerritory* territory, ScanAreaPixels& area, bool back,
                               LONG resolution, bool flag, LONG resolution2);
    virtual LONG ComputeImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                                  const ScannerInquiryInfo& inquiry,
                                  const ScanAreaPixelData& requested, LONG reserved,
                                  LONG resolution, bool flag, LONG resolution2);
    virtual LONG ComputeTrueImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                                      const ScannerInquiryInfo& inquiry,
                                      const ScanAreaPixelData& requested, LONG reserved,
                                      LONG resolution, bool flag, LONG resolution2);
    // The DataOrientation value of a tag message, unchanged.
    virtual LONG PassThroughValue(LONG value, bool flag);
    // On the back side with DuplexOrientation 1, codes 2 and 4 exchanged; else unchanged.
    virtual LONG AdjustBackOrientation(LONG code);
    // The requested scan area counts: no automatic size, no direction recognition, and not a
    // spread page of one side without blank skip.
    virtual bool IsScanAreaEnabled();
    // The page's rotation in degrees: with `useRecognition`, the recognised direction turned
    // back, else the QorScanOrientation code's angle; 0 without `useRecognition`.
    virtual LONG GetRotationAngle(bool useRecognition);
    // The scanner's size limits from the capability table.
    ScannerSizeLimits GetScannerSizeLimits();
    // The largest page of the current page size (width and length in inches), exchanged while
    // DataOrientation is 2 or 4; null outputs are skipped.
    virtual void GetScannerMaximum(SDKRatC* width, SDKRatC* length);
    // The hardware size detection of the current side (scanflow/HardwareSizeDetect.cpp): the
    // detected rectangle kept in m_HardPaperSizeDetect and, at the resolutions given, as the
    // side's area at 0 with its size notice.
    virtual SideScanArea SizeDetect(LONG reserved, LONG xResolution, LONG yResolution);
    // READ 0x80 of the detected rectangle (on the simulated device always 1000, 0, 4700 by 2300
    // units of 1/1200 inch; no width or length throws PIX_ERR_SOFTWARE), kept as the side's
    // window rectangle (with TagDeleteHole also the other side's, mirrored in the INQUIRY
    // window) and in inches in `out`; with QorDeskew on the margins are read too. A failing
    // READ passes its code.
    virtual void SCSI_SizeDetect(HardPaperSizeDetect& out);
    // The resolutions the model offers (object/pageprocessing/ResolutionChoice.cpp): the
    // choice of XResolution (the capability table's group of the current image type here), and
    // the page-size dialog's limits (the framework's smallest and largest page here). A page
    // larger than the scan window by 4 pixels or more: computed and kept when `compute` is set,
    // the kept answer otherwise; never under automatic size.
    virtual SDKChoiceBaseC* GetResolutionChoice(CNodeListManager<SDKRatC>* modifications);
    virtual void GetPageSizeLimits(RationalRange* width, RationalRange* length);
    virtual bool IsScanWindowSmaller(bool compute);
    // Transfer sizes of a READ round (scanflow/TransferPlan.h): whole lines of at most
    // `maximum` bytes, the bytes of one line of the current window, of a width, and the widest
    // window. The model's bodies are in model/TransferSizes.cpp; the driver class's come with
    // the scan flow (until then each fails with PIX_ERR_SOFTWARE).
    virtual TranStatus ReadTransferByteCalc(DWORD maximum, LONG resolution, BYTE flagA, BYTE flagB,
                                            LONG samples, LONG bits);
    virtual LONG GetByteSync(LONG resolution, BYTE flagA, BYTE flagB, LONG samples, LONG bits);
    virtual LONG GetSyncFromWidth(LONG width, BYTE flagB, LONG samples, LONG bits);
    virtual LONG GetMaxWidthPixelsAt(LONG resolution);
    // Scan mode, paper positioning and scan start (commands/ScanStart.cpp); each answers 0
    // and throws a failed command's code. Only bit 0 of the batch flag counts; the base class
    // ignores the five further arguments of DefineScanMode.
    virtual LONG DefineScanMode(LONG batch, LONG extra1, LONG extra2, LONG extra3, LONG extra4,
                                LONG extra5);
    virtual LONG ObjectPosition(LONG function);
    virtual LONG Scan(bool duplex, bool front);
    // Image and shading reads (commands/ImageShadingReads.cpp). The image reads answer 0, or 1
    // with the code in `error` (never throw); a length of 0 or below is PIX_ERR_PARAM and
    // touches nothing. The shading read answers a new shading array of GetLineByteCount
    // 16-bit entries (the bytes read, then zeros; the caller frees it with delete[]), or null
    // when the read failed.
    virtual LONG ReadImage(BYTE* buffer, LONG length, LONG* error);
    virtual LONG ReadImageToMessage(SDKMsgDataBaseC* message, LONG length, LONG* error);
    virtual BYTE* ShadingRead(ShadingRequest request);
    virtual BYTE* ShadingReadKind(BYTE kind, LONG numerator, LONG denominator);
    // The operation panel (commands/PanelCommands.cpp). Send changes one panel setting
    // (selector, value, counter) and sends the panel record when it changed; nothing before
    // the start.
    virtual void Send(DWORD selector, BYTE value, LONG counter);
    using SDKSTIPassthroughC::Send;
    virtual void ReservedPanelOperation(LONG value);
    // The panel state (zeros before the start), read at most once a second.
    virtual PanelReadRecord* GetReadPanel(PanelReadRecord* record);
    // Key LOCK and UNLOCK of the keys the flags name, only for a started driver whose scanner
    // takes them; the unlock is tried twice.
    void SetLockKey(DWORD keys, LONG ignored);
    void SetUnlockKey(DWORD keys, LONG ignored);
    // The panel's current job and the job titles: the driver class has none (0, nothing sent,
    // the empty title). A title is the caller's own copy.
    virtual LONG GetCurrentJobNumber();
    virtual void SetCurrentJobNumber(LONG job);
    virtual std::string ReadJobData(LONG job);
    virtual void SendJobData(LONG job, const char* text);
    // 0 without the panel mode or a scan panel; else 2 while the panel's state has bit 0x4, 1
    // otherwise.
    virtual LONG GetPanelState();
    virtual void SetPanelStateByType(LONG type);
    virtual const char* GetPanelStatusText();
    // The scan panel's window; null without a scan panel or before its window is made.
    virtual HWND GetPanelWindowHandle();
    virtual LONG SetPanelStatusText(const char* text);
    virtual void WriteOperationPanel(OperationPanelRecord* record);
    virtual void ReadOperationPanel(OperationPanelRecord* record);
    virtual void SendPanelBitmap(LONG_PTR first, LONG_PTR second);
    // Puts a new Start LED value into the operation-panel record; the old value.
    LONG ExchangePanelValue(LONG startLed);
    // Puts the current job into the operation-panel record (read, changed and written under
    // the record's lock, as the Start LED is).
    void WriteCurrentJob(LONG job);
    // The bytes of one line at `resolution`: the base gives the scanner's WindowWidth rounded
    // up to a multiple of 4; 0 or less throws PIX_ERR_SOFTWARE.
    virtual LONG GetLineByteCount(LONG resolution, LONG extra1, LONG extra2, LONG extra3);

    // Scan-support state (object/GammaShadingData.cpp, ScanGeometry.cpp, HeavyImage.cpp,
    // PageProcessingSets.cpp).
    //
    // Shading and gamma data. The copies belong to the caller, who frees their arrays with
    // FreeShadingData or FreeGammaColorData and then deletes the record. Any array may be null.
    virtual ShadingData* CopyShadingData(const ShadingData* source);
    virtual void FreeShadingData(ShadingData* record);
    // Reads every shading array of the list (the short list of codes 101 and 100 while scan
    // option 0 is set) into the record; a failed read leaves its array null. Answers 0.
    virtual LONG ShadingReadAll(ShadingData* record, LONG numerator, LONG denominator,
                                bool directRead);
    // Reads m_ScanSupport.m_ShadingData at every resolution of the model's list on the first
    // refresh of the process and whenever the model reports a change. Answers 1.
    virtual LONG RefreshShadingData();
    // The model's shading state: changed since the previous call, first call of the process,
    // and the resolutions to read (ended by a denominator of 0).
    virtual LONG HasShadingChanged();
    virtual LONG IsFirstShadingRead();
    virtual const ShadingResolution* GetShadingReadList();
    virtual GammaColorData* CopyGammaData(const GammaColorData* source);
    virtual void FreeGammaColorData(GammaColorData* record);
    // Fills the current side's gamma record from the gamma settings. Answers 0.
    virtual LONG LoadGammaColorData();
    // A new array (delete[]) of the gamma setting of code 0-9, as long as its length setting.
    virtual BYTE* GetGammaTableBytes(LONG code);
    // Send the gamma settings of the sides in use, or a linear grey table for both sides, to a
    // scanner that keeps user gamma tables; a failed send's code is thrown. Both answer false.
    virtual bool SendUserGammaTables();
    virtual bool ResetGrayGammaToLinear();

    // Scan geometry and options. The model's scan area in inches (the common driver has none).
    virtual void GetScanAreaInches(ScanAreaInches* area, LONG flag);
    // m_Commands.m_lOffsetPixelsA and m_Commands.m_lOffsetPixelsB from the scanner's front-back
    // offset.
    virtual void ComputeFrontBackOffset(bool bothSides, bool front);
    // The page image buffer that holds a page (the front one first), else the front one.
    virtual void GetPageImageBufferInUse(PageImageBuffer** buffer);
    // a x b when PlanarConfiguration is 1, else a x b x c; a product beyond 32 bits throws
    // PIX_ERR_PARAM.
    virtual LONG ScaleByPlanarConfiguration(LONG a, LONG b, LONG c);
    virtual bool IsRotationPageOn();
    // The still-image passthrough has created its device.
    virtual bool IsStiDeviceCreated();
    // The size of a page-size name (null: the current PageSize) from the page-size table;
    // false, the outputs untouched, when the table has no such name.
    virtual bool GetPageSizeDimensions(const char* name, SDKRatC* width, SDKRatC* length);
    // The rotated partner of a page-size name, or null; the common driver has no partners.
    virtual const char* GetRotatedPageSizeName(const char* name);
    virtual const RotatedPageSizeEntry* GetRotatedPageSizeTable();
    // The page-size dialog (settings/pagesizes/): the dialog over a parent window (not offered
    // until the driver's dialogs come: -4433), its bounds of a custom size's width and length
    // (the scanner's smallest and largest extent in inches) and the last change of a size before
    // it is saved (none in the common driver). Each answers 0 or a negative ISIS code.
    virtual LONG RunPageSizeDialog(HWND parent);
    virtual LONG GetCustomPageSizeLimits(CustomPageSizeLimits* width, CustomPageSizeLimits* length);
    virtual LONG AdjustCustomPageSize(SDKRatC* width, SDKRatC* length);

    // Heavy-image selection: the image the current window gives, the heaviest of all windows
    // of the sheet, and the combination of two.
    bool GetHeavistImageOne(HEAVYIMAGEINFO* image);
    bool GetHeavistImageMulti(HEAVYIMAGEINFO* image);
    virtual bool SelectHeavierImage(const HEAVYIMAGEINFO* first, const HEAVYIMAGEINFO* second,
                                    HEAVYIMAGEINFO* result);
    void DumpHeavyImageInfo(const HEAVYIMAGEINFO* image);

    // Page-processing sets and the page end (all on the scan thread).
    virtual void CountFinishedPage(bool countPage, bool countFeed);
    virtual void FinishPageProcessing(bool enabled);
    void CountUpScannedPages(bool countPage, bool countFeed);
    void InitPendingWindowCount();
    bool CountDownPendingWindows();
    bool IsReverseScanMismatch();
    // Mirrors a side's automatic-size result onto the other side that has none; the third
    // argument is not used. A basic X or Y resolution of 0, or one below the X resolution,
    // throws -4463.
    virtual void MirrorAutoSizeResult(SideScanArea* front, SideScanArea* back, LONG unused);
    // How the model handles a two-sided sheet's pages (1 here, 4 for the Tovex).
    virtual LONG GetPageHandlingKind();
    // Scan-flow steps the page end calls: the state reset by bit masks and the reset of a side's
    // automatic-size record (their bodies come with the main road), and the end of a side's
    // re-sampling (FrontSide or BackSide; scanflow/ReScanCommands.cpp): DISCARD of the side's
    // kept page, its counter cleared and the page counted, while re-sampling is on; nothing
    // otherwise.
    virtual void AllReset(WORD setMask, WORD clearMask);
    virtual void ReSamplingEnd(LONG side);
    virtual void ResetAutoSizeRecord(LONG side);

    // The window-wide setters. A tag that is window-indexed, set while Window is 0, takes the
    // value in every window of the mode (after one set at Window 0, which writes windows 1 and
    // -1); otherwise the set applies once, to the tag or its current window. The first three
    // store through the checked setters, the User forms through the behaviour's own setters.
    // Window is 0 again afterwards, also when a set fails.
    void SetLongAllWindows(SDKTagBaseC* tag, LONG element, LONG value, LONG mode);
    void UserSetLongAllWindows(SDKTagBaseC* tag, LONG element, LONG value, LONG mode);
    void SetRationalAllWindows(SDKTagBaseC* tag, LONG element, const SDKRatC& value, LONG mode);
    void UserSetRationalAllWindows(SDKTagBaseC* tag, LONG element, const SDKRatC& value, LONG mode);
    void SetAsciiAllWindows(SDKTagBaseC* tag, const char* text, LONG mode);
    void UserSetAsciiAllWindows(SDKTagBaseC* tag, const char* text, LONG mode);

    // The tag values of the swap: every registered tag (or only the window-indexed ones) read
    // at the current Window into the list, the list written back at the current Window, the
    // list written to the driver log (only while the log is on). Each answers its count.
    LONG CaptureTagValues(TagValueListC& list, bool onlyWindowIndexed);
    LONG ApplyTagValues(TagValueListC& list, bool onlyWindowIndexed);
    LONG DumpTagValues(TagValueListC& list);
    // The dialogs an application's tag set opens (settings/twain/, settings/periphery/): the
    // batch-separation dialog over a parent window, and the drop-out colour dialog (caption or
    // null; the colour and range in and out, changed only on 0). Each answers 0 or a negative
    // ISIS code; neither is offered until the driver's dialogs come.
    virtual LONG RunBatchSeparationDialog(HWND parent);
    virtual LONG ShowColorDialog(HWND parent, const char* caption, LONG* colour, LONG* range);
    // The window-indexed tags (only those with an ISIS number when asked) in registration
    // order, stored into `tags` when it is not null; their count.
    LONG CollectWindowIndexedTags(SDKTagBaseC** tags, bool onlyNumbered);
    // The user's front and back brightness and the user contrast into every window (back
    // windows take the back values while the back brightness is switched on); Window is as
    // before afterwards, also when a set fails.
    void ApplyFrontBackBrightness();
    // The manual brightness and contrast stored for the first front window (for the only window
    // while the model has neither back settings nor several windows) into the user's front
    // brightness and the user contrast.
    void CopyWindowBrightnessToFront();

    // The model scans with more than one front or back window.
    bool IsMultiWindow() const {
        return m_Caps.m_nWindowCountFrontMax > 1 || m_Caps.m_nWindowCountBackMax > 1;
    }
    // A capability table on the model's section (null without memory), and a long or text value
    // of it, or the default.
    std::unique_ptr<SDKPropertyTableC> OpenPropertyTable();
    LONG GetPropertyLong(LONG key, LONG defaultValue);
    const char* GetPropertyAscii(LONG key, const char* defaultText);

    // WindowCountFront or WindowCountBack is above 1.
    bool IsMultiWindowSetting();
    // The window's automatic-size-only re-sampling entry (0: the current window). On a back
    // page with blank skip (a front one while ReverseScanType is on) window w answers for -w.
    // An entry not set is false (logged).
    bool GetReSamplingAutoSizeOnly(LONG window);
    // Front and back windows scan alike: neither automatic size, direction recognition nor
    // several windows, and for two-sided scans the same mode and resolutions at windows 1 and
    // -1. Window is as before afterwards.
    bool IsFrontBackModeSame();
    // The sheets `images` images need, with the back windows when `withBack` is set.
    LONG ImagesToSheets(LONG images, bool withBack);
    // The page's two scanner-state words (scanflow/PageParameters.h names the bits), both
    // zeroed first; kind 6 (the forwarded tags) asks the model's hardware size detection for
    // the automatic-size bit unless deskew without the size option decides it, any other kind
    // the automatic size with method 1; `flag` keeps the driver's own binarisation out of the
    // text-enhancement bit and lets error diffusion count. Null words are not written.
    virtual void GetScannerState(DWORD* first, DWORD* second, LONG kind, bool flag);
    // The model's hardware size detection is in use (false here), and its page packing (false
    // here).
    virtual bool IsHardwareSizeDetect(LONG kind);
    virtual bool IsPagePackingOn(LONG kind);

    // The size notice (scanflow/SizeNotice.cpp). Re-sampling step 200 re-scans the side at
    // 100 dpi (with automatic size, the notice offered and the side's area not yet known) and
    // gives the notice on that image; the image receive reads a re-scanned image into a page
    // buffer and gives the notice unless the window asks for automatic size only. The driver
    // class's notices take the hardware's detected size and make the page image of the received
    // lines at that size (the guide method; the length never beyond the received lines); the
    // image detection has the held page's filter find the paper. The detected-region records
    // keep what was found (null clears the record); a held page is cut to the detected length,
    // never past its own end. The area is rescaled to the page's resolutions (a resolution of 0
    // is -4463) and the window area restored at them. The notice is offered by the model alone,
    // which replaces the notices on the held page and answers the hardware questions
    // (model/SizeNoticeHooks.cpp): the page's format lets the scanner process it (false here).
    virtual void ReScanSizeNotice(CFilterParams* filterParams, BYTE flag);
    // Re-sampling step 600 (scanflow/BlankSkipCodeNotice.cpp): with blank-page skip the side
    // is re-scanned at the blank judge's 100 dpi one-bit condition and filtered, the image held
    // as the side's filtered page for the judgement; with automatic size and the side's area
    // unknown, the paper the filter found (with the margin, inside the image) becomes it.
    virtual void ReScanBlankSkipCodeNotice(CFilterParams* filterParams);
    virtual void SizeNoticeProc(CFilterParams* filterParams, const FilterPageRequest* condition,
                                PageImageBuffer* pageBuffer, BYTE flag);
    virtual void SizeNotice(CFilterParams* filterParams, BYTE flag, PageImageBuffer* pageBuffer);
    void ImageScanSizeDetect(CFilterParams* filterParams, LONG unused, PageImageBuffer* pageBuffer,
                             BYTE flag);
    virtual void ImageDataReceive(const FilterPageRequest* condition, CFilterParams* filterParams,
                                  PageImageBuffer* pageBuffer, LONG resolution, BYTE option1,
                                  BYTE option2, LONG samples, LONG bits, LONG unused);
    // The notice on a page just received into `pageBuffer` (the image receive's, and the
    // prescanned page's re-scan): with automatic size, the side's area unknown and the window not
    // automatic-size-only.
    void NoticeReceivedPageSize(CFilterParams* filterParams, const FilterPageRequest* condition,
                                PageImageBuffer* pageBuffer);
    void SetDetectedRegion(const SizeNoticeArea::PixelRectangle* region, LONG window,
                           LONG resolution);
    void TrimPageToDetectedSize(PageImageBuffer* buffer);
    virtual void RescaleScanArea(LONG flag, CFilterParams* pageInfo);
    virtual bool IsSizeDetectAvailable();
    virtual bool IsHardwareCapable();
    // The detected length in lines at YResolution (the width's with a quarter-turned window).
    LONG DetectedLines();
    void ReadReScannedPage(PageImageBuffer* target, LONG resolution, bool fullArea, BYTE option1,
                           BYTE option2, LONG samples, LONG bits);
    void GuidePageImage(PageImageBuffer* pageBuffer, const SideScanArea& detected, LONG xResolution,
                        LONG yResolution, BYTE flag, int throwLine);
    // The image area settings, written to the driver log after `text` while it is on.
    void LogImageArea(const char* text);
    // The gamma curve on show is drawn again (the gamma dialog's picture; nothing while no
    // such dialog exists). The table and the length setting that GammaColor selects now; false
    // when its value selects none (settings/gamma/GammaBehaviours.cpp).
    virtual void RedrawGammaCurves();
    bool GetSelectedGammaTags(SDKTagBaseC** table, SDKTagBaseC** length);
    // The text-enhancement settings of setscan.ini, by default the open's values.
    LONG GetTextEnhancedMode();
    LONG GetTextEnhancedBrightness();
    LONG GetTextEnhancedContrast();
    // The user's blank-skip level (0 to 100) against the slice in thousandths.
    void BlankSkipLevelToSlice(SDKRatC* slice, LONG level);
    LONG BlankSkipSliceToLevel(const SDKRatC& slice);

    // The scan flow's cancel, stop, separation, re-scan and blank-skip steps (driver/scanflow/,
    // state in m_ScanSteps).
    // The blank-skip thresholds file in the maker's shared folder over the model's thresholds
    // (scanflow/BlankSkipParameters.cpp); answers 1, also without the file.
    LONG ReadBlankSkipParameters();
    const BlankSkipThresholds& BlankSkipThresholdValues() const {
        return m_Caps.m_BlankSkipThresholds;
    }
    // Cancel and stop (scanflow/CancelStop.cpp). The requests, logged around the framework's;
    // a stop while the batch finish runs is skipped, and during a batch sends STOP BATCH (with
    // scan-ahead) and latches the stop key. The cancel and stop hooks' bodies: the cancel resets
    // the scanner and the scan variables and always throws PIX_ERR_CANCEL; the stop with
    // scan-ahead stops the scanner's feeding and has the batch finish erase what it holds.
    void SetScanCancel() override;
    void SetScanStop() override;
    virtual void _ScanCancel(DWORD scanFlags);
    virtual void _ScanStop(DWORD scanFlags);
    // The panel's stop key latched for the batch, or cleared: the model's key latches (nothing in
    // the common driver).
    virtual void SetStopKeyLatch(bool on);
    // The stop key pressed while no batch ran, for the next page: taken (true when it was
    // pressed). Every latched key (start, stop, stop for the next page) cleared after a batch
    // that ended with no page. The common driver's latches are its key flags; the model keeps
    // its own.
    virtual bool TakeNextPageStopKey();
    virtual void ClearPanelKeyLatches();
    // While the driver ends, the page-start and read hooks turn into the cancel hook with the
    // argument the hooks keep.
    void MeasureAheadonpagescanByScanPageStart();
    void MeasureAheadonpagescanByScanReadData();
    // Batch separation (scanflow/BatchSeparation.cpp). The hook records the request (for the
    // TWAIN bridge too in scan-dialog mode); the first read of the next page carries it out
    // (false when none is pending, else JobSepDetected and DetectJobSep 2 are queued and
    // PIX_ERR_BATCHSEP, in scan-dialog mode PIX_ERR_ENDZONE, is thrown). The TWAIN form answers
    // false when it sends nothing, true for the notice alone, and throws PIX_ERR_ENDZONE after a
    // separator line of zero bytes. The TWAIN state goes to the helper library once a page.
    void HandleBatchSep() override;
    virtual bool PatchCodeBatchPartitionProc();
    virtual bool TwainExecBatchSep(LONG flag);
    virtual void SaveTwainBatchSepState();
    // The separator page of a separation (scanflow/SeparatorPage.cpp): one zero line over the
    // widest window with its format tags (kind 100: the line alone) into the scan queue.
    virtual void BatchSeparationByCaseColorMode(LONG kind);
    // Re-sampling (scanflow/ReSamplingDecision.cpp). It is needed with prescan, automatic size
    // or blank skip on. The dispatcher runs a step of the page flow and answers true, false for
    // an unknown step or while re-sampling is not needed. The decision is made once a page (a
    // later call with a filter list answers it again) and answers whether re-sampling is on.
    virtual bool IsReSamplingNeeded();
    virtual bool ReSamplingProc(CFilterParams* params, LONG step, BYTE flag);
    virtual bool DecideReSampling(CFilterParams* params);
    // The direction notice (scanflow/DirectionNotice.cpp): with direction recognition on and no
    // direction found for the page yet, the side is re-scanned at the recogniser's 300 dpi one-bit
    // condition, filtered and recognised; RecognizedAngle becomes the direction's code (1-4 for 0,
    // 90, 180, 270 degrees), or TotalOrientation when none was found (an image that is not one
    // bit of one sample is not recognised). The recogniser is made by CreateDirectionRecogniser.
    virtual void ReScanDirectionNotice(CFilterParams* params);
    virtual std::unique_ptr<COcrDirection> CreateDirectionRecogniser();
    void SetReSamplingAutoSizeOnly();
    // The prescan of a page (scanflow/Prescan.cpp; `code` 1 to 4, the second argument unused):
    // nothing while prescan is off; without the scan panel's window prescan is switched off in
    // every window; with it the panel's prescan runs, which comes with the driver's dialogs.
    virtual void PreScanFunction(LONG code, LONG unused);
    virtual void PanelPrescan();
    // RESCAN of a side's kept page (front when set; scanflow/ReScanCommands.cpp) while
    // re-sampling is on: the re-scan flag set and the side's counter up; nothing otherwise. A
    // failing command frees the manual-feed panel wait and passes out.
    virtual LONG ReScanSCSI_Scan(bool front);
    // The re-scan of a page (scanflow/ReScanExecution.cpp). The executor sends the scan
    // parameters of `condition` (null: the settings'; a word of -1 takes its default) and starts
    // the scan, or, while the scanner keeps the page and re-sampling is on, asks for the kept
    // page again; `value` is the window's binary mode value, `pageBuffer` the buffer the page
    // goes to (null: the current side's) and `code` 9 caps the brightness at the device's
    // maximum. A set cancel flag throws PIX_ERR_CANCEL; a command's code passes out. The
    // heaviest image picks the settings one scan serves every image of the page with (false
    // without a filter list; bits per sample always 8); the page's re-scan at them runs when the
    // page is re-sampled and the scanner does not scan yet.
    virtual void ReScanExecute(const FilterPageRequest* condition, LONG value,
                               PageImageBuffer* pageBuffer, LONG code);
    bool GetHeavistImageScan(const HEAVYIMAGEINFO* source, CFilterParams* filterParams,
                             FilterPageRequest* out);
    void StartReSamplingScan(LONG code, bool retry, bool chuteOpen, CFilterParams* filterParams);
    // The re-scan of the side in work at a resolution, samples and bits of its own (0: the
    // settings'): the re-scan's DEFINE SCAN MODE (the common driver's own; the model's pages),
    // the front window and RESCAN.
    virtual LONG ReScanDefineScanMode(bool batch);
    virtual void ReScanSetWindow(LONG resolution, LONG samplesPerPixel, LONG bitsPerSample);
    // The device's brightness maximum: its own range's when it has one, else 255.
    LONG DeviceBrightnessMaximum() const;
    // The re-scan road's rest. The blank skip's part of the re-sampling decision
    // (scanflow/ReSamplingDecision.cpp; automatic size's part too, with the same tests)
    // and the model's test whether the page format allows the scanner's own processing (false
    // here). The page's re-scan at its heaviest image when the page is re-sampled and the scanner
    // does not scan yet, a prescanned page's re-scan at the window's settings into
    // `pageBuffer`, and the read of a re-scanned page into a caller's buffer, which throws
    // PIX_ERR_ENDZONE once the page is whole (the last block cut to whole lines unless
    // `keepSize`) and leaves the buffer empty when the read fails (scanflow/HeaviestReScan.cpp).
    // While the re-scan sends the windows of sides set differently the image deskew reports
    // itself offered. The area check walks every page size, resolution, orientation and margin
    // when setscan.ini asks for it (scanflow/AreaCheck.cpp).
    void DecideBlankSkipReSampling();
    virtual void ReScanHeaviestImage();
    virtual void ReScanForPrescan(PageImageBuffer* pageBuffer);
    void ReceivePageIntoBuffer(PageImageBuffer& target, bool keepSize);
    bool IsSendingUnlikeWindows() const { return m_ScanFlow.m_bSendingUnlikeWindows; }
    // The area check answers the number of combinations that disagree (0 when not asked for);
    // it walks the values GetAreaCheckAxes offers.
    LONG CheckArea();
    AreaCheckOutcome CheckAreaCase(const AreaCheckCase& combination);
    virtual AreaCheckAxes GetAreaCheckAxes();
    // The batch finish holds this for its whole run (see ScanStepsState.h).
    ScanStepsState& ScanStepsOfBatch() { return m_ScanSteps; }

    // The bytes of one sample's line at a resolution (the model's line bytes with one sample,
    // `extra` its bits), and the widest window in inches: the started scanner's window width over
    // its basic X unit (0: -4463), before the start the model's limit (scanflow/ScannerWidths.cpp).
    virtual LONG GetByteSyncDefault(LONG resolution, BYTE flagA, BYTE flagB, LONG extra);
    virtual SDKRatC GetMaxWidthInch();

    // Whether this object counts among the open drivers (between a successful NewDriver and
    // its EndDriver).
    bool IsCountedOpen() const { return m_Lifecycle.m_bCountedOpen; }

    // The tag members, first among the members, in the order of the member table.
#define TOVEX_DRIVER_MEMBER_FIELD(Position, Name, ...) Name##TagC Name{this};
    TOVEX_DRIVER_MEMBERS(TOVEX_DRIVER_MEMBER_FIELD)
#undef TOVEX_DRIVER_MEMBER_FIELD

    // Marks a window's re-sampling entry not set (GetReSamplingAutoSizeOnly).
    static constexpr BYTE NotSetEntry = DriverScanSupport::NotSetEntry;
    // What code outside the class reads of the parts: the keep-alive timer's identifier, 0
    // while none runs (the driver list's look-up); the most front and back windows the model
    // allows (the Window tags); the scan panel object, null without one (the panel-aware
    // settings); the information queue and the log library's binding (the queue trace); and the
    // still-image thread's ready event, taken out once by whoever comes first (the thread or the
    // start), null afterwards.
    UINT_PTR KeepAliveTimerId() const {
        return m_Panel.m_KeepAliveTimerId;
    }
    LONG WindowCountFrontMax() const {
        return m_Caps.m_nWindowCountFrontMax;
    }
    LONG WindowCountBackMax() const {
        return m_Caps.m_nWindowCountBackMax;
    }
    // The model's features as NewDriver left them (the setting behaviours' offers and defaults).
    const DriverCapabilityState& ModelFeatures() const {
        return m_Caps;
    }
    // The application's information record as the construction read it (the compression
    // restriction, the manual-contrast switch).
    const ApplicationInformation& ApplicationInfo() const {
        return m_Libraries.m_AppInfo;
    }
    // Tag changes go to the scan panel while on (the brightness and contrast notices, which a
    // proxy's set switches off for the time of its target's set).
    std::atomic<bool>& PanelNoticesOn() {
        return m_Panel.m_bSendTagsToPanel;
    }
    // The panel's prescan runs (TransferMode answers as on the scan thread).
    bool InPanelPrescan() const {
        return m_SaveRestore.m_bPanelPrescanRunning;
    }
    // The follow flag of TagRotationPage: set by a settings restore, cleared by every update of
    // the page size's geometry; while set, TagRotationPage switches the page size.
    bool IsRotationFollowOn() const {
        return m_SaveRestore.m_bSettingsFileRestored;
    }
    void SetRotationFollow(bool on) {
        m_SaveRestore.m_bSettingsFileRestored = on;
    }
    QorPanelC* ScanPanelObject() const {
        return m_Panel.m_pQorPanel;
    }
    SDKQueueC* ExtInfoQueue() {
        return &m_Messages.m_qExtInfo;
    }
    QorLogC& QorLog() {
        return m_Libraries.m_QorLog;
    }
    HANDLE TakeStiReadyEvent() {
        return m_Device.m_hStiReady.exchange(nullptr);
    }

protected:
    // An operation whose body a later part of the driver brings: written into the driver log
    // too (the trace the batch tests read, which the kit's debug log is not), then refused with
    // PIX_ERR_SOFTWARE as the kit's own are.
    [[noreturn]] void NotAvailable(const char* operation);

    // The driver's state, by owner (see each part's header and docs/driver/object.md). The
    // panel part goes last: its scan panel object is deleted before every other part, and its
    // call-backs may read them.
    DriverLibraryBindings m_Libraries;
    DriverCapabilityState m_Caps;
    DriverCommandState m_Commands;
    DriverScanSupport m_ScanSupport;
    DriverScanAreaState m_ScanArea;
    DriverDeviceState m_Device;
    DriverSaveRestoreState m_SaveRestore;
    DriverLifecycleState m_Lifecycle;
    DriverMessageState m_Messages;
    ScanFlowState m_ScanFlow;
    DriverPanelState m_Panel{*this};
    DriverFilterJobState m_FilterJob;
    ScanStepsState m_ScanSteps;

    // The steps of HandleMessage around the pre-handlers.
    LONG HandleMessageGuarded(PIXHANDLE handle, WORD message, LONG_PTR parameter1,
                              LONG_PTR parameter2);
    void RunPostSteps(WORD message, LONG_PTR parameter1, LONG_PTR parameter2, LONG error);
    void WaitForFilterThreadAfterSetNext();
    void RecordError(LONG error);
    // The window's position and size in units of the basic resolution (the first step of
    // either form of SetWindowData): the detected size with its margins under automatic size,
    // the widest window while the size is not detected yet, else the settings' area (the side's
    // area at the window's resolutions is remembered); `deskew` is the margin the territory is
    // given for deskewing. An edge left of or above 0 is sent as 0 with the size shortened by
    // the overshoot (never a negative position or size). Before the scanner scans the
    // rectangle is remembered; after, a window stays inside it.
    struct WindowPlacement {
        LONG x;
        LONG y;
        LONG width;
        LONG length;
    };
    WindowPlacement PlaceWindow(bool back, LONG xResolution, LONG yResolution, LONG deskew);
    // The widest window in units of the basic resolution while an automatic size is not
    // detected yet: the INQUIRY answer's window width here.
    virtual LONG GetWidestWindowAtBase();
    // The steps both forms of SetWindowData share: the image composition and bits per pixel
    // from the settings (a one-bit page may become grey for text enhancement, with its levels,
    // or halftone for error diffusion), and the values of the window sent last that the image
    // read keeps.
    void SetWindowImageFromSettings(::SetWindowData& data);
    void RememberLastWindow(::SetWindowData& data, bool back);

private:
    // The connection check; `remember`: an unnamed check writes the device found as Connection
    // and Model.
    bool FindScannerConnection(const char* connection, bool remember);
    friend class MessagePreHandlers;
    friend class PageEndSteps;
    // The steps of SetWindowData: its brightness, threshold and contrast, and its exposure and
    // image kind.
    void SetWindowLevels(::SetWindowData& data, const ScanConditionRecord& record,
                         bool scannerBack);
    void SetWindowImageKind(::SetWindowData& data, const ScanConditionRecord& record);
    // The re-sampling decision's two-sided test: windows 1 and -1 differ in mode, compression or
    // resolution.
    bool SidesScanDifferently();
    // The steps of StartDriver and EndDriver.
    void TakeBusyMutexes();
    void ReleaseBusyMutexes();
    void SetTransferSize();
    void SetBrightnessCapability();
    void SetStartTimers();
    void StartStiThread();
    void StopStiThread();
    void ConnectScanPanel();
    void SetPageSizeLimits();
    void RecordScanTypeTags();
    void OpenGeneralKey();
    void RestoreStartSettings();
    // What a restored key needs beyond its own value (the reader hook).
    void ApplyRestoredKey(const char* key, const char* baseName, LONG window, const char* value)
        TOVEX_REQUIRES(m_SaveRestore.m_csSaveRestore);
    void ResetPanelValues();
    // The steps of NewDriver after the framework's open.
    void ApplyLanguageSetting();
    void CreateScanPanelObject();
    void DeleteScanPanelObject();
    void ReadLogSwitches();
    void SetCapabilityDefaults();
    void SetPageBufferLimits();
    void CheckLanguageSupported();
    void HandHelpLibraryDriverContext();

    // Runs `apply` for the window-wide rule of the setters; see SetLongAllWindows.
    template <class Apply>
    void ForEachWindowOf(SDKTagBaseC* tag, LONG mode, Apply apply);
};
