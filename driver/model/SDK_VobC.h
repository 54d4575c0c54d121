// The model class of the Varkon Tovex: the driver object that the factory builds. It gives the
// capability table and the model's still-image device, and its own forms of the scanner's
// identity and units (model/ScannerIdentity.cpp), its operation panel with the key latches, the
// panel poll and the start wait (model/OperationPanel.cpp, model/StartWait.cpp), and the road
// to the virtual scanner (model/VobVirtualScan.cpp).
//
// Its state beyond the driver class's parts lives in its own part (model/VobModelState.h); see
// docs/driver/object.md.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "QorPanelInterface.h"
#include "QorVSTarsin.h"
#include "model/VirtualScannerState.h"
#include "model/VobModelState.h"
#include "model/WindowCommands.h"
#include "object/SDK_DRIVERC.h"

struct FltParam;
struct ForwardTagsBlock;
class PageImageBuffer;

// A data-in command asked of a driver that is not open and started: its buffer is zero-filled
// and nothing is sent.
constexpr LONG PIX_ERR_DRIVER_NOT_STARTED = -4519;

// The virtual scanner's translation of its display texts (exported by the driver library): the
// text translated in the run-time context of the driver whose virtual scanner is open, cut to
// `size` - 1 characters and terminated in the caller's buffer. A null text answers "", a size
// of 0 or no open virtual scanner the text unchanged.
extern "C" TOVEX_EXPORT LPSTR WINAPI SDKLocalize(LPSTR text, DWORD size);

class SDK_VobC : public SDK_DRIVERC {
public:
    SDK_VobC();
    ~SDK_VobC() override;

    // The common driver's opening, then the model's features (docs/driver/model.md lists them):
    // the brightness, contrast, colour and drop-out choices, READs in 2-byte units, the panel
    // word 0x0A, double feed by length only, no back-side-first order, jam-less feeding, the
    // flatbed glass of 298 mm, blank skip by level.
    void NewDriver() override;

    const SDKCapabilityPair* GetCapabilityTable() override;
    bool HasImprinterSwitch() override;
    // One entry: {"VARKON Tovex USB", 150, USB}.
    const StiDeviceEntry* GetStiDeviceList() override;

