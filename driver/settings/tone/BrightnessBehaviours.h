// The window-wide brightness and contrast: the automatic switch and manual value of each, and
// the ISIS composites Brightness (-3 automatic) and Contrast (0 automatic) over them. The kit's
// standard classes join the halves; these classes add on which image types automatic
// brightness is offered, when manual contrast is offered, the copies into the front, back and
// user tags, the back window's reading of the back values, what the operation panel is sent and
// the change notices (the selected preference and the scan panel's 0x0502 or 0x0501).
//
// Values from the scan side are not taken over (IsSticky); the values are kept per window while
// the model keeps separate back values or scans with several windows.
#pragma once

#include <windows.h>

#include "settings/tone/ToneRules.h"
#include "standardtags/StandardAdjustmentTags.h"

// The shared rules of the six: not sticky, per window by the side flag of the setting.
template <size_t Position, class Base, bool Brightness>
class WindowToneC : public ToneBehaviourC<Position, Base> {
public:
    bool IsSticky() override { return false; }
    const char* const* GetIndexTags(LONG* count) override;
};

class BrightnessAutoC : public WindowToneC<50, SDKTagBrightnessAutoC, true> {
public:
    // The kit's test, then the model's record of the image type (for bitonal images under the
    // ASC filter, FilterAsc's enabling).
    bool IsEnabled() override;
    // The record's range when offered, else 0 alone.
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // A back window reads BrightnessAutoBack while the back brightness is on.
    LONG GetLong(LONG element) override;
    // Stores, copies into the first front or back window's side tag, announces a change and
    // sends the state to the operation panel.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // The operation panel's automatic-brightness switch and exposure, or its brightness byte,
    // where the model's panel takes them; a failing send is dropped.
    virtual void ApplyToDevice();
};

class BrightnessManualC : public WindowToneC<51, SDKTagBrightnessManualC, true> {
public:
    // Off under a custom gamma and while the brightness is automatic.
    bool IsEnabled() override;
    LONG GetLong(LONG element) override;
    // -2, -1 and 0 store the model's levels (capabilities 4001, 4002, 4003); the value goes into
    // the side tag of the first front or back window (window 0: the front, unless the model's
    // option word has bit 0x80). A set inside a set of the same member on the same thread is
    // refused and logged; other threads and drivers are not held back.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // The operation panel's brightness byte where its panel takes one, and the change notice
    // against `before`.
    virtual void ApplyToDevice(LONG before);
};

class BrightnessC : public WindowToneC<52, SDKTagBrightnessC, true> {
public:
    // The kit's choice; under a custom gamma, where the manual brightness takes no value, only
    // the automatic value where it is offered, else the value it reads (a manual value would be
    // taken and dropped).
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // The kit's text while the manual brightness is enabled, else "Auto".
    const char* GetValueText(LONG element, LONG mask) override;
};

class ContrastAutoC : public WindowToneC<53, SDKTagContrastAutoC, false> {
public:
    // 0 alone while the manual contrast is offered, else 1 alone.
    SDKChoicePtrC GetChoice() override;
    // Stores, copies into ContrastAutoUser for window 0 or 1, announces a change.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class ContrastManualC : public WindowToneC<54, SDKTagContrastManualC, false> {
public:
    // The application's switch, the custom gamma, the model's contrast capability of the image
    // type, and for bitonal images text enhancement, the ASC filter and the dither.
    bool IsEnabled() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class ContrastC : public WindowToneC<55, SDKTagContrastC, false> {
public:
    bool IsEnabled() override { return true; }
    SDKLongC GetDisabledValue() override { return 0; }
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// The exposure adjustment of automatic brightness, over the model's range: enabled while the
// model offers it and the brightness is automatic. The operation panel takes its byte where
// the model's panel has the exposure item; a change clears the selected preference and tells
// the scan panel the brightness.
class AEAdjustmentC : public ToneBehaviourC<191, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    void SetLong(LONG element, LONG value) override;
    // A restore inside a restore of the same member on the same thread applies nothing.
    void RestoreValue() override;
    virtual void ApplyToDevice(LONG before);
};

extern template class WindowToneC<50, SDKTagBrightnessAutoC, true>;
extern template class WindowToneC<51, SDKTagBrightnessManualC, true>;
extern template class WindowToneC<52, SDKTagBrightnessC, true>;
extern template class WindowToneC<53, SDKTagContrastAutoC, false>;
extern template class WindowToneC<54, SDKTagContrastManualC, false>;
extern template class WindowToneC<55, SDKTagContrastC, false>;
