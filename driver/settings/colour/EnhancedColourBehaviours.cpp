// The enhanced-colour settings.
#include "settings/colour/EnhancedColourBehaviours.h"

#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG Flatbed = 1;

// Entry 1 gives the disabled value to both sources and to FilterEnhancedColorC, and the default to
// all but the flatbed. Entry 0 only counts towards IsOffered.
const RangeCapability& SecondCapability(SDK_DRIVERC& driver) {
    return driver.ModelFeatures().m_EnhancedColor[1];
}

}  // namespace

namespace EnhancedColour {

// Either entry is enough. ModeExC ties entry 0 to grey smoothing and entry 1 to colour smoothing,
// so a model with just one of them still has the settings.
bool IsOffered(SDK_DRIVERC& driver) {
    const DriverCapabilityState& caps = driver.ModelFeatures();
    return caps.m_EnhancedColor[0].bOffered || caps.m_EnhancedColor[1].bOffered;
}

}  // namespace EnhancedColour

// The image-type test is made here but not in FilterEnhancedColorC, so for a grey image that
// setting can be enabled while both per-source values are not.
template <size_t Position>
bool EnhancedColourSourceC<Position>::IsEnabled() {
    return EnhancedColour::IsOffered(*this->pDriver) && this->pDriver->IsImageType(SDKImageColour);
}

template <size_t Position>
SDKLongC EnhancedColourSourceC<Position>::GetDisabledValue() {
    return SecondCapability(*this->pDriver).lDisabled;
}

// The member bodies are defined in this file and the header declares both instantiations extern,
// so a further position needs a line in both places.
template class EnhancedColourSourceC<198>;
template class EnhancedColourSourceC<199>;

SDKChoicePtrC FilterEnhancedColorFeederC::GetChoice() {
    return ListOf({0, 1}, SecondCapability(*pDriver).lDefault);
}

SDKChoicePtrC FilterEnhancedColorFlatbedC::GetChoice() {
    // The flatbed default comes from its own model value, so it can differ from the feeder's.
    return ListOf({0, 1}, pDriver->ModelFeatures().m_lEnhancedColorValues[1]);
}

// ---- FilterEnhancedColor ----

SDKTagBaseC& FilterEnhancedColorC::SourceSetting() {
    // Looked up on every call, so after a change of DocumentPlace the same setting reads and
    // writes the other source's value.
    if (pDriver->DocumentPlace.GetLong(0) == Flatbed) {
        return pDriver->FilterEnhancedColorFlatbed;
    }
    return pDriver->FilterEnhancedColorFeeder;
}

bool FilterEnhancedColorC::IsEnabled() {
    return EnhancedColour::IsOffered(*pDriver);
}

SDKChoicePtrC FilterEnhancedColorC::GetChoice() {
    return ListOf({0, 1}, SecondCapability(*pDriver).lDefault);
}

SDKLongC FilterEnhancedColorC::GetDisabledValue() {
    return SecondCapability(*pDriver).lDisabled;
}

LONG FilterEnhancedColorC::GetLong(LONG element) {
    return SourceSetting().GetLong(element);
}

void FilterEnhancedColorC::SetLong(LONG element, LONG value) {
    // The source's own SetLong handles clearing the preference, so nothing is cleared here.
    SourceSetting().SetLong(element, value);
}

// ---- FilterEnhancedColorInternal ----

bool FilterEnhancedColorInternalC::IsEnabled() {
    return EnhancedColour::IsOffered(*pDriver);
}

SDKChoicePtrC FilterEnhancedColorInternalC::GetChoice() {
    return pDriver->FilterEnhancedColor.GetChoice();
}

SDKLongC FilterEnhancedColorInternalC::GetDisabledValue() {
    return pDriver->FilterEnhancedColor.GetDisabledLong();
}

LONG FilterEnhancedColorInternalC::GetLong(LONG element) {
    return pDriver->FilterEnhancedColor.GetLong(element);
}

void FilterEnhancedColorInternalC::SetLong(LONG element, LONG value) {
    pDriver->FilterEnhancedColor.SetLong(element, value);
}

// A set reaches a source through FilterEnhancedColor, which deals with the preference there. A
// restore is not forwarded, so it supplies the clearing step itself.
void FilterEnhancedColorInternalC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}
