// The change notices, indexing, guards and proxy questions of the brightness and contrast
// behaviours.
#include "settings/tone/ToneRules.h"

#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG TextEnhanceBrightnessMode = 1;

// The members and operations whose guarded operation runs on this thread, innermost last. Plain
// arrays: a thread-local object with a destructor would leave the thread's exit calling into
// the driver library after the application has unloaded it. A chain of guarded operations is a
// few deep; past the capacity an operation runs unguarded.
struct HeldOperation {
    const void* owner;
    int operation;
};
constexpr size_t HeldCapacity = 32;
thread_local HeldOperation t_held[HeldCapacity];
thread_local size_t t_heldCount = 0;

bool IsHeld(const void* owner, int operation) {
    for (size_t index = 0; index < t_heldCount; ++index) {
        if (t_held[index].owner == owner && t_held[index].operation == operation) {
            return true;
        }
    }
    return false;
}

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

ReentryGuard::ReentryGuard(const void* owner, int operation) {
    if (IsHeld(owner, operation)) {
        return;
    }
    taken_ = true;
    if (t_heldCount < HeldCapacity) {
        t_held[t_heldCount++] = {owner, operation};
        recorded_ = true;
    }
}

// Guards end in the reverse order of their taking, so the innermost record is this one.
ReentryGuard::~ReentryGuard() {
    if (recorded_ && t_heldCount > 0) {
        --t_heldCount;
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
