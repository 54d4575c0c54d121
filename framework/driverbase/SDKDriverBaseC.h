// The base class of every driver object. It owns the registered setting tags and their look-up,
// the links to the next module of the ISIS chain and the dialog bookkeeping, and it fixes the
// order of the virtual operations through which the framework calls the driver: message
// handling, life cycle, scan hooks, filter hooks, settings files, presets, capability set-up
// and preview. The maker's driver class derives from it and extends the table after the last
// operation here; the device part (SDKDevC) is a virtual base shared with the transports.
//
// Its state lives in parts, each saying which thread owns it and how the fields other threads
// read are protected: the application session, the dialog state, the settings file in progress,
// the tag registry, the configured model, the batch's queues and threads, and the scan thread's
// batch loop state.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IsisHandleBlock.h"
#include "capabilities/SDKCapabilitiesC.h"
#include "capabilities/SDKCapabilityTable.h"
#include "driverbase/DriverDialogState.h"
#include "driverbase/DriverModel.h"
#include "driverbase/DriverSession.h"
#include "driverbase/DriverSettingsFileState.h"
#include "driverbase/DriverTagRegistry.h"
#include "driverbase/SDKNamedTagsC.h"
#include "driverbase/ScanBatch.h"
#include "driverbase/ScanThreadState.h"
#include "driverbase/SDKAppPageC.h"
#include "queues/SDKScanQueueC.h"
#include "devicecommands/SDKDevC.h"
#include "tags/SDKTagBaseC.h"

class SDKRatC;
class SDKMsgC;
class SDKQueueC;
class CBaseFilter;
class CIPManager;
class SDKCustCtrlC;
class SDKAsciiChoiceItemC;
class SDKDriverContextGuardC;
struct BatchLoopState;
struct ForwardTagsPage;

class SDKDriverBaseC : public virtual SDKDevC {
public:
    // Value of the validity marker after construction; the preview window checks it.
    static constexpr LONG ValidityMarker = 654321;
    static constexpr int ModuleLinkCount = DriverSession::ModuleLinkCount;
    // Size of the caller's text buffer that PIX_DRV_GET_STRING writes at most (terminator
    // included); the application passes at least this much.
    static constexpr DWORD StringBufferSize = 256;
    // The imprinter's example text and one code in it, terminators included.
    static constexpr DWORD ImprinterTextSize = 8192;
    static constexpr DWORD ImprinterCodeSize = 1024;
    // The name buffer the callers of GetDialogResourceName pass, terminator included.
    static constexpr DWORD DialogResourceNameSize = 8192;

    using TagListEntry = DriverTagRegistry::TagListEntry;

    // The device part, a virtual base, is built by the most-derived class.
    SDKDriverBaseC();
    SDKDriverBaseC(const SDKDriverBaseC&) = delete;
    SDKDriverBaseC& operator=(const SDKDriverBaseC&) = delete;