    // The operation panel (model/OperationPanel.cpp): READ and SEND of data type 0x84, 8
    // bytes. The panel information read answers zeros and sends nothing before the start; a
    // Start press (also with Stop: Start only) latches m_bStartOnButton, a Stop press follows the
    // stop rule (PanelKeyLatches::LatchStop). The record read reports and latches both keys; the
    // record write never writes the keys (byte 0 goes as 0). The key read answers the
    // ScannerButton bits (Start 0x1, Stop 0x2, Copy 0x4 ... Down 0x800). Command failures are
    // thrown.
    PanelReadRecord* GetReadPanel(PanelReadRecord* record) override;
    void ReadOperationPanel(OperationPanelRecord* record) override;
    void WriteOperationPanel(OperationPanelRecord* record) override;
    LONG ReadPanelKeys() override;
    PanelKeyLatches& KeyLatches() { return m_Vob.m_Latches; }
    // A stop request latches the Stop key for the batch; the scan-ahead stop clears it again.
    void SetStopKeyLatch(bool on) override;
    bool TakeNextPageStopKey() override;
    void ClearPanelKeyLatches() override;
    // The panel poll and the start wait (model/StartWait.cpp). The poll reads the panel at most
    // once a second in the process (a poll in between answers 0 with no command): Start
    // (0x10000) and Stop (0x20000) from the keys or the latches, which it takes; the separation
    // key with TagBatchPartition 2 (0x40000). Request 0x100 reads with identification 0x100 and
    // leaves the keys and latches alone. -4401 reads as no key; other failures are thrown and
    // the cache stays as it was. The start wait's step: the panel state 4 and a poll (their
    // failures swallowed), ManualFeedEx 0 turned 3, then the start checked against the chute and
    // the feeder, the feed test (ManualFeedEx 1), or the chute (-4800 while open) and the paper
    // watch that starts once paper has lain longer than TagScanWait seconds (ManualFeedEx 3);
    // a closing driver adds 0x20000.
    LONG WaitStartStep() override;
    void ForgetPaperSeen() override { m_Vob.m_bPaperSeen = false; }
    LONG PollPanelEvent(LONG flags) override;
    // The Tovex packs every page (the second scanner-state word's bit 5).
    bool IsPagePackingOn(LONG kind) override;
    // The chute (model/BizChute.cpp). The check of the start wait, the start page and a
    // PageSize request: the chute's state into the chute-open flag and BizChuteStatus (2 open,
    // 3 closed); unless TagAutoSize is 1, an open chute selects the business card when the page
    // size is not a small one (at most 550/254 by 910/254 inch), and a closed chute (unless
    // FeederFlatbed is 16) the default page size when it is. Nothing while the application
    // does without automatic size. The chute READ's failure is thrown; the PageSize request's
    // check logs it and answers the size as it stands. The basic tab's exit sets the status
    // only.
    void CheckBizChute() override;
    void BeforePageSizeRequest() override;
    virtual void OnBasicTabExit(LONG code);
    // The names of the small sizes of the PageSize list (at most 100), in list order.
    std::vector<std::string> SmallPageSizes();
    // The start-page panel read of a started, prepared driver: the common part, the chute
    // check, then (one thread of the process at a time; a simulated device keeps zeros) the
    // panel record under the save-restore lock into the model's copy and NotSeparateButton
    // from its manual-feed key; the record read's failure is logged and dropped. The scan
    // panel's poll request runs it unless a driver dialog is shown.
    void ScanReadPanel() override;
    void PollScannerPanel() override;
    const PanelReadRecord& PanelInfo() const { return m_Vob.m_PanelInfo; }
    // The forwarded tags (model/VobScanForwardTags.cpp): the new forwarded-tags record (-4500
    // and nothing queued without memory for it), the framework's image tags, then the page's
    // image tags as the filter stage takes them and the pointer message 2169 with the record,
    // which the message owns. With both sides set up the same way the scan area and each side's
    // territories are computed once (m_Vob.m_ForwardTagsCache).
    void _ScanForwardTags(DWORD scanFlags) override;
    // A page the driver has already filtered (the page buffer in use holds its image): the
    // image's width, length, bits and samples and PlanarConfiguration, and no record (the
    // caller frees it); -4433 when the image is missing.
    void ForwardFilteredPage(PageImageBuffer& page, ForwardTagsBlock& record);
    // The page parameter block (model/PageParameterFill.cpp) of a page path that makes its own
    // page record (the prescan's call-back, the punch-hole re-processing, the re-sampling steps):
    // cleared, then filled from the settings and the current side's territories at `resolution`
    // (0: the XResolution and YResolution settings), samples or bits below 1 the settings'; the
    // flags go on to the territory and line-sync computations, flag B also keeps the bits (no
    // eight-bit grey for text enhancement). The gamma and shading addresses are the driver's own
    // records (the block does not own them). A basic resolution of 0 throws -4463. The make
    // form is the fill with both flags 0. The rotation: the direction found while
    // RecognizeDirection is on, else (QorScanOrientation - 1) x 90 degrees.
    void FillImageTerritory(FltParam& block, BYTE flagA, LONG resolution, BYTE flagB, LONG samples,
                            LONG bits) override;
    void MakePageParameters(ForwardTagsC& block, LONG resolution, LONG samples, LONG bits) override;
    LONG PageRotationDegrees();
    // The Tovex counts a two-sided sheet's pages one by one and its feed once.
    LONG GetPageHandlingKind() override;
    // The jobs (model/JobCommands.cpp): the current job is the panel record's job byte; the
    // titles are READ and SEND of type 0x84 with the job as identification and a 32-byte
    // record holding 29 title bytes. A job outside 1-99 throws PIX_ERR_PARAM before anything is
    // sent. A title goes with its terminator when shorter than 29 characters, else as its
    // first 29; it reads back bounded by the field, and a failed read is the empty title. A
    // failed write or SEND is thrown.
    LONG GetCurrentJobNumber() override;
    void SetCurrentJobNumber(LONG job) override;
    std::string ReadJobData(LONG job) override;
    void SendJobData(LONG job, const char* text) override;
    // The display (model/PanelDisplay.cpp): kind -1 an application's bitmap only (none: nothing
    // sent), 0 the ready picture (READY2 while the chute is open), 1 the page picture, 2 the
    // warning (the only kind sent while the scanner scans), 3 the hatched sheet, each beside the
    // text `text` (a terminated text or 0) drawn at font heights 16 down to 10 until it fits
    // (at 10 as far as it goes); kinds -1, 0, 1 and 3 take the application's bitmap of their
    // LcdBitmapId slot instead when there is one. The 1,285-byte record's rows are 40 bytes apart;
    // only LcdHeight rows (at most 32) of (LcdWidth + 7) / 8 bytes (at most 40) are drawn or
    // copied, and a bitmap shorter than that leaves the rest 0. -4538 without the text-to-bitmap
    // library, -4433 when it fails otherwise; the SEND's failure is thrown.
    void SendPanelBitmap(LONG_PTR kind, LONG_PTR text) override;
    // The display notices of the scan panel's state (model/PanelDisplay.cpp), shown while the
    // panel window exists: 0x1 the ready picture while the ready picture may be shown (with
    // panel feature 0x80 the panel is shown too), else 0x2 nothing (with 0x80 the panel is shown
    // in its mode 5), else 0x4 "Waiting..." (translated) beside the hatched sheet; a sent notice
    // lets the ready picture be shown again. A notice the display shows already (the same one
    // last sent, no other record and no failed command since) is not sent again, so that the
    // start wait's steps send one record, not one a step. A notice that cannot be drawn or sent
    // is logged and dropped: the panel's state is set all the same.
    void ShowDisplayNotice(LONG flags);
    // The shading data file (model/ShadingFile.cpp): <maker folder><module base name> and
    // \ShadingSTI.dat on an open still-image device, else \Shading<device number>.dat. A name
    // that does not fit `size` characters with its terminator is none: the buffer empty and
    // null (as for a null buffer). The line split puts the even-indexed bytes before the odd
    // ones, in place; an odd or non-positive length, or no room for the odd half, changes
    // nothing.
    virtual char* GetShadingFileName(char* buffer, size_t size = MAX_PATH);
    virtual void SplitShadingLine(BYTE* bytes, LONG length);
    // The shading data (model/ShadingData.cpp): indexes 0-7 (data type 0x90 with qualifier 0,
    // then 0x91 with 7, 12, 10, 9, 12, 10, 9), one 16-bit value per pixel of the widest window
    // at the resolution, in a new block at least as large as the driver's shading array (the
    // rest zero; the caller frees it with delete[]). The scanner's read (filled without a
    // command on the simulated device: 0x00 for qualifier 0, else 0xFF), split, is written to
    // the shading file under the current stamp, replacing the record of its key; the stored
    // read takes the file's stamp and its record when it is not longer than the block, else
    // reads the scanner. Any failure (an index above 7, no file name or file for a read block,
    // the command's) is null, never thrown. The stamp check reads the service data and compares
    // its bytes 64-67 (big-endian) with the stamp, which it keeps; the first-load check is true
    // once in the process (ResetShadingLoad gives it back).
    BYTE* ShadingRead(ShadingRequest request) override;
    BYTE* ShadingReadKind(BYTE kind, LONG numerator, LONG denominator) override;
    LONG HasShadingChanged() override;
    LONG IsFirstShadingRead() override;
    const ShadingResolution* GetShadingReadList() override;
    static void ResetShadingLoad();
    DWORD ShadingStamp() const { return m_Vob.m_dwShadingStamp.load(); }
    // The calibration program <maker folder><module base name>\shading.exe and its arguments
    // "-card <host adapter> -target <device> -lang <language> -ignore_multiple", each cut to
    // its buffer's size; returns `program`.
    virtual char* GetShadingProgram(char* program, size_t programSize, char* arguments,
                                    size_t argumentsSize);
    // The restart after a device change (model/DeviceRestart.cpp): nothing while a batch runs
    // or a scan sets up (the connection then counts as unknown); a scanner found after one that
    // was not, or was not known, re-opens the device under the command lock (the settings
    // file's Connection), makes the device list stale, and then, outside the lock, restarts the
    // virtual scanner's low-level driver. A failure is logged and the next notice tries again.
    // A scan's set-up whose connection is unknown looks for the scanner first
    // (FindDeviceAgain), so that a batch started as soon as the scanner is back does not wait
    // for the notice. The last check's answer is one per process; ResetConnectionCheck gives
    // it its state at the library's load (connected).
    void RestartDriver() override;
    void FindDeviceAgain() override;
    static void ResetConnectionCheck();
    // The scan panel's state over the panel binding (model/ScanPanel.cpp); nothing (0) without
    // the panel. While the panel window exists a state shows its display notice first. The
    // feeding wait lights the Start lamp for its duration (given back also when
    // it throws).
    LONG GetScanPanelState(LONG mask) override;
    void SetPanelState(LONG state, LONG flag) override;
    void SetPanelCounter(LONG count) override;
    void SetPanelMessage(LONG value) override;
    void SetPanelFeedingWait(bool waiting) override;
    bool IsPanelFeedingWait() override;
    LONG PanelFeedingWait(PanelWaitCheck check, DWORD state, DWORD interval) override;

