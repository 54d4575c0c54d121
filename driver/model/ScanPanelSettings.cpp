// The Tovex's scan panel, its window-less half: the model's panel class, the window's creation,
// destruction and showing, the items sent to the panel and the items applied from it, and the
// hand-over of the panel's settings during a panel prescan and to the batch that runs.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "model/ModelScanPanel.h"
#include "model/PanelTagAdapter.h"
#include "model/SDK_VobC.h"
#include "object/CurrentWindowGuard.h"
#include "panel/QorPanelC.h"

namespace {

// The panel's items (ids shared with the panel library's dialog).
enum PanelItem : DWORD {
    BrightnessSlider = 1004,
    BrightnessValue = 1005,
    ScanSideList = 1006,
    PageSizeList = 1007,
    ResolutionList = 1008,
    BrightnessManualCheck = 1009,
    BrightnessAutoCheck = 1010,
    ContrastSlider = 1011,
    ContrastValue = 1012,
    ContrastManualCheck = 1013,
    ContrastAutoCheck = 1014,
    PrescanCheck = 1015,
};

enum class ItemKind { Range, Check, List };

// An item, the setting whose change sends it, and the index of its caption (0 Brightness,
// 1 Contrast, 2 Manual, 3 Automatic, 4 Paper source, 5 Page Size, 6 Dots per inch, 7 Prescan),
// which travels as the block's caller data.
struct PanelItemRow {
    DWORD itemId;
    ItemKind kind;
    LONG checkedValue;
    DWORD caption;
    LONG sentFor;
};

constexpr PanelItemRow PanelItems[] = {
    {BrightnessSlider, ItemKind::Range, 0, 0, IsisTag::Brightness},
    {BrightnessValue, ItemKind::Range, 0, 0, IsisTag::Brightness},
    {BrightnessManualCheck, ItemKind::Check, 0, 2, IsisTag::Brightness},
    {BrightnessAutoCheck, ItemKind::Check, 1, 3, IsisTag::Brightness},
    {ContrastSlider, ItemKind::Range, 0, 1, IsisTag::Contrast},
    {ContrastValue, ItemKind::Range, 0, 1, IsisTag::Contrast},
    {ContrastManualCheck, ItemKind::Check, 0, 2, IsisTag::Contrast},
    {ContrastAutoCheck, ItemKind::Check, 1, 3, IsisTag::Contrast},
    {ScanSideList, ItemKind::List, 0, 4, IsisTag::DriverReadPage},
    {PageSizeList, ItemKind::List, 0, 5, IsisTag::PageSize},
    {ResolutionList, ItemKind::List, 0, 6, IsisTag::XResolution},
    {PrescanCheck, ItemKind::Check, 1, 7, IsisTag::TagPreScan},
};

// The feature word's bits: settings go to the panel (0x4, 0x8) or come from it (0x2, 0x8) only
// during a panel prescan.
constexpr DWORD SendOnlyInPrescan = kPanelWithoutWindow | kPanelNoReadBackOnStart;
constexpr DWORD ApplyOnlyInPrescan = kPanelNoReadBack | kPanelNoReadBackOnStart;
// The panel window shown again at its creation: command 8.
constexpr LONG ShowAgain = 8;
// A nested item (applying one makes the panel send another on the same thread) is dropped. The
// flag is the applying thread's own: items of one driver on other threads wait for its panel
// settings lock instead, and another driver's item on another thread is never dropped.
thread_local bool t_bApplyingPanelItem = false;

// An item block holds at least the size, the id, a word, the value and the text.
constexpr DWORD MinimumItemBlockSize = 32;

}  // namespace

std::unique_ptr<QorPanelC> SDK_VobC::MakeScanPanelObject() {
    return std::make_unique<ModelScanPanel>(*this, &m_Panel.m_PanelLink, GetModuleBaseNameText());
}

void SDK_VobC::CreateScanPanel(LONG mode) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr) {
        WriteDriverLog("CreateScanPanel skipped");
        return;
    }
    if (GetPanelWindowHandle() != nullptr) {
        ShowDisplayNotice(mode);
        return;
    }
    panel->SetScannerInfo();
    WriteDriverLog("CreateScanPanel");
    const std::string panelFile = std::string(GetModuleBaseNameText()) + ".DLG";
    panel->SetFlags(PanelOptions());
    panel->CreatePanel(panelFile.c_str(), static_cast<DWORD>(mode));
    SendSettingsToPanel(0, kItemFlagsUpdate);
    auto* own = dynamic_cast<ModelScanPanel*>(panel);
    if (own != nullptr && own->ShownAtDestroy() != 0)
        ShowScanPanel(ShowAgain, true);
    panel->NotifyPanelBlock(nullptr);
    if (GetPanelWindowHandle() != nullptr)
        ShowDisplayNotice(mode);
}

