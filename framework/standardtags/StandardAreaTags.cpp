// The standard scan-area tags.
#include "standardtags/StandardAreaTags.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "tags/values/SDKParseRational.h"
#include "tags/values/SDKFormatRational.h"

namespace {

// Implements position and size of the scan area along both axes, in inches and in pixels, from two
// templates chosen by axis and kind. The inch tags take the stored value; a pixel tag divides by
// the resolution of its axis when set, asks the driver for its window when read, and passes
// default, save, restore and flush to its inch partner. The choice of a size depends on the
// position on the same axis, and may be cut further by the model's largest image. The Units tag
// decides how the inch tags read and write text, and whether coordinate snapping is enabled.
template <SDKAreaAxis Axis>
constexpr bool IsX = Axis == SDKAreaAxis::X;

// Resolved at compile time, so a pixel tag finds its inch partner, and a size its position, by
// changing only one template argument.
template <SDKAreaAxis Axis, SDKAreaKind Kind>
constexpr SDKNamedTag InchTagName() {
    if constexpr (Kind == SDKAreaKind::Position) {
        return IsX<Axis> ? SDKNamedTag::XPositionInch : SDKNamedTag::YPositionInch;
    } else {
        return IsX<Axis> ? SDKNamedTag::ImageWidthInch : SDKNamedTag::ImageLengthInch;
    }
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
constexpr SDKNamedTag PixelTagName() {
    if constexpr (Kind == SDKAreaKind::Position) {
        return IsX<Axis> ? SDKNamedTag::XPosition : SDKNamedTag::YPosition;
    } else {
        return IsX<Axis> ? SDKNamedTag::ImageWidth : SDKNamedTag::ImageLength;
    }
}

template <SDKAreaAxis Axis>
constexpr SDKNamedTag ResolutionTagName() {
    return IsX<Axis> ? SDKNamedTag::XResolution : SDKNamedTag::YResolution;
}

// Shared by both GetIndexTags methods, which report a count of 2; the array and those counts must
// change together.
const char* const AreaIndexTags[] = {"Window", "SubWindow"};

// Whether the model's largest image width (rather than length) caps a size on this axis: the
// page lies across the device when scan and data orientation differ by a quarter turn.
template <SDKAreaAxis Axis>
bool CappedByWidth(SDKDriverBaseC& driver) {
    const auto valueOf = [&driver](SDKNamedTag which) {
        SDKTagBaseC* tag = driver.NamedTag(which);
        // A missing orientation tag counts as 1, so two missing tags mean no turn.
        return tag != nullptr ? tag->GetLong(0) : 1;
    };
    const LONG scan = valueOf(SDKNamedTag::ScanOrientation);
    const LONG data = valueOf(SDKNamedTag::DataOrientation);
    // Only the lowest bit matters. With scan 1 and data 1, X gives 1 ^ 1 ^ 1 = 1 and is capped by
    // the width, Y gives 0 and is capped by the length. With scan 1 and data 2 the lowest bit of
    // the difference is set, and the two axes change places.
    return IsX<Axis> ? ((scan ^ data ^ 1) & 1) != 0 : ((scan ^ data) & 1) != 0;
}

LONG WholeResolution(SDKDriverBaseC& driver, SDKNamedTag which) {
    SDKTagBaseC* tag = driver.NamedTag(which);
    if (tag == nullptr) {
        throw PIX_ERR_NOTAG;
    }
    // The fraction is dropped, so a resolution between 0 and 1 becomes 0, which InchCap has to
    // catch.
    return tag->GetRational(0).ToLong();
}

// The largest image in inches that caps a size, if any (a resolution below 1 caps nothing).
template <SDKAreaAxis Axis>
std::optional<SDKRatC> InchCap(SDKDriverBaseC& driver) {
    const SDKCapabilitiesC& capabilities = driver.Capabilities();
    const bool byWidth = CappedByWidth<Axis>(driver);
    const LONG pixels =
        byWidth ? capabilities.m_lMaxImageWidthPixels : capabilities.m_lMaxImageLengthPixels;
    // A model limit of 0 means that there is no limit.
    if (pixels == 0) {
        return std::nullopt;
    }
    // The resolution goes with the model's limit, not with the tag's axis: a width in pixels is
    // divided by the X resolution even when it caps the Y size.
    const LONG resolution =
        WholeResolution(driver, byWidth ? SDKNamedTag::XResolution : SDKNamedTag::YResolution);
    if (resolution < 1) {
        return std::nullopt;
    }
    // For example, 2550 pixels at 300 per inch cap the size at 8.5 inches. The test above also
    // keeps the divisor from being 0.
    return SDKRatC(pixels, 1) / SDKRatC(resolution, 1);
}

LONG RoundDown(LONG value, LONG alignment) {
    if (alignment <= 1) {
        return value;
    }
    // Integer division cuts toward zero, which would round negative values up. One less corrects
    // this: -7 with alignment 4 gives -1, then -2, and so -8; 7 gives 4.
    std::int64_t quotient = value / alignment;
    if (value < 0 && value % alignment != 0) {
        --quotient;
    }
    return static_cast<LONG>(quotient * alignment);
}

LONG RoundUp(LONG value, LONG alignment) {
    if (alignment <= 1) {
        return value;
    }
    // Rounding up is rounding the negated value down: 7 with alignment 4 becomes -7, then -8, and
    // the result is 8. A value already aligned stays as it is.
    return static_cast<LONG>(-std::int64_t{RoundDown(-value, alignment)});
}

// What the driver reports for one axis; position and size can have different alignments.
struct PixelLimits {
    LONG minimum = 0;
    LONG maximum = 0;
    LONG sizeAlignment = 1;
    LONG positionAlignment = 1;
};

template <SDKAreaAxis Axis>
PixelLimits PixelLimitsOf(SDKDriverBaseC& driver) {
    PixelLimits limits;
    driver.GetPixelLimits(IsX<Axis>, &limits.minimum, &limits.maximum, &limits.sizeAlignment,
                          &limits.positionAlignment);
    // An alignment below 1 is raised to 1, because it is also used as the step of the pixel
    // ranges.
    limits.sizeAlignment = std::max<LONG>(limits.sizeAlignment, 1);
    limits.positionAlignment = std::max<LONG>(limits.positionAlignment, 1);
    return limits;
}

}  // namespace

// ---- Inch tags ----

template <SDKAreaAxis Axis, SDKAreaKind Kind>
LONG SDKTagAreaInchC<Axis, Kind>::GetShortTagID() {
    if constexpr (Kind == SDKAreaKind::Position) {
        return IsX<Axis> ? 0x100011 : 0x100012;
    } else {
        return IsX<Axis> ? 0x100013 : 0x100014;
    }
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
SDKChoicePtrC SDKTagAreaInchC<Axis, Kind>::GetChoice() {
    SDKRatC minimum;
    SDKRatC maximum;
    Driver().GetAreaLimits(IsX<Axis>, &minimum, &maximum);
    const SDKRatC noStep(0, 1);
    if constexpr (Kind == SDKAreaKind::Position) {
        // The last position leaves room for the smallest size: with limits of 1 and 14 inches it
        // is 13.
        return new SDKChoiceRangeC(SDKRatC(0, 1), maximum - minimum, noStep, SDKRatC(0, 1), 1,
                                   GetChoiceModifications());
    } else {
        const SDKRatC position =
            Required(InchTagName<Axis, SDKAreaKind::Position>()).GetRational(0);
        // A size may reach only from the current position to the far edge, so this choice changes
        // when the position does.
        const SDKRatC left = maximum - position;
        const std::optional<SDKRatC> cap = InchCap<Axis>(Driver());
        // The smaller of the two limits counts: with a maximum of 14 inches, position 2 and a cap
        // of 8.5, 12 inches are left and 8.5 is the largest size.
        const SDKRatC largest = cap.has_value() && *cap < left ? *cap : left;
        return new SDKChoiceRangeC(minimum, largest, noStep, left, 1, GetChoiceModifications());
    }
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
const char* SDKTagAreaInchC<Axis, Kind>::GetValueText(LONG element, LONG) {
    const LONG unit = RequiredValue(SDKNamedTag::Units);
    // For pixels the partner tag supplies the text, so the number shown is the one the driver's
    // pixel window gives.
    if (unit == SDKUnitPixels) {
        return KeepText(TextKind::Value,
                        Required(PixelTagName<Axis, Kind>()).GetValueText(element, 0));
    }
    return KeepText(TextKind::Value, SDKFormatRational(GetRational(element), unit));
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
void SDKTagAreaInchC<Axis, Kind>::SetValueText(const char* text, LONG) {
    if (text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const LONG unit = RequiredValue(SDKNamedTag::Units);
    // Needed because the text may be in pixels while the tag stores inches; the resolution of the
    // tag's own axis makes the link.
    const SDKRatC resolution = Required(ResolutionTagName<Axis>()).GetRational(0);
    SetRational(0, SDKParseRational(text, unit, resolution));
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
const char* const* SDKTagAreaInchC<Axis, Kind>::GetIndexTags(LONG* count) {
    // The count is optional; a caller that passes null still gets the names.
    if (count != nullptr) {
        *count = 2;
    }
    return AreaIndexTags;
}

// ---- Pixel tags ----

template <SDKAreaAxis Axis, SDKAreaKind Kind>
WORD SDKTagAreaPixelC<Axis, Kind>::GetTagID() {
    if constexpr (Kind == SDKAreaKind::Position) {
        return IsX<Axis> ? 0x011E : 0x011F;
    } else {
        return IsX<Axis> ? 0x0100 : 0x0101;
    }
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
SDKChoicePtrC SDKTagAreaPixelC<Axis, Kind>::GetChoice() {
    const PixelLimits limits = PixelLimitsOf<Axis>(Driver());
    if constexpr (Kind == SDKAreaKind::Position) {
        // Rounded up so that the end of the range falls on a step: an extent of 2534 with
        // alignment 8 becomes 2536.
        const LONG extent = RoundUp(limits.maximum - limits.minimum, limits.positionAlignment);
        return RangeOf(0, extent, limits.positionAlignment, 0);
    } else {
        const LONG position = RequiredValue(PixelTagName<Axis, SDKAreaKind::Position>());
        // The space left is rounded up but the model's limit below is rounded down, so the
        // alignment never takes a size past that limit. With maximum 2550, position 100 and
        // alignment 8, 2450 becomes 2456; a cap of 2403 becomes 2400, and 2400 is offered.
        const LONG left = RoundUp(limits.maximum - position, limits.sizeAlignment);
        const SDKCapabilitiesC& capabilities = Capabilities();
        const LONG capPixels = CappedByWidth<Axis>(Driver()) ? capabilities.m_lMaxImageWidthPixels
                                                             : capabilities.m_lMaxImageLengthPixels;
        LONG largest = left;
        if (capPixels != 0) {
            largest = std::min(largest, RoundDown(capPixels, limits.sizeAlignment));
        }
        return RangeOf(limits.minimum, largest, limits.sizeAlignment, largest);
    }
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
LONG SDKTagAreaPixelC<Axis, Kind>::GetLong(LONG) {
    // The element is ignored. The second argument selects the size (1) or the position (0), here
    // and in DriverGetLong.
    return Driver().GetPixelWindow(IsX<Axis>, Kind == SDKAreaKind::Size ? 1 : 0);
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
void SDKTagAreaPixelC<Axis, Kind>::SetLong(LONG, LONG value) {
    const SDKRatC resolution = Required(ResolutionTagName<Axis>()).GetRational(0);
    // The quotient is kept as a fraction: 600 pixels at 300 per inch store 2 inches, and 100
    // pixels store a third of an inch without rounding. Changing the resolution later leaves the
    // inches as they are.
    InchTag().SetRational(0, SDKRatC(value, 1) / resolution);
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
LONG SDKTagAreaPixelC<Axis, Kind>::DriverGetLong(LONG) {
    return Driver().GetDevicePixelWindow(IsX<Axis>, Kind == SDKAreaKind::Size ? 1 : 0);
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
void SDKTagAreaPixelC<Axis, Kind>::SetDefault() {
    // This tag keeps no value of its own, so this call and the three below act on the inch partner
    // and thereby affect both views of the same value.
    InchTag().SetDefault();
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
void SDKTagAreaPixelC<Axis, Kind>::SaveValue() {
    InchTag().SaveValue();
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
void SDKTagAreaPixelC<Axis, Kind>::RestoreValue() {
    InchTag().RestoreValue();
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
void SDKTagAreaPixelC<Axis, Kind>::FlushValue() {
    InchTag().FlushValue();
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
const char* const* SDKTagAreaPixelC<Axis, Kind>::GetIndexTags(LONG* count) {
    if (count != nullptr) {
        *count = 2;
    }
    return AreaIndexTags;
}

template <SDKAreaAxis Axis, SDKAreaKind Kind>
SDKTagBaseC& SDKTagAreaPixelC<Axis, Kind>::InchTag() const {
    return Required(InchTagName<Axis, Kind>());
}

// The members are defined in this file, so each pair of axis and kind used elsewhere has to be
// instantiated here.
template class SDKTagAreaInchC<SDKAreaAxis::X, SDKAreaKind::Position>;
template class SDKTagAreaInchC<SDKAreaAxis::Y, SDKAreaKind::Position>;
template class SDKTagAreaInchC<SDKAreaAxis::X, SDKAreaKind::Size>;
template class SDKTagAreaInchC<SDKAreaAxis::Y, SDKAreaKind::Size>;
template class SDKTagAreaPixelC<SDKAreaAxis::X, SDKAreaKind::Position>;
template class SDKTagAreaPixelC<SDKAreaAxis::Y, SDKAreaKind::Position>;
template class SDKTagAreaPixelC<SDKAreaAxis::X, SDKAreaKind::Size>;
template class SDKTagAreaPixelC<SDKAreaAxis::Y, SDKAreaKind::Size>;

// ---- Units ----

SDKChoicePtrC SDKTagUnitsC::GetChoice() {
    // The count passed to ListOf must match this array; inches are the default.
    static const SDKLongC units[] = {SDKUnitPixels, SDKUnitInches, SDKUnitCentimetres,
                                     SDKUnitPoints};
    return ListOf(4, units, SDKUnitInches);
}

bool SDKTagSnapCoordsC::IsEnabled() {
    // Snapping can be switched only for units other than pixels.
    return RequiredValue(SDKNamedTag::Units) != SDKUnitPixels;
}

SDKChoicePtrC SDKTagSnapCoordsC::GetChoice() {
    static const SDKLongC values[] = {0, 1};
    // Offers off and on, with on as the default.
    return ListOf(2, values, 1);
}
