// The border, spread-size, rotation and direction tags and the page read-outs.
#include "settings/pagesizes/PageGeometryBehaviours.h"

#include <strings.h>

#include <cstdint>

#include "object/SDK_DRIVERC.h"
#include "settings/pagesizes/PageSizeBehaviours.h"
#include "settings/sheets/SheetBehaviours.h"

namespace {

// Derives many of its answers from other tags instead of holding them. BorderMode joins
// TagAutoSize and BorderModeMethod into one value, while the rotation and Legal tags read the
// current PageSize entry. Their sets go back through PageSize, whose geometry update can call
// TagRotationPage again. The read-outs turn the current page into inches and then into pixels.
constexpr PaperPath::ValueText BorderMethodTexts[] = {
    {1, "Framing"}, {2, "Auto-detection"}, {3, "Auto-detect with Margin"}};

bool RotatedSizesOn(SDK_DRIVERC& driver) {
    return driver.PageSize.OffersRotatedSizes() || driver.OptionUnit.HasRotationUnit();
}

LONG CurrentRotation(SDK_DRIVERC& driver) {
    PageSizeC& pageSize = driver.PageSize;
    // GetCurrentIndex gives -1 for a size that is not listed, which IsRotated answers with false,
    // so the rotation is then 0.
    return pageSize.IsRotated(pageSize.GetCurrentIndex()) ? 1 : 0;
}

// A length in inches times a resolution, truncated, within 32 bits.
LONG PixelsOf(const SDKRatC& inches, const SDKRatC& resolution) {
    if (inches.Denominator() <= 0 || resolution.Denominator() <= 0) {
        return 0;
    }
    // The products are formed in 64 bits before the division, so the fraction is dropped once:
    // 11/3 inch at 100 per inch is 1100 / 3, giving 366.
    const std::int64_t pixels = std::int64_t{inches.Numerator()} * resolution.Numerator() /
                                (std::int64_t{inches.Denominator()} * resolution.Denominator());
    return static_cast<LONG>(std::clamp<std::int64_t>(pixels, -0x7FFFFFFF, 0x7FFFFFFF));
}

}  // namespace

// ---- BorderModeMethod, BorderMarginMM, BorderMode ----

SDKChoicePtrC BorderModeMethodC::GetChoice() {
    if (pDriver->ModelFeatures().m_bAutoSizeUnsupported) {
        return ListOf({1});
    }
    return ListOf({1, 2, 3}, 1);
}

const char* BorderModeMethodC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, BorderMethodTexts, "unknown");
}

bool BorderMarginMMC::IsEnabled() {
    // BorderModeC::GetLong gives 3 only while automatic size is on and the method is 3, so both
    // conditions are tested at once.
    return pDriver->BorderMode.UserGetLong(0) == 3;
}

SDKChoicePtrC BorderMarginMMC::GetChoice() {
    const RangeCapability& range = pDriver->ModelFeatures().m_BorderMargin;
    return RangeOf(range.lMin, range.lMax, 1, range.lDefault);
}

void BorderMarginMMC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

void BorderMarginMMC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

bool BorderModeC::IsEnabled() {
    // BorderModeMethodC::IsEnabled returns false, so this setting is disabled along with it.
    return pDriver->BorderModeMethod.IsEnabled();
}

SDKChoicePtrC BorderModeC::GetChoice() {
    return ListOf({0, 1, 2, 3}, 0);
}

LONG BorderModeC::GetLong(LONG element) {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.TagAutoSize.UserGetLong(element) == 0) {
        return 0;
    }
    return driver.BorderModeMethod.UserGetLong(element);
}

void BorderModeC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    // Zero switches automatic size off and leaves the method's value alone. Other values go to
    // both tags: 2 sets TagAutoSize to 1 and the method to 2.
    if (value == 0) {
        driver.TagAutoSize.UserSetLong(element, 0);
        return;
    }
    driver.TagAutoSize.UserSetLong(element, 1);
    driver.BorderModeMethod.UserSetLong(element, value);
}

const char* BorderModeC::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = GetChoice();
    // The entry is a position in the list, so it is turned into its value first; without a list,
    // -1 leads to "unknown". Zero has no row in BorderMethodTexts and is handled apart.
    const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : -1;
    if (value == 0) {
        return KeepTranslation(TextKind::Choice, "Standard Page Size");
    }
    return KeepTranslation(TextKind::Choice,
                           PaperPath::TextOf(BorderMethodTexts, value, "unknown"));
}

// ---- TagSpreadSize ----

bool TagSpreadSizeC::IsEnabled() {
    return pDriver->ModelFeatures().m_bSpreadSizeOffered;
}

SDKChoicePtrC TagSpreadSizeC::GetChoice() {
    return ListOf({0, 1}, 0);
}

LONG TagSpreadSizeC::GetLong(LONG element) {
    const LONG stored = Stored(element);
    if (stored == 0) {
        return 0;
    }
    SDK_DRIVERC& driver = *pDriver;
    // The stored value is masked, not changed: in a working copy or a panel prescan a non-zero
    // scanning side or blank skip makes it read 0, and it shows again once both are 0.
    if ((UsesWorkingCopy() || driver.InPanelPrescan()) &&
        (driver.ScanningSide.UserGetLong(element) != 0 ||
         driver.TagBlankSkip.UserGetLong(element) != 0)) {
        return 0;
    }
    return stored;
}

