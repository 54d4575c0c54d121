// The behaviours of the scan-area members.
#include "settings/geometry/AreaBehaviours.h"

#include <cstdio>
#include <string>
#include <vector>

#include "helpers/DecimalSeparator.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/IsisRuntime.h"
#include "settings/paper/PaperPathRules.h"
#include "tags/values/SDKParseRational.h"

namespace {

// Keeps the scan area in inches and offers it as pixels, scaled inches and localised text. The
// pixel behaviours read by multiplying the scaled inches of their inch member by the axis
// resolution, and write by dividing by it and handing the result back. Such a write passes through
// page scaling into SetRational, which fits the value into 16 bits and clears the selected
// preference if it changed. Axis and kind are template parameters, so each position picks its inch
// member and resolution at compile time.
constexpr LONG Smallest16 = -32768;
constexpr LONG Largest16 = 32767;

bool Fits16(LONG value) {
    return value >= Smallest16 && value <= Largest16;
}

template <SDKAreaAxis Axis>
constexpr bool IsX = Axis == SDKAreaAxis::X;

// The inch member an area member works with, and the resolution of its axis.
template <SDKAreaAxis Axis, SDKAreaKind Kind>
auto& InchMember(SDK_DRIVERC& driver) {
    // The branches must be if constexpr: the return type is deduced, and only the one branch kept
    // in each instance may decide it.
    if constexpr (Kind == SDKAreaKind::Position) {
        if constexpr (IsX<Axis>) {
            return driver.XPositionInch;
        } else {
            return driver.YPositionInch;
        }
    } else {
        if constexpr (IsX<Axis>) {
            return driver.ImageWidthInch;
        } else {
            return driver.ImageLengthInch;
        }
    }
}

template <SDKAreaAxis Axis>
SDKRatC ResolutionOf(SDK_DRIVERC& driver) {
    if constexpr (IsX<Axis>) {
        return driver.XResolution.GetRational(0);
    } else {
        return driver.YResolution.GetRational(0);
    }
}

// The text with its first decimal point and the language's separator exchanged.
std::string AreaTextSeparator(const char* text, bool toLocale) {
    // The separator helpers edit in place, so they work on a terminated copy. The text must not be
    // null, as its length is taken first; the callers deal with null themselves.
    std::vector<char> buffer(text, text + std::char_traits<char>::length(text));
    buffer.push_back('\0');
    const LANGID language = IsisRuntime::CurrentLanguage();
    if (toLocale) {
        DecimalPointToLocale(buffer.data(), language);
    } else {
        DecimalPointFromLocale(buffer.data(), language);
    }
    return buffer.data();
}

}  // namespace

SDKRatC FitRationalInto16Bits(const SDKRatC& value) {
    LONG numerator = value.Numerator();
    LONG denominator = value.Denominator();
    if (numerator != 0) {
        // Halves both parts together, which keeps the ratio roughly but drops low bits: 70001/1000
        // becomes 35000/500, then 17500/250, which is 70 instead of 70.001. Negative values work
        // too, since the division truncates toward zero.
        while (!Fits16(numerator) || !Fits16(denominator)) {
            numerator /= 2;
            denominator /= 2;
        }
    }
    SDKRatC fitted;
    fitted.Set(numerator, denominator);
    return fitted;
}

namespace PageScaling {

SDKRatC Forward(SDK_DRIVERC& driver, const SDKRatC& value) {
    return driver.PageSize.ScaleForward(value);
}

SDKRatC Backward(SDK_DRIVERC& driver, const SDKRatC& value) {
    return driver.PageSize.ScaleBackward(value);
}

}  // namespace PageScaling

