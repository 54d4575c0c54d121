// The text-enhancement switches and modes.
#include "settings/tone/TextEnhancementBehaviours.h"

#include <algorithm>
#include <vector>

#include "object/SDK_DRIVERC.h"

namespace {

// Stands only in the dialog's list. FilterTextEnhancedModeDlgC turns it into a cleared switch and
// does not pass it on to the mode.
constexpr LONG Off = -1;
constexpr LONG HiSpeed = 2;
constexpr LONG AdvancedII = 3;

constexpr PaperPath::ValueText ModeTexts[] = {
    {0, "Text Enhanced"},
    {1, "Advanced Text Enhancement"},
    {HiSpeed, "Hi-Speed Text Enhancement"},
    {AdvancedII, "Advanced Text Enhancement II"},
};

// Keeps the first place of a value. The model's own mode may be one of those added after it: if it
// is 3 and AdvancedII is offered too, 3 is still listed once.
void AddOnce(std::vector<SDKLongC>& values, LONG value) {
    const bool listed = std::any_of(values.begin(), values.end(),
                                    [value](const SDKLongC& entry) { return entry == value; });
    if (!listed) {
        values.emplace_back(value);
    }
}

}  // namespace

namespace Tone {

const char* TextEnhanceModeText(LONG mode) {
    return PaperPath::TextOf(ModeTexts, mode, "unknown");
}

// Decides where the on/off state lives: in FilterTextEnhancedEx itself, or in BrightnessAuto.
// Reading, setting and saving must all use this one test, or a set would land where the next read
// does not look.
bool KeepsOwnTextEnhanceSwitch(SDK_DRIVERC& driver) {
    return driver.ModelFeatures().m_AEAdjustment.bOffered || OffersAsc(driver);
}

}  // namespace Tone

// ---- FilterTextEnhancedEx ----

bool FilterTextEnhancedExC::IsEnabled() {
    // All three conditions are needed, so outside the scan thread a non-bitonal image type still
    // goes by the capabilities below.
    if (!pDriver->IsImageType(Tone::Bitonal) && IsOnScanThread() && UsesWorkingCopy()) {
        return false;
    }
    const DriverCapabilityState& caps = pDriver->ModelFeatures();
    return caps.m_TextEnhanced.bOffered || caps.m_bHiSpeedTextEnhance ||
           caps.m_bTextEnhancedModeOffered;
}

// Without a switch of its own the tag only mirrors BrightnessAuto, so it has no separate state to
// save.
bool FilterTextEnhancedExC::IsSaveable() {
    return pDriver->ModelFeatures().m_TextEnhanced.bOffered &&
           Tone::KeepsOwnTextEnhanceSwitch(*pDriver);
}

LONG FilterTextEnhancedExC::GetLong(LONG element) {
    if (Tone::KeepsOwnTextEnhanceSwitch(*pDriver)) {
        return Stored(element);
    }
    return pDriver->BrightnessAuto.GetLong(element);
}

// The own value is stored in either case, and BrightnessAuto is set as well where reads go there.
// The panel is told last, after both writes, and also when the value did not change.
void FilterTextEnhancedExC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    StoreNoticing(element, value, [&driver] { PaperPath::ClearPreference(driver); });
    if (!Tone::KeepsOwnTextEnhanceSwitch(driver)) {
        driver.BrightnessAuto.SetLong(element, value);
    }
    Tone::NotifyPanel(driver, Tone::BrightnessTag);
    Tone::NotifyPanel(driver, Tone::ContrastTag);
}

// ---- FilterTextEnhanced ----

bool FilterTextEnhancedC::IsEnabled() {
    // Narrower than FilterTextEnhancedEx, which a model with hi-speed enhancement alone also
    // enables.
    return pDriver->ModelFeatures().m_TextEnhanced.bOffered &&
           pDriver->FilterTextEnhancedEx.IsEnabled();
}

