// The window-wide brightness and contrast rules.
#include "settings/tone/BrightnessBehaviours.h"

#include <cstring>
#include <optional>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "tags/values/SDKChoiceOneC.h"

namespace {

// Applies the brightness, contrast and exposure rules for the current scan window and keeps the
// scanner's operation panel in step. A set reads the member before and after storing, and a
// difference is announced. The automatic and manual halves also copy their value to a front, back
// or user tag chosen by the window number, where negative numbers are the back side. Brightness
// and exposure are then sent to the panel by the ApplyToDevice methods. The combined Brightness
// and Contrast silence the panel notices while their base class sets them, then announce once.
constexpr LONG FirstBackWindow = -1;
constexpr LONG FirstFrontWindow = 1;
constexpr LONG BackSideOption = 0x80;

// Operation panel items.
constexpr DWORD PanelAutoBrightness = 4;
constexpr DWORD PanelBrightness = 0x400;
constexpr DWORD PanelExposure = 0x800;

// The guarded operations of the manual brightness.
constexpr int ManualSet = 0;
constexpr int ManualRestore = 1;

// The operation panel's brightness byte of the driver's brightness `value`: the driver's scale
// onto the panel's; none without a driver scale.
std::optional<LONG> PanelBrightnessOf(const DriverCapabilityState& features, LONG value) {
    // Widened before subtracting, and kept wide for the product below, so that extreme ranges do
    // not overflow. With a driver range of 1 to 255 and a panel range of 0 to 127, a value of 128
    // gives 128 * 127 / 254 = 64.
    const LONGLONG driverScale =
        LONGLONG{features.m_BrightnessRange.lMax} - features.m_BrightnessRange.lMin;
    if (driverScale == 0) {
        return std::nullopt;
    }
    const RangeCapability& panel = features.m_DeviceBrightness[0];
    const LONGLONG panelScale = LONGLONG{panel.lMax} - panel.lMin;
    return static_cast<LONG>(LONGLONG{value} * panelScale / driverScale);
}

// One operation panel item; a failure ends the panel update without a report.
template <class Update>
void UpdatePanel(Update update) {
    // Only an error thrown as LONG is swallowed; other exception types pass through. The first
    // failing send also skips the sends after it in the same update.
    try {
        update();
    } catch (LONG) {
    }
}

// Back values are read only in a back window while BrightnessBackEnabled is on; otherwise the
// halves answer from their own stored value.
bool ReadsBackValues(SDK_DRIVERC& driver) {
    return Tone::CurrentWindow(driver) < 0 && driver.BrightnessBackEnabled.GetLong(0) != 0;
}

}  // namespace

template <size_t Position, class Base, bool Brightness>
const char* const* WindowToneC<Position, Base, Brightness>::GetIndexTags(LONG* count) {
    SDK_DRIVERC& driver = *this->pDriver;
    // The template flag picks which model capability decides whether the tag is indexed per side.
    const bool perSide = Brightness ? driver.ModelFeatures().m_bBrightnessBackSupported
                                    : driver.ModelFeatures().m_bContrastBackSupported;
    return Tone::WindowIndexTags(driver, perSide, count);
}

// The member body is defined in this source file, so each combination in use has to be
// instantiated here.
template class WindowToneC<50, SDKTagBrightnessAutoC, true>;
template class WindowToneC<51, SDKTagBrightnessManualC, true>;
template class WindowToneC<52, SDKTagBrightnessC, true>;
template class WindowToneC<53, SDKTagContrastAutoC, false>;
template class WindowToneC<54, SDKTagContrastManualC, false>;
template class WindowToneC<55, SDKTagContrastC, false>;

// ---- BrightnessAuto ----

