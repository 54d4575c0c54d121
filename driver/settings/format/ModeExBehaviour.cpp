// The combined scan mode.
#include "settings/format/ModeExBehaviour.h"

#include <algorithm>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "capabilities/SDKCapabilityTable.h"
#include "capabilities/SDKPropertyTableC.h"
#include "object/SDK_DRIVERC.h"
#include "settings/behaviours/DisableTagsBehaviour.h"
#include "settings/format/ImageFormatBehaviours.h"
#include "settings/tone/ToneRules.h"

namespace {

using namespace ModeExValue;

// ModeLimit's bits that remove an image type.
constexpr LONG LimitBitonal = 0x1;
constexpr LONG LimitGrey = 0x80;
constexpr LONG LimitColour = 0x800000;
// The running driver dialog's flag that keeps grey and colour out of the list.
constexpr DWORD DialogBitonalOnly = 0x1;

// These two are values of FilterTextEnhancedMode, not flags of a ModeEx value; SetLong and GetLong
// translate between them.
constexpr LONG HiSpeedMode = 2;
constexpr LONG AdvancedIIMode = 3;

// The number of halftones of the capability table: its consecutive text keys from 1050. A
// table without them still has the plain bitonal mode, as Dither offers "None" alone then.
LONG HalftoneCount(const SDKPropertyTableC& table) {
    // Counting stops at the first missing key, so texts at 1050, 1051 and 1053 count as 2 and the
    // last is not offered.
    LONG count = 0;
    for (LONG key = FirstHalftoneKey; key <= LastHalftoneKey; ++key) {
        if (table.GetAscii(SDKCapabilityTextKeyBit | key, nullptr) == nullptr) {
            break;
        }
        ++count;
    }
    return std::max(count, LONG{1});
}

bool IsBitonalValue(LONG value) {
    return SamplesOf(value) == 1 && BitsOf(value) == 1;
}
bool IsGreyValue(LONG value) {
    return SamplesOf(value) == 1 && BitsOf(value) == 8;
}
// Bits are per sample, so 24-bit colour is 3 samples of 8: 0x380000 passes here, 0x180000 is grey.
// A pair that none of the three tests accepts makes SetLong leave the samples and bits alone.
bool IsColourValue(LONG value) {
    return SamplesOf(value) == 3 && BitsOf(value) == 8;
}

}  // namespace

bool ModeExC::IsEnabled() {
    return pDriver->DisableTags.AllowsGroup(DisableTagsC::GroupScanMode);
}

// Reduces a value to its five function flags and drops those the model lacks; image type and
// halftone bits never come through. With 0x111000 on a model without m_TextEnhanced the result is
// 0, so SetLong and GetChoiceText treat it as plain bitonal.
LONG ModeExC::CountedFlags(LONG value) {
    const DriverCapabilityState& caps = pDriver->ModelFeatures();
    LONG counted = 0;
    const auto count = [&](LONG flag, bool offered) {
        if (offered && (value & flag) != 0) {
            counted |= flag;
        }
    };
    count(StandardText, caps.m_TextEnhanced.bOffered);
    count(HiSpeedText, caps.m_bHiSpeedTextEnhance);
    count(AdvancedTextII, caps.m_bTextEnhancedModeOffered);
    count(SmoothingGrey, caps.m_EnhancedColor[0].bOffered);
    count(SmoothingColour, caps.m_EnhancedColor[1].bOffered);
    return counted;
}

SDKChoicePtrC ModeExC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    const DriverCapabilityState& caps = driver.ModelFeatures();
    const std::unique_ptr<SDKPropertyTableC> table = driver.OpenPropertyTable();
    if (table == nullptr) {
        throw PIX_ERR_NOMEM;
    }
    const bool internal = driver.FilterEnhancedColorInternal.IsEnabled();
    bool bitonal = table->GetLong(1000, 0) != 0;
    const bool textListed = table->GetLong(1001, 0) != 0;
    const HWND dialog = driver.DialogWindow();
    // The flag counts only while the dialog handle still belongs to a window, so a handle left
    // from a closed dialog does not shorten the list.
    const bool bitonalOnly =
        dialog != nullptr && IsWindow(dialog) && (driver.DialogFlags() & DialogBitonalOnly) != 0;
    bool grey = !bitonalOnly && table->GetLong(1100, 0) != 0;
    bool colour = !bitonalOnly && table->GetLong(1200, 0) != 0;
    const LONG limit = driver.ModeLimit.GetLong(0);
    bitonal = bitonal && (limit & LimitBitonal) == 0;
    grey = grey && (limit & LimitGrey) == 0;
    colour = colour && (limit & LimitColour) == 0;
    // The list must not be empty, so bitonal comes back here even when ModeLimit has just removed
    // it or the table does not list it.
    if (!bitonal && !grey && !colour) {
        bitonal = true;
    }
    const bool standardTextKey = table->GetLong(4005, 0) != 0;
    const LONG halftones = HalftoneCount(*table);

    std::vector<SDKLongC> values;
    if (bitonal) {
        // Halftone 0 is the plain bitonal mode, 0x110000; halftone 3 becomes 0x110030.
        for (LONG halftone = 0; halftone < halftones; ++halftone) {
            values.emplace_back(WithHalftone(halftone));
        }
        // Standard text enhancement needs table keys 1001 and 4005 besides the model's capability;
        // the other two text modes depend on the model's flag alone.
        if (caps.m_TextEnhanced.bOffered && textListed && standardTextKey) {
            values.emplace_back(Bitonal | StandardText);
        }
        if (caps.m_bHiSpeedTextEnhance) {
            values.emplace_back(Bitonal | HiSpeedText);
        }
        if (caps.m_bTextEnhancedModeOffered) {
            values.emplace_back(Bitonal | AdvancedTextII);
        }
    }
    // Grey and colour smoothing share these two conditions, and each also needs its own
    // m_EnhancedColor entry below.
    const bool smoothing = internal && caps.m_ExtendedMode.bOffered;
    if (grey) {
        values.emplace_back(Grey);
        if (smoothing && caps.m_EnhancedColor[0].bOffered) {
            values.emplace_back(Grey | SmoothingGrey);
        }
    }
    if (colour) {
        values.emplace_back(Colour);
        if (smoothing && caps.m_EnhancedColor[1].bOffered) {
            values.emplace_back(Colour | SmoothingColour);
        }
    }
    if (values.empty()) {
        values.emplace_back(Bitonal);
    }
    // Read before the vector is moved from. It becomes the default: plain bitonal where bitonal is
    // listed, else grey, else colour.
    const LONG first = values.front();
    return new SDKChoiceListLongC(std::move(values), first, nullptr);
}