void SDK_VobC::DestroyScanPanel() {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr) {
        WriteDriverLog("DestroyScanPanel skipped");
        return;
    }
    WriteDriverLog("DestroyScanPanel");
    panel->NotifyPanel(DialogWindow(), kNoticeActiveDialog, 0, 0);
    HWND window = panel->GetPanelWindow();
    if (auto* own = dynamic_cast<ModelScanPanel*>(panel)) {
        const DWORD tick = GetTickCount();
        own->SetShownAtDestroy(window != nullptr && IsWindowVisible(window) ? (tick != 0 ? tick : 1)
                                                                            : 0);
    }
    panel->DestroyPanel();
}

LONG SDK_VobC::ShowScanPanel(LONG show, bool) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr)
        return 0;
    WriteDriverLog("ShowScanPanel");
    return panel->ShowPanel(show);
}

void SDK_VobC::SendSettingsToPanel(LONG tagId, LONG flags) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr || !IsCountedOpen() || !IsStarted() || !m_Panel.m_bSendTagsToPanel.load())
        return;
    if ((PanelOptions() & SendOnlyInPrescan) != 0 && !InPanelPrescan())
        return;
    const LONG window = Window.GetLong(0);
    if (window != 0 && window != 1)
        return;
    if (tagId == 0) {
        WriteDriverLog("SendSettingsToPanel All Tags");
    } else {
        char name[128] = {};
        if (GetTagName(tagId, name, sizeof name, 0) != 0 && name[0] != '\0')
            DriverLogPrintf("SendSettingsToPanel %s", name);
        else
            DriverLogPrintf("SendSettingsToPanel %08x", static_cast<unsigned>(tagId));
    }
    panel->SendSettings(static_cast<DWORD>(tagId), static_cast<DWORD>(flags));
}

// The Tovex's items: the brightness sliders are BrightnessEx (the model's choice), the automatic
// brightness is the front side's (separate front and back brightness), the contrast sliders
// the plain contrast tags.
LONG SDK_VobC::SendPanelItems(DWORD tagId, DWORD itemFlags) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr || panel->IsClosing() || panel->IsSettingsBusy())
        return PIX_ERR_DRIVERBUSY;
    if (!IsCountedOpen() || !IsStarted())
        return kPanelResultNoPanel;
    const bool brightnessEx = m_Caps.m_bPanelBrightnessEx;
    for (const PanelItemRow& row : PanelItems) {
        if (tagId != 0 && static_cast<LONG>(tagId) != row.sentFor)
            continue;
        SDKTagBaseC* tag = nullptr;
        bool enabled = false;
        switch (row.itemId) {
            case BrightnessSlider:
                tag = brightnessEx ? static_cast<SDKTagBaseC*>(&BrightnessEx)
                                   : static_cast<SDKTagBaseC*>(&BrightnessManualFront);
                enabled =
                    brightnessEx ? BrightnessEx.IsEnabledEx() : BrightnessManualFront.IsEnabledEx();
                break;
            case BrightnessValue:
                tag = brightnessEx ? static_cast<SDKTagBaseC*>(&BrightnessEx)
                                   : static_cast<SDKTagBaseC*>(&BrightnessFront);
                enabled = tag->IsEnabled() &&
                          (brightnessEx ? BrightnessEx.IsEnabledEx() : Brightness.IsEnabledEx());
                break;
            case BrightnessManualCheck:
            case BrightnessAutoCheck:
                tag = &BrightnessAutoFront;
                enabled = BrightnessAutoFront.IsEnabledEx();
                break;
            case ContrastSlider:
                tag = &ContrastManual;
                enabled = ContrastManual.IsEnabledEx();
                break;
            case ContrastValue:
                tag = &Contrast;
                enabled = Contrast.IsEnabled() && Contrast.IsEnabledEx();
                break;
            case ContrastManualCheck:
            case ContrastAutoCheck:
                tag = &ContrastAuto;
                enabled = ContrastAuto.IsEnabledEx();
                break;
            case ScanSideList:
                tag = &ScanSide;
                enabled = ScanSide.IsEnabledEx();
                break;
            case PageSizeList:
                tag = &PageSizeEx;
                enabled = PageSizeEx.IsEnabledEx();
                break;
            case ResolutionList:
                tag = &XResolution;
                enabled = XResolution.IsEnabledEx();
                break;
            default:
                tag = &TagPreScan;
                enabled = TagPreScan.IsEnabledEx();
                break;
        }
        PanelTagAdapter item(*tag);
        const BOOL usable = enabled ? TRUE : FALSE;
        switch (row.kind) {
            case ItemKind::Range:
                panel->SendRangeItem(item, row.itemId, itemFlags, row.caption, usable);
                break;
            case ItemKind::Check:
                panel->SendCheckItem(item, row.itemId, itemFlags, row.caption, row.checkedValue,
                                     usable);
                break;
            case ItemKind::List:
                panel->SendListItem(item, row.itemId, itemFlags, row.caption, usable);
                break;
        }
    }
    return 0;
}