bool BrightnessAutoC::IsEnabled() {
    if (!SDKTagBrightnessAutoC::IsEnabled()) {
        return false;
    }
    SDK_DRIVERC& driver = *pDriver;
    const auto& records = driver.ModelFeatures().m_AutoBrightness;
    const LONG type = driver.GetImageType();
    if (type == Tone::Bitonal) {
        // Where the model offers both automatic brightness for bitonal images and the Asc filter,
        // the filter's own state decides.
        if (records[0].bOffered && Tone::OffersAsc(driver)) {
            return driver.FilterAsc.IsEnabled();
        }
        return records[0].bOffered;
    }
    // Types above 0 look up their own record. A type outside the table, negative ones included,
    // keeps the base class's answer and stays enabled.
    if (type > 0 && type < static_cast<LONG>(records.size())) {
        return records[static_cast<size_t>(type)].bOffered;
    }
    return true;
}

SDKChoicePtrC BrightnessAutoC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    const auto& records = driver.ModelFeatures().m_AutoBrightness;
    const LONG type = driver.GetImageType();
    // Unlike IsEnabled, a type outside the table or a record that is not offered leaves 0 as the
    // only choice.
    if (type >= 0 && type < static_cast<LONG>(records.size())) {
        const RangeCapability& record = records[static_cast<size_t>(type)];
        if (record.bOffered) {
            return RangeOf(record.lMin, record.lMax, 1, record.lDefault);
        }
    }
    return ListOf({0});
}

LONG BrightnessAutoC::GetLong(LONG element) {
    SDK_DRIVERC& driver = *pDriver;
    if (ReadsBackValues(driver)) {
        return driver.BrightnessAutoBack.GetLong(element);
    }
    return Stored(element);
}

void BrightnessAutoC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG window = Tone::CurrentWindow(driver);
    DriverLogPrintf("BrightnessAuto.SetLong(%d), Window %d", static_cast<int>(value),
                    static_cast<int>(window));
    const LONG before = Member().GetLong(element);
    Store(element, value);
    // The value as the member now reads it, not the argument, goes to the side tag and into the
    // comparison.
    const LONG after = Member().GetLong(element);
    // Only windows -1 and 1 update a side tag; in window 0 both keep their values.
    if (window == FirstBackWindow) {
        driver.BrightnessAutoBack.SetLong(element, after);
    } else if (window == FirstFrontWindow) {
        driver.BrightnessAutoFront.SetLong(element, after);
    }
    if (after != before) {
        Tone::Announce(driver, Tone::BrightnessTag);
    }
    // Runs even when the value did not change, so a repeated set sends the panel items again.
    ApplyToDevice();
    DriverLogPrintf("BrightnessAuto.SetLong(%d) END", static_cast<int>(after));
}

void BrightnessAutoC::RestoreValue() {
    SDK_DRIVERC& driver = *pDriver;
    // Has to be read ahead of the restore. The SetLong below starts when the value is already
    // restored, so its own comparison cannot show what the restore changed.
    const LONG before = Member().GetLong(0);
    SDKTagLongC::RestoreValue();
    const LONG restored = Member().GetLong(0);
    // Setting the restored value again carries it to the side tag of the current window, which the
    // base restore alone does not do here.
    Member().SetLong(0, restored);
    if (restored != before) {
        Tone::Announce(driver, Tone::BrightnessTag);
    }
    ApplyToDevice();
}

void BrightnessAutoC::ApplyToDevice() {
    SDK_DRIVERC& driver = *pDriver;
    const DriverCapabilityState& features = driver.ModelFeatures();
    const bool panelExposure = features.m_DeviceBrightness[1].bOffered;
    const LONG automatic = Member().GetLong(0);
    UpdatePanel([&] {
        if (automatic != 0) {
            // Without the panel's exposure item nothing is sent while automatic brightness is on,
            // and the manual level is not sent either.
            if (panelExposure) {
                driver.Send(PanelAutoBrightness, 1, 0);
                driver.Send(PanelExposure, static_cast<BYTE>(driver.AEAdjustment.GetLong(0)), 0);
            }
            return;
        }
        // Automatic mode is switched off on the panel before the manual level follows; if that
        // send fails, the level is not sent.
        if (panelExposure) {
            driver.Send(PanelAutoBrightness, 0, 0);
        }
        if (features.m_DeviceBrightness[0].bOffered) {
            // No level exists when the driver's brightness range is empty, and then nothing is
            // sent. Otherwise the item carries the scaled level plus one, so 64 goes out as 65.
            if (const auto level = PanelBrightnessOf(features, driver.Brightness.GetLong(0))) {
                driver.Send(PanelBrightness, static_cast<BYTE>(*level + 1), 0);
            }
        }
    });
}