    // The scan panel's window-less half (model/ScanPanelSettings.cpp, the panel class
    // model/ModelScanPanel.*). The open builds the model's panel class; the start creates its
    // window once with the model's feature word, sends every item and shows it again when it was
    // visible at its last destruction; with the window in place (made now or before) the mode's
    // display notice is shown. Settings go to the panel only while the driver is open
    // and started, its tag notices are on, Window is 0 or 1 and the feature word allows it
    // (0x4 or 0x8: during a panel prescan only). An item from the panel is applied under
    // m_Panel.m_csPanelSettings (one that arrives while the same thread applies one is dropped);
    // with 0x2 or 0x8 only during a panel prescan. The panel's window is shown and hidden; its
    // placement beside the cursor comes with the driver's dialogs.
    std::unique_ptr<QorPanelC> MakeScanPanelObject() override;
    void CreateScanPanel(LONG mode) override;
    void DestroyScanPanel() override;
    void SendSettingsToPanel(LONG tagId, LONG flags) override;
    LONG ShowScanPanel(LONG show, bool moveOffCursor);
    LONG SendPanelItems(DWORD tagId, DWORD itemFlags);
    LONG ReceivePanelItem(const PanelItemBlock* block);
    LONG ApplyPanelSetting(const PanelItemBlock& block);
    // During a panel prescan: the front and back manual values from the plain ones, then the
    // panel's tags of window 1 into every window (CopyPanelTagsToWindows). While a batch runs,
    // the live values of the handed tags (the manual brightness and contrast, AEAdjustment,
    // TextEnhanceBrightness, FilterAscBrightness, and outside a prescan DocumentPlace and
    // ScanningSide, in every window) are left for the scan thread (m_Vob.m_PanelHandOver),
    // which never shares its copy of the settings: it takes them into its copy at its next page
    // start (or at once when it asks itself) and sets each tag again through its own setter. A
    // hand-over not taken when the scan thread ends is dropped.
    void PutSettingToNextPage();
    void CopyPanelTagsToWindows();
    void TakePanelSettings();