const char* ModeExC::GetChoiceText(LONG entry, LONG mask) {
    SDK_DRIVERC& driver = *pDriver;
    SDKChoicePtrC choice = GetChoice();
    const LONG value = static_cast<LONG>(choice->GetLong(entry));
    const LONG flags = CountedFlags(value);
    // Repacked to compare with Mode's own values: grey 0x180000 gives 0x108, colour 0x380000 gives
    // 0x308. If Mode has no such entry, modeEntry stays 0 and its first text is used.
    const LONG key = SamplesOf(value) << 8 | BitsOf(value);
    LONG modeEntry = 0;
    SDKChoicePtrC modes = driver.Mode.GetChoice();
    for (LONG index = 0; modes && index < modes->GetCount(); ++index) {
        if (static_cast<LONG>(modes->GetLong(index)) == key) {
            modeEntry = index;
            break;
        }
    }
    const auto modeText = [&] { return std::string(driver.Mode.GetChoiceText(modeEntry, mask)); };
    std::string text;
    if (IsBitonalValue(value)) {
        const LONG halftone = HalftoneOf(value);
        // Standard text enhancement is named by the first entry of FilterTextEnhancedMode and
        // hi-speed by its last, whatever the length of that list.
        if ((flags & StandardText) != 0) {
            text = driver.FilterTextEnhancedMode.GetChoiceText(0, mask);
        } else if ((flags & HiSpeedText) != 0) {
            SDKChoicePtrC textModes = driver.FilterTextEnhancedMode.GetChoice();
            text = driver.FilterTextEnhancedMode.GetChoiceText(textModes->GetCount() - 1, mask);
        } else if ((flags & AdvancedTextII) != 0) {
            text = Translate("Advanced Text Enhancement II");
        } else if (halftone != 0) {
            // Halftone 3 is named by the text at key 1053. Halftone 0 does not come here but takes
            // Mode's bitonal text.
            const char* name = driver.GetPropertyAscii(
                SDKCapabilityTextKeyBit | (FirstHalftoneKey + halftone), "");
            text = Translate(name);
        } else {
            text = modeText();
        }
    } else if (driver.FilterEnhancedColorInternal.IsEnabled() && (flags & SmoothingColour) != 0) {
        text = Translate("24-bit Smoothing Color");
    } else if (driver.FilterEnhancedColorInternal.IsEnabled() && (flags & SmoothingGrey) != 0) {
        text = Translate("256-level Smoothing Gray");
    } else {
        text = modeText();
    }
    // The string is local, so the caller gets the pointer to the kept text instead.
    return KeepText(TextKind::Choice, std::move(text));
}

