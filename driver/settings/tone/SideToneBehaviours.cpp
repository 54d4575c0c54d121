// The side and user brightness and contrast rules.
#include "settings/tone/SideToneBehaviours.h"

#include "object/SDK_DRIVERC.h"

namespace {

// The brightness levels that -2, -1 and 0 stand for.
constexpr LONG BrightnessLevelKeys[] = {4001, 4002, 4003};
// ContrastUserC::GetLong tests this capability before it looks at ContrastAutoUser, so a model
// that reports 0 here reads the manual user contrast whatever ContrastAutoUser holds.
constexpr LONG AutomaticContrastKey = 4101;

}  // namespace

namespace Tone {

// Turns a template argument into the live tag of one driver. The side classes can name their twin
// at compile time, while the object itself is looked up in the driver they belong to on each call,
// so nothing is cached and a changed twin shows at once. A new Twin needs its case here.
SDKTagBaseC& TagOf(SDK_DRIVERC& driver, Twin twin) {
    switch (twin) {
        case Twin::BrightnessManual:
            return driver.BrightnessManual;
        case Twin::BrightnessAuto:
            return driver.BrightnessAuto;
        case Twin::Brightness:
            return driver.Brightness;
        case Twin::ContrastManual:
            return driver.ContrastManual;
        case Twin::ContrastAuto:
            return driver.ContrastAuto;
        case Twin::Contrast:
            return driver.Contrast;
        case Twin::BrightnessManualFront:
            return driver.BrightnessManualFront;
        case Twin::BrightnessAutoFront:
            return driver.BrightnessAutoFront;
        case Twin::BrightnessFront:
            return driver.BrightnessFront;
        case Twin::ContrastManualFront:
            return driver.ContrastManualFront;
        case Twin::ContrastAutoFront:
            return driver.ContrastAutoFront;
        case Twin::ContrastFront:
            return driver.ContrastFront;
        case Twin::BrightnessBackEnabled:
            return driver.BrightnessBackEnabled;
        case Twin::ContrastBackEnabled:
            return driver.ContrastBackEnabled;
    }
    // Reached only by a value that is no enumerator, since each of them returns above.
    throw PIX_ERR_SOFTWARE;
}

}  // namespace Tone

// ---- Plain side tags ----

template <size_t Position>
void SideToneC<Position>::SetLong(LONG element, LONG value) {
    // The change is judged by what the tag reads before and after, not by what is stored. A back
    // tag that is switched off reads the front side's value, so storing into it need not count as
    // a change, and the selected preference then stays.
    if (Tone::Changes([&] { return this->Member().GetLong(element); },
                      [&] { this->Store(element, value); })) {
        PaperPath::ClearPreference(*this->pDriver);
    }
}

// A restore names no element, so element 0 is the one compared.
template <size_t Position>
void SideToneC<Position>::RestoreValue() {
    // The base class is named in full because a plain RestoreValue() would call this override
    // again without end.
    if (Tone::Changes([&] { return this->Member().GetLong(0); },
                      [&] { SDKTagLongC::RestoreValue(); })) {
        PaperPath::ClearPreference(*this->pDriver);
    }
}

// The bodies stand in this file alone, so each position that derives from SideToneC needs its line
// here or the link fails. The composites (247, 251, 254, 258 and 261) are not listed because they
// derive from ToneBehaviourC directly.
template class SideToneC<245>;
template class SideToneC<246>;
template class SideToneC<248>;
template class SideToneC<249>;
template class SideToneC<250>;
template class SideToneC<252>;
template class SideToneC<253>;
template class SideToneC<255>;
template class SideToneC<256>;
template class SideToneC<257>;
template class SideToneC<259>;
template class SideToneC<260>;

template <size_t Position, Tone::Twin Twin>
bool FrontToneC<Position, Twin>::IsEnabled() {
    return Tone::TagOf(*this->pDriver, Twin).IsEnabled();
}

template <size_t Position, Tone::Twin Twin>
SDKChoicePtrC FrontToneC<Position, Twin>::GetChoice() {
    return Tone::TagOf(*this->pDriver, Twin).GetChoice();
}

template <size_t Position, Tone::Twin Twin>
SDKLongC FrontToneC<Position, Twin>::GetDisabledValue() {
    return Tone::TagOf(*this->pDriver, Twin).GetDisabledLong();
}