    // The scan thread's own steps of the panel's hand-over and the forwarded tags' cache
    // (model/ScanPanelSettings.cpp, model/VobScanForwardTags.cpp): the page start takes the
    // panel's settings first; the batch start and the page-loaded check forget the cached scan
    // area, the batch's end everything; the thread's end drops a hand-over it did not take.
    void _ScanPageStart(DWORD scanFlags) override;
    void _ScanBatchStart(DWORD scanFlags) override;
    bool _ScanPageLoaded(DWORD scanFlags) override;
    void ResetBatchState() override;
    void ScanThreadEnded() override;

    // Scanner identity and units (model/ScannerIdentity.cpp).
    // The vendor page 0xF0 into the process's record: read once by a started driver (never
    // again once it gave a basic resolution), 1200 by 1200 dpi with the largest page and every
    // option on the simulated device. The panel option is bit 7 of the third option byte, the
    // second option flag its bit 6. Returns `info` (may be null).
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool refresh) override;
    // The window unit: 1/(base resolution) inch.
    LONG ModeSelect() override;
    // The device path's largest transfer, at most 0xFFFFFE bytes.
    LONG GetMaxTransferLength(BYTE hostAdapter) override;
    // The driver class's choice; two images one scan cannot serve both (depth, resolutions,
    // dither or area differ) give an 8-bit image without dither.
    bool SelectHeavierImage(const HEAVYIMAGEINFO* first, const HEAVYIMAGEINFO* second,
                            HEAVYIMAGEINFO* result) override;
    // The driver class's notice, then the device name read by escape 0x8003.
    void NotifyStiDevice() override;
    // The area tags of window `window` (negative: a back window) from the batch's window
    // table, or with `keep` and automatic size on the largest page or the side's noticed size;
    // answers TotalOrientation (model/ModelStart.cpp). A device change needs nothing of the
    // model: false.
    LONG SetWindowAreaTags(LONG window, BYTE keep);
    virtual bool OnDeviceChange(HWND window, UINT message, WPARAM first, LPARAM second);
    // The settings dialogs as property sheets (model/SettingsSheet.cpp): the tab pages of the
    // dialog's kind (0 set, 1 more, 2 the TWAIN settings) joined by "|", then "," and the
    // translated caption "Properties for %1"; the bottom row's buttons 0x2112 (the divider), 1,
    // 2, 6 and 9, ended by 0 (the count before the 0; a list without room is PIX_ERR_PARAM).
    void GetDialogResourceName(LONG kind, char* name, bool* sheet, DWORD* flags) override;
    LONG GetDialogPanelButtons(LONG* ids, LONG maximum) override;
    // Transfer sizes (model/TransferSizes.cpp). The line sync of a width: one byte per pixel
    // for the driver's own binarisation (flag B clear, FilterTextEnhanced on), (w + 7) / 8 for
    // one bit, else w per sample; not positive throws PIX_ERR_SOFTWARE. The line sync of the
    // current window: the widest window while an automatic size is not yet known, else the
    // territory's image width. The widest window: WindowWidth at `resolution` over the basic X
    // resolution (0 throws -4463). A READ: an even number of lines below what fits, cut to a
    // multiple of the transfer unit; not one line throws PIX_ERR_SOFTWARE.
    LONG GetSyncFromWidth(LONG width, BYTE flagB, LONG samples, LONG bits) override;
    LONG GetByteSync(LONG resolution, BYTE flagA, BYTE flagB, LONG samples, LONG bits) override;
    LONG GetMaxWidthPixelsAt(LONG resolution) override;
    TranStatus ReadTransferByteCalc(DWORD maximum, LONG resolution, BYTE flagA, BYTE flagB,
                                    LONG samples, LONG bits) override;
    // Paper and scan-condition commands (model/PaperCommands.cpp). OBJECT POSITION reads the
    // chute state first (kept also when the command fails); SCAN sends window 0, or 0 and 1 for
    // both sides, and clears the side's re-sampling counter; the margin READ runs for the front
    // side only (a failure leaves zeros and passes); the colour SEND goes for exactly one of
    // drop-out and emphasis (window 0 or less: the back).
    LONG ObjectPosition(LONG function) override;
    LONG Scan(bool duplex, bool front) override;
    void ReadAmountOfMargin() override;
    void SendColorTable(LONG window, bool dropOut, bool emphasis, DWORD color, DWORD range);
    // SET WINDOW (model/WindowCommands.cpp). One window of the request's side from the settings
    // of its window (the back window, or the front one while the scan type is reversed), or in
    // the request's format, resolutions and brightness; the side's transfer plan and the last
    // window's values are kept before it is sent (identifiers 2 and 3 once the scanner scans).
    // The plain form sends the defaults of its block; the units set-up sends MODE SELECT and it.
    LONG SetWindowData(ScanConditionRecord* record) override;
    LONG SetWindow() override;
    void ModeSelectAndSetWindow() override;
    // DEFINE SCAN MODE (model/ScanModePages.cpp): page 0x32 (renewal and the first batch mode
    // while the scanner scans; one document and no batch for a prescan), page 0x36 (colours for
    // one sample per pixel only), the add-on page 0x30 while no scan runs, then the colour
    // tables of the custom colours. Samples or bits of 0 or less: the settings'; a drop-out
    // colour n > 0: colour n - 1 on both sides; RGB value or range 0: the settings'.
    LONG DefineScanMode(LONG batch, LONG samples, LONG bits, LONG dropOutColor, LONG rgb,
                        LONG range) override;
    // The re-scan's DEFINE SCAN MODE (model/ReScanScanMode.cpp): pages 0x32 and 0x30 while the
    // scan parameters are not set, page 0x36 always; no colour tables.
    LONG ReScanDefineScanMode(bool batch) override;
    // GET SCAN MODE of the imprinter page (model/ScanModePages.cpp): the imprinter text (at most
    // 64 characters) into the caller's `size` bytes, cut and always terminated; a failed command
    // throws its code and writes nothing.
    virtual void GetScanModeImprinter(char* text, size_t size);
    // The scan field (model/VobTerritory.cpp). The territory with margins: the driver class's,
    // then the detected area of a side with a size notice (image area at 0) and, on the flatbed,
    // the true area's overshoot before the origin taken off both sides with the image area kept
    // inside the scanner's window (a basic resolution of 0 throws -4463). The image area: the
    // window's size at 0; the true area: the window, the document centred in the paper path
    // (unless the remembered place is the flatbed without automatic size) and widened by the
    // margin on all four sides. Both read the inch area themselves and answer the window's
    // width. A detected area without its resolutions throws PIX_ERR_PARAM.
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area, LONG marginMm,
                                   bool back, LONG resolution, LONG resolution2,
                                   LONG flag) override;
    LONG ComputeImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                          const ScannerInquiryInfo& inquiry, const ScanAreaPixelData& requested,
                          LONG reserved, LONG resolution, bool flag, LONG resolution2) override;
    LONG ComputeTrueImageArea(ImageTerritory* territory, ScanAreaPixels& area,
                              const ScannerInquiryInfo& inquiry, const ScanAreaPixelData& requested,
                              LONG reserved, LONG resolution, bool flag, LONG resolution2) override;
    // The driver class's size detection, then the hardware's upper-left corner as the side's
    // position, and no size notice (only the driver's own detection marks a side detected).
    SideScanArea SizeDetect(LONG reserved, LONG xResolution, LONG yResolution) override;
    // The size notice's hooks (model/SizeNoticeHooks.cpp): a side's known area is shared with
    // the other side unchanged; the scanner processes the page itself (detects its size, skips
    // it when blank) only for uncompressed 1- or 8-bit pages of 1 or 3 samples without text
    // enhancement or the host's own dither; the notice on the held page finds the hardware's
    // rectangle in the page (clipped to it), fills the page's parameters, cuts the held page's
    // filtered image to it and marks the side known; the rescale takes
    // the side's area to the page's resolutions (-4463 for a resolution or a maximum
    // resolution of 0) and, with spread pages, mirrors it onto the other side.
    void MirrorAutoSizeResult(SideScanArea* front, SideScanArea* back, LONG unused) override;
    bool IsHardwareCapable() override;
    bool IsHardwareSizeDetect(LONG kind) override;
    bool IsDriverBlankSkip() override;
    bool IsSizeDetectAvailable() override;
    void RescaleScanArea(LONG flag, CFilterParams* pageInfo) override;
    void SizeNoticeProc(CFilterParams* pageInfo, const FilterPageRequest* condition,
                        PageImageBuffer* pageBuffer, BYTE flag) override;
    void SizeNotice(CFilterParams* pageInfo, BYTE flag, PageImageBuffer* pageBuffer) override;
    void VobSizeNotice(CFilterParams* pageInfo, const FilterPageRequest* condition,
                       PageImageBuffer* pageBuffer);
    // The resolutions and page sizes it offers (model/ResolutionChoices.cpp): XResolution 100,
    // 150, 200, 240, 300, 400 and 600 dpi (300 by default); the largest resolutions 1200 by
    // 1200 dpi; pages from 490/254 by 850/254 inches up to the framework's largest page; the
    // scan window always counts as smaller than the page.
    SDKChoiceBaseC* GetResolutionChoice(CNodeListManager<SDKRatC>* modifications) override;
    void RememberMaximumResolutions() override;
    void GetPageSizeLimits(RationalRange* width, RationalRange* length) override;
    bool IsScanWindowSmaller(bool compute) override;
    bool IsBizChuteOpen() const { return m_Vob.m_bBizChuteOpen.load(); }

    // The road to the scanner (model/VobVirtualScan.cpp). Every command goes to the virtual
    // scanner QorVSTarsin.dll (<maker folder><module base name>\QorVSTarsin.dll), opened at the
    // start and again by the next command after a failed open (-4702 library missing, -4703
    // export missing, -4523 refused). Before the driver is prepared and started nothing is sent:
    // a command without data in returns, a data-in command zero-fills its buffer and throws
    // PIX_ERR_DRIVER_NOT_STARTED. A length of 0 means the whole data block or message; a
    // length beyond it throws PIX_ERR_PARAM.
    void OpenVirtualScanner() override;
    // The unload (OBJECT POSITION 0, its failure ignored), then the virtual scanner destroyed;
    // the library stays loaded until the driver object goes.
    void CloseVirtualScanner() override;
    // The library's detach while this driver is open: the driver class's release, then, when
    // the detach may wait, the virtual scanner destroyed (its threads end) and its library
    // freed; else the virtual scanner is left loaded and logged.
    void ReleaseAtLibraryDetach(bool mayWait) override;
    void ExecuteCmd(SDKCmdC* cdb) override;
    void ExecuteRawCdb(const BYTE* cdb, LONG cdbLength) override;
    void ExecuteReadImage(SDKCmdC* cdb, SDKMsgDataBaseC* message, LONG length) override;
    void ExecuteRead(SDKCmdC* cdb, void* buffer, LONG length) override;
    void ExecuteReadData(SDKCmdC* cdb, SDKCmdC* data, LONG length) override;
    void ExecuteRawRead(const BYTE* cdb, void* buffer, LONG length) override;
    void ExecuteWrite(SDKCmdC* cdb, const void* buffer, LONG length) override;
    void ExecuteWriteData(SDKCmdC* cdb, SDKCmdC* data, LONG length) override;
    void ExecuteRawWrite(const BYTE* cdb, const void* buffer, LONG length) override;
    // The completion check of the driver class's own transport (the commands the virtual
    // scanner passes back): the sense data also go to the virtual scanner; a short transfer is
    // -4700 with the residual byte count, other sense data the sense table's code.
    LONG CheckError(LONG code, void* request) override;
    // The virtual scanner's result: 0 returns; -4997 throws PIX_ERR_NOMEM; -4999 reads the 14
    // sense bytes (short transfer: -4700 and the residual byte count; else the sense table's
    // code mapped by ErrExeProc, the ready picture forgotten); any other code is thrown
    // unchanged (a hardware error reads the scanner's diagnostic code once).
    virtual void CheckExecResult(LONG result);
    bool IsVirtualScannerOpen() const {
        return m_VirtualScan.m_bVirtualScannerOpen.load(std::memory_order_acquire);
    }
    bool IsPanelReadyImage() const { return m_VirtualScan.m_bPanelReadyImage.load(); }
    // The start (model/ModelStart.cpp): the chute state from the scanner.
    void DriverStartHook() override;
    // TEST UNIT READY; on not ready (-4400) one pause of 100 ms. The code, never thrown.
    virtual LONG TestUnitReadyWait();
    // Loads a sheet (OBJECT POSITION 1) unless the flatbed is in use (model/ScanPanel.cpp);
    // ScanSide bit 0x20 turns DocumentPlace to the feeder. A simulated scanner with manual feed
    // fails with PIX_ERR_NOPAGE unless Ctrl is held down. A failed feed with `waitOnPanel`,
    // manual feed and a scan panel waits for the operator (the panel message shows whether a
    // separation is possible; Stop throws PIX_ERR_NOPAGE); else its code is thrown.
    LONG FeedPaper(bool waitOnPanel) override;
    // The page area in inches {width, length, width, length}: with automatic size the paper
    // path (10205 units) and the window length over the basic resolutions (-4463 when one is
    // 0), turned by the direction found or DataOrientation 2 or 4 and TagRotationPage; else
    // the PageSize choice, exchanged by TotalOrientation unless `flag`. Null: -4523.
    void GetScanAreaInches(ScanAreaInches* area, LONG flag) override;
    // The warm-up window the virtual scanner asked for, null while none is shown.
    HWND WarmUpWindow();
    // Where the virtual scanner is loaded from.
    static std::string VirtualScannerPath();
    // The still-image device name of the last notice ("" when none was read).
    const char* StiDeviceName() const { return m_Vob.m_StiDeviceName.data(); }
    LONG BaseResolution() const { return m_Vob.m_lBaseResolution; }

