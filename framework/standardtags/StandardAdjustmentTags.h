// Standard tags of brightness and contrast. Each setting is three tags: the automatic tag
// (1 = automatic), the manual tag (the level), and the combined ISIS tag, which stores nothing
// of its own and reads and writes the other two. The combined tag shows the automatic setting
// as one value of its range: -3 for brightness, 0 for contrast; brightness also takes -2, -1
// and 0, which the manual tag turns into the model's three stored levels.
#pragma once

#include "standardtags/SDKStandardTagC.h"

// What differs between brightness and contrast.
struct SDKBrightnessSetting {
    static constexpr SDKNamedTag Automatic = SDKNamedTag::BrightnessAuto;
    static constexpr SDKNamedTag Manual = SDKNamedTag::BrightnessManual;
    static constexpr SDKNamedTag Combined = SDKNamedTag::Brightness;
    static constexpr WORD CombinedId = 0x0502;
    static constexpr LONG AutomaticValue = -3;
    // The lowest value of the combined tag when automatic is not offered.
    static constexpr LONG LowestValue = -2;
    static constexpr bool MapsSpecialLevels = true;
    static LONG AutomaticMaximum(const SDKCapabilitiesC& capabilities);
    static LONG Maximum(const SDKCapabilitiesC& capabilities);
    static LONG ManualDefault(const SDKCapabilitiesC& capabilities);
    static bool AutomaticExists(const SDKCapabilitiesC& capabilities, int imageType);
};

struct SDKContrastSetting {
    static constexpr SDKNamedTag Automatic = SDKNamedTag::ContrastAuto;
    static constexpr SDKNamedTag Manual = SDKNamedTag::ContrastManual;
    static constexpr SDKNamedTag Combined = SDKNamedTag::Contrast;
    static constexpr WORD CombinedId = 0x0501;
    static constexpr LONG AutomaticValue = 0;
    static constexpr LONG LowestValue = 1;
    static constexpr bool MapsSpecialLevels = false;
    static LONG AutomaticMaximum(const SDKCapabilitiesC& capabilities);
    static LONG Maximum(const SDKCapabilitiesC& capabilities);
    static LONG ManualDefault(const SDKCapabilitiesC& capabilities);
    static bool AutomaticExists(const SDKCapabilitiesC& capabilities, int imageType);
};

// 1: the setting is automatic. Offered 0 up to the model's automatic maximum.
template <class Setting>
class SDKTagAutoAdjustmentC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return true; }
    // The user may switch between automatic and manual: the application's modifications of the
    // combined tag leave both, and the current image has the automatic setting.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;

private:
    bool AdmittedByCombinedTag();
    bool ImageHasAutomatic();

    // Set while IsEnabled builds the manual choice, which asks this tag again.
    bool m_bBuilding = false;
    bool m_bReentered = false;
};

// The manual level, 1 up to the model's maximum; offered while the setting is not automatic.
template <class Setting>
class SDKTagManualAdjustmentC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return true; }
    bool IsEnabled() override;
    // The combined tag's modifications apply.
    SDKChoicePtrC GetChoice() override;
    // Brightness only: 0, -2 and -1 store the model's levels for them.
    void SetLong(LONG element, LONG value) override;
    SDKLongC GetDisabledValue() override;
};

template <class Setting>
class SDKTagAdjustmentC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return Setting::CombinedId; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    // The automatic value reads "Auto" (translated).
    const char* GetValueText(LONG element, LONG mask) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // The operation this class adds: "Auto" sets the automatic value at element `element`;
    // any other text is SetValueTextEx(element as the mask, text, entry).
    virtual void SetValueTextAuto(LONG element, const char* text, LONG entry);
};

using SDKTagBrightnessAutoC = SDKTagAutoAdjustmentC<SDKBrightnessSetting>;
using SDKTagBrightnessManualC = SDKTagManualAdjustmentC<SDKBrightnessSetting>;
using SDKTagBrightnessC = SDKTagAdjustmentC<SDKBrightnessSetting>;
using SDKTagContrastAutoC = SDKTagAutoAdjustmentC<SDKContrastSetting>;
using SDKTagContrastManualC = SDKTagManualAdjustmentC<SDKContrastSetting>;
using SDKTagContrastC = SDKTagAdjustmentC<SDKContrastSetting>;

extern template class SDKTagAutoAdjustmentC<SDKBrightnessSetting>;
extern template class SDKTagAutoAdjustmentC<SDKContrastSetting>;
extern template class SDKTagManualAdjustmentC<SDKBrightnessSetting>;
extern template class SDKTagManualAdjustmentC<SDKContrastSetting>;
extern template class SDKTagAdjustmentC<SDKBrightnessSetting>;
extern template class SDKTagAdjustmentC<SDKContrastSetting>;
