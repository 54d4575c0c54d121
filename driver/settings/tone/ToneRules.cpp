// The change notices, indexing, guards and proxy questions of the brightness and contrast
// behaviours.
#include "settings/tone/ToneRules.h"

#include <algorithm>
#include <utility>

#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG TextEnhanceBrightnessMode = 1;

// The members and operations whose guarded operation runs on this thread.
thread_local std::vector<std::pair<const void*, int>> t_heldOperations;

}  // namespace

namespace Tone {

void NotifyPanel(SDK_DRIVERC& driver, LONG tag) {
    if (driver.PanelNoticesOn().load()) {
        driver.SendSettingsToPanel(tag, PaperPath::SettingsChangedCode);
    }
}

void Announce(SDK_DRIVERC& driver, LONG tag) {
    PaperPath::ClearPreference(driver);
    NotifyPanel(driver, tag);
}

const char* const* WindowIndexTags(SDK_DRIVERC& driver, bool perSide, LONG* count) {
    static const char* const names[] = {"Window"};
    const bool indexed = perSide || driver.IsMultiWindow();
    if (count != nullptr) {
        *count = indexed ? 1 : 0;
    }
    return indexed ? names : nullptr;
}

LONG StoredLong(SDKTagBaseC& tag, LONG element) {
    auto* typed = dynamic_cast<SDKTagLongC*>(&tag);
    return typed != nullptr ? typed->SDKTagLongC::GetLong(element) : 0;
}

LONG CurrentWindow(SDK_DRIVERC& driver) {
    return driver.Window.GetLong(0);
}

ReentryGuard::ReentryGuard(const void* owner, int operation)
    : owner_(owner), operation_(operation) {
    const std::pair<const void*, int> key{owner, operation};
    if (std::find(t_heldOperations.begin(), t_heldOperations.end(), key) ==
        t_heldOperations.end()) {
        t_heldOperations.push_back(key);
        taken_ = true;
    }
}

ReentryGuard::~ReentryGuard() {
    if (taken_) {
        const std::pair<const void*, int> key{owner_, operation_};
        const auto held = std::find(t_heldOperations.begin(), t_heldOperations.end(), key);
        if (held != t_heldOperations.end()) {
            t_heldOperations.erase(held);
        }
    }
}

PanelNoticesOff::PanelNoticesOff(SDK_DRIVERC& driver)
    : driver_(driver), saved_(driver.PanelNoticesOn().exchange(false)) {}

PanelNoticesOff::~PanelNoticesOff() {
    driver_.PanelNoticesOn().exchange(saved_);
}

bool OffersAsc(SDK_DRIVERC& driver) {
    return driver.ModelFeatures().m_AscBrightness.bOffered;
}

bool IsAEAdjustmentActive(SDK_DRIVERC& driver) {
    return driver.ModelFeatures().m_AEAdjustment.bOffered && driver.BrightnessAuto.GetLong(0) != 0;
}

bool IsTextEnhanceBrightnessActive(SDK_DRIVERC& driver) {
    return driver.GetTextEnhancedMode() == TextEnhanceBrightnessMode &&
           driver.FilterTextEnhanced.GetLong(0) != 0 && driver.IsImageType(Bitonal);
}

bool UsesTextEnhanceMode2Or3(SDK_DRIVERC& driver) {
    if (driver.FilterTextEnhancedEx.GetLong(0) == 0) {
        return false;
    }
    const LONG mode = driver.FilterTextEnhancedMode.GetLong(0);
    return mode == 2 || mode == 3;
}

}  // namespace Tone