protected:
    // The widest window at the base resolution, from the INQUIRY answer (-4463 without a basic
    // resolution).
    LONG GetWidestWindowAtBase() override;

    VobModelState m_Vob;

    VirtualScannerState m_VirtualScan;

private:
    // Before the start: false for a command without data in, else the buffer zero-filled and
    // PIX_ERR_DRIVER_NOT_STARTED thrown; once started the virtual scanner is opened and true.
    bool PrepareVirtualCommand(void* dataIn, size_t length);
    // The connection check of a restart and, for a scanner back after a disconnect, the re-open
    // (model/DeviceRestart.cpp); the caller holds the device restart lock.
    void ReopenIfScannerIsBack();
    void ReadHardwareDiagnostics(std::atomic<bool>& guard);
    void ForgetVirtualScanner();
    static int WINAPI VirtualScanWriteCallback(BYTE* cdb, BYTE* data, DWORD length, void* context);
    static int WINAPI VirtualScanReadCallback(BYTE* cdb, BYTE* data, DWORD length, void* context);
    static int WINAPI VirtualScanNoneCallback(BYTE* cdb, DWORD cdbLength, void* context);
    static void WINAPI VirtualScanWarmUpCallback(int kind, void* context);
    static int WINAPI VirtualScannerErrorCallback(int code, void* context);
    // The display record of SendPanelBitmap drawn and sent under m_Vob.m_DisplayLock; false
    // when nothing was sent.
    bool SendDisplayRecord(LONG_PTR kind, LONG_PTR text);

    void SetVobWindowLevels(VobCommands::SetWindowData& data, const ScanConditionRecord& record,
                            bool settingsBack);
    void SetVobWindowImageKind(VobCommands::SetWindowData& data, const ScanConditionRecord& record,
                               bool settingsBack);
};