// These match the extern template lines of the header. A front tag added there needs its
// definition here too.
template class FrontToneC<245, Tone::Twin::BrightnessManual>;
template class FrontToneC<246, Tone::Twin::BrightnessAuto>;
template class FrontToneC<252, Tone::Twin::ContrastManual>;
template class FrontToneC<253, Tone::Twin::ContrastAuto>;

template <size_t Position, Tone::Twin Switch, Tone::Twin Twin, Tone::Twin Front>
bool BackToneC<Position, Switch, Twin, Front>::IsEnabled() {
    // Going by the stored value also keeps the test short: the switch's own IsEnabled reads other
    // tone tags, and BrightnessAuto in a back window can read the back tag that is being asked.
    return Tone::StoredLong(Tone::TagOf(*this->pDriver, Switch)) != 0;
}

template <size_t Position, Tone::Twin Switch, Tone::Twin Twin, Tone::Twin Front>
SDKChoicePtrC BackToneC<Position, Switch, Twin, Front>::GetChoice() {
    // The choices come from the same window-wide tag that the front tag uses, so both sides offer
    // the same values.
    return Tone::TagOf(*this->pDriver, Twin).GetChoice();
}

template <size_t Position, Tone::Twin Switch, Tone::Twin Twin, Tone::Twin Front>
SDKLongC BackToneC<Position, Switch, Twin, Front>::GetDisabledValue() {
    return Tone::TagOf(*this->pDriver, Front).GetLong(0);
}

template class BackToneC<249, Tone::Twin::BrightnessBackEnabled, Tone::Twin::BrightnessManual,
                         Tone::Twin::BrightnessManualFront>;
template class BackToneC<250, Tone::Twin::BrightnessBackEnabled, Tone::Twin::BrightnessAuto,
                         Tone::Twin::BrightnessAutoFront>;
template class BackToneC<256, Tone::Twin::ContrastBackEnabled, Tone::Twin::ContrastManual,
                         Tone::Twin::ContrastManualFront>;
template class BackToneC<257, Tone::Twin::ContrastBackEnabled, Tone::Twin::ContrastAuto,
                         Tone::Twin::ContrastAutoFront>;

// ---- Side composites ----

template <size_t Position, bool Brightness, bool Back>
SDKTagBaseC& SideCompositeC<Position, Brightness, Back>::AutomaticHalf() {
    // The cast on one arm is needed because the front and back tags are different classes with no
    // common type for the conditional operator; the other arm then converts to the base by itself.
    SDK_DRIVERC& driver = *this->pDriver;
    if constexpr (Brightness) {
        return Back ? static_cast<SDKTagBaseC&>(driver.BrightnessAutoBack)
                    : driver.BrightnessAutoFront;
    } else {
        return Back ? static_cast<SDKTagBaseC&>(driver.ContrastAutoBack) : driver.ContrastAutoFront;
    }
}

// Must pick the same side and kind as AutomaticHalf, since GetLong and SetLong treat the two as a
// pair. For position 251 (brightness, back) that is BrightnessManualBack with BrightnessAutoBack,
// for 254 (contrast, front) ContrastManualFront with ContrastAutoFront.
template <size_t Position, bool Brightness, bool Back>
SDKTagBaseC& SideCompositeC<Position, Brightness, Back>::ManualHalf() {
    SDK_DRIVERC& driver = *this->pDriver;
    if constexpr (Brightness) {
        return Back ? static_cast<SDKTagBaseC&>(driver.BrightnessManualBack)
                    : driver.BrightnessManualFront;
    } else {
        return Back ? static_cast<SDKTagBaseC&>(driver.ContrastManualBack)
                    : driver.ContrastManualFront;
    }
}

template <size_t Position, bool Brightness, bool Back>
bool SideCompositeC<Position, Brightness, Back>::IsEnabled() {
    SDK_DRIVERC& driver = *this->pDriver;
    // A back composite uses the same stored switch as its two halves, so all three go on and off
    // together; a front one follows the window-wide composite.
    if constexpr (Back) {
        SDKTagBaseC& backSwitch = Brightness
                                      ? static_cast<SDKTagBaseC&>(driver.BrightnessBackEnabled)
                                      : driver.ContrastBackEnabled;
        return Tone::StoredLong(backSwitch) != 0;
    } else {
        return Tone::TagOf(driver, Brightness ? Tone::Twin::Brightness : Tone::Twin::Contrast)
            .IsEnabled();
    }
}

