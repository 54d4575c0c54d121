// The resolutions' behaviours and the scan limits they move.
#include "settings/paper/ScanLimitBehaviours.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/paper/PaperPathRules.h"

#include <string>

namespace {

// The capability keys of the vertical resolution's kind for bitonal, grey and colour images;
// kind 2 follows the horizontal resolution.
constexpr LONG VerticalKindKey = 8000;
constexpr LONG VerticalFollowsHorizontal = 2;

// The vertical resolution's kind of the current image type (0 bitonal, 1 grey, 2 colour); -1
// for an image type outside them.
LONG VerticalKind(SDK_DRIVERC& driver) {
    const LONG imageType = driver.GetImageType();
    if (imageType < 0 || imageType > 2) {
        return -1;
    }
    return driver.GetPropertyLong(VerticalKindKey + 1000 * imageType, 0);
}

// The limits of one axis: `minimumDots` at the current resolution, `maximumDots` at the
// largest. Nothing changes while either resolution is unknown or the model's table names no
// largest extent in dots: the limits of its table stand.
void SetLimits(SDK_DRIVERC& driver, bool length, LONG resolution, LONG maximumResolution,
               LONG minimumDots, LONG maximumDots) {
    if (resolution <= 0 || maximumResolution <= 0 || minimumDots < 0 || maximumDots <= 0) {
        return;
    }
    driver.SetExtentLimits(length, SDKRatC(minimumDots, resolution),
                           SDKRatC(maximumDots, maximumResolution));
}

// A changed resolution: the limits, the preference and the panel (the resolution's number).
template <class Behaviour>
void AfterResolutionChange(SDK_DRIVERC& driver, Behaviour& behaviour, LONG number) {
    behaviour.UpdateScanLimits();
    PaperPath::ClearPreference(driver);
    driver.SendSettingsToPanel(number, PaperPath::SettingsChangedCode);
}

const char* const ResolutionWindowIndex[] = {"Window"};

// Window while the driver scans several windows on a side, else no index tag.
const char* const* ResolutionIndexTags(SDK_DRIVERC& driver, LONG* count) {
    const bool perWindow = driver.IsMultiWindow();
    if (count != nullptr) {
        *count = perWindow ? 1 : 0;
    }
    return perWindow ? ResolutionWindowIndex : nullptr;
}

bool ResolutionAllowed(SDK_DRIVERC& driver) {
    return driver.DisableTags.AllowsGroup(DisableTagsC::GroupResolution);
}

}  // namespace

void SDK_DRIVERC::UpdateResolutionScanLimits() {
    XResolution.UpdateScanLimits();
}

SDKChoicePtrC XResolutionC::GetChoice() {
    return pDriver->GetResolutionChoice(GetChoiceModifications());
}

const char* XResolutionC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = GetChoice();
    const LONG dots = choice ? choice->GetRational(entry).ToLong() : 0;
    return KeepText(TextKind::Choice,
                    PaperPath::FillIn(Translate("%d dpi"), "%d dpi", "%d", std::to_string(dots)));
}

bool XResolutionC::IsEnabled() {
    return ResolutionAllowed(*pDriver);
}

const char* const* XResolutionC::GetIndexTags(LONG* count) {
    return ResolutionIndexTags(*pDriver, count);
}

SDKRatC XResolutionC::GetDisabledValue() {
    return SDKTagXResolutionC::GetRational(0);
}

void XResolutionC::SetRational(LONG element, const SDKRatC& value) {
    const SDKRatC before = pDriver->XResolution.GetRational(element);
    SDKTagXResolutionC::SetRational(element, value);
    if (pDriver->XResolution.GetRational(element) != before) {
        AfterResolutionChange(*pDriver, *this, GetTagID());
    }
}

void XResolutionC::RestoreValue() {
    const SDKRatC before = pDriver->XResolution.GetRational(0);
    SDKTagXResolutionC::RestoreValue();
    if (pDriver->XResolution.GetRational(0) != before) {
        AfterResolutionChange(*pDriver, *this, GetTagID());
    }
}

// The page size applies itself to the new limits (through the vertical resolution's update
// where that follows).
void XResolutionC::UpdateScanLimits() {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.LimitsFollowResolution()) {
        const SDKCapabilitiesC& limits = driver.Capabilities();
        const bool rotated = driver.TagRotationPage.GetLong(0) != 0;
        SetLimits(driver, false, driver.XResolution.GetRational(0).ToLong(),
                  driver.MaxXResolution(),
                  rotated ? limits.m_lMinLengthPixels : limits.m_lMinWidthPixels,
                  rotated ? limits.m_lMaxLengthPixels : limits.m_lMaxWidthPixels);
    }
    if (VerticalKind(driver) == VerticalFollowsHorizontal) {
        driver.YResolution.UpdateScanLimits();
    } else {
        driver.PageSize.ApplyPageSize();
    }
}

SDKChoicePtrC YResolutionC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    const LONG kind = VerticalKind(driver);
    if (kind != VerticalFollowsHorizontal) {
        DriverLogPrintf(
            "assertion failed: YResolution follows XResolution only (vertical kind %ld)",
            static_cast<long>(kind));
    }
    return driver.XResolution.GetChoice();
}

bool YResolutionC::IsEnabled() {
    return ResolutionAllowed(*pDriver);
}

const char* const* YResolutionC::GetIndexTags(LONG* count) {
    return ResolutionIndexTags(*pDriver, count);
}

SDKRatC YResolutionC::GetDisabledValue() {
    return SDKTagYResolutionC::GetRational(0);
}

void YResolutionC::SetRational(LONG element, const SDKRatC& value) {
    const SDKRatC before = pDriver->YResolution.GetRational(element);
    SDKTagYResolutionC::SetRational(element, value);
    if (pDriver->YResolution.GetRational(element) != before) {
        AfterResolutionChange(*pDriver, *this, GetTagID());
    }
}

void YResolutionC::RestoreValue() {
    const SDKRatC before = pDriver->YResolution.GetRational(0);
    SDKTagYResolutionC::RestoreValue();
    if (pDriver->YResolution.GetRational(0) != before) {
        AfterResolutionChange(*pDriver, *this, GetTagID());
    }
}

void YResolutionC::UpdateScanLimits() {
    SDK_DRIVERC& driver = *pDriver;
    if (!driver.LimitsFollowResolution()) {
        return;
    }
    const SDKCapabilitiesC& limits = driver.Capabilities();
    const bool rotated = driver.TagRotationPage.GetLong(0) != 0;
    SetLimits(driver, true, driver.YResolution.GetRational(0).ToLong(), driver.MaxYResolution(),
              rotated ? limits.m_lMinWidthPixels : limits.m_lMinLengthPixels,
              rotated ? limits.m_lMaxWidthPixels : limits.m_lMaxLengthPixels);
    driver.PageSize.ApplyPageSize();
}
