// The colour treatments of a page: colour drop-out and colour emphasis (0 none, 1 red, 2 green,
// 3 blue, 4 the custom colour of DropOutRGB and DropOutRange), emboss enhancement, the combined
// ColorEffect (high word the effect setting's value, low word its ISIS number), the front and
// back twins of the window-wide settings and the transparency type.
//
// The twins keep no value: a set reaches the window-wide setting's front windows (mode 1) or
// back windows (mode 2) through the window-wide setter, a read reads it at the front or back
// window the current Window stands for. DropOut, ColorEmphasis, ColorEffect, DropOutRGB and
// DropOutRange keep one value per window.
#pragma once

#include <windows.h>

#include <cstddef>

#include "settings/paper/PaperPathRules.h"

namespace ColourRules {

constexpr LONG None = 0;
constexpr LONG Custom = 4;
constexpr LONG FrontWindows = 1;
constexpr LONG BackWindows = 2;

// A ColorEffect value: the effect setting's value in the high word, its number in the low word.
constexpr LONG EffectOf(LONG value, WORD tagNumber) {
    return static_cast<LONG>((static_cast<DWORD>(value) & 0xFFFF) << 16 | tagNumber);
}
constexpr WORD EffectTag(LONG effect) {
    return static_cast<WORD>(static_cast<DWORD>(effect) & 0xFFFF);
}
constexpr LONG EffectValue(LONG effect) {
    return static_cast<LONG>(static_cast<DWORD>(effect) >> 16);
}

}  // namespace ColourRules

// The settings that keep one value per window name Window as their index tag.
template <size_t Position, class Base>
class WindowIndexedBehaviourC : public PaperBehaviourC<Position, Base> {
public:
    const char* const* GetIndexTags(LONG* count) override {
        static const char* const names[] = {"Window"};
        if (count != nullptr) {
            *count = 1;
        }
        return names;
    }
};

class ColorEmphasisC : public WindowIndexedBehaviourC<210, SDKTagLongC> {
public:
    // Red, green or blue offered (the custom colour alone does not enable it).
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override { return 0; }
    // 0 while DropOut is set in the window: drop-out and emphasis never both read as active.
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class DropOutC : public WindowIndexedBehaviourC<213, SDKTagLongC> {
public:
    // The side of the current window offers drop-out (Window 0 and above: the front).
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override { return 0; }
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// The window-wide setting a twin mirrors (ColorEmphasis, DropOut or ColorEffect).
using TwinnedSetting = SDKTagBaseC& (*)(SDK_DRIVERC& driver);
namespace ColourRules {
SDKTagBaseC& EmphasisSetting(SDK_DRIVERC& driver);
SDKTagBaseC& DropOutSetting(SDK_DRIVERC& driver);
SDKTagBaseC& EffectSetting(SDK_DRIVERC& driver);
}  // namespace ColourRules

// A front or back twin (`Side` is ColourRules::FrontWindows or BackWindows) of a window-wide
// setting: the setting's enabling, choices and texts, its value at the side's window, and sets
// that reach every window of the side.
template <size_t Position, LONG Side, TwinnedSetting Setting>
class SideTwinC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

template <size_t Position, LONG Side>
using ColorEmphasisTwinC = SideTwinC<Position, Side, &ColourRules::EmphasisSetting>;

// DropOut's twins mirror its value, but offer their own side's drop-out.
template <size_t Position, LONG Side>
class DropOutTwinC : public SideTwinC<Position, Side, &ColourRules::DropOutSetting> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class ColorEffectTitleC : public PaperBehaviourC<216, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class ColorEffectC : public WindowIndexedBehaviourC<217, SDKTagLongC> {
public:
    // Withheld by DisableTags' colour-effect group while a driver dialog is open.
    bool IsEnabled() override;
    // 0, then the values the enabled effect settings offer besides their disabled value.
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override { return 0; }
    // The first effect setting that is not 0, in the order DropOut, ColorEmphasis,
    // EmbossEnhance, read in the current window; 0 when none is.
    LONG GetLong(LONG element) override;
    // Sets the three effect settings (each through its own set) for the value's setting and
    // value; any other number clears all three.
    void SetLong(LONG element, LONG value) override;
};

template <size_t Position, LONG Side>
using ColorEffectTwinC = SideTwinC<Position, Side, &ColourRules::EffectSetting>;

class EmbossEnhanceC : public PaperBehaviourC<220, SDKTagLongC> {
public:
    bool IsEnabled() override;
    bool IsSaveable() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
};

class DropOutRGBC : public WindowIndexedBehaviourC<221, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class DropOutRangeC : public WindowIndexedBehaviourC<222, SDKTagLongC> {
public:
    bool IsEnabled() override;
    // 6 .. 358 in steps of 2, 40 by default.
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class TransparencyTypeC : public PaperBehaviourC<223, SDKTagLongC> {
public:
    // Only in the scan-dialog mode with a bitonal image.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
};

using ColorEmphasisFrontC = ColorEmphasisTwinC<211, ColourRules::FrontWindows>;
using ColorEmphasisBackC = ColorEmphasisTwinC<212, ColourRules::BackWindows>;
using DropOutFrontC = DropOutTwinC<214, ColourRules::FrontWindows>;
using DropOutBackC = DropOutTwinC<215, ColourRules::BackWindows>;
using ColorEffectFrontC = ColorEffectTwinC<218, ColourRules::FrontWindows>;
using ColorEffectBackC = ColorEffectTwinC<219, ColourRules::BackWindows>;

extern template class SideTwinC<211, ColourRules::FrontWindows, &ColourRules::EmphasisSetting>;
extern template class SideTwinC<212, ColourRules::BackWindows, &ColourRules::EmphasisSetting>;
extern template class SideTwinC<214, ColourRules::FrontWindows, &ColourRules::DropOutSetting>;
extern template class SideTwinC<215, ColourRules::BackWindows, &ColourRules::DropOutSetting>;
extern template class DropOutTwinC<214, ColourRules::FrontWindows>;
extern template class DropOutTwinC<215, ColourRules::BackWindows>;
extern template class SideTwinC<218, ColourRules::FrontWindows, &ColourRules::EffectSetting>;
extern template class SideTwinC<219, ColourRules::BackWindows, &ColourRules::EffectSetting>;