template <size_t Position, bool Brightness, bool Back>
SDKChoicePtrC SideCompositeC<Position, Brightness, Back>::GetChoice() {
    return Tone::TagOf(*this->pDriver, Brightness ? Tone::Twin::Brightness : Tone::Twin::Contrast)
        .GetChoice();
}

template <size_t Position, bool Brightness, bool Back>
SDKLongC SideCompositeC<Position, Brightness, Back>::GetDisabledValue() {
    SDK_DRIVERC& driver = *this->pDriver;
    if constexpr (Back) {
        return Tone::TagOf(driver,
                           Brightness ? Tone::Twin::BrightnessFront : Tone::Twin::ContrastFront)
            .GetLong(0);
    } else {
        return Tone::TagOf(driver, Brightness ? Tone::Twin::Brightness : Tone::Twin::Contrast)
            .GetDisabledLong();
    }
}

// The halves as stored: the automatic half's own choice may not offer 1 (contrast while manual
// contrast is offered), yet a side set to automatic reads automatic.
template <size_t Position, bool Brightness, bool Back>
LONG SideCompositeC<Position, Brightness, Back>::GetLong(LONG element) {
    // The automatic half wins, and the manual value stays stored behind it. With automatic 1 and
    // manual 100 a brightness side reads -3 and a contrast side 0; once automatic is 0, both read
    // 100.
    if (Tone::StoredLong(AutomaticHalf(), element) != 0) {
        return Brightness ? Tone::AutomaticBrightness : Tone::AutomaticContrast;
    }
    return Tone::StoredLong(ManualHalf(), element);
}

template <size_t Position, bool Brightness, bool Back>
void SideCompositeC<Position, Brightness, Back>::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *this->pDriver;
    const bool changed = Tone::Changes(
        [&] { return this->Member().GetLong(element); },
        [&] {
            const LONG automatic = Brightness ? Tone::AutomaticBrightness : Tone::AutomaticContrast;
            // Only the automatic half is written, so the manual value is kept for when automatic
            // is turned off.
            if (value == automatic) {
                AutomaticHalf().SetLong(element, 1);
                return;
            }
            LONG manual = value;
            // The value plus 2 is the index: -2 gives 0 (key 4001), -1 gives 1 (4002) and 0 gives
            // 2 (4003). Brightness -3 has already returned as automatic, and so has contrast 0;
            // other values are stored as given.
            if (Brightness && value >= -2 && value <= 0) {
                manual = driver.GetPropertyLong(BrightnessLevelKeys[value + 2], 0);
            }
            // Without this the composite would go on reading automatic and the new manual value
            // would not show.
            AutomaticHalf().SetLong(element, 0);
            ManualHalf().SetLong(element, manual);
        });
    if (changed) {
        PaperPath::ClearPreference(driver);
    }
}

template <size_t Position, bool Brightness, bool Back>
void SideCompositeC<Position, Brightness, Back>::RestoreValue() {
    if (Tone::Changes([&] { return this->Member().GetLong(0); },
                      [&] { SDKTagLongC::RestoreValue(); })) {
        PaperPath::ClearPreference(*this->pDriver);
    }
}

// The text of a back composite is the front's while the back switch is off.
template <size_t Position, bool Brightness, bool Back>
const char* SideCompositeC<Position, Brightness, Back>::GetValueText(LONG element, LONG mask) {
    SDK_DRIVERC& driver = *this->pDriver;
    if constexpr (Back) {
        if (!IsEnabled()) {
            SDKTagBaseC& front = Brightness ? static_cast<SDKTagBaseC&>(driver.BrightnessFront)
                                            : driver.ContrastFront;
            return this->KeepText(SDKTagBaseC::TextKind::Value, front.GetValueText(element, mask));
        }
    }
    SDKTagBaseC& windowManual =
        Brightness ? static_cast<SDKTagBaseC&>(driver.BrightnessManual) : driver.ContrastManual;
    // The window-wide tag decides for both sides. A front manual half asks that same tag, and a
    // back one goes by the switch already found on above; the first test is what makes a back side
    // show "Auto" when, for instance, a custom gamma turns manual brightness off.
    if (windowManual.IsEnabled() && ManualHalf().IsEnabled()) {
        return SDKTagLongC::GetValueText(element, mask);
    }
    return this->AutoText();
}

