// The image-processing switches.
#include "settings/imaging/ImageProcessingBehaviours.h"

#include <string>
#include <utility>

#include "object/SDK_DRIVERC.h"
#include "settings/format/ImageFormatBehaviours.h"
#include "settings/tone/ToneRules.h"

namespace {

constexpr LONG CropDetectOn = 2;

}  // namespace

bool TagNotchEraseC::IsEnabled() {
    return pDriver->ModelFeatures().m_bNotchErase;
}

SDKChoicePtrC TagNotchEraseC::GetChoice() {
    return ListOf({0, 1});
}

SDKChoicePtrC MedianFilterC::GetChoice() {
    return ListOf({0, 1});
}

bool QorDeskewC::IsEnabled() {
    // The fast text enhancement rules deskew out unless the windows are sent with differing
    // settings. The state matters beyond this member: DeskewCompatible copies it, and Margin is
    // enabled only while QorDeskew reads 0.
    return pDriver->ModelFeatures().m_bDeskew &&
           (pDriver->IsSendingUnlikeWindows() || !pDriver->UsesHiSpeedTextEnhancement());
}

SDKChoicePtrC QorDeskewC::GetChoice() {
    return ListOf({0, 1});
}

// DeskewCompatible is a second name for QorDeskew. State, choice, disabled value, reads and writes
// are all passed on, so the two cannot disagree, and a rule changed in QorDeskew applies here too.
bool DeskewCompatibleC::IsEnabled() {
    return pDriver->QorDeskew.IsEnabled();
}

SDKChoicePtrC DeskewCompatibleC::GetChoice() {
    return pDriver->QorDeskew.GetChoice();
}

SDKLongC DeskewCompatibleC::GetDisabledValue() {
    return pDriver->QorDeskew.GetDisabledValue();
}

LONG DeskewCompatibleC::GetLong(LONG element) {
    return pDriver->QorDeskew.GetLong(element);
}

void DeskewCompatibleC::SetLong(LONG element, LONG value) {
    pDriver->QorDeskew.SetLong(element, value);
}

bool CropDetectC::IsEnabled() {
    return !pDriver->UsesHiSpeedTextEnhancement();
}

SDKChoicePtrC CropDetectC::GetChoice() {
    // The switch has the values 0 and 2; 1 is not offered.
    return ListOf({0, CropDetectOn});
}

SDKLongC CropDetectC::GetDisabledValue() {
    // While the fast text enhancement withholds this member, it reads as 2, so detection appears
    // to be on. The scan thread working on the tags' copies gets 0 instead; both conditions must
    // hold for that, so the same thread without working copies still gets 2.
    if (!pDriver->UsesHiSpeedTextEnhancement() || (IsOnScanThread() && UsesWorkingCopy())) {
        return 0;
    }
    return CropDetectOn;
}

SDKChoicePtrC CropMethodC::GetChoice() {
    // A single entry, so no other crop method can be chosen.
    return ListOf({0});
}

bool EdgeEmphasisC::IsEnabled() {
    return pDriver->ModelFeatures().m_EdgeEmphasis.bOffered &&
           !pDriver->UsesFastOrAdvancedTextEnhancement();
}

SDKChoicePtrC EdgeEmphasisC::GetChoice() {
    return ListOf({0, 1}, pDriver->ModelFeatures().m_lEdgeEmphasisValue);
}

bool EdgeEmphasisIntensityC::IsEnabled() {
    // Depends on the value of EdgeEmphasis, not on its enabled state, so the switch has to be on
    // before an intensity counts.
    return pDriver->EdgeEmphasis.GetLong(0) == 1;
}

SDKChoicePtrC EdgeEmphasisIntensityC::GetChoice() {
    const RangeCapability& range = pDriver->ModelFeatures().m_EdgeEmphasis;
    return RangeOf(range.lMin, range.lMax, 1, range.lDefault);
}

SDKLongC EdgeEmphasisIntensityC::GetDisabledValue() {
    // The range's default also serves as the disabled value, so switching the emphasis off shows
    // the default intensity and not the last one chosen.
    return pDriver->ModelFeatures().m_EdgeEmphasis.lDefault;
}

bool EdgeEmphasisExC::IsEnabled() {
    return pDriver->EdgeEmphasis.IsEnabled();
}

SDKChoicePtrC EdgeEmphasisExC::GetChoice() {
    const RangeCapability& range = pDriver->ModelFeatures().m_EdgeEmphasis;
    return RangeOf(range.lMin, range.lMax, 1, range.lDefault);
}

SDKLongC EdgeEmphasisExC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_EdgeEmphasis.lDefault;
}

LONG EdgeEmphasisExC::GetLong(LONG element) {
    // The value kept by this member's own Store is not read here. The answer comes from the two
    // separate members, or is the model's default while the emphasis is off.
    if (pDriver->EdgeEmphasis.GetLong(element) != 0) {
        return pDriver->EdgeEmphasisIntensity.GetLong(element);
    }
    return pDriver->ModelFeatures().m_EdgeEmphasis.lDefault;
}