void TagSpreadSizeC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = driver.TagSpreadSize.UserGetLong(element);
    if (value == 1) {
        // Setting the size to its own text recomputes the page geometry, as PageSizeC::SetAscii
        // does that even for an unchanged text. The text is copied first because the pointer comes
        // from the tag being set.
        const char* current = driver.PageSize.GetAscii();
        const std::string text = current != nullptr ? current : "";
        driver.PageSize.SetAscii(text.c_str());
        driver.TagBlankSkip.SetLong(element, 0);
    }
    Store(element, value);
    if (driver.TagSpreadSize.UserGetLong(element) != before) {
        PaperPath::ClearPreference(driver);
    }
}

// ---- TagRotationPage ----

bool TagRotationPageC::IsEnabled() {
    return pDriver->OptionUnit.HasRotationUnit();
}

SDKChoicePtrC TagRotationPageC::GetChoice() {
    return ListOf({0, 1}, 0);
}

LONG TagRotationPageC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    return RotatedSizesOn(driver) ? CurrentRotation(driver) : 0;
}

void TagRotationPageC::SetLong(LONG, LONG value) {
    if (m_bSetting) {
        return;
    }
    SDK_DRIVERC& driver = *pDriver;
    if (driver.IsRotationFollowOn()) {
        // SelectRotation sets PageSize, whose UpdatePageGeometry sets this tag again; the flag
        // makes that inner call return at once. It is cleared on an exception too, or later sets
        // would be ignored.
        m_bSetting = true;
        try {
            driver.PageSize.SelectRotation(value != 0);
        } catch (...) {
            m_bSetting = false;
            throw;
        }
        m_bSetting = false;
    }
}

// ---- RecognizeDirection, RecognizedAngle ----

bool RecognizeDirectionC::IsEnabled() {
    return !pDriver->ModelFeatures().m_bAutoSizeUnsupported;
}

SDKChoicePtrC RecognizeDirectionC::GetChoice() {
    return ListOf({0, 1}, 0);
}

void RecognizeDirectionC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = Stored(element);
    // Only real transitions touch the data orientation: 0 to 1 sets it before the new value is
    // stored, 1 to 0 afterwards. Storing the same value again changes neither the orientation nor
    // the preference.
    if (before == 0 && value == 1) {
        driver.DataOrientation.SetLong(
            0, Orientation::DataOrientationOfCode(driver.ModelFeatures().m_lOrientationValues[0]));
    }
    Store(element, value);
    if (before == 1 && value == 0) {
        driver.DataOrientation.SetLong(
            0, Orientation::DataOrientationOfCode(driver.QorScanOrientation.GetLong(0)));
    }
    if (Stored(element) != before) {
        PaperPath::ClearPreference(driver);
    }
}

void RecognizeDirectionC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

SDKChoicePtrC RecognizedAngleC::GetChoice() {
    return ListOf({0, 1, 2, 3, 4}, 1);
}

// ---- PageSizeLegal, PageSizeRotated ----

SDKChoicePtrC PageSizeLegalC::GetChoice() {
    return ListOf({0, 1}, 0);
}

LONG PageSizeLegalC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    const char* stored = driver.PageSize.GetAscii();
    const std::string current = stored != nullptr ? stored : "";
    for (const char* legal : {PageSizeC::Legal, PageSizeC::RotatedLegal}) {
        // The constant and its translation both match, for the upright name as for the rotated
        // one.
        if (current == legal || current == Translate(legal)) {
            return 1;
        }
    }
    return 0;
}

void PageSizeLegalC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    if (value != 0) {
        driver.PageSize.SetAscii(PageSizeC::Legal);
    } else {
        // Clearing selects the default size whatever the current size is, Legal or not.
        driver.PageSize.SetDefault();
    }
}

bool PageSizeRotatedC::IsEnabled() {
    return pDriver->OptionUnit.HasRotationUnit();
}

SDKChoicePtrC PageSizeRotatedC::GetChoice() {
    return ListOf({0, 1}, 0);
}

LONG PageSizeRotatedC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    return RotatedSizesOn(driver) ? CurrentRotation(driver) : 0;
}

void PageSizeRotatedC::SetLong(LONG, LONG value) {
    // Unlike TagRotationPage, this switches without waiting for a follow request; SelectRotation
    // leaves the size alone when it already lies the wanted way or has no counterpart.
    pDriver->PageSize.SelectRotation(value != 0);
}

// ---- the read-outs ----

SDKRatC PageWidthInchC::GetRational(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.TagAutoSize.GetLong(0) != 0) {
        return driver.Capabilities().m_MaxWidth;
    }
    SDKRatC width;
    driver.PageSize.GetPageDimensions(false, &width, nullptr);
    return width;
}

SDKRatC PageLengthInchC::GetRational(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    if (driver.TagAutoSize.GetLong(0) != 0) {
        return driver.Capabilities().m_MaxLength;
    }
    SDKRatC length;
    driver.PageSize.GetPageDimensions(false, nullptr, &length);
    return length;
}

LONG PageWidthC::GetLong(LONG element) {
    // The page is read from element 0, while element picks the resolution: 17/2 inch at 300 per
    // inch gives 5100 / 2 = 2550.
    return PixelsOf(pDriver->PageWidthInch.GetRational(0),
                    pDriver->XResolution.GetRational(element));
}

LONG PageLengthC::GetLong(LONG element) {
    return PixelsOf(pDriver->PageLengthInch.GetRational(0),
                    pDriver->YResolution.GetRational(element));
}