    // Virtual operations, in their fixed order.
    ~SDKDriverBaseC() override;
    virtual void TagSetDefault(WORD tagId);
    virtual LONG DoMoreDialog(HWND owner);
    virtual LONG DoAboutDialog(HWND owner);
    virtual void ClearDialogFlag();
    // The dialog of `kind` (0 set, 1 more, 2 extended): its resource name into `name` (callers
    // pass DialogResourceNameSize bytes), whether it is a property sheet (then the name is the
    // page names joined by "|", then "," and the caption) and the dialog's flags, which the base
    // leaves alone.
    virtual void GetDialogResourceName(LONG kind, char* name, bool* sheet, DWORD* flags);
    virtual void AddDialogPanelItem(const char* text, LONG value, const char* secondText);
    virtual void AddDialogPanelSheet(const char* text);
    virtual LONG DoSetDialog(LONG_PTR parameter1, LONG_PTR parameter2);
    virtual LONG GetToolTipText(WORD controlId, char* text, LONG size);
    virtual LONG SetAllDefaults();
    virtual LONG PanelSpareHookA(LONG_PTR first, LONG_PTR second);
    virtual LONG ShowHelpTopic(HWND window, const char* topic);
    virtual LONG PanelSpareHookB(LONG_PTR first, LONG_PTR second);
    virtual LONG GetDialogPanelButtons(LONG* ids, LONG maximum);
    virtual LONG PanelSpareHookC();
    virtual void GetNetworkManagerTitle(char* text, LONG size);
    virtual void GetNetworkPageList(char* text, LONG size);
    virtual LONG ShareScanner(LONG_PTR parameters);
    virtual LONG StopSharing(LONG_PTR parameter1, LONG_PTR parameters);
    virtual LONG AddNetworkConfig(LONG_PTR parameters);
    virtual LONG DeleteNetworkConfig(LONG_PTR parameters);
    virtual LONG GetNetworkShareState();
    virtual HINSTANCE GetInstance();
    virtual void DriverPerms(const char* model, DWORD permissions);
    virtual LONG NoPageHook(LONG_PTR* container);
    virtual LONG SpareHookA(LONG_PTR container);
    virtual LONG SpareHookB();
    virtual LONG ReadPageThroughPipe(LONG_PTR container, SDKQueueC* queue);
    virtual LONG HandleMessage(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                               LONG_PTR parameter2);
    virtual void NewDriver();
    virtual void CheckConfiguration();
    virtual void StartDriver();
    virtual void EndDriver();
    virtual bool IsSupportedDevice(const char* deviceIdentity);
    virtual bool CheckOptionBit(LONG optionFlags);
    virtual void SetScanCancel();
    virtual void SetScanStop();
    virtual LONG ScanPages(LONG pages, DWORD scanFlags);
    virtual void WindowDoneHook(DWORD scanFlags);
    virtual void ScanBatchStart(DWORD scanFlags);
    virtual void ScanBatchFinish(DWORD scanFlags);
    virtual bool ScanPageLoaded(DWORD scanFlags);
    virtual void ScanPageStart(DWORD scanFlags);
    virtual void ScanPageFinish(DWORD scanFlags);
    virtual void ScanPageCleanup(DWORD scanFlags);
    virtual void ScanPageToAppFinish(LONG resultCode);
    virtual void ScanReadData(SDKMsgC** message, DWORD scanFlags);
    virtual void ScanReadFirstData(SDKMsgC** message, DWORD scanFlags);
    virtual void ScanCancel(DWORD scanFlags);
    virtual void ScanStop(DWORD scanFlags);
    // Puts the page's image tags on the scan queue ahead of its data (ScanForwardTags.cpp).
    virtual void ScanForwardTags(DWORD scanFlags);
    virtual void HandleBatchSep();
    // A maker's driver's own job-separator handling (JobSeparation.cpp): the action of tag
    // 4192, and a separator page put on the scan queue in place of a scanned one.
    virtual void ApplyJobSepAction();
    virtual void QueueSeparatorPage();
    virtual void ScanReadPanel();
    // A scan's set-up holds the device restart lock until its scan thread runs, so that no
    // device-change notice re-opens the device under a starting scan (a notice that finds the
    // lock held leaves the re-open to the next set-up); under it, before anything else,
    // FindDeviceAgain re-opens a device that was lost and is back (nothing by default; it
    // throws nothing).
    std::mutex& DeviceRestartLock() { return m_Batch.m_DeviceRestartLock; }
    virtual void FindDeviceAgain();
    virtual void AddFilter(CBaseFilter* filter);
    virtual void InitFilters();
    virtual void SetupFilters();
    virtual void FilterPages();
    virtual void CustomFilterPages();
    virtual void PostFilterPages();
    virtual const char* GetFilterPipe();
    virtual void ResolveDefaultIndex(LONG* index, LONG_PTR parameter);
    virtual void ScanThreadStarted();
    virtual void ScanThreadEnded();
    virtual LONG LoadGammaFile(SDKTagBaseC* tableTag, SDKTagBaseC* sizeTag, HWND owner);
    virtual LONG ReadGammaFile(WORD tagId, HWND owner);
    virtual LONG SendGammaTable(SDKTagBaseC* tag);
    virtual LONG SendGamma(WORD tagId);
    virtual LONG LoadDitherFile(SDKTagBaseC* patternTag, SDKTagBaseC* heightTag,
                                SDKTagBaseC* widthTag, HWND owner);
    virtual LONG ReadDitherFile(WORD tagId, HWND owner);
    virtual LONG SendDitherTable(SDKTagBaseC* tag);
    virtual LONG SendDither(WORD tagId);
    virtual LONG GammaSpareHookA();
    virtual LONG GammaSpareHookB();
    virtual LONG GammaSpareHookC();
    virtual LONG GammaSpareHookD();
    // The settings file of the driver's tags. WriteSettingsSection adds one key to the section
    // being saved; FindIniValue looks a key up in the section being restored (true when found).
    // TagSaveFileEx(writer call-back, file) and TagRestoreFileEx(reader call-back, user value)
    // hand every saveable tag's keys to the application's call-backs.
    virtual void WriteSettingsSection(const char* section, const char* text);
    virtual void TagSaveFile(const char* section, const char* file);
    virtual void TagRestoreFile(const char* section, const char* file);
    virtual void TagSaveFileEx(LONG_PTR parameter1, LONG_PTR parameter2);
    virtual bool FindIniValue(const char* key, char* value, LONG size);
    virtual void TagRestoreFileEx(LONG_PTR parameter1, LONG_PTR parameter2);
    // Hands every saveable tag, under the bulk-setting flag, to `visit` with the section the
    // Ex forms name to the application's call-backs; logs `operation` with `text` (the file or
    // user value) on entry and on exit.
    template <class Visit>
    void ForEachSaveableTag(const char* operation, LPCSTR text, Visit visit);
    // The counters as a comma-separated text, read and set (CounterTags.cpp).
    virtual void GetCounterTags(WORD length, char* text);
    virtual void SetCounterTags(const char* text);
    virtual LONG EndorserPrintString(LONG_PTR parameters);
    virtual void GetPresetFolder(char* path);
    virtual void GetPresetPath(const char* name, char* path);
    virtual void SanitizePresetName(const char* name, char* safeName);
    virtual LONG CompareProfileINIFiles(const char* fileA, const char* fileB);
    virtual void WriteDefaultPreset(bool keepCurrent);
    virtual void BuildPresetList(SDKAsciiChoiceItemC* entries, LONG* count, LONG maximum);
    virtual LONG SavePreset(LONG_PTR parameters);
    virtual void SaveSelectedPreset();
    virtual bool PresetExists(const char* name);
    virtual void MakeUniquePresetName(const char* name, char* uniqueName);
    virtual void WritePresetDescription(const char* description, const char* file);
    virtual void LoadSelectedPreset();
    virtual LONG DeletePreset(LONG_PTR parameters);
    virtual void DeleteSelectedPreset();
    virtual LONG NewPresetDialog(HWND owner);
    virtual LONG ConfirmDeletePreset(HWND owner);
    virtual LONG ImportPresetDialog(HWND owner);
    virtual LONG PresetSpareHook(LONG_PTR argument);
    virtual LONG SavePresetDialog(HWND owner);
    virtual LONG ImportPreset(const char* filePath);
    virtual const SDKCapabilityPair* GetCapabilityTable() = 0;
    virtual void SetupCapabilities();
    virtual void SetupPageSizes();
    virtual void GetMinimumWidth(SDKRatC* width);
    virtual void GetMinimumLength(SDKRatC* length);
    virtual bool PageFitsMaximumWidth();
    virtual bool IsRotationAvailable();
    // Alignment of the X (false) or Y (true) position, and of the width (false) or length.
    virtual LONG GetPositionAlignment(bool yAxis);
    virtual LONG GetSizeAlignment(bool lengthAxis);
    virtual void GetAreaLimits(bool xAxis, SDKRatC* minimum, SDKRatC* maximum);
    virtual void GetPixelLimits(bool xAxis, LONG* minimum, LONG* maximum, LONG* sizeAlignment,
                                LONG* positionAlignment);
    virtual LONG GetPixelWindow(bool xAxis, LONG size);
    virtual LONG GetDevicePixelWindow(bool xAxis, LONG size);
    virtual void ResetWindowTags();
    virtual void HelpInitialized();
    virtual void StaticSelectColor(LONG_PTR parameter);
    virtual void SetFocusControlOption(BYTE option);
    virtual SDKCustCtrlC* FindFocusControl();
    virtual LONG GetExtendedErrorLength();
    virtual LONG GetExtendedError(LONG code, char* text);
    virtual LONG ReservedPureOperation(LONG_PTR first, LONG_PTR second) = 0;
    // The imprinter's example text (ImprinterExample.cpp): `text` holds ImprinterTextSize bytes;
    // GetNextCode's `code` ImprinterCodeSize bytes; ReplaceCode works in a text of
    // ImprinterTextSize bytes and answers the value's length, or 0 when the code is not there.
    virtual void GetImprinterExampleString(char* text);
    virtual const char* GetNextCode(const char* position, char* code);
    virtual LONG ReplaceCode(char* text, const char* code, const char* value);
    virtual bool HasImprinterSwitch() = 0;
    // The preview settings sent through the chain (PreviewScan.cpp); the answer of the last.
    virtual LONG SetupPreviewScan();
    // Our own operation after the kit's: runs the driver's chain into the preview pipe (the
    // run-time's ordinal 35 with the handle block). Tests and a driver with its own pipe run
    // override it.
    virtual LONG RunPreviewChain(LPBYTE buffer, LONG size);