LONG SDK_VobC::ReceivePanelItem(const PanelItemBlock* block) {
    if (block == nullptr || block->dwSize < MinimumItemBlockSize)
        return PIX_ERR_PARAM;
    if (GetPanelWindowHandle() == nullptr)
        return 0;
    if (!IsCountedOpen() || !IsStarted())
        return kPanelResultNoPanel;
    if (!InPanelPrescan() && (PanelOptions() & ApplyOnlyInPrescan) != 0)
        return 0;
    CSectionLock hold(&m_Panel.m_csPanelSettings);
    if (t_bApplyingPanelItem)
        return 0;
    t_bApplyingPanelItem = true;
    WriteDriverLog("_ReceiveSettings start");
    LONG result = 0;
    try {
        result = ApplyPanelSetting(*block);
    } catch (...) {
        m_Panel.m_bPanelSettingsChanged = true;
        t_bApplyingPanelItem = false;
        WriteDriverLog("_ReceiveSettings end");
        throw;
    }
    m_Panel.m_bPanelSettingsChanged = true;
    t_bApplyingPanelItem = false;
    WriteDriverLog("_ReceiveSettings end");
    return result;
}

LONG SDK_VobC::ApplyPanelSetting(const PanelItemBlock& block) {
    CurrentWindowGuard window(*this, InPanelPrescan() ? 1 : 0);
    const LONG value = block.lValue;
    switch (block.dwItemId) {
        case BrightnessSlider:
        case BrightnessValue:
            if (m_Caps.m_bPanelBrightnessEx) {
                UserSetLongAllWindows(&BrightnessEx, 0, value, AllWindows);
            } else {
                for (SDKTagBaseC* tag : {static_cast<SDKTagBaseC*>(&BrightnessManual),
                                         static_cast<SDKTagBaseC*>(&BrightnessManualFront),
                                         static_cast<SDKTagBaseC*>(&BrightnessManualBack)})
                    UserSetLongAllWindows(tag, 0, value, AllWindows);
            }
            break;
        case ContrastSlider:
        case ContrastValue:
            for (SDKTagBaseC* tag : {static_cast<SDKTagBaseC*>(&ContrastManual),
                                     static_cast<SDKTagBaseC*>(&ContrastManualFront),
                                     static_cast<SDKTagBaseC*>(&ContrastManualBack)})
                UserSetLongAllWindows(tag, 0, value, AllWindows);
            break;
        case ScanSideList:
            SetLongAllWindows(&ScanSide, 0, value, AllWindows);
            break;
        case PageSizeList:
            // A page size without its name chooses none.
            if (block.lpText == nullptr)
                return PIX_ERR_PARAM;
            SetAsciiAllWindows(&PageSizeEx, block.lpText, AllWindows);
            break;
        case ResolutionList:
            SetRationalAllWindows(&XResolution, 0, SDKRatC(value, 1), AllWindows);
            break;
        case BrightnessManualCheck:
            SetLongAllWindows(&BrightnessAuto, 0, value == 0 ? 1 : 0, AllWindows);
            break;
        case BrightnessAutoCheck:
            SetLongAllWindows(&BrightnessAuto, 0, value != 0 ? 1 : 0, AllWindows);
            break;
        case ContrastManualCheck:
            SetLongAllWindows(&ContrastAuto, 0, value == 0 ? 1 : 0, AllWindows);
            break;
        case ContrastAutoCheck:
            SetLongAllWindows(&ContrastAuto, 0, value != 0 ? 1 : 0, AllWindows);
            break;
        case PrescanCheck:
            SetLongAllWindows(&TagPreScan, 0, value != 0 ? 1 : 0, AllWindows);
            break;
        default:
            return PIX_ERR_PARAM;
    }
    return 0;
}

