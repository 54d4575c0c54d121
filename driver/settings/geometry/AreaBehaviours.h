// The behaviour classes of the scan area. The area is stored once, in inches, in the four inch
// members (XPositionInch, YPositionInch, ImageWidthInch, ImageLengthInch); the four ISIS pixel
// members (XPosition, YPosition, ImageWidth, ImageLength) are views of them at the paired
// resolution (XResolution across, YResolution along). Every area member holds one value for all
// windows (no index tag). The scan flow reads and writes the window in pixels through
// GetPixels and SetFromPixels, which pass the page size's scaling.
#pragma once

#include "settings/members/DriverBehaviourC.h"
#include "standardtags/StandardAreaTags.h"

// The inch members (positions 28 to 31).
template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
class AreaInchBehaviourC : public DriverBehaviourC<Position, SDKTagAreaInchC<Axis, Kind>> {
public:
    using Standard = SDKTagAreaInchC<Axis, Kind>;

    const char* const* GetIndexTags(LONG* count) override;
    // The positions are off while the business-card chute is in use; all four are on while a
    // scan works on the tags' working copies, else while the scan area can be chosen
    // (SDK_DRIVERC::IsScanAreaEnabled: no automatic size, no one-sided spread page, no direction
    // recognition).
    bool IsEnabled() override;
    // The kit's range, without the application's choice modifications.
    SDKChoicePtrC GetChoice() override;
    // The default of the kit's range: a withheld area member shows its default.
    SDKRatC GetDisabledValue() override;
    // The value with numerator and denominator halved together until both fit into 16 signed
    // bits (not for a numerator of 0), stored as such; a change clears the selected preference
    // (a position then keeps its value as the member reads it).
    void SetRational(LONG element, const SDKRatC& value) override;
    void RestoreValue() override;
    // "Auto" for a size while the size is detected automatically; with Units 0 the pixel count
    // at the paired resolution; else the kit's text in the unit with the language's decimal
    // separator.
    const char* GetValueText(LONG element, LONG mask) override;
    // The language's decimal separator taken as a point, then the kit's parser.
    void SetValueText(const char* text, LONG element) override;

    // The value as the member reads it, through the page size's scaling, and back.
    virtual SDKRatC GetScaledRational(LONG element);
    virtual void SetScaledRational(LONG element, const SDKRatC& inches);
};

// The pixel members (positions 32 to 35).
template <size_t Position, SDKAreaAxis Axis, SDKAreaKind Kind>
class AreaPixelBehaviourC : public DriverBehaviourC<Position, SDKTagAreaPixelC<Axis, Kind>> {
public:
    using Standard = SDKTagAreaPixelC<Axis, Kind>;

    const char* const* GetIndexTags(LONG* count) override;
    // The kit's choice while the inch member is enabled; else one value: 0 for a position, the
    // current size in pixels for a size.
    SDKChoicePtrC GetChoice() override;
    // The inch member's scaled value times the paired resolution, truncated; and back, exactly.
    virtual LONG GetPixels(LONG element);
    virtual void SetFromPixels(LONG element, LONG pixels);
};

using XPositionInchC = AreaInchBehaviourC<28, SDKAreaAxis::X, SDKAreaKind::Position>;
using YPositionInchC = AreaInchBehaviourC<29, SDKAreaAxis::Y, SDKAreaKind::Position>;
using ImageWidthInchC = AreaInchBehaviourC<30, SDKAreaAxis::X, SDKAreaKind::Size>;
using ImageLengthInchC = AreaInchBehaviourC<31, SDKAreaAxis::Y, SDKAreaKind::Size>;
using XPositionC = AreaPixelBehaviourC<32, SDKAreaAxis::X, SDKAreaKind::Position>;
using YPositionC = AreaPixelBehaviourC<33, SDKAreaAxis::Y, SDKAreaKind::Position>;
using ImageWidthC = AreaPixelBehaviourC<34, SDKAreaAxis::X, SDKAreaKind::Size>;
using ImageLengthC = AreaPixelBehaviourC<35, SDKAreaAxis::Y, SDKAreaKind::Size>;

extern template class AreaInchBehaviourC<28, SDKAreaAxis::X, SDKAreaKind::Position>;
extern template class AreaInchBehaviourC<29, SDKAreaAxis::Y, SDKAreaKind::Position>;
extern template class AreaInchBehaviourC<30, SDKAreaAxis::X, SDKAreaKind::Size>;
extern template class AreaInchBehaviourC<31, SDKAreaAxis::Y, SDKAreaKind::Size>;
extern template class AreaPixelBehaviourC<32, SDKAreaAxis::X, SDKAreaKind::Position>;
extern template class AreaPixelBehaviourC<33, SDKAreaAxis::Y, SDKAreaKind::Position>;
extern template class AreaPixelBehaviourC<34, SDKAreaAxis::X, SDKAreaKind::Size>;
extern template class AreaPixelBehaviourC<35, SDKAreaAxis::Y, SDKAreaKind::Size>;

// The page size's scaling of area values (inches): forward for reading, backward for writing
// (PageSizeC::ScaleForward and ScaleBackward; unchanged while the page size does not scale).
namespace PageScaling {
SDKRatC Forward(SDK_DRIVERC& driver, const SDKRatC& value);
SDKRatC Backward(SDK_DRIVERC& driver, const SDKRatC& value);
}  // namespace PageScaling

// A rational brought into 16 signed bits: numerator and denominator halved together (not for a
// numerator of 0), then normalised (a denominator halved to 0 counts as 1).
SDKRatC FitRationalInto16Bits(const SDKRatC& value);
