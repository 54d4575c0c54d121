// The combined scan mode ModeEx: one value for the image type, the halftone, the text
// enhancement and the colour smoothing, so that a dialog can offer them in one list.
//
// A value holds the samples per pixel in bits 20-23 and the bits per sample in bits 16-19;
// for a bitonal image the halftone (its Dither entry after "None") in bits 4-11, hi-speed text
// enhancement in 0x4000, advanced text enhancement II in 0x2000 and text enhancement in its
// standard mode in 0x1000; 256-level smoothing grey in 0x1, 24-bit smoothing colour in 0x2.
// A set sets the settings the value stands for; a read composes it from them.
#pragma once

#include <windows.h>

#include <atomic>

#include "settings/paper/PaperPathRules.h"

namespace ModeExValue {

constexpr LONG Bitonal = 0x110000;
constexpr LONG Grey = 0x180000;
constexpr LONG Colour = 0x380000;
constexpr LONG HiSpeedText = 0x4000;
constexpr LONG AdvancedTextII = 0x2000;
constexpr LONG StandardText = 0x1000;
constexpr LONG SmoothingGrey = 0x1;
constexpr LONG SmoothingColour = 0x2;
// The halftone keys of the capability table: 1050 "None" and the patterns after it.
constexpr LONG FirstHalftoneKey = 1050;
constexpr LONG LastHalftoneKey = 1099;

constexpr LONG SamplesOf(LONG value) {
    return (value >> 20) & 0xF;
}
constexpr LONG BitsOf(LONG value) {
    return (value >> 16) & 0xF;
}
constexpr LONG HalftoneOf(LONG value) {
    return (value >> 4) & 0xFF;
}
constexpr LONG WithHalftone(LONG halftone) {
    return Bitonal | halftone << 4;
}

}  // namespace ModeExValue

class ModeExC : public PaperBehaviourC<229, SDKTagLongC> {
public:
    // Withheld by a driver dialog that keeps group 1 (DisableTags).
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // The image types the capability table offers less those ModeLimit removes (bitonal when
    // none is left; only bitonal while a driver dialog runs with flag 0x1): for bitonal every
    // halftone and the text-enhancement modes the model offers, for grey and colour their
    // smoothing where the model offers it in this list. As many values as the table has
    // halftones (keys 1050 to 1099). PIX_ERR_NOMEM without a capability table.
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // The value being set while a set runs; else composed from the settings.
    LONG GetLong(LONG element) override;
    // Stores the value and sets the settings it stands for (parts the model does not offer are
    // left out; an unknown image type or a halftone beyond Dither's list sets nothing of it),
    // with the scan panel's notices held back until the end, when it hears of brightness and
    // contrast. A set inside a set on the same thread does nothing.
    void SetLong(LONG element, LONG value) override;

private:
    // The flags of `value` whose function the model offers.
    LONG CountedFlags(LONG value);
    // Written by SetLong on the application's thread; read by GetLong on whichever thread reads
    // the setting while the set runs.
    std::atomic<bool> m_bSetting{false};
    std::atomic<LONG> m_lValueBeingSet{0};
};
