// What the brightness and contrast behaviours share: the change notices (the selected user
// preference and the scan panel's brightness or contrast), the per-window indexing, the guards
// that keep a set or test from running inside itself, the "Auto" text, and the questions the
// proxies ask (exposure adjustment, text-enhancement brightness, text enhancement of modes 2 and
// 3).
#pragma once

#include <windows.h>

#include "IsisTagNumbers.h"
#include "settings/paper/PaperPathRules.h"

class SDK_DRIVERC;

namespace Tone {

constexpr LONG BrightnessTag = IsisTag::Brightness;
constexpr LONG ContrastTag = IsisTag::Contrast;
constexpr LONG AutomaticBrightness = -3;
constexpr LONG AutomaticContrast = 0;
constexpr LONG Bitonal = 0;

// The selected user preference no longer matches, and the scan panel hears of `tag` (0x0502
// brightness, 0x0501 contrast) while the driver's panel notices are on.
void Announce(SDK_DRIVERC& driver, LONG tag);
void NotifyPanel(SDK_DRIVERC& driver, LONG tag);

// The index tags of a brightness or contrast setting: Window while the model keeps that
// setting per scan side (`perSide`) or scans with several windows of a side, else none.
const char* const* WindowIndexTags(SDK_DRIVERC& driver, bool perSide, LONG* count);

// An element as stored, without the tag's rules (a back switch's own value, a side composite's
// halves); 0 for a tag that holds no long values.
LONG StoredLong(SDKTagBaseC& tag, LONG element = 0);

// The Window tag's value.
LONG CurrentWindow(SDK_DRIVERC& driver);

// Keeps an operation (`operation`, a number of the member's own) of one member from running
// inside itself on one thread, while the same member on another thread, or another member, is
// not held back. Taken at construction when this thread does not hold it yet (`Taken`); given
// back on every way out. Guards of one thread end in the reverse order of their taking (scoped
// objects).
class ReentryGuard {
public:
    explicit ReentryGuard(const void* owner, int operation = 0);
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    ~ReentryGuard();
    bool Taken() const { return taken_; }

private:
    bool taken_ = false;
    bool recorded_ = false;
};

// Switches the driver's panel notices off for a scope and gives them back the value they had,
// on every way out.
class PanelNoticesOff {
public:
    explicit PanelNoticesOff(SDK_DRIVERC& driver);
    PanelNoticesOff(const PanelNoticesOff&) = delete;
    PanelNoticesOff& operator=(const PanelNoticesOff&) = delete;
    ~PanelNoticesOff();

private:
    SDK_DRIVERC& driver_;
    bool saved_;
};

// The model offers the ASC filter (FilterAsc and its brightness).
bool OffersAsc(SDK_DRIVERC& driver);
// The exposure adjustment is offered and the brightness is automatic.
bool IsAEAdjustmentActive(SDK_DRIVERC& driver);
// The setting "TextEnhancedMode" is 1, text enhancement is on and the image is bitonal.
bool IsTextEnhanceBrightnessActive(SDK_DRIVERC& driver);
// Text enhancement is on in mode 2 or 3.
bool UsesTextEnhanceMode2Or3(SDK_DRIVERC& driver);

// A value changed by `step` when what `read` answers differs before and after it.
template <class Read, class Step>
bool Changes(Read read, Step step) {
    const LONG before = read();
    step();
    return read() != before;
}

}  // namespace Tone

// The base of the brightness and contrast behaviours: the paper path's helpers (stored values,
// value lists and ranges) with the "Auto" text.
template <size_t Position, class Base>
class ToneBehaviourC : public PaperBehaviourC<Position, Base> {
protected:
    const char* AutoText() { return this->KeepTranslation(SDKTagBaseC::TextKind::Value, "Auto"); }
    // The member's own read and set (through its checks).
    SDKTagBaseC& Member() { return *this; }
};
