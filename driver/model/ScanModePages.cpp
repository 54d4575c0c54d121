// DEFINE SCAN MODE with its scan-mode, drop-out and add-on pages and the custom colours that
// follow them; GET SCAN MODE of the imprinter page: the imprinter text into the caller's storage.
#include "model/ScanModePages.h"

#include <algorithm>
#include <cstring>

#include "helpers/CSectionLock.h"
#include "commands/PanelCommands.h"
#include "commands/ScanStart.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "object/CurrentWindowGuard.h"

namespace {

// The drop-out or emphasis colour whose RGB value and range follow in a colour table.
constexpr LONG CustomColor = 4;

// One side's colour of a kind, with the RGB value and range of its colour table.
struct SideColor {
    // The zero defaults matter when the page has other than one sample per pixel: the four colours
    // then stay unset and Custom() is false for them.
    LONG color = 0;
    DWORD rgb = 0;
    DWORD range = 0;
    bool Custom() const { return color == CustomColor; }
};

}  // namespace

// Sends the pages in a fixed order: scan mode, drop-out, then add-on when no scan is running, then
// colour tables for one-sample pages. Zero or negative samples or bits fall back to the current
// settings, and a zero dropOutColor, rgb or range likewise means "use the setting". The result is
// 0 on both return paths.
LONG SDK_VobC::DefineScanMode(LONG batch, LONG samples, LONG bits, LONG dropOutColor, LONG rgb,
                              LONG range) {
    // A separation asked at this page: the panel's separation key is given back first.
    const bool separation =
        m_ScanSupport.m_ScannerSeparation.State() == ScannerSeparation::ThisPage;
    if (separation) {
        // The lock spans the read, the change and the write, so another holder of it cannot alter
        // the panel record in between and have its change overwritten. It is released before the
        // scan-mode pages are sent.
        CSectionLock hold(&m_Panel.m_csPanelValue);
        OperationPanelRecord panel{};
        ReadOperationPanel(&panel);
        panel.SeparationKey = 0;
        WriteOperationPanel(&panel);
    }
    const LONG s = samples > 0 ? samples : SamplesPerPixel.GetLong(0);
    const LONG b = bits > 0 ? bits : BitsPerSample.GetLong(0);
    // The sign of the window number carries the side: zero and above is treated as front, below
    // zero as back.
    const LONG e = Window.GetLong(0);
    const bool scanning = m_Commands.m_ScannerState.bScan;
    const bool duplex = m_Scan.m_bDuplex;
    const bool front = m_ScanSupport.m_bQor_Front;
    const bool frontNotice = m_Commands.m_SideScanArea[0].bSizeDetected;
    const bool backNotice = m_Commands.m_SideScanArea[1].bSizeDetected;
    const bool autoSize = TagAutoSize.GetLong(0) != 0;

    DefineScanModeCDB cdb;
    VobCommands::DefineScanModeData mode;
    mode.Platen().SetBits(m_Commands.m_lRememberedDocumentPlace == 1 ? 1u : 0u);
    mode.Renewal().SetBits(scanning ? 1u : 0u);
    // Automatic size is requested until the size has been detected on the side now being handled;
    // the other side's detection does not count here.
    mode.AUTO_SIZE().SetBits(autoSize && !(front ? frontNotice : backNotice) ? 1u : 0u);
    // During a scan the batch argument is ignored and the mode stored by the earlier call is
    // repeated. Otherwise its lowest bit decides, so 1 turns batch on and 2 leaves it off.
    mode.BATCH().SetBits(scanning ? (m_Commands.m_bBatchMode ? 1u : 0u)
                                  : static_cast<DWORD>(batch) & 1u);
    // The cast keeps the low 16 bits of the count, so a stored -1 would become 65535 before the
    // conversion to sheets.
    LONG documents = static_cast<WORD>(m_ScanFlow.m_lPagesAhead.load());
    // A prescan, or automatic size with option 1 before either side is detected, is limited to one
    // document. This must come after the batch bit is first set, because it clears that bit again.
    if (TagPreScan.GetLong(0) != 0 ||
        (autoSize && TagAutoSizeOption.GetLong(0) == 1 && !frontNotice && !backNotice)) {
        documents = 1;
        mode.BATCH().SetBits(0);
    } else {
        documents = ImagesToSheets(documents, duplex);
    }
    m_Commands.m_wBatchDocuments = static_cast<WORD>(documents);
    mode.MaximumNumberOfDocumentsInBatchMode().SetWord(m_Commands.m_wBatchDocuments);
    mode.ScanSide().SetByte(duplex ? 2u : 0u);
    // The request is consumed once it is in the page, so the next call does not separate again
    // unless it is renewed.
    if (separation) {
        mode.Separation().SetBits(1);
        m_ScanSupport.m_ScannerSeparation.SetNone();
    }
    mode.EnhancedColor().SetBits(
        s == 3 && b == 8 && FilterEnhancedColorInternal.GetLong(0) != 0 ? 1u : 0u);
    if (m_ScanSupport.m_NewFile == DriverScanSupport::NewFileApplied)
        m_ScanSupport.m_NewFile = DriverScanSupport::NoNewFile;
    // The mode is read back from the page, not from the argument, so a batch bit cleared above is
    // also what later calls during the scan will repeat.
    m_Commands.m_bBatchMode = mode.BATCH().GetBits() != 0;
    ExecuteWriteData(&cdb, &mode, 0);

    VobCommands::DefineScanModeDataDropOut dropOut;
    dropOut.Renewal().SetBits(scanning ? 1u : 0u);
    dropOut.EdgeEmphasisIntensity().SetByte(static_cast<DWORD>(EdgeEmphasisIntensity.GetLong(0)));
    dropOut.AEIntensity().SetByte(static_cast<DWORD>(FilterAscBrightness.GetLong(0)));
    SideColor frontDropOut, backDropOut, frontEmphasis, backEmphasis;
    // Both windows start as the current one; for one-sample pages the branch below replaces the
    // one on the opposite side.
    LONG f = e;
    LONG bk = e;
    const bool fillFront = duplex || front;
    const bool fillBack = duplex || !front;
    if (s == 1) {
        // The windows of the two sides: the current one and its counterpart on the other side,
        // the first when the other side has no such window.
        if (e >= 0) {
            // With window 2 current and two back windows this gives -2; with one back window, -2
            // is below -1 and the result is -1.
            bk = -e < -WindowCountBack.GetLong(0) ? -1 : -e;
        } else {
            // The mirror case: window -3 with two front windows gives 3 > 2, hence window 1.
            f = -e > WindowCountFront.GetLong(0) ? 1 : -e;
        }
        // The argument is one-based so that 0 can mean "use the setting": 5 becomes 4, which is
        // CustomColor, and 1 becomes colour 0.
        frontDropOut = {dropOutColor != 0 ? dropOutColor - 1 : DropOutFront.GetLong(0),
                        static_cast<DWORD>(rgb), static_cast<DWORD>(range)};
        backDropOut = {dropOutColor != 0 ? dropOutColor - 1 : DropOutBack.GetLong(0),
                       static_cast<DWORD>(rgb), static_cast<DWORD>(range)};
        // A side's RGB value and range left 0 take the settings of its window.
        auto fill = [&](SideColor& side, LONG sideWindow, CurrentWindowGuard& guard) {
            guard.Select(sideWindow);
            if (side.rgb == 0)
                side.rgb = static_cast<DWORD>(DropOutRGB.GetLong(0));
            if (side.range == 0)
                side.range = static_cast<DWORD>(DropOutRange.GetLong(0));
        };
        // Without this capability both sides take their values from window 1.
        const bool perWindow = m_Caps.m_bDropOutAllWindows;
        {
            CurrentWindowGuard guard(*this);
            if (fillFront)
                fill(frontDropOut, perWindow ? f : 1, guard);
            if (fillBack)
                fill(backDropOut, perWindow ? bk : 1, guard);
        }
        if (fillFront)
            dropOut.FrontDropOutColor().SetByte(static_cast<DWORD>(frontDropOut.color));
        if (fillBack)
            dropOut.BackDropOutColor().SetByte(static_cast<DWORD>(backDropOut.color));
        frontEmphasis = {ColorEmphasisFront.GetLong(0), static_cast<DWORD>(rgb),
                         static_cast<DWORD>(range)};
        backEmphasis = {ColorEmphasisBack.GetLong(0), static_cast<DWORD>(rgb),
                        static_cast<DWORD>(range)};
        const bool emphasisPerWindow = m_Caps.m_bColorEmphasisAllWindows;
        {
            CurrentWindowGuard guard(*this);
            if (fillFront)
                fill(frontEmphasis, emphasisPerWindow ? f : 1, guard);
            if (fillBack)
                fill(backEmphasis, emphasisPerWindow ? bk : 1, guard);
        }
        if (fillFront)
            dropOut.FrontEmphasisColor().SetByte(static_cast<DWORD>(frontEmphasis.color));
        if (fillBack)
            dropOut.BackEmphasisColor().SetByte(static_cast<DWORD>(backEmphasis.color));
    }
    ExecuteWriteData(&cdb, &dropOut, 0);

    // The add-on page is left out while a scan is running, so changes to these settings have no
    // effect on it until a call made outside a scan.
    if (!scanning) {
        VobCommands::DefineScanModeDataAddon addon;
        const bool resampling =
            m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
        addon.ReSampling().SetBits(resampling ? 1u : 0u);
        // The mask keeps the lowest bit, so a setting of 2 sends 0 and 3 sends 1; ContinueScan
        // below instead accepts any nonzero value.
        addon.DFDlength().SetBits(static_cast<DWORD>(DetectDoubleFeedLength.GetLong(0)) & 1u);
        addon.DFDthickness().SetBits(static_cast<DWORD>(DetectDoubleFeedThickness.GetLong(0)) & 1u);
        addon.DFDultrasonic().SetBits(static_cast<DWORD>(DetectDoubleFeedUltrasonic.GetLong(0)) &
                                      1u);
        addon.StapleDetect().SetBits(static_cast<DWORD>(DetectStaple.GetLong(0)) & 1u);
        addon.VerifyScan().SetBits(static_cast<DWORD>(VerifyCount.GetLong(0)) & 1u);
        addon.ContinueScan().SetBits(FeederJamless.GetLong(0) != 0 ? 1u : 0u);
        ExecuteWriteData(&cdb, &addon, 0);
    }
    WriteDriverLog("DefineScanMode");

    if (s != 1)
        return 0;
    // The custom colours of the sides filled, drop-out before emphasis.
    if (fillFront && frontDropOut.Custom()) {
        // Each side gets at most one table: a custom drop-out colour keeps a custom emphasis
        // colour from being sent. The two flags tell SendColorTable which kind it is.
        SendColorTable(m_Caps.m_bDropOutAllWindows ? f : 1, true, false, frontDropOut.rgb,
                       frontDropOut.range);
    } else if (fillFront && frontEmphasis.Custom()) {
        SendColorTable(m_Caps.m_bColorEmphasisAllWindows ? f : 1, false, true, frontEmphasis.rgb,
                       frontEmphasis.range);
    }
    // The back side is decided independently, so a duplex page may send two tables. Without the
    // per-window capability the table goes to window -1.
    if (fillBack && backDropOut.Custom()) {
        SendColorTable(m_Caps.m_bDropOutAllWindows ? bk : -1, true, false, backDropOut.rgb,
                       backDropOut.range);
    } else if (fillBack && backEmphasis.Custom()) {
        SendColorTable(m_Caps.m_bColorEmphasisAllWindows ? bk : -1, false, true, backEmphasis.rgb,
                       backEmphasis.range);
    }
    return 0;
}

// The page is read from the device before the arguments are checked, so the command runs even when
// there is nowhere to put the text.
void SDK_VobC::GetScanModeImprinter(char* text, size_t size) {
    VobCommands::GetScanModeCDB cdb;
    VobCommands::GetScanModeDataAddonImprinter data;
    ExecuteReadData(&cdb, &data, 0);
    // A zero size must leave here, since size - 1 below would wrap to the largest value and no
    // longer limit the copy.
    if (text == nullptr || size == 0)
        return;
    // The 64 bytes need not hold a terminator: the copy stops at the first zero, the field's
    // end or the caller's room, whichever comes first, and is always terminated.
    const char* field = reinterpret_cast<const char*>(data.String().GetData());
    // One byte is reserved for the terminator: "ABC" with a size of 3 gives min(3, 2) = 2 and
    // yields "AB". A full field with a size of 100 gives 64.
    const size_t length = std::min(
        static_cast<size_t>(std::find(field, field + data.TextBytes, '\0') - field), size - 1);
    std::memcpy(text, field, length);
    text[length] = '\0';
}