    // The preview (PreviewScan.cpp): the preview button's scan of every scan window into a
    // page container each, the container shown for a window (0 when none), the first entry's,
    // and the preview window's shading (blends and step outside 0-255 take their defaults).
    LONG OpenPreview();
    LONG RunPreviewScan(SDKPreviewPageListC& list);
    // A page the driver kept (NoPageHook) run again through the filter stages: read back into
    // the preview queue, then the chain run into a new page container, which goes to
    // SpareHookA. Nothing in the kit calls it; a driver that keeps pages may.
    LONG RunPreviewPipe();
    LONG_PTR FindPreviewPage(LONG window);
    LONG_PTR GetFirstPreviewPage();
    void SetGrayHaze(bool outsideOn, bool insideOn, LONG outsideBlend, LONG insideBlend,
                     LONG insideStep);
    const GrayHazeSettings& GetGrayHazeSettings() const { return m_Dialog.m_GrayHaze; }
    SDKPreviewPageListC& PreviewPages() { return m_Dialog.m_PreviewPages; }

    // Tag list.
    void AddTag(SDKTagBaseC* tag);
    SDKTagBaseC* GetTag(DWORD id);
    SDKTagBaseC* FindTag(DWORD id);
    SDKTagBaseC* GetTagByName(const char* name);
    SDKTagBaseC* FindTagByName(const char* name);
    const std::vector<TagListEntry>& TagList() const { return m_TagRegistry.m_TagList; }
    void RefreshTagIds();