LONG ModeExC::GetLong(LONG element) {
    // During a set the components change one after another, and composing from them would give a
    // mix of old and new. Readers get the whole new value until SetLong's mark is destroyed.
    if (m_bSetting.load()) {
        return m_lValueBeingSet.load();
    }
    SDK_DRIVERC& driver = *pDriver;
    const DriverCapabilityState& caps = driver.ModelFeatures();
    // One sample of 8 bits gives 0x100000 | 0x80000, which is Grey.
    LONG value = (driver.SamplesPerPixel.GetLong(element) & 0xF) << 20 |
                 (driver.BitsPerSample.GetLong(element) & 0xF) << 16;
    const bool internal = driver.FilterEnhancedColorInternal.IsEnabled();
    const bool smoothing = internal && caps.m_ExtendedMode.bOffered &&
                           driver.FilterEnhancedColorInternal.GetLong(element) != 0;
    if (driver.IsImageType(SDKImageBitonal)) {
        const LONG dither = ImageFormat::DitherValue(driver);
        const bool textOffered = caps.m_TextEnhanced.bOffered || caps.m_bHiSpeedTextEnhance ||
                                 caps.m_bTextEnhancedModeOffered;
        // A text flag is composed only with Dither at its first entry. With a halftone, or a text
        // that DitherValue does not find (0), text enhancement is not shown even when it is on.
        if (dither == ImageFormat::NoDither && textOffered &&
            driver.FilterTextEnhancedEx.GetLong(element) != 0 &&
            driver.FilterTextEnhanced.GetLong(element) != 0) {
            const LONG mode = driver.FilterTextEnhancedMode.GetLong(element);
            // Modes 0 to 2 share one flag; a mode outside 0 to 3 adds none.
            if (mode >= 0 && mode <= HiSpeedMode) {
                value |= StandardText;
            } else if (mode == AdvancedIIMode) {
                value |= AdvancedTextII;
            }
        }
        // A Dither text the list does not hold reads as no halftone.
        return value | (dither > 1 ? (dither - 1) << 4 : 0);
    }
    if (driver.IsImageType(SDKImageGrey)) {
        if (smoothing && caps.m_EnhancedColor[0].bOffered) {
            value |= SmoothingGrey;
        }
    } else if (smoothing && caps.m_EnhancedColor[1].bOffered) {
        value |= SmoothingColour;
    }
    return value;
}

void ModeExC::SetLong(LONG element, LONG value) {
    // Held for the whole method, so a set of ModeEx triggered by one of the component sets or by
    // the panel notices returns at once instead of starting over.
    const Tone::ReentryGuard guard(this);
    if (!guard.Taken()) {
        return;
    }
    SDK_DRIVERC& driver = *pDriver;
    const DriverCapabilityState& caps = driver.ModelFeatures();
    {
        // Changed components announce themselves through AnnounceComponentChange, which skips the
        // panel while notices are off. The inner block ends this before the two notices at the
        // end, which would otherwise fall into the quiet period.
        const Tone::PanelNoticesOff quiet(driver);
        // Clears the flag on every way out, exceptions included; if it stayed set, GetLong would
        // keep returning this value and ignore the settings.
        struct SettingMark {
            ModeExC& owner;
            ~SettingMark() { owner.m_bSetting = false; }
        } mark{*this};
        // The value is written before the flag, so a reader on another thread that sees the flag
        // set does not get the value of an earlier set.
        m_lValueBeingSet = value;
        m_bSetting = true;
        const bool internal = driver.FilterEnhancedColorInternal.IsEnabled();
        Store(element, value);
        const LONG flags = CountedFlags(value);
        bool smoothing = false;
        LONG smoothingFlag = 0;
        if (IsBitonalValue(value)) {
            driver.SamplesPerPixel.SetLong(element, 1);
            driver.BitsPerSample.SetLong(element, 1);
            SDKChoicePtrC dithers = driver.Dither.GetChoice();
            const LONG halftone = HalftoneOf(value);
            // The halftone is an index into Dither's list, with 0 as its first entry. One past the
            // end leaves Dither as it was, while the rest of the value is still applied.
            if (dithers && halftone < dithers->GetCount()) {
                const std::string name = dithers->GetAscii(halftone);
                driver.Dither.SetAscii(name.c_str());
            }
            LONG mode = 0;
            if ((flags & HiSpeedText) != 0) {
                mode = HiSpeedMode;
            } else if ((flags & StandardText) != 0) {
                mode = driver.GetTextEnhancedMode();
            } else if ((flags & AdvancedTextII) != 0) {
                mode = AdvancedIIMode;
            }
            const bool on = (flags & (HiSpeedText | StandardText | AdvancedTextII)) != 0;
            // Written for every bitonal value, so choosing a plain or halftone mode switches text
            // enhancement off. The mode is then left alone and keeps its last setting.
            driver.FilterTextEnhancedEx.SetLong(element, on ? 1 : 0);
            if (on) {
                driver.FilterTextEnhancedMode.SetLong(element, mode);
            }
        } else if (IsGreyValue(value) || IsColourValue(value)) {
            driver.SamplesPerPixel.SetLong(element, SamplesOf(value));
            driver.BitsPerSample.SetLong(element, BitsOf(value));
            smoothing = internal;
            // Only the flag belonging to the image type counts: 0x380002 turns smoothing on,
            // 0x380001 does not.
            smoothingFlag = IsColourValue(value) ? SmoothingColour : SmoothingGrey;
        }
        if (caps.m_ExtendedMode.bOffered) {
            const bool smoothed = smoothing && (flags & smoothingFlag) != 0;
            // Also reached for bitonal values, where smoothing is false, so changing to bitonal
            // writes 0. The write passes through FilterEnhancedColor to the source that
            // DocumentPlace selects.
            driver.FilterEnhancedColorInternal.SetLong(element, smoothed ? 1 : 0);
        }
    }
    // Sent once after all components are in place, even when the set changed nothing.
    Tone::NotifyPanel(driver, Tone::BrightnessTag);
    Tone::NotifyPanel(driver, Tone::ContrastTag);
}
