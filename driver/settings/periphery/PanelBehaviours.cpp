// The panel type and mode, the prescan, the Start key's colour and the panel's status text.
#include "settings/periphery/PanelBehaviours.h"

#include <array>

#include "IsisTagNumbers.h"
#include "panel/QorPanelC.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr std::array<PaperPath::ValueText, 3> PanelTypeTexts{{
    {0, "None"},
    {1, "Normal"},
    {2, "Simple"},
}};

constexpr std::array<PaperPath::ValueText, 3> PanelModeTexts{{
    {0, "Never show"},
    {1, "Auto"},
    {2, "Always show"},
}};

constexpr std::array<PaperPath::ValueText, 4> PrescanModeTexts{{
    {0, "Off"},
    {1, "Auto"},
    {2, "Manual"},
    {3, "All"},
}};

// The model's panel-type flags: no scan panel, type 1, type 2.
constexpr size_t NoScanPanel = 0;
// PrescanMode's values that decide the switch.
constexpr LONG PrescanOff = 0;
constexpr LONG PrescanAll = 3;
// The panel option that switches PrescanMode off.
constexpr DWORD PrescanModeOffOption = 0x4;
// The values the panel takes as shown and hidden.
constexpr LONG HidePanel = 0;
constexpr LONG ShowPanel = 1;
constexpr LONG PanelModeNever = 0;
constexpr LONG PanelModeAlways = 2;

bool HasPanelWindow(SDK_DRIVERC& driver) {
    return driver.GetPanelWindowHandle() != nullptr;
}

// Tells the scan panel the prescan switch (its settings display follows).
void SendPreScan(SDK_DRIVERC& driver) {
    // The call names the tag and a change code but carries no value, so callers store the new
    // value before they call this.
    driver.SendSettingsToPanel(IsisTag::TagPreScan, PaperPath::SettingsChangedCode);
}

}  // namespace

SDKChoicePtrC PanelTypeC::GetChoice() {
    const auto& flags = pDriver->ModelFeatures().m_bPanelTypeChoices;
    std::vector<SDKLongC> values;
    // Index 0 is an inverted flag: when set, there is no scan panel and the flags for 1 and 2 are
    // not looked at. Flags {false, true, false} give the list {1}.
    if (!flags[NoScanPanel]) {
        for (LONG type : {1, 2}) {
            if (flags[static_cast<size_t>(type)]) {
                values.push_back(type);
            }
        }
    }
    return ListOf(std::move(values));
}

const char* PanelTypeC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, PanelTypeTexts, "unknown");
}

SDKChoicePtrC PanelModeC::GetChoice() {
    const DriverCapabilityState& features = pDriver->ModelFeatures();
    std::vector<SDKLongC> values;
    LONG defaultValue = 0;
    if (!features.m_bPanelTypeChoices[NoScanPanel]) {
        for (LONG mode : {0, 1, 2}) {
            if (features.m_bPanelModeChoices[static_cast<size_t>(mode)]) {
                values.push_back(mode);
                // Auto is the default; Always where Auto is not offered.
                if (mode == 1 || (mode == 2 && defaultValue != 1)) {
                    // The modes are walked upwards, so Auto is decided before 2 is reached and 2
                    // cannot displace it. Modes 0, 1 and 2 give default 1, modes 0 and 2 give 2,
                    // and mode 0 alone leaves 0.
                    defaultValue = mode;
                }
            }
        }
    }
    // An empty list goes without a default, since the 0 left in defaultValue would name a mode
    // that is not offered.
    if (values.empty()) {
        return ListOf(std::move(values));
    }
    return ListOf(std::move(values), defaultValue);
}

const char* PanelModeC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, PanelModeTexts, "unknown");
}

void PanelModeC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { ApplyPanelMode(); });
    if (QorPanelC* panel = pDriver->ScanPanelObject()) {
        // The value is read back after the store, so the panel is told what the tag now answers
        // rather than what was asked for.
        panel->SetPanelStatus(GetLong(element));
    }
}

void PanelModeC::RestoreValue() {
    SDKTagLongC::RestoreValue();
    ApplyPanelMode();
}

void PanelModeC::ApplyPanelMode() {
    QorPanelC* panel = pDriver->ScanPanelObject();
    if (panel == nullptr) {
        return;
    }
    const LONG mode = GetLong(0);
    if (mode == PanelModeNever) {
        panel->ShowPanel(HidePanel);
    } else if (mode == PanelModeAlways && !IsWindowVisible(pDriver->GetPanelWindowHandle())) {
        // While the panel has no window the handle is null, for which IsWindowVisible answers
        // FALSE, so ShowPanel is called then as well.
        panel->ShowPanel(ShowPanel);
    }
}