void EdgeEmphasisExC::SetLong(LONG element, LONG value) {
    Store(element, value);
    // The switch goes before the intensity, which is enabled only while EdgeEmphasis is 1. Each
    // set turns the emphasis on, even one with the default value: setting 3 leaves EdgeEmphasis at
    // 1 and its intensity at 3. Switching off is done through EdgeEmphasis itself.
    pDriver->EdgeEmphasis.SetLong(element, 1);
    pDriver->EdgeEmphasisIntensity.SetLong(element, value);
}

bool FilterIncreaseThinLineC::IsEnabled() {
    return pDriver->ModelFeatures().m_IncreaseThinLine.bOffered;
}

SDKChoicePtrC FilterIncreaseThinLineC::GetChoice() {
    return ListOf({0, 1});
}

SDKChoicePtrC TagDeleteHoleC::GetChoice() {
    return ListOf({0, 1});
}

void TagDeleteHoleC::SetLong(LONG element, LONG value) {
    // A changed value no longer matches the selected preference, so the preference is cleared.
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

// As with DeskewCompatible, this is a view without a value of its own: each call here goes on to
// TextEnhanceContrast.
bool TextEnhanceContrastExtendedC::IsEnabled() {
    return pDriver->TextEnhanceContrast.IsEnabled();
}

SDKChoicePtrC TextEnhanceContrastExtendedC::GetChoice() {
    return pDriver->TextEnhanceContrast.GetChoice();
}

SDKLongC TextEnhanceContrastExtendedC::GetDisabledValue() {
    return pDriver->TextEnhanceContrast.GetDisabledLong();
}

LONG TextEnhanceContrastExtendedC::GetLong(LONG element) {
    return pDriver->TextEnhanceContrast.GetLong(element);
}

void TextEnhanceContrastExtendedC::SetLong(LONG element, LONG value) {
    pDriver->TextEnhanceContrast.SetLong(element, value);
}

bool FilterAscC::IsEnabled() {
    SDK_DRIVERC& driver = *pDriver;
    // The model and the image type are tested first, so the two reads below are made only for a
    // bitonal image on a model that offers the function.
    if (!Tone::OffersAsc(driver) || !driver.IsImageType(Tone::Bitonal)) {
        return false;
    }
    try {
        // Needs the text enhancement at 0 and no dithering; either one in use withholds this
        // member.
        return driver.FilterTextEnhancedEx.GetLong(0) == 0 &&
               ImageFormat::DitherValue(driver) == ImageFormat::NoDither;
    } catch (LONG) {
        return false;
    }
}

bool FilterAscC::IsSaveable() {
    // Asks only what the model offers, not IsEnabled, so the setting can still be saved while the
    // image type or dithering withholds it.
    return Tone::OffersAsc(*pDriver);
}

const char* const* FilterAscC::GetIndexTags(LONG* count) {
    return ImageFormat::WindowIndexTags(*pDriver, count);
}

LONG FilterAscC::GetLong(LONG element) {
    // The value lives in BrightnessAuto; a write through either name is seen through both.
    return pDriver->BrightnessAuto.GetLong(element);
}

void FilterAscC::SetLong(LONG element, LONG value) {
    pDriver->BrightnessAuto.SetLong(element, value);
}

bool FilterAscBrightnessC::IsEnabled() {
    return pDriver->FilterAsc.IsEnabled();
}

SDKChoicePtrC FilterAscBrightnessC::GetChoice() {
    const RangeCapability& range = pDriver->ModelFeatures().m_AscBrightness;
    return RangeOf(range.lMin, range.lMax, 1, range.lDefault);
}

SDKLongC FilterAscBrightnessC::GetDisabledValue() {
    // Unlike the edge emphasis, this range has a disabled value separate from its default.
    return pDriver->ModelFeatures().m_AscBrightness.lDisabled;
}

bool FilterAscBrightnessC::IsSaveable() {
    return Tone::OffersAsc(*pDriver);
}

const char* const* FilterAscBrightnessC::GetIndexTags(LONG* count) {
    return ImageFormat::WindowIndexTags(*pDriver, count);
}

void FilterAscBrightnessC::SetLong(LONG element, LONG value) {
    // A set and a restore make the same announcement under the brightness tag, so listeners learn
    // of the change whichever way it came about.
    StoreNoticing(element, value, [this] { Tone::Announce(*pDriver, Tone::BrightnessTag); });
}

void FilterAscBrightnessC::RestoreValue() {
    RestoreNoticing([this] { Tone::Announce(*pDriver, Tone::BrightnessTag); });
}

// The text is replaced only when it changes: a read asks for it more than once (the value,
// then the choice that offers it), and the first answer must stay valid.
const char* ScannerStatusInformationC::GetAscii() {
    // Stays empty while the card chute is closed, so the caller then gets an empty text and not a
    // null pointer.
    std::string text;
    if (pDriver->IsBizChuteOpened()) {
        text = Translate("The business card feeder has been opened.");
    }
    if (text != m_Text) {
        m_Text = std::move(text);
    }
    return m_Text.c_str();
}