// ---- Inch members ----

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
const char* const* AreaInchBehaviourC<Position, Axis, Kind>::GetIndexTags(LONG* count) {
    // Asks SDKTagBaseC by name, so an override in a class between the two is passed over.
    return SDKTagBaseC::GetIndexTags(count);
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
bool AreaInchBehaviourC<Position, Axis, Kind>::IsEnabled() {
    SDK_DRIVERC& driver = *this->pDriver;
    // Comes before the working copy test, so an open chute disables a position even there. Sizes
    // are not affected.
    if (Kind == SDKAreaKind::Position && driver.IsBizChuteOpened()) {
        return false;
    }
    return this->UsesWorkingCopy() || driver.IsScanAreaEnabled();
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
SDKChoicePtrC AreaInchBehaviourC<Position, Axis, Kind>::GetChoice() {
    SDKChoicePtrC standard = Standard::GetChoice();
    // Takes over limits and default from the standard choice but builds a range for one single
    // element, without modifications.
    return new SDKChoiceRangeC(standard->GetRational(0xFFFF), standard->GetRational(0xFFFE),
                               standard->GetRational(0xFFFD), standard->GetRationalDefault(0), 1,
                               nullptr);
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
SDKRatC AreaInchBehaviourC<Position, Axis, Kind>::GetDisabledValue() {
    return Standard::GetChoice()->GetRationalDefault(0);
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
void AreaInchBehaviourC<Position, Axis, Kind>::SetRational(LONG element, const SDKRatC& value) {
    SDKTagBaseC& member = *this;
    // The old value is compared with what the member reads after fitting. An input that differs
    // only in what the 16-bit fit drops therefore does not clear the preference.
    const SDKRatC before = member.GetRational(element);
    SDKTagRatC::SetRational(element, FitRationalInto16Bits(value));
    if (member.GetRational(element) != before) {
        if constexpr (Kind == SDKAreaKind::Position) {
            SDKTagRatC::SetRational(element, member.GetRational(0));
        }
        PaperPath::ClearPreference(*this->pDriver);
    }
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
void AreaInchBehaviourC<Position, Axis, Kind>::RestoreValue() {
    SDKTagBaseC& member = *this;
    // Read before the restore, so that restoring an equal value leaves the selected preference
    // alone.
    const SDKRatC before = member.GetRational(0);
    Standard::RestoreValue();
    if (member.GetRational(0) != before) {
        PaperPath::ClearPreference(*this->pDriver);
    }
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
const char* AreaInchBehaviourC<Position, Axis, Kind>::GetValueText(LONG element, LONG mask) {
    SDK_DRIVERC& driver = *this->pDriver;
    constexpr auto ValueText = SDKTagBaseC::TextKind::Value;
    // Tested before the units, so an automatic size reads "Auto" even when pixels are shown.
    // Positions never do.
    if (Kind == SDKAreaKind::Size && driver.TagAutoSize.GetLong(0) != 0) {
        return this->KeepTranslation(ValueText, "Auto");
    }
    if (driver.Units.GetLong(0) == SDKUnitPixels) {
        SDKTagBaseC& member = *this;
        // Uses the member's own inches without page scaling, unlike GetPixels: 17/2 inches at 300
        // give 2550.
        const LONG pixels = (member.GetRational(0) * ResolutionOf<Axis>(driver)).ToLong();
        return this->KeepText(ValueText, std::to_string(pixels));
    }
    const char* text = Standard::GetValueText(element, mask);
    // A null text becomes an empty one, because AreaTextSeparator cannot take null.
    return this->KeepText(ValueText, AreaTextSeparator(text != nullptr ? text : "", true));
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
void AreaInchBehaviourC<Position, Axis, Kind>::SetValueText(const char* text, LONG element) {
    // Null goes on unchanged, since there is no text to convert and the standard behaviour decides
    // what it means.
    if (text == nullptr) {
        Standard::SetValueText(text, element);
        return;
    }
    // With a decimal comma, "8,5" is turned into "8.5" before the standard reading sees it.
    const std::string pointed = AreaTextSeparator(text, false);
    Standard::SetValueText(pointed.c_str(), element);
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
SDKRatC AreaInchBehaviourC<Position, Axis, Kind>::GetScaledRational(LONG element) {
    SDKTagBaseC& member = *this;
    return PageScaling::Forward(*this->pDriver, member.GetRational(element));
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
void AreaInchBehaviourC<Position, Axis, Kind>::SetScaledRational(LONG element,
                                                                 const SDKRatC& inches) {
    SDKTagBaseC& member = *this;
    // The inverse of GetScaledRational. It goes through SetRational so that the 16-bit fit and the
    // clearing of the preference also apply to scaled input.
    member.SetRational(element, PageScaling::Backward(*this->pDriver, inches));
}

// ---- Pixel members ----

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
const char* const* AreaPixelBehaviourC<Position, Axis, Kind>::GetIndexTags(LONG* count) {
    return SDKTagBaseC::GetIndexTags(count);
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
SDKChoicePtrC AreaPixelBehaviourC<Position, Axis, Kind>::GetChoice() {
    SDK_DRIVERC& driver = *this->pDriver;
    auto& inch = InchMember<Axis, Kind>(driver);
    if (inch.IsEnabled()) {
        return Standard::GetChoice();
    }
    // While the inch member is disabled the range shrinks to one value: 0 for a position, the
    // present size for a size. 11 inches at 200 leave 2200 as the only choice.
    LONG only = 0;
    if constexpr (Kind == SDKAreaKind::Size) {
        only = (inch.GetRational(0) * ResolutionOf<Axis>(driver)).ToLong();
    }
    return new SDKChoiceRangeC(SDKRatC(only, 1), SDKRatC(only, 1), SDKRatC(1, 1), SDKRatC(only, 1),
                               1, nullptr);
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
LONG AreaPixelBehaviourC<Position, Axis, Kind>::GetPixels(LONG element) {
    SDK_DRIVERC& driver = *this->pDriver;
    // Scaled inches times resolution; SetFromPixels undoes the same two steps in reverse order.
    return (InchMember<Axis, Kind>(driver).GetScaledRational(element) * ResolutionOf<Axis>(driver))
        .ToLong();
}

template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
void AreaPixelBehaviourC<Position, Axis, Kind>::SetFromPixels(LONG element, LONG pixels) {
    SDK_DRIVERC& driver = *this->pDriver;
    const SDKRatC resolution = ResolutionOf<Axis>(driver);
    // Checked before the division and before the inch member is touched, so a failed call leaves
    // the area as it was.
    if (resolution.Numerator() == 0) {
        throw PIX_ERR_PARAM;
    }
    // 600 pixels at 300 make 2 inches, which SetScaledRational then scales back to the stored
    // value.
    InchMember<Axis, Kind>(driver).SetScaledRational(element, SDKRatC(pixels, 1) / resolution);
}

// The member bodies are defined in this source file, so each combination of position, axis and
// kind in use must be instantiated here.
template class AreaInchBehaviourC<28, SDKAreaAxis::X, SDKAreaKind::Position>;
template class AreaInchBehaviourC<29, SDKAreaAxis::Y, SDKAreaKind::Position>;
template class AreaInchBehaviourC<30, SDKAreaAxis::X, SDKAreaKind::Size>;
template class AreaInchBehaviourC<31, SDKAreaAxis::Y, SDKAreaKind::Size>;
template class AreaPixelBehaviourC<32, SDKAreaAxis::X, SDKAreaKind::Position>;
template class AreaPixelBehaviourC<33, SDKAreaAxis::Y, SDKAreaKind::Position>;
template class AreaPixelBehaviourC<34, SDKAreaAxis::X, SDKAreaKind::Size>;
template class AreaPixelBehaviourC<35, SDKAreaAxis::Y, SDKAreaKind::Size>;
