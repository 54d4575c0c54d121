// The standard brightness and contrast tags.
#include "standardtags/StandardAdjustmentTags.h"

#include <cstring>

namespace {

// Implements automatic, manual and combined tags once as templates, with the differences between
// brightness and contrast supplied by a setting type. A value set on the combined tag either
// switches the automatic tag on, or switches it off and goes to the manual tag; reading takes the
// same path back. The modifications an application makes to the combined tag also steer the other
// two. Since the automatic tag has to look at the manual choice to know whether it is enabled, and
// that can lead back to the automatic tag, two flags break the circle.
constexpr const char* AutomaticText = "Auto";

// Sets a flag for a scope and clears it and a companion mark when the scope ends.
class BuildingScope {
public:
    BuildingScope(bool& building, bool& reentered) : m_Building(building), m_Reentered(reentered) {
        m_Building = true;
    }
    // Runs on an exception too, so a failed manual choice cannot leave the automatic tag reporting
    // itself as disabled for good.
    ~BuildingScope() {
        m_Building = false;
        m_Reentered = false;
    }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;

private:
    bool& m_Building;
    bool& m_Reentered;
};

SDKTagLongC& LongTag(SDKTagBaseC& tag) {
    auto* typed = dynamic_cast<SDKTagLongC*>(&tag);
    if (typed == nullptr) {
        // A tag registered under one of these names but of another type is a programming error, so
        // it is thrown rather than returned as null.
        throw PIX_ERR_SOFTWARE;
    }
    return *typed;
}

}  // namespace

// ---- The two settings ----

LONG SDKBrightnessSetting::AutomaticMaximum(const SDKCapabilitiesC& capabilities) {
    return capabilities.m_BrightnessAutoMax;
}
LONG SDKBrightnessSetting::Maximum(const SDKCapabilitiesC& capabilities) {
    return capabilities.m_BrightnessMax;
}
LONG SDKBrightnessSetting::ManualDefault(const SDKCapabilitiesC& capabilities) {
    return capabilities.m_BrightnessDefault;
}
bool SDKBrightnessSetting::AutomaticExists(const SDKCapabilitiesC& capabilities, int imageType) {
    return capabilities.m_bAutoBrightness[imageType];
}

LONG SDKContrastSetting::AutomaticMaximum(const SDKCapabilitiesC& capabilities) {
    return capabilities.m_ContrastAutoMax;
}
LONG SDKContrastSetting::Maximum(const SDKCapabilitiesC& capabilities) {
    return capabilities.m_ContrastMax;
}
LONG SDKContrastSetting::ManualDefault(const SDKCapabilitiesC& capabilities) {
    // The middle of the range, rounded up: a maximum of 255 gives 128, one of 9 gives 5.
    return (LONG{capabilities.m_ContrastMax} + 1) / 2;
}
bool SDKContrastSetting::AutomaticExists(const SDKCapabilitiesC& capabilities, int imageType) {
    return capabilities.m_bAutoContrast[imageType];
}

// ---- Automatic tag ----

template <class Setting>
bool SDKTagAutoAdjustmentC<Setting>::IsEnabled() {
    // Reached when the manual choice being built below asks for this tag. Answering at once ends
    // the recursion, and the mark makes GetDisabledValue return 0, a value with which the manual
    // tag counts as enabled.
    if (m_bBuilding) {
        m_bReentered = true;
        return false;
    }
    return AdmittedByCombinedTag() && ImageHasAutomatic();
}

template <class Setting>
bool SDKTagAutoAdjustmentC<Setting>::AdmittedByCombinedTag() {
    CNodeListManager<SDKRatC>* lists =
        LongTag(Required(Setting::Combined)).GetChoiceModifications();
    // Without modifications nothing is ruled out, and the manual choice need not be built.
    if (lists == nullptr) {
        return true;
    }
    const SDKRatC automatic(Setting::AutomaticValue, 1);
    if (lists->IsExcluded(automatic)) {
        return false;
    }
    SDKChoicePtrC manual;
    {
        // The scope covers only the building of the choice. `manual` is declared outside it
        // because its entries are read after the flags are cleared.
        BuildingScope building(m_bBuilding, m_bReentered);
        manual = Required(Setting::Manual).GetChoice();
    }
    // A single entry may be a level the modifications really leave or one they reject. Checking it
    // against the lists tells the two apart; if it is rejected there is no manual level to switch
    // to.
    if (manual->GetCount() == 1) {
        const SDKRatC only(manual->GetLong(0), 1);
        if (lists->IsExcluded(only) || (lists->HasAllowed() && !lists->IsAllowed(only))) {
            return false;
        }
    }
    // An allowed list admits only what it names, so the automatic value has to be in it.
    return !lists->HasAllowed() || lists->IsAllowed(automatic);
}