void SDK_VobC::PutSettingToNextPage() {
    const bool prescan = InPanelPrescan();
    if (!IsScanThreadRunning() && !prescan)
        return;
    WriteDriverLog("PutSettingToNextPage");
    if (prescan) {
        {
            CurrentWindowGuard window(*this, 1);
            const LONG brightness = BrightnessManual.GetLong(0);
            BrightnessManualFront.SetLong(0, brightness);
            BrightnessManualBack.SetLong(0, brightness);
            const LONG contrast = ContrastManual.GetLong(0);
            ContrastManualFront.SetLong(0, contrast);
            ContrastManualBack.SetLong(0, contrast);
        }
        CopyPanelTagsToWindows();
    }
    // Without a batch there is no scan thread's copy: the next batch copies the live values.
    if (!IsScanThreadRunning())
        return;
    // The scan thread reads and writes its own copy only: what waits for it is taken now.
    if (IsScanThread()) {
        TakePanelSettings();
        return;
    }
    std::vector<SDKTagLongC*> tags{&AEAdjustment,     &TextEnhanceBrightness, &FilterAscBrightness,
                                   &BrightnessManual, &BrightnessManualFront, &BrightnessManualBack,
                                   &ContrastManual};
    if (!prescan) {
        tags.push_back(&DocumentPlace);
        tags.push_back(&ScanningSide);
    }
    std::vector<PanelSettingsHandOver::Value> values;
    {
        // The panel's items change the live values under this lock: a hand-over holds each
        // item whole or not at all.
        CSectionLock hold(&m_Panel.m_csPanelSettings);
        for (SDKTagLongC* tag : tags) {
            if (!tag->IsPerWindow())
                values.push_back(
                    {tag, PanelSettingsHandOver::WithoutWindows, tag->SDKTagLongC::GetLong(0)});
        }
        CurrentWindowGuard window(*this);
        for (LONG number = -m_Caps.m_nWindowCountBackMax; number <= m_Caps.m_nWindowCountFrontMax;
             ++number) {
            window.Select(number);
            for (SDKTagLongC* tag : tags) {
                if (tag->IsPerWindow())
                    values.push_back({tag, number, tag->SDKTagLongC::GetLong(0)});
            }
        }
    }
    if (!m_Vob.m_PanelHandOver.Leave(std::move(values), *this))
        WriteDriverLog("PutSettingToNextPage: the batch has ended");
}

void SDK_VobC::TakePanelSettings() {
    if (!IsScanThread() || !IsScanThreadRunning())
        return;
    const std::vector<PanelSettingsHandOver::Value> values = m_Vob.m_PanelHandOver.Take();
    if (values.empty())
        return;
    WriteDriverLog("PutSettingToNextPage: the panel's settings reach the page");
    std::vector<SDKTagLongC*> tags;
    {
        CurrentWindowGuard window(*this);
        for (const PanelSettingsHandOver::Value& value : values) {
            if (value.window != PanelSettingsHandOver::WithoutWindows)
                window.Select(value.window);
            value.tag->SDKTagLongC::SetLong(0, value.value);
            value.tag->InvalidateValueCache();
            if (std::find(tags.begin(), tags.end(), value.tag) == tags.end())
                tags.push_back(value.tag);
        }
    }
    // Each tag's own setter runs once more on its own reading of the value, so that what follows
    // from the value (the document place in use, the brightness the scanner shows) follows the
    // new one. The checked forms would bring the value into the current choice instead.
    for (SDKTagLongC* tag : tags) {
        try {
            tag->UserSetLong(0, tag->UserGetLong(0));
        } catch (LONG code) {
            DriverLogPrintf("PutSettingToNextPage: %s refused its value (%d)", tag->GetName(),
                            static_cast<int>(code));
        }
    }
    // A document place of its own may move the page's territories.
    m_Vob.m_ForwardTagsCache.Forget();
}

void SDK_VobC::_ScanPageStart(DWORD scanFlags) {
    TakePanelSettings();
    SDK_DRIVERC::_ScanPageStart(scanFlags);
}

void SDK_VobC::ScanThreadEnded() {
    SDK_DRIVERC::ScanThreadEnded();
    if (!m_Vob.m_PanelHandOver.Take().empty())
        WriteDriverLog("PutSettingToNextPage: the batch ended before its next page");
}

void SDK_VobC::CopyPanelTagsToWindows() {
    LONG manual[6] = {};
    LONG brightnessAuto = 0;
    LONG contrastAuto = 0;
    SDKTagBaseC* const manualTags[6] = {&BrightnessManual,     &BrightnessManualFront,
                                        &BrightnessManualBack, &ContrastManual,
                                        &ContrastManualFront,  &ContrastManualBack};
    {
        CurrentWindowGuard window(*this, 1);
        for (size_t index = 0; index < 6; ++index)
            manual[index] = manualTags[index]->GetLong(0);
        brightnessAuto = BrightnessAuto.GetLong(0);
        contrastAuto = ContrastAuto.GetLong(0);
    }
    CurrentWindowGuard window(*this, 0);
    for (size_t index = 0; index < 6; ++index)
        UserSetLongAllWindows(manualTags[index], 0, manual[index], AllWindows);
    SetLongAllWindows(&BrightnessAuto, 0, brightnessAuto, AllWindows);
    SetLongAllWindows(&ContrastAuto, 0, contrastAuto, AllWindows);
}