// ---- BrightnessManual ----

bool BrightnessManualC::IsEnabled() {
    // Any gamma setting other than 0 disables manual brightness, whatever the base class would
    // answer.
    if (pDriver->Gamma.GetLong(0) != 0) {
        return false;
    }
    return SDKTagBrightnessManualC::IsEnabled();
}

LONG BrightnessManualC::GetLong(LONG element) {
    SDK_DRIVERC& driver = *pDriver;
    if (ReadsBackValues(driver)) {
        return driver.BrightnessManualBack.GetLong(element);
    }
    return Stored(element);
}

void BrightnessManualC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG window = Tone::CurrentWindow(driver);
    DriverLogPrintf("BrightnessManual.SetLong(%d), Window %d", static_cast<int>(value),
                    static_cast<int>(window));
    const Tone::ReentryGuard guard(this, ManualSet);
    // A set that does not get the guard returns before anything is stored, copied or sent, so its
    // value is dropped.
    if (!guard.Taken()) {
        WriteDriverLog("BrightnessManualC::SetLong multiple calling. Return");
        return;
    }
    const LONG before = Member().GetLong(element);
    SDKTagBrightnessManualC::SetLong(element, value);
    const LONG after = Member().GetLong(element);
    // Window 0 also writes the front tag, unless the back side option is set in the capability
    // options. The back tag is written in window -1 alone.
    if (window == FirstBackWindow) {
        driver.BrightnessManualBack.SetLong(element, after);
    } else if (window == FirstFrontWindow ||
               (window == 0 &&
                (driver.GetPropertyLong(PaperPath::CapabilityOptions, 0) & BackSideOption) == 0)) {
        driver.BrightnessManualFront.SetLong(element, after);
    }
    // The earlier reading goes along because the panel and the notice are updated only on a
    // difference.
    ApplyToDevice(before);
    DriverLogPrintf("BrightnessManual.SetLong(%d) END", static_cast<int>(after));
}

void BrightnessManualC::RestoreValue() {
    const LONG before = Member().GetLong(0);
    SDKTagLongC::RestoreValue();
    // By now the value is restored; without the guard only the panel update and the notice are
    // left out. Restoring has its own operation number, separate from setting.
    const Tone::ReentryGuard guard(this, ManualRestore);
    if (guard.Taken()) {
        ApplyToDevice(before);
    }
}

void BrightnessManualC::ApplyToDevice(LONG before) {
    SDK_DRIVERC& driver = *pDriver;
    const DriverCapabilityState& features = driver.ModelFeatures();
    const LONG now = Member().GetLong(0);
    if (features.m_DeviceBrightness[0].bOffered) {
        const auto level = PanelBrightnessOf(features, now);
        // Levels are compared, not values, because several driver values can share one level: with
        // spans of 254 and 127, both 128 and 129 scale to 64 and nothing is sent. The notice below
        // still goes out, as the value itself changed.
        if (level && level != PanelBrightnessOf(features, before)) {
            UpdatePanel([&] { driver.Send(PanelBrightness, static_cast<BYTE>(*level + 1), 0); });
        }
    }
    if (now != before) {
        Tone::Announce(driver, Tone::BrightnessTag);
    }
}

// ---- Brightness ----

SDKChoicePtrC BrightnessC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    // With gamma on, and outside bulk setting, a single fixed value replaces the range: the
    // automatic value if BrightnessAuto is enabled, else the manual half's disabled value.
    if (IsBulkSettingOn() || driver.Gamma.GetLong(0) == 0) {
        return SDKTagBrightnessC::GetChoice();
    }
    if (driver.BrightnessAuto.IsEnabled()) {
        return new SDKChoiceOneLongC(Tone::AutomaticBrightness);
    }
    return new SDKChoiceOneLongC(driver.BrightnessManual.GetDisabledLong());
}

