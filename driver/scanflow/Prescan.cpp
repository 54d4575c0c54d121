// The interactive prescan of a page through the scan panel, run by the page set-up and the
// blank skip while prescan is on. Without the scan panel's window the prescan is switched off for
// the batch; a page the panel's prescan left in a page buffer is taken as it is. The panel's
// prescan itself (its view, the page it keeps in the page buffers) comes with the driver's
// dialogs: until then a prescan with the panel's window ends the batch with PIX_ERR_SOFTWARE
// ("bad; called ..."), a clear error, its prescan buffer freed.
#include <memory>

#include "interface/IsisTagNumbers.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG PageLoadCode = 2;
// PrescanMode 1 ("Auto") turns the prescan off once a page is prescanned; the panel shows
// state 2 while it runs.
constexpr LONG AutoPrescan = 1;
constexpr LONG PanelPrescanState = 2;
// The Feeder bits of the flatbed and the feeder both in use (automatic place).
constexpr LONG FeederAndFlatbed = 0x3;

}  // namespace

// Codes other than the page load (2) always prescan; the page load not while the place is
// automatic with both units in use.
void SDK_DRIVERC::PreScanFunction(LONG code, LONG) {
    if (TagPreScan.GetLong(0) == 0)
        return;
    if (code == PageLoadCode && ScanType.GetLong(0) == 0 &&
        (Feeder.GetLong(0) & FeederAndFlatbed) == FeederAndFlatbed)
        return;
    WriteDriverLog("PreScanFunction Start");
    if (GetPanelWindowHandle() == nullptr) {
        SetLongAllWindows(&TagPreScan, 0, 0, AllWindows);
        WriteDriverLog("PreScanFunction End(Prescan isn't done.)");
        return;
    }
    // A page the panel's prescan left in a page buffer is the page: nothing is prescanned again.
    const struct {
        PageImageBuffer& buffer;
        const char* name;
    } held[] = {{m_ScanSupport.m_pPageFrontImageBuffer, "m_pPageFrontImageBuffer"},
                {m_ScanSupport.m_pPageBackImageBuffer, "m_pPageBackImageBuffer"}};
    for (const auto& side : held) {
        if (!side.buffer.IsPagePresent() || !side.buffer.IsPrescanned())
            continue;
        if (PrescanMode.GetLong(0) == AutoPrescan) {
            SetLongAllWindows(&TagPreScan, 0, 0, AllWindows);
            QueuePutBuffer(NextPageQueue(), new SDKMsgTagLongC(IsisTag::TagPreScan, 0));
        } else {
            DriverLogPrintf("%s : PrescanMode = %d", side.name,
                            static_cast<int>(PrescanMode.GetLong(0)));
        }
        return;
    }
    SetPanelState(PanelPrescanState, 1);
    m_ScanSupport.m_pPreScanImageData = std::make_unique<PageImageBuffer>();
    // The prescan's buffer goes on every way out.
    const auto deletePrescanBuffer = [this] {
        DriverLogPrintf("PreScanAndBlankSkip(84) : delete m_pPreScanImageData 0x%08x",
                        static_cast<unsigned>(
                            reinterpret_cast<ULONG_PTR>(m_ScanSupport.m_pPreScanImageData.get())));
        m_ScanSupport.m_pPreScanImageData.reset();
    };
    try {
        PanelPrescan();
    } catch (...) {
        deletePrescanBuffer();
        throw;
    }
    deletePrescanBuffer();
    if (PrescanMode.GetLong(0) == AutoPrescan)
        SetLongAllWindows(&TagPreScan, 0, 0, AllWindows);
    else
        DriverLogPrintf("m_pPageBackImageBuffer : PrescanMode = %d",
                        static_cast<int>(PrescanMode.GetLong(0)));
    AllReset(ScannerStateMask::PreScanDoneYes, 0);
    m_Panel.m_ManualFeedPanelWait.Set(DocumentPlace.GetLong(0), code);
    WriteDriverLog("PreScanFunction End");
}

void SDK_DRIVERC::PanelPrescan() {
    NotAvailable("SDK_DRIVERC::PanelPrescan");
}