template <class Setting>
bool SDKTagAutoAdjustmentC<Setting>::ImageHasAutomatic() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    const LONG samples = RequiredValue(SDKNamedTag::SamplesPerPixel);
    const LONG bits = RequiredValue(SDKNamedTag::BitsPerSample);
    // The same layout as the low 16 bits of a mode: 1 sample of 8 bits gives 0x108, 3 samples of 8
    // bits give 0x308.
    const LONG format = samples * 256 + bits;
    if (format == 0x101) {
        return Setting::AutomaticExists(capabilities, SDKImageBitonal);
    }
    if (format < 0x300) {
        // A palette image has one sample but is judged by the colour setting, provided the model
        // has one of the two low-depth colour capabilities.
        const bool palette = (capabilities.m_bColor2Or4Bit || capabilities.m_bColor1Bit) &&
                             RequiredValue(SDKNamedTag::PhotoMetric) == 3;
        return Setting::AutomaticExists(capabilities, palette ? SDKImageColour : SDKImageGrey);
    }
    return Setting::AutomaticExists(capabilities, SDKImageColour);
}

template <class Setting>
SDKChoicePtrC SDKTagAutoAdjustmentC<Setting>::GetChoice() {
    const LONG maximum = Setting::AutomaticMaximum(Capabilities());
    // The maximum is the default as well: with 1 both states are offered and automatic is preset,
    // with 0 only manual remains.
    return RangeOf(0, maximum, 1, maximum);
}

template <class Setting>
SDKLongC SDKTagAutoAdjustmentC<Setting>::GetDisabledValue() {
    // Must come first: while the manual choice is being built, the answer is 0 whatever the
    // modifications say.
    if (m_bReentered) {
        return 0;
    }
    CNodeListManager<SDKRatC>* lists =
        LongTag(Required(Setting::Combined)).GetChoiceModifications();
    if (lists == nullptr) {
        return 1;
    }
    const SDKRatC automatic(Setting::AutomaticValue, 1);
    // An exclusion wins over an allowed list. With exclusions that do not name the automatic
    // value, the result is 1.
    if (lists->IsExcluded(automatic)) {
        return 0;
    }
    if (lists->HasAllowed()) {
        return lists->IsAllowed(automatic) ? 1 : 0;
    }
    return 1;
}

// ---- Manual tag ----

template <class Setting>
bool SDKTagManualAdjustmentC<Setting>::IsEnabled() {
    // The manual level counts only while automatic is off; the combined tag therefore clears
    // automatic before it sets a level.
    return RequiredValue(Setting::Automatic) != 1;
}

template <class Setting>
SDKChoicePtrC SDKTagManualAdjustmentC<Setting>::GetChoice() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    // The range starts at 1, so the special values -2, -1 and 0 are not offered here; SetLong
    // replaces them before anything is stored.
    return new SDKChoiceRangeC(SDKRatC(1, 1), SDKRatC(Setting::Maximum(capabilities), 1),
                               SDKRatC(1, 1), SDKRatC(Setting::ManualDefault(capabilities), 1), 1,
                               LongTag(Required(Setting::Combined)).GetChoiceModifications());
}