LONG BrightnessC::GetLong(LONG element) {
    DriverLogPrintf("BrightnessC::GetLong In, Window %d",
                    static_cast<int>(Tone::CurrentWindow(*pDriver)));
    const LONG value = SDKTagBrightnessC::GetLong(element);
    DriverLogPrintf("BrightnessC::GetLong Out(%d)", static_cast<int>(value));
    return value;
}

// The halves' own notices are held back while they are set, so that the scan panel hears of
// a change once.
void BrightnessC::SetLong(LONG element, LONG value) {
    if (Tone::Changes([&] { return Member().GetLong(element); },
                      [&] {
                          // Lives only inside this lambda, so notices are on again when the change
                          // is announced below. Moving it out to the method would hold back that
                          // announcement too.
                          const Tone::PanelNoticesOff quiet(*pDriver);
                          SDKTagBrightnessC::SetLong(element, value);
                      })) {
        Tone::Announce(*pDriver, Tone::BrightnessTag);
    }
}

void BrightnessC::RestoreValue() {
    if (Tone::Changes([&] { return Member().GetLong(0); },
                      [&] { SDKTagBrightnessC::RestoreValue(); })) {
        Tone::Announce(*pDriver, Tone::BrightnessTag);
    }
}

const char* BrightnessC::GetValueText(LONG element, LONG mask) {
    // The number is shown only while manual brightness can be used; otherwise the automatic text
    // stands in for it.
    if (pDriver->BrightnessManual.IsEnabled()) {
        return SDKTagBrightnessC::GetValueText(element, mask);
    }
    return AutoText();
}

// ---- ContrastAuto ----

SDKChoicePtrC ContrastAutoC::GetChoice() {
    // Automatic contrast is the reverse of manual contrast being available. Each case offers a
    // single value, 0 or 1, so the user has no choice here.
    if (pDriver->ContrastManual.IsEnabled()) {
        return RangeOf(0, 0, 1, 0);
    }
    return RangeOf(1, 1, 1, 1);
}

void ContrastAutoC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = Member().GetLong(element);
    Store(element, value);
    const LONG window = Tone::CurrentWindow(driver);
    // The user tag follows in windows 0 and 1 only, so a set for the back side leaves it alone. It
    // receives the value as given, not as read back.
    if (window == 0 || window == FirstFrontWindow) {
        driver.ContrastAutoUser.SetLong(element, value);
    }
    if (Member().GetLong(element) != before) {
        Tone::Announce(driver, Tone::ContrastTag);
    }
}

void ContrastAutoC::RestoreValue() {
    if (Tone::Changes([&] { return Member().GetLong(0); }, [&] { SDKTagLongC::RestoreValue(); })) {
        Tone::Announce(*pDriver, Tone::ContrastTag);
    }
}

// ---- ContrastManual ----

bool ContrastManualC::IsEnabled() {
    SDK_DRIVERC& driver = *pDriver;
    // The application's own flag is tested first and overrides gamma, image type and filters.
    if (driver.ApplicationInfo().lManualContrast != 0) {
        return true;
    }
    if (driver.Gamma.GetLong(0) != 0) {
        return false;
    }
    // The model's contrast capability of the image type (keys 1002, 1102, 1202) as the kit read
    // it with the table.
    const LONG type = driver.GetImageType();
    // Despite the member's name, this table decides whether manual contrast is available. A type
    // outside it counts as not offered.
    const auto& contrastOffered = driver.Capabilities().m_bAutoContrast;
    if (type < 0 || type >= static_cast<LONG>(std::size(contrastOffered)) ||
        !contrastOffered[static_cast<size_t>(type)]) {
        return false;
    }
    // Only bitonal images depend on the filter and dither checks that follow.
    if (type != Tone::Bitonal) {
        return true;
    }
    const auto& offered = driver.ModelFeatures().m_bContrastManual;
    // Text enhancement is tested before the Asc filter, so with both on the model's entry 2
    // decides.
    if (driver.FilterTextEnhancedEx.GetLong(0) != 0) {
        return offered[2];
    }
    if (driver.FilterAsc.GetLong(0) != 0) {
        return false;
    }
    // The choice is held in a local because `first` may point into it until the comparison is
    // done.
    SDKChoicePtrC dithers = driver.Dither.GetChoice();
    const char* current = driver.Dither.GetAscii();
    const char* first = dithers->GetCount() > 0 ? dithers->GetAscii(0) : nullptr;
    // The first entry of the dither list counts as plain and selects entry 0; any other dither
    // selects entry 1. A missing text or an empty list also counts as not plain.
    const bool plain = current != nullptr && first != nullptr && std::strcmp(current, first) == 0;
    return plain ? offered[0] : offered[1];
}