bool PrescanModeC::IsEnabled() {
    return (pDriver->PanelOptions() & PrescanModeOffOption) == 0;
}

SDKChoicePtrC PrescanModeC::GetChoice() {
    return ListOf({0, 1, 2, 3}, 1);
}

const char* PrescanModeC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, PrescanModeTexts, "unknown");
}

void PrescanModeC::SetLong(LONG element, LONG value) {
    Store(element, value);
    // Sent even when the mode is unchanged. TagPreScan's answer depends on this mode, so going
    // from 1 to 3 can turn the switch from 0 to 1 without anyone setting TagPreScan.
    SendPreScan(*pDriver);
}

void PrescanModeC::RestoreValue() {
    SDKTagLongC::RestoreValue();
    SendPreScan(*pDriver);
}

bool TagPreScanC::IsEnabled() {
    return !UsesWorkingCopy() && HasPanelWindow(*pDriver);
}

SDKChoicePtrC TagPreScanC::GetChoice() {
    const LONG mode = pDriver->PrescanMode.GetLong(0);
    if (mode == PrescanOff) {
        return ListOf({0});
    }
    if (mode == PrescanAll) {
        return ListOf({1});
    }
    return ListOf({0, 1}, 0);
}

LONG TagPreScanC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (!HasPanelWindow(driver)) {
        return 0;
    }
    const LONG mode = driver.PrescanMode.GetLong(0);
    if (mode == PrescanOff) {
        return 0;
    }
    if (mode == PrescanAll) {
        return 1;
    }
    // m_bPreScan outlives a forcing mode: set to 1 in mode 1, it reads as 0 after PrescanMode goes
    // to 0 and as 1 again once the mode is back at 1, unless this tag was set or restored in
    // between.
    return m_bPreScan ? 1 : 0;
}

void TagPreScanC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    // The mode bends the value before the comparison and the store, so what is stored fits the
    // mode: in mode 3 a request for 0 is stored as 1.
    const LONG mode = driver.PrescanMode.GetLong(0);
    if (mode == PrescanOff) {
        value = 0;
    } else if (mode == PrescanAll) {
        value = 1;
    }
    NoticeChange(
        element,
        [&] {
            // Tested before the store below, because GetLong answers from m_bPreScan; afterwards
            // the step from 0 to 1 could not be seen. The qualified call skips any override of
            // SetLong in the feeder option.
            if (value != 0 && GetLong(element) == 0) {
                driver.FeederAutomaticOption.SDKTagLongC::SetLong(0, 0);
            }
            Store(element, value);
            m_bPreScan = value != 0;
        },
        [&] { PaperPath::ClearPreference(driver); });
    SendPreScan(driver);
}

void TagPreScanC::RestoreValue() {
    NoticeChange(
        0,
        [this] {
            SDKTagLongC::RestoreValue();
            // GetLong reads the member and not the stored value, so without this copy the switch
            // would go on answering its state from before the restore.
            m_bPreScan = Stored(0) != 0;
        },
        [this] {
            PaperPath::ClearPreference(*pDriver);
            SendPreScan(*pDriver);
        });
}

SDKChoicePtrC StartButtonColorC::GetChoice() {
    return ListOf({1, 2}, 1);
}

LONG StartButtonColorC::GetLong(LONG) {
    try {
        return pDriver->GetPanelState();
    } catch (LONG code) {
        DriverLogPrintf("StartButtonColor: the panel state was not read (%d)",
                        static_cast<int>(code));
        // 0 is outside the offered 1 and 2, so a caller can tell that no colour was read.
        return 0;
    }
}

void StartButtonColorC::SetLong(LONG, LONG value) {
    if (value != 1 && value != 2) {
        return;
    }
    try {
        pDriver->SetPanelStateByType(value);
    } catch (LONG code) {
        DriverLogPrintf("StartButtonColor: the panel state was not set (%d)",
                        static_cast<int>(code));
    }
}

const char* PanelStatusTextC::GetAscii() {
    try {
        const char* text = pDriver->GetPanelStatusText();
        m_Text = text != nullptr ? text : "";
    } catch (LONG code) {
        DriverLogPrintf("PanelStatusText: the status text was not read (%d)",
                        static_cast<int>(code));
        m_Text.clear();
    }
    return m_Text.c_str();
}

void PanelStatusTextC::SetAscii(const char* text) {
    try {
        pDriver->SetPanelStatusText(text != nullptr ? text : "");
    } catch (LONG code) {
        DriverLogPrintf("PanelStatusText: the status text was not set (%d)",
                        static_cast<int>(code));
    }
}