// With the switch on, mode 2 reads 0 and modes 0, 1 and 3 read 1.
LONG FilterTextEnhancedC::GetLong(LONG element) {
    SDK_DRIVERC& driver = *pDriver;
    return driver.FilterTextEnhancedEx.GetLong(element) != 0 &&
                   driver.FilterTextEnhancedMode.GetLong(element) != HiSpeed
               ? 1
               : 0;
}

void FilterTextEnhancedC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    // The model's mode is put in only when this tag goes from 0 to 1. Setting 1 again in mode 3
    // keeps 3, while from hi-speed, which reads 0 here, the mode is replaced. Setting 0 also turns
    // hi-speed off, since both share the one switch.
    if (value == 1 && GetLong(element) == 0) {
        driver.FilterTextEnhancedMode.SetLong(element, driver.GetTextEnhancedMode());
    }
    PaperPath::Assign(driver.FilterTextEnhancedEx, value);
}

// ---- FilterTextEnhancedMode ----

SDKChoicePtrC FilterTextEnhancedModeC::GetChoice() {
    const DriverCapabilityState& caps = pDriver->ModelFeatures();
    std::vector<SDKLongC> modes{pDriver->GetTextEnhancedMode()};
    if (caps.m_bHiSpeedTextEnhance) {
        AddOnce(modes, HiSpeed);
    }
    if (caps.m_bTextEnhancedModeOffered) {
        AddOnce(modes, AdvancedII);
    }
    return ListOf(std::move(modes));
}

const char* FilterTextEnhancedModeC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, ModeTexts, "unknown");
}

void FilterTextEnhancedModeC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

void FilterTextEnhancedModeC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

// ---- FilterTextEnhancedModeDlg ----

// Built on every request from this driver's setting and capabilities, so the list always
// names the modes the mode setting offers.
SDKChoicePtrC FilterTextEnhancedModeDlgC::GetChoice() {
    const DriverCapabilityState& caps = pDriver->ModelFeatures();
    // Off comes first and is the default. AdvancedII goes before HiSpeed, the reverse of the mode
    // setting's list, so an entry number of one list does not fit the other.
    std::vector<SDKLongC> modes{Off};
    AddOnce(modes, pDriver->GetTextEnhancedMode());
    if (caps.m_bTextEnhancedModeOffered) {
        AddOnce(modes, AdvancedII);
    }
    if (caps.m_bHiSpeedTextEnhance) {
        AddOnce(modes, HiSpeed);
    }
    return ListOf(std::move(modes), Off);
}

const char* FilterTextEnhancedModeDlgC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = GetChoice();
    const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
    if (value < 0) {
        return KeepTranslation(SDKTagBaseC::TextKind::Choice, "None");
    }
    SDKChoicePtrC modes = pDriver->FilterTextEnhancedMode.GetChoice();
    // Matched by value because the orders differ. With own mode 0 and both others offered, this
    // list is -1, 0, 3, 2 and the mode list 0, 2, 3, so entry 3 here (value 2) is found at index 1
    // there.
    for (LONG index = 0; modes && index < modes->GetCount(); ++index) {
        if (static_cast<LONG>(modes->GetLong(index)) == value) {
            return KeepTranslation(SDKTagBaseC::TextKind::Choice, Tone::TextEnhanceModeText(value));
        }
    }
    return KeepTranslation(SDKTagBaseC::TextKind::Choice, "unknown");
}

LONG FilterTextEnhancedModeDlgC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.FilterTextEnhancedEx.GetLong(0) == 0) {
        return Off;
    }
    return driver.FilterTextEnhancedMode.GetLong(0);
}

// A negative value clears the switch and leaves the mode stored. Otherwise the mode is written
// first, so that enhancement does not come on with the earlier mode.
void FilterTextEnhancedModeDlgC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    if (value < 0) {
        PaperPath::Assign(driver.FilterTextEnhancedEx, 0);
        return;
    }
    PaperPath::Assign(driver.FilterTextEnhancedMode, value);
    // Skipped when already on, because each set of FilterTextEnhancedEx notifies the panel again.
    if (driver.FilterTextEnhancedEx.GetLong(0) == 0) {
        PaperPath::Assign(driver.FilterTextEnhancedEx, 1);
    }
}