void ContrastManualC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = Member().GetLong(element);
    Store(element, value);
    const LONG window = Tone::CurrentWindow(driver);
    // As for automatic contrast, back windows do not touch the user tag, which takes the
    // unmodified argument.
    if (window == 0 || window == FirstFrontWindow) {
        driver.ContrastManualUser.SetLong(element, value);
    }
    if (Member().GetLong(element) != before) {
        Tone::Announce(driver, Tone::ContrastTag);
    }
}

void ContrastManualC::RestoreValue() {
    if (Tone::Changes([&] { return Member().GetLong(0); }, [&] { SDKTagLongC::RestoreValue(); })) {
        Tone::Announce(*pDriver, Tone::ContrastTag);
    }
}

// ---- Contrast ----

// The halves' own notices are held back while they are set, so that the scan panel hears of
// a change once.
void ContrastC::SetLong(LONG element, LONG value) {
    if (Tone::Changes([&] { return Member().GetLong(element); },
                      [&] {
                          // Ends with the lambda, before the single announcement below.
                          const Tone::PanelNoticesOff quiet(*pDriver);
                          SDKTagContrastC::SetLong(element, value);
                      })) {
        Tone::Announce(*pDriver, Tone::ContrastTag);
    }
}

void ContrastC::RestoreValue() {
    if (Tone::Changes([&] { return Member().GetLong(0); },
                      [&] { SDKTagContrastC::RestoreValue(); })) {
        Tone::Announce(*pDriver, Tone::ContrastTag);
    }
}

// ---- AEAdjustment ----

bool AEAdjustmentC::IsEnabled() {
    return Tone::IsAEAdjustmentActive(*pDriver);
}

SDKChoicePtrC AEAdjustmentC::GetChoice() {
    const RangeCapability& range = pDriver->ModelFeatures().m_AEAdjustment;
    return RangeOf(range.lMin, range.lMax, 1, range.lDefault);
}

SDKLongC AEAdjustmentC::GetDisabledValue() {
    // While disabled the setting takes the model's default, which need not be 0.
    return pDriver->ModelFeatures().m_AEAdjustment.lDefault;
}

void AEAdjustmentC::SetLong(LONG element, LONG value) {
    const LONG before = Member().GetLong(element);
    Store(element, value);
    ApplyToDevice(before);
}

void AEAdjustmentC::RestoreValue() {
    // Taken before the restore so that ApplyToDevice can tell whether the value moved.
    const LONG before = Member().GetLong(0);
    SDKTagLongC::RestoreValue();
    const Tone::ReentryGuard guard(this);
    // If the guard is not obtained the value stays restored, but neither the panel nor the
    // listeners are told.
    if (guard.Taken()) {
        ApplyToDevice(before);
    }
}

void AEAdjustmentC::ApplyToDevice(LONG before) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG now = Member().GetLong(0);
    // The exposure item goes out whenever the panel has it, changed or not, and carries only the
    // low byte of the value.
    if (driver.ModelFeatures().m_DeviceBrightness[1].bOffered) {
        UpdatePanel([&] { driver.Send(PanelExposure, static_cast<BYTE>(now & 0xFF), 0); });
    }
    // Only a real change is announced, and it goes out under the brightness tag.
    if (now != before) {
        Tone::Announce(driver, Tone::BrightnessTag);
    }
}