    bool IsScanThread() const;

    // What the tags read of the driver: whether a scan works on the tags' working copies, the
    // bulk-setting flag (many tags set at once: enable rules do not apply), and the Window tag.
    bool IsScanThreadRunning() const { return m_Batch.m_bScanThreadRunning; }
    // The application's thread stands in for the scan thread while it runs a scan hook outside a
    // scan (the panel read of a page set-up, the feeder question), so that the hook's tag reads
    // take the scan thread's path; 0 ends that.
    void SetScanThreadId(DWORD threadId) { m_Batch.m_dwScanThreadId = threadId; }
    bool IsBulkSetting() const { return m_TagRegistry.m_bBulkSetting; }
    void SetBulkSetting(bool on) { m_TagRegistry.m_bBulkSetting = on; }
    SDKTagBaseC* GetWindowTag() const { return m_TagRegistry.m_pWindowTag; }
    // The scan thread's value cache of every tag: between begin and end, a cacheable tag reads
    // its checked value once.
    void BeginTagValueCache();
    void EndTagValueCache();
    void FlushTagValueCache();
    bool IsTagValueCacheOn() const { return m_TagRegistry.m_bCache; }

    // The ISIS chain: the link in use and the messages that maintain it.
    IsisModuleLink& CurrentLink() { return m_Session.m_ModuleLinks[m_Session.m_lCurrentLink]; }
    void SetNext(const IsisModuleLink* link);
    void GetNext(IsisModuleLink* record);
    LONG PassOn(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    // PIX_DRV_NSTACK/NPAGE/NZONE: the chain's head hears of the start, then the next module
    // fills the next link record; PIX_DRV_ESTACK/EPAGE/EZONE step back out. The links nest at
    // most ModuleLinkCount deep: a deeper start is refused with PIX_ERR_SOFTWARE.
    LONG NewStackPageZone(PIXHANDLE handle, WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    LONG EndStackPageZone(PIXHANDLE handle, WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    LONG CurrentLinkIndex() const { return m_Session.m_lCurrentLink; }
    // PIX_DRV_GET_STRING: always true; writes at most `size` characters.
    bool GetString(LONG stringId, char* text, DWORD size);

    void SetHandleBlock(IsisHandleBlock* block) { m_Session.m_pHandleBlock = block; }
    IsisHandleBlock* HandleBlock() const { return m_Session.m_pHandleBlock; }
    HWND DialogWindow() const { return m_Dialog.m_hDialogWindow; }
    DWORD DialogFlags() const { return m_Dialog.m_dwDialogFlags; }
    WORD SetErrorCode() const { return m_Session.m_wSetError; }
    bool TakeDeferredUnlock();
    const char* GetModuleBaseNameText() const { return m_Session.m_szModuleBaseName; }
    bool IsStarted() const { return m_Session.m_bStarted; }
    // The image-processing add-on manager: made by the start from the capability values,
    // deleted by the end; null outside a start.
    CIPManager* GetIPManager() const { return m_pIPManager.get(); }
    // Raised while the imprinter example is built: the token list then offers every group.
    bool IsExampleFlag() const { return m_Dialog.m_bExampleFlag; }

    // The configured model: its capability section and what its capability table says.
    LONG CapabilitySection() const { return m_Model.m_lCapabilitySection; }
    const SDKCapabilitiesC& Capabilities() const { return m_Model.m_Capabilities; }
    // What the device list and the default page size change while they work: the current model
    // number, the device part's preparation for walks, the enumerating flag (a walk opens no
    // device) and the simulated flag, which a walk puts back.
    void SetCapabilitySection(LONG section) { m_Model.m_lCapabilitySection = section; }
    // The stored default page size replaces the model's: PageSize offers it as its default too.
    void SetDefaultPageSizeText(const char* text) {
        m_Model.m_Capabilities.m_DefaultPageSize.text = text;
    }
    // The largest page in inches, and with it the page size "Scanner's Maximum".
    void SetMaximumPageExtent(const SDKRatC& width, const SDKRatC& length);
    // The smallest and largest extent in inches across (width) or along (length) the feed, as
    // the current resolution counts them; the page sizes stay as they are.
    void SetExtentLimits(bool length, const SDKRatC& minimum, const SDKRatC& maximum);
    bool IsDevicePrepared() const { return m_Model.m_bDeviceInitialised; }
    void SetDevicePrepared() { m_Model.m_bDeviceInitialised = true; }
    bool IsEnumerating() const { return m_Model.m_bEnumerating; }
    void SetEnumerating(bool enumerating) { m_Model.m_bEnumerating = enumerating; }
    void SetSimulated(bool simulated) { simulated_ = simulated; }
    // The tags that the open and the start bound (null when the driver has no such tag).
    SDKTagBaseC* NamedTag(SDKNamedTag which) const { return m_TagRegistry.m_NamedTags.Get(which); }
    bool IsMultiWindow() const { return m_TagRegistry.m_NamedTags.IsMultiWindow(); }

    // Life cycle: the scan threads' end, the tags' scan-thread copies, the inch area tags and
    // the driver's key name ("<module base name>-<ScannerID text>", cut to `size`).
    // CancelScanAndWait waits at most ScanThreadPatience (platform clock) for each thread: longer
    // than any wait a scan makes on its device, so only a thread that hangs outlives it. Then
    // it throws PIX_ERR_SOFTWARE and OutlivedByScanThreads is true until a later wait sees
    // every thread end: the driver may not be freed or its device closed before.
    static constexpr DWORD ScanThreadPatience = 300000;
    void CancelScanAndWait();
    // Deletes every message an ended batch left in its queues (the page protocol at a batch's
    // end, once CancelScanAndWait has seen every thread of the batch end).
    void DiscardEndedBatchMessages();
    bool OutlivedByScanThreads() const { return m_Batch.m_bThreadsOutlived; }
    void CreateTagCopies();
    void DeleteTagCopies();
    void ResetInchAreaTags();
    void GetDriverKeyName(char* buffer, DWORD size);
    bool IsScanCancelled() const { return m_Batch.m_bScanCancel; }
    bool IsScanStopped() const { return m_Batch.m_bScanStop; }
    // A new page set-up forgets the cancel and stop requests of the scan before it.
    void ClearScanRequests() {
        m_Batch.m_bScanCancel = false;
        m_Batch.m_bScanStop = false;
    }
    SDKScanQueueC& ScanQueue() { return m_Batch.m_qScan; }
    SDKAppPageC& AppPage() { return m_Session.m_AppPage; }

    // The image the current settings give, and sizes derived from them.
    bool IsImageType(LONG kind);
    LONG GetImageType();
    LONG GetTotalOrientation();
    LONG GetBitsPerPixelRounded();
    LONG GetBytesPerLine();
    bool IsCapability13100On();
    bool IsCapability13200On();

    // Tag messages that reach the driver through the application queue: the driver's own
    // sticky tag takes the value and, with `passOn`, the next module hears of it. Each deletes
    // the message; a non-zero answer of the next module is thrown.
    void ApplyTagLongMsg(SDKMsgC* message, bool passOn);
    void ApplyTagRatMsg(SDKMsgC* message, bool passOn);
    void ApplyTagAsciiMsg(SDKMsgC* message, bool passOn);
    // A tag's value, or `fallback` when the driver has no such tag.
    LONG TagGetLongNE(WORD tagId, WORD index, LONG fallback);

    // The filter stages of a batch (framework/driverbase/operations/FilterStages.cpp). The page
    // set-up wires the stages' queues from `scanQueue` (the scan queue, or a test's queue in its
    // place) and answers the queue the application reads, then starts the stage threads and the
    // filter chain before the scan thread.
    SDKQueueC* WireFilterStages(SDKQueueC& scanQueue);
    // Answers the queue the application reads once the driver's filter chain is started.
    SDKQueueC* StartFilterStages(SDKQueueC* appQueue);
    // True when any image-processing add-on tag of the driver is switched on.
    bool IsAnyAddOnEnabled();
    // The add-on manager's bar-code types from the driver's function-list tag (0x069C), when it
    // has one: every element that is neither 0 nor 8, in element order.
    void LoadIPFunctionsFromTag();
    // A stage that ends early clears its input: the scan is asked to cancel, the input's writer
    // is released and every message up to the final one is deleted.
    void ScanAheadClearInternal(SDKQueueC& queue);
    // The driver class asks for the custom filter stage (CustomFilterPages) in every batch.
    void SetUseAdditionalFilterThread(bool use) { m_Batch.m_bUseAdditionalFilterThread = use; }
    SDKQueueC* ExtraQueue() { return &m_Batch.m_qExtra; }
    SDKQueueC* DriverQueue() { return &m_Batch.m_qDriver; }

    // Starts the scan thread for a batch of `pages` (-1 for all) with the start's scan flags; it
    // ends with exactly one final message on the scan queue. A previous, finished scan thread's
    // handle is closed first. CancelScanAndWait stops it.
    void StartScanThread(LONG pages, DWORD scanFlags);
    // While RunPreviewPipe runs its pipe: the page comes from the preview queue, not from a scan
    // thread.
    bool IsPreviewScan() const { return m_Batch.m_bPreviewScan; }
    // The batch loop's helpers: the paper source, the held-back tag messages replayed at the end
    // of a sheet, and the job-separator notice for the right queue.
    void SelectScanSource(DWORD scanFlags, bool& tryFlatbed);
    void ReplayEndOfPageMessages();
    void QueueJobSepDetected(bool now);

protected:
    // Steps of the batch loop; RunBatch answers true when the source is to be chosen again.
    bool RunBatch(DWORD scanFlags, BatchLoopState& state);
    bool RunPage(DWORD scanFlags, BatchLoopState& state);
    void ReadPageData(DWORD scanFlags, BatchLoopState& state);
    void CheckCancelAndStop(DWORD scanFlags, BatchLoopState& state, bool duringData);
    void CleanUpBatch(DWORD scanFlags, BatchLoopState& state);
    void QueueNextPageNotice();
    // What the kit's ScanForwardTags forwards for the page in work: the driver's tag values
    // (their scan-thread copies on the scan thread), its capability values and the side.
    ForwardTagsPage ReadForwardTagsPage();
    // Puts the messages ForwardTagsFor decides for `page` on the scan queue; a driver that knows
    // better than its tags what a page is (its scanner's data sense, say) adjusts the page first.
    void QueueForwardTags(const ForwardTagsPage& page);
    // Tag and choice messages. Indexes are the 16-bit element indexes of the messages.
    LONG TagGetLong(WORD tagId, WORD index);
    LONG TagGetTwainInfo(WORD tagId);
    void TagSetLong(WORD tagId, WORD index, LONG_PTR value);
    SDKRatC TagGetRational(WORD tagId, WORD index);
    // The rational is two 32-bit words, numerator and denominator.
    void TagSetRational(WORD tagId, WORD index, const LONG* rational);
    void TagGetAscii(WORD tagId, WORD length, char* buffer);
    void TagSetAscii(WORD tagId, const char* text);
    LONG TagGetLength(WORD tagId);
    void TagSetLength(WORD tagId, LONG length);
    LONG TagGetLongDefault(WORD tagId, WORD index);
    SDKRatC TagGetRationalDefault(WORD tagId, WORD index);
    void TagGetAsciiDefault(WORD tagId, WORD length, char* buffer);
    LONG TagGetLengthDefault(WORD tagId);
    WORD GetType(WORD tagId);
    WORD GetChoiceCount(WORD tagId);
    LONG GetChoiceFlags(WORD tagId);
    LONG GetChoiceLong(WORD tagId, WORD index);
    SDKRatC GetChoiceRational(WORD tagId, WORD index);
    const char* GetChoiceAscii(WORD tagId, WORD index);
    WORD GetChoiceAsciiLen(WORD tagId, WORD index);
    LONG ModifyChoiceLong(WORD tagId, WORD flag, LONG value);
    LONG ModifyChoiceRational(WORD tagId, WORD flag, const LONG* rational);
    LONG ModifyChoiceAscii(WORD tagId, WORD flag, const char* text);
    WORD TagGetAffectCount(WORD tagId);
    WORD TagGetAffect(WORD tagId, WORD index);
    void TagSaveValue(WORD tagId);
    void TagRestoreValue(WORD tagId);
    void TagFlushValue(WORD tagId);
    // Sets the tag's value and, while window 1 is current, the same value for window -1 too.
    template <class Setter>
    void SetForAllWindows(SDKTagBaseC* tag, Setter set);
    void SendColorMap();
    // Steps of the start: the configured model and connection, the device opened and matched,
    // the configure request, and every tag at its default.
    void ReadConfiguredDevice(int pass, std::string& model, std::string& connection);
    bool OpenConfiguredDevice(const std::string& model, const std::string& connection,
                              LONG& openError);
    void AskForConfiguration();
    void SetStartDefaults();
    void ConfigureIPManager();
    // Kit defaults whose behaviour comes with a later part of the framework fail loudly.
    [[noreturn]] void NotAvailable(const char* operation);
    // The line that names such an operation: "bad; called <operation>, which this driver does
    // not offer yet".
    static std::string NotOfferedText(const char* operation);

    // Message routing.
    LONG Dispatch(PIXHANDLE handle, WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    LONG DispatchTagMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2, bool& served);
    bool DispatchValueMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    LONG DispatchChoiceMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                               bool& served);
    void StoreLongValue(WORD tag, WORD index, LONG_PTR destination);
    void SettingsFileMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    bool CountersSwitchedOn();
    LONG DispatchDialogMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                               bool& served);
    LONG DispatchPageMessage(PIXHANDLE handle, WORD message, LONG_PTR parameter1,
                             LONG_PTR parameter2, bool& served);
    LONG DispatchServiceMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                bool& served);
    LONG DispatchNetworkMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                                bool& served);
    LONG SetTagMessage(WORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    // The dialog wrapper keeps UseOldAffects (5374) at 0 while a dialog runs and gives the tag
    // its value back however the dialog ends.
    template <class Dialog>
    LONG RunDialogWrapped(Dialog dialog);
    void SetPaintCallback(LONG_PTR callback, LONG_PTR userData);
    // A message to the head of the driver's ISIS chain (its own HandleMessage without a chain),
    // and a LONG tag asked for through it (0 when nobody answers).
    LONG SendToChainHead(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);
    LONG QueryChainLong(WORD tagId);
    void Configure(HWND owner);
    void FillExtendedError(LONG code, char* text);
    void StartMessage();
    LONG PageLoadedMessage(LONG_PTR parameter1, LONG_PTR parameter2);
    void LogResult(PIXHANDLE handle, WORD message, LONG_PTR parameter1, LONG_PTR parameter2,
                   LONG result);

    friend class SDKDriverContextGuardC;

    // The driver's state, by owner (see each part's header). The batch comes before the session,
    // whose application side reads the batch's scan queue.
    DriverTagRegistry m_TagRegistry;
    DriverModel m_Model;
    DriverDialogState m_Dialog;
    DriverSettingsFileState m_SettingsFile;
    ScanBatch m_Batch;
    ScanThreadState m_Scan;
    DriverSession m_Session{*this, m_Batch.m_qScan};
    std::unique_ptr<CIPManager> m_pIPManager;
};