template <class Setting>
void SDKTagManualAdjustmentC<Setting>::SetLong(LONG element, LONG value) {
    // Compiled for brightness only; contrast stores its value unchanged. After -2 has been set,
    // reading gives the model's level for it, not -2. The value -1 stores the same level that
    // ManualDefault returns.
    if constexpr (Setting::MapsSpecialLevels) {
        const SDKCapabilitiesC& capabilities = Capabilities();
        if (value == 0) {
            value = capabilities.m_BrightnessZero;
        } else if (value == -2) {
            value = capabilities.m_BrightnessMinus2;
        } else if (value == -1) {
            value = capabilities.m_BrightnessDefault;
        }
    }
    SDKTagLongC::SetLong(element, value);
}

template <class Setting>
SDKLongC SDKTagManualAdjustmentC<Setting>::GetDisabledValue() {
    return Setting::ManualDefault(Capabilities());
}

// ---- Combined tag ----

template <class Setting>
SDKChoicePtrC SDKTagAdjustmentC<Setting>::GetChoice() {
    SDKChoicePtrC automatic = Required(Setting::Automatic).GetChoice();
    // In this case the automatic value is the only one offered, and the manual tag is not asked.
    if (automatic->GetLong(0xFFFF) != 0) {
        return OneValue(Setting::AutomaticValue);
    }
    SDKChoicePtrC manual = Required(Setting::Manual).GetChoice();
    // The automatic tag's default decides first; the manual default counts only if automatic is
    // not preset.
    const LONG defaultValue = automatic->GetLongDefault(0) == 1 ? Setting::AutomaticValue
                                                                : LONG{manual->GetLongDefault(0)};
    // The range is one step longer at its lower end when automatic can be chosen: brightness
    // starts at -3 instead of -2, contrast at 0 instead of 1.
    const LONG minimum =
        automatic->GetLong(0xFFFE) == 1 ? Setting::AutomaticValue : Setting::LowestValue;
    return RangeOf(minimum, Setting::Maximum(Capabilities()), 1, defaultValue);
}

template <class Setting>
LONG SDKTagAdjustmentC<Setting>::GetLong(LONG element) {
    if (Required(Setting::Automatic).GetLong(element) == 1) {
        return Setting::AutomaticValue;
    }
    return Required(Setting::Manual).GetLong(element);
}

template <class Setting>
void SDKTagAdjustmentC<Setting>::SetLong(LONG element, LONG value) {
    SDKTagBaseC& automatic = Required(Setting::Automatic);
    // The manual level is not written here. For contrast the value 0 takes this path, while for
    // brightness 0 goes on to the manual tag, which maps it.
    if (value == Setting::AutomaticValue) {
        automatic.SetLong(element, 1);
        return;
    }
    automatic.SetLong(element, 0);
    Required(Setting::Manual).SetLong(element, value);
}

template <class Setting>
const char* SDKTagAdjustmentC<Setting>::GetValueText(LONG element, LONG) {
    if (GetLong(element) == Setting::AutomaticValue) {
        return KeepTranslation(TextKind::Value, AutomaticText);
    }
    return SDKTagLongC::GetValueText(element, 0);
}

template <class Setting>
const char* SDKTagAdjustmentC<Setting>::GetChoiceText(LONG entry, LONG mask) {
    if (EntryValue(entry) == Setting::AutomaticValue) {
        return ChoiceWord(AutomaticText);
    }
    return SDKTagLongC::GetChoiceText(entry, mask);
}

template <class Setting>
void SDKTagAdjustmentC<Setting>::SetValueTextAuto(LONG element, const char* text, LONG entry) {
    // Refused before the comparison below reads the text.
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    // The comparison is with the translated word, the same one GetValueText shows, so a text read
    // from the tag can be set again in the same language.
    if (Translate(AutomaticText) == text) {
        SetLong(element, Setting::AutomaticValue);
        return;
    }
    SetValueTextEx(element, text, entry);
}

// The member templates are defined in this file and the header declares these instances extern, so
// a further setting needs its lines in both places.
template class SDKTagAutoAdjustmentC<SDKBrightnessSetting>;
template class SDKTagAutoAdjustmentC<SDKContrastSetting>;
template class SDKTagManualAdjustmentC<SDKBrightnessSetting>;
template class SDKTagManualAdjustmentC<SDKContrastSetting>;
template class SDKTagAdjustmentC<SDKBrightnessSetting>;
template class SDKTagAdjustmentC<SDKContrastSetting>;
