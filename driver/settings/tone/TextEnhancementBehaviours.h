// Text enhancement: the switch an application sees (FilterTextEnhancedEx), the simple switch
// of the dialogs (FilterTextEnhanced), the mode (0 "Text Enhanced", 1 "Advanced Text
// Enhancement", 2 "Hi-Speed Text Enhancement", 3 "Advanced Text Enhancement II") and the
// dialogs' mode list with -1 "None" for off (FilterTextEnhancedModeDlg).
//
// On a model without exposure adjustment and ASC filter, text enhancement is the automatic
// brightness: the switch reads and sets BrightnessAuto. The standard mode, the one that
// switching text enhancement on selects, is the setting "TextEnhancedMode" of setscan.ini.
#pragma once

#include <windows.h>

#include "settings/tone/ToneRules.h"

namespace Tone {

// The text of a text-enhancement mode ("unknown" for a value that names none).
const char* TextEnhanceModeText(LONG mode);
// The model keeps a switch of its own for text enhancement (it offers exposure adjustment or
// the ASC filter); else the switch is the automatic brightness.
bool KeepsOwnTextEnhanceSwitch(SDK_DRIVERC& driver);

}  // namespace Tone

class FilterTextEnhancedExC : public ToneBehaviourC<194, SDKTagLongC> {
public:
    // Offered by the model (text enhancement or one of its two further modes); for an image
    // that is not bitonal, off on the scan thread while the scan works on its copy.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 0; }
    // Saved only where the model offers text enhancement with its own switch.
    bool IsSaveable() override;
    LONG GetLong(LONG element) override;
    // A change clears the selected preference; without a switch of its own the automatic
    // brightness is set too; the scan panel hears of brightness and contrast after every set.
    void SetLong(LONG element, LONG value) override;
};

class FilterTextEnhancedC : public ToneBehaviourC<195, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 0; }
    // 1 while text enhancement is on in any mode but hi-speed.
    LONG GetLong(LONG element) override;
    // Switching on from off selects the standard mode first.
    void SetLong(LONG element, LONG value) override;
};

class FilterTextEnhancedModeC : public ToneBehaviourC<196, SDKTagLongC> {
public:
    // The standard mode, then hi-speed (2) and advanced II (3) where the model offers them;
    // the standard mode alone on a model that offers neither.
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override { return 0; }
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class FilterTextEnhancedModeDlgC : public ToneBehaviourC<197, SDKTagLongC> {
public:
    // -1 (off, the default), the standard mode, then 3 and 2 where the model offers them.
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    SDKLongC GetDisabledValue() override { return 0; }
    // -1 while text enhancement is off, else the mode.
    LONG GetLong(LONG element) override;
    // A negative value switches text enhancement off and keeps the mode; any other sets the
    // mode and switches text enhancement on.
    void SetLong(LONG element, LONG value) override;
};
