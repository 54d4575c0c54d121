// The proxies BrightnessEx and ContrastEx, which hold no value of their own and forward every
// operation to the tag that carries the quantity now (the first row of their table that
// applies), and the brightness and contrast of text enhancement with the values the scanner is
// sent for them.
#pragma once

#include <windows.h>

#include "settings/tone/ToneRules.h"

// Forwards to the exposure adjustment (automatic brightness with the adjustment offered), the
// text-enhancement brightness (mode 1 on a bitonal image), the ASC filter's brightness, else the
// user's front manual brightness (Brightness while the scan panel's prescan runs, for a set).
class BrightnessExC : public ToneBehaviourC<192, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    // The plain text while enabled, else "Auto".
    const char* GetValueText(LONG element, LONG mask) override;

private:
    SDKTagBaseC& Target(bool forSet);
};

// Forwards to the text-enhancement contrast (modes 2 and 3 on a bitonal image) or the user's
// manual contrast. A set switches the driver's panel notices off while its target is set (they
// come back on every way out) and tells the scan panel the contrast once when it changed.
class ContrastExC : public ToneBehaviourC<193, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetValueText(LONG element, LONG mask) override;

private:
    SDKTagBaseC& Target();
};

// Enabled while text enhancement is on in modes 1 to 3; 1 .. 255, default and disabled 128.
class TextEnhanceBrightnessC : public ToneBehaviourC<203, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return RangeOf(1, 255, 1, 128); }
    SDKLongC GetDisabledValue() override { return 128; }
    // In mode 1, 1 .. 255 onto 50 .. -50 (128 gives 0); in other modes the value itself.
    virtual LONG GetScannerValue();
};

// Enabled while text enhancement is on in modes 2 and 3; 1 .. 255, default and disabled 128.
class TextEnhanceContrastC : public ToneBehaviourC<204, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return RangeOf(1, 255, 1, 128); }
    SDKLongC GetDisabledValue() override { return 128; }
    virtual LONG GetScannerValue();
};
