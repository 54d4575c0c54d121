// The brightness and contrast of each side of the sheet and the user contrast the scan panel
// shows: an automatic half, a manual half and a composite per side (brightness -3 automatic,
// contrast 0 automatic), a switch that turns a separate back-side value on, and the user
// contrast. A front or user tag offers the choices, enabling and disabled value of its
// window-wide twin; a back tag is enabled while its switch holds 1 (the stored value, not the
// switch's own enabling) and then reads the front side's value while off. A change clears the
// selected user preference; none of them tells the scan panel (the window-wide tags do).
#pragma once

#include <windows.h>

#include "settings/tone/ToneRules.h"

namespace Tone {

// The tags the side tags follow.
enum class Twin {
    BrightnessManual,
    BrightnessAuto,
    Brightness,
    ContrastManual,
    ContrastAuto,
    Contrast,
    BrightnessManualFront,
    BrightnessAutoFront,
    BrightnessFront,
    ContrastManualFront,
    ContrastAutoFront,
    ContrastFront,
    BrightnessBackEnabled,
    ContrastBackEnabled,
};
SDKTagBaseC& TagOf(SDK_DRIVERC& driver, Twin twin);

}  // namespace Tone

// A plain side tag: stores as given, and a set or restore that changes what it reads clears the
// selected user preference.
template <size_t Position>
class SideToneC : public ToneBehaviourC<Position, SDKTagLongC> {
public:
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// A front (or user) tag that follows `Twin` in enabling, choices and disabled value.
template <size_t Position, Tone::Twin Twin>
class FrontToneC : public SideToneC<Position> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
};

// A back tag: enabled while the stored value of `Switch` is not 0, with the choices of `Twin`
// and, while disabled, the value of the front side's `Front`.
template <size_t Position, Tone::Twin Switch, Tone::Twin Twin, Tone::Twin Front>
class BackToneC : public SideToneC<Position> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
};

// A side's composite over its two halves: `Automatic` is the automatic value (-3 brightness,
// 0 contrast); brightness -2, -1 and 0 store the model's levels (capabilities 4001, 4002,
// 4003). Its text is "Auto" unless the manual halves are enabled.
template <size_t Position, bool Brightness, bool Back>
class SideCompositeC : public ToneBehaviourC<Position, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetValueText(LONG element, LONG mask) override;

private:
    SDKTagBaseC& AutomaticHalf();
    SDKTagBaseC& ManualHalf();
};

// The back-side brightness may be set apart: the model offers it, and neither the ASC filter
// and text enhancement (with the ASC filter) nor automatic brightness (without) nor a custom
// gamma is on. A test inside itself answers true.
class BrightnessBackEnabledC : public SideToneC<248> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 0; }
};

// The back-side contrast may be set apart while the model offers it and manual contrast is on.
class ContrastBackEnabledC : public SideToneC<255> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 0; }
};

// While off, the back manual brightness reads the text-enhancement brightness when text
// enhancement is on, else the front's.
class BrightnessManualBackC
    : public BackToneC<249, Tone::Twin::BrightnessBackEnabled, Tone::Twin::BrightnessManual,
                       Tone::Twin::BrightnessManualFront> {
public:
    SDKLongC GetDisabledValue() override;
};

class ContrastAutoUserC : public SideToneC<259> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 1; }
};

// 1 .. the kit's contrast maximum m, default (m + 1) / 2, also while disabled.
class ContrastManualUserC : public SideToneC<260> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
};

// The user contrast: 0 (automatic) only where the model's capability 4101 offers automatic
// contrast and ContrastAutoUser is on, else ContrastManualUser; a set assigns every element of
// the halves.
class ContrastUserC : public ToneBehaviourC<261, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetValueText(LONG element, LONG mask) override;
};

using BrightnessManualFrontC = FrontToneC<245, Tone::Twin::BrightnessManual>;
using BrightnessAutoFrontC = FrontToneC<246, Tone::Twin::BrightnessAuto>;
using BrightnessFrontC = SideCompositeC<247, true, false>;
using BrightnessAutoBackC = BackToneC<250, Tone::Twin::BrightnessBackEnabled,
                                      Tone::Twin::BrightnessAuto, Tone::Twin::BrightnessAutoFront>;
using BrightnessBackC = SideCompositeC<251, true, true>;
using ContrastManualFrontC = FrontToneC<252, Tone::Twin::ContrastManual>;
using ContrastAutoFrontC = FrontToneC<253, Tone::Twin::ContrastAuto>;
using ContrastFrontC = SideCompositeC<254, false, false>;
using ContrastManualBackC = BackToneC<256, Tone::Twin::ContrastBackEnabled,
                                      Tone::Twin::ContrastManual, Tone::Twin::ContrastManualFront>;
using ContrastAutoBackC = BackToneC<257, Tone::Twin::ContrastBackEnabled, Tone::Twin::ContrastAuto,
                                    Tone::Twin::ContrastAutoFront>;
using ContrastBackC = SideCompositeC<258, false, true>;

extern template class FrontToneC<245, Tone::Twin::BrightnessManual>;
extern template class FrontToneC<246, Tone::Twin::BrightnessAuto>;
extern template class FrontToneC<252, Tone::Twin::ContrastManual>;
extern template class FrontToneC<253, Tone::Twin::ContrastAuto>;
extern template class BackToneC<249, Tone::Twin::BrightnessBackEnabled,
                                Tone::Twin::BrightnessManual, Tone::Twin::BrightnessManualFront>;
extern template class BackToneC<250, Tone::Twin::BrightnessBackEnabled, Tone::Twin::BrightnessAuto,
                                Tone::Twin::BrightnessAutoFront>;
extern template class BackToneC<256, Tone::Twin::ContrastBackEnabled, Tone::Twin::ContrastManual,
                                Tone::Twin::ContrastManualFront>;
extern template class BackToneC<257, Tone::Twin::ContrastBackEnabled, Tone::Twin::ContrastAuto,
                                Tone::Twin::ContrastAutoFront>;
extern template class SideCompositeC<247, true, false>;
extern template class SideCompositeC<251, true, true>;
extern template class SideCompositeC<254, false, false>;
extern template class SideCompositeC<258, false, true>;