// The arguments after the position are brightness, then back: 258 is the contrast of the back
// side.
template class SideCompositeC<247, true, false>;
template class SideCompositeC<251, true, true>;
template class SideCompositeC<254, false, false>;
template class SideCompositeC<258, false, true>;

// ---- Switches and the back brightness ----

bool BrightnessBackEnabledC::IsEnabled() {
    // The tests below read BrightnessAuto, which in a back window asks whether the back brightness
    // is on and so can lead back here. The guard ends that circle.
    const Tone::ReentryGuard guard(this);
    if (!guard.Taken()) {
        return true;
    }
    SDK_DRIVERC& driver = *pDriver;
    const DriverCapabilityState& features = driver.ModelFeatures();
    if (!features.m_bBrightnessBackSupported) {
        return false;
    }
    // Without the ASC filter, a model that has no exposure adjustment either keeps no
    // text-enhancement switch of its own: FilterTextEnhancedEx then reads BrightnessAuto, so the
    // second branch covers text enhancement as well.
    if (Tone::OffersAsc(driver)) {
        if (driver.FilterAsc.GetLong(0) != 0 || driver.FilterTextEnhancedEx.GetLong(0) != 0) {
            return false;
        }
    } else if (driver.BrightnessAuto.GetLong(0) != 0) {
        return false;
    }
    return driver.Gamma.GetLong(0) == 0;
}

// Whatever disables manual contrast disables this switch too, but the back contrast tags look at
// its stored value and do not follow this test.
bool ContrastBackEnabledC::IsEnabled() {
    return pDriver->ModelFeatures().m_bContrastBackSupported && pDriver->ContrastManual.IsEnabled();
}

// FilterTextEnhanced reads 0 in the hi-speed mode, so hi-speed text enhancement falls through to
// the front side's brightness.
SDKLongC BrightnessManualBackC::GetDisabledValue() {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.FilterTextEnhanced.GetLong(0) != 0) {
        return driver.TextEnhanceBrightness.GetLong(0);
    }
    return driver.BrightnessManualFront.GetLong(0);
}

// ---- User contrast ----

bool ContrastAutoUserC::IsEnabled() {
    return pDriver->ContrastAuto.IsEnabled();
}

bool ContrastManualUserC::IsEnabled() {
    return pDriver->ContrastManual.IsEnabled();
}

// The division drops the remainder: a maximum of 7 gives the default 4, and so does 8.
SDKChoicePtrC ContrastManualUserC::GetChoice() {
    const LONG maximum = pDriver->Capabilities().m_ContrastMax;
    return RangeOf(1, maximum, 1, (maximum + 1) / 2);
}

// The same midpoint as the default in GetChoice; change the two together.
SDKLongC ContrastManualUserC::GetDisabledValue() {
    return (LONG{pDriver->Capabilities().m_ContrastMax} + 1) / 2;
}

bool ContrastUserC::IsEnabled() {
    return pDriver->Contrast.IsEnabled();
}

SDKChoicePtrC ContrastUserC::GetChoice() {
    return pDriver->Contrast.GetChoice();
}

SDKLongC ContrastUserC::GetDisabledValue() {
    return pDriver->Contrast.GetDisabledLong();
}

// The element is ignored and both halves are read at element 0. With capability 4101 at 0,
// ContrastAutoUser at 1 and ContrastManualUser at 100, the result is 100.
LONG ContrastUserC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.GetPropertyLong(AutomaticContrastKey, 0) != 0 &&
        driver.ContrastAutoUser.GetLong(0) != 0) {
        return Tone::AutomaticContrast;
    }
    return driver.ContrastManualUser.GetLong(0);
}

// Nothing clears the selected preference here because the halves are SideToneC tags, whose own
// SetLong does so on a change. Automatic leaves ContrastManualUser as it was.
void ContrastUserC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    if (value == Tone::AutomaticContrast) {
        PaperPath::Assign(driver.ContrastAutoUser, 1);
        return;
    }
    PaperPath::Assign(driver.ContrastAutoUser, 0);
    PaperPath::Assign(driver.ContrastManualUser, value);
}

const char* ContrastUserC::GetValueText(LONG element, LONG mask) {
    // 0 is the automatic contrast, so any other reading is a manual value with a text of its own.
    if (Member().GetLong(0) != 0) {
        return SDKTagLongC::GetValueText(element, mask);
    }
    return AutoText();
}
