// The brightness and contrast proxies and the text-enhancement brightness and contrast.
#include "settings/tone/ToneProxyBehaviours.h"

#include "object/SDK_DRIVERC.h"

namespace {

// Routes reads, checks and sets of two proxy settings to the tag that carries brightness or
// contrast at that moment, and gives the scanner its text-enhancement values. The target is looked
// up afresh on each call, so a change of mode, filter or image type between two calls can move a
// proxy to another tag. Brightness uses one lookup for reads and sets, with an exception for the
// panel's prescan; a contrast set makes its own choice and reports to the panel itself.
constexpr LONG AdvancedTextEnhancement = 1;

LONG TextEnhanceMode(SDK_DRIVERC& driver) {
    return driver.FilterTextEnhancedMode.GetLong(0);
}

bool TextEnhanceOn(SDK_DRIVERC& driver) {
    return driver.FilterTextEnhancedEx.GetLong(0) != 0;
}

}  // namespace

// ---- BrightnessEx ----

SDKTagBaseC& BrightnessExC::Target(bool forSet) {
    SDK_DRIVERC& driver = *pDriver;
    // The order matters where several conditions hold: once the exposure adjustment is active,
    // text enhancement and the ASC filter are not asked.
    if (Tone::IsAEAdjustmentActive(driver)) {
        return driver.AEAdjustment;
    }
    if (Tone::IsTextEnhanceBrightnessActive(driver)) {
        return driver.TextEnhanceBrightness;
    }
    if (driver.FilterAsc.GetLong(0) != 0) {
        return driver.FilterAscBrightness;
    }
    // Only a set is diverted during the prescan; a read still answers from BrightnessManualFront.
    if (forSet && driver.InPanelPrescan()) {
        return driver.Brightness;
    }
    return driver.BrightnessManualFront;
}

bool BrightnessExC::IsEnabled() {
    return Target(false).IsEnabled();
}

SDKChoicePtrC BrightnessExC::GetChoice() {
    return Target(false).GetChoice();
}

SDKLongC BrightnessExC::GetDisabledValue() {
    return Target(false).GetDisabledLong();
}

LONG BrightnessExC::GetLong(LONG element) {
    return Target(false).GetLong(element);
}

void BrightnessExC::SetLong(LONG element, LONG value) {
    Target(true).SetLong(element, value);
}

const char* BrightnessExC::GetValueText(LONG element, LONG mask) {
    if (IsEnabled()) {
        return SDKTagLongC::GetValueText(element, mask);
    }
    return AutoText();
}

// ---- ContrastEx ----

SDKTagBaseC& ContrastExC::Target() {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.IsImageType(Tone::Bitonal) && Tone::UsesTextEnhanceMode2Or3(driver)) {
        return driver.TextEnhanceContrast;
    }
    return driver.ContrastManualUser;
}

bool ContrastExC::IsEnabled() {
    return Target().IsEnabled();
}

SDKChoicePtrC ContrastExC::GetChoice() {
    return Target().GetChoice();
}

SDKLongC ContrastExC::GetDisabledValue() {
    return Target().GetDisabledLong();
}

LONG ContrastExC::GetLong(LONG element) {
    return Target().GetLong(element);
}

// The set's target leaves out the image type: in modes 2 and 3 the text-enhancement contrast
// is set whatever the image.
void ContrastExC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    // Both readings go through the proxy's own GetLong, so setting the value already in force
    // sends no notice.
    const bool changed = Tone::Changes([&] { return Member().GetLong(element); },
                                       [&] {
                                           // The guard ends with this lambda, so the notices have
                                           // their earlier state back before NotifyPanel below,
                                           // which sends nothing while they are off.
                                           const Tone::PanelNoticesOff quiet(driver);
                                           if (Tone::UsesTextEnhanceMode2Or3(driver)) {
                                               driver.TextEnhanceContrast.SetLong(element, value);
                                           } else if (driver.InPanelPrescan()) {
                                               driver.Contrast.SetLong(element, value);
                                           } else {
                                               driver.ContrastManualUser.SetLong(element, value);
                                           }
                                       });
    if (changed) {
        Tone::NotifyPanel(driver, Tone::ContrastTag);
    }
}

const char* ContrastExC::GetValueText(LONG element, LONG mask) {
    if (IsEnabled()) {
        return SDKTagLongC::GetValueText(element, mask);
    }
    return AutoText();
}

// ---- Text-enhancement brightness and contrast ----

bool TextEnhanceBrightnessC::IsEnabled() {
    SDK_DRIVERC& driver = *pDriver;
    const LONG mode = TextEnhanceMode(driver);
    return TextEnhanceOn(driver) && mode >= 1 && mode <= 3;
}

LONG TextEnhanceBrightnessC::GetScannerValue() {
    const LONG value = Member().GetLong(0);
    if (TextEnhanceMode(*pDriver) == AdvancedTextEnhancement) {
        // The product is formed before the truncating division: 1 gives 50 - 0 = 50, 128 gives 50
        // - 12827 / 255 = 0, and 255 gives 50 - 25654 / 255 = -50. A factor of 100 would stop at
        // -49.
        return 50 - (value - 1) * 101 / 255;
    }
    return value;
}

bool TextEnhanceContrastC::IsEnabled() {
    SDK_DRIVERC& driver = *pDriver;
    const LONG mode = TextEnhanceMode(driver);
    // Mode 1 is left out here, although it does enable the text-enhancement brightness.
    return TextEnhanceOn(driver) && (mode == 2 || mode == 3);
}

LONG TextEnhanceContrastC::GetScannerValue() {
    return Member().GetLong(0);
}
