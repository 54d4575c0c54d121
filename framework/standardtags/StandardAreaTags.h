// Standard tags of the scan area. The inch tags (XPositionInch, YPositionInch, ImageWidthInch,
// ImageLengthInch) hold the area, one value set per window and settings area; the ISIS pixel
// tags (XPosition, YPosition, ImageWidth, ImageLength) are views of them at the current
// resolution and hold nothing of their own. Units chooses how lengths are shown and typed
// (0 pixels, 1 inches, 2 centimetres, 3 points).
#pragma once

#include "standardtags/SDKStandardTagC.h"

enum class SDKAreaAxis { X, Y };
enum class SDKAreaKind { Position, Size };

template <SDKAreaAxis Axis, SDKAreaKind Kind>
class SDKTagAreaInchC : public SDKStandardTagC<SDKTagRatC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    LONG GetShortTagID() override;
    bool IsSaveable() override { return true; }
    bool IsSticky() override { return false; }
    // Positions from 0 to the area's extent; sizes from the smallest scan size to what is left
    // of the area (capped by the model's largest image in pixels), by default all of it.
    SDKChoicePtrC GetChoice() override;
    // In the Units tag's unit; with pixels, the pixel tag's text.
    const char* GetValueText(LONG element, LONG mask) override;
    // A length in the Units tag's unit unless the text names one; a malformed length fails
    // with PIX_ERR_PARAM and changes nothing.
    void SetValueText(const char* text, LONG element) override;
    const char* const* GetIndexTags(LONG* count) override;
};

template <SDKAreaAxis Axis, SDKAreaKind Kind>
class SDKTagAreaPixelC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override;
    bool IsSaveable() override { return false; }
    bool IsSticky() override { return false; }
    SDKChoicePtrC GetChoice() override;
    // The aligned pixel window of the inch area; the device's window for the device layer.
    LONG GetLong(LONG element) override;
    // Stores the value, at the current resolution, into the inch tag.
    void SetLong(LONG element, LONG value) override;
    LONG DriverGetLong(LONG element) override;
    // The inch tag holds the value: these act on it.
    void SetDefault() override;
    void SaveValue() override;
    void RestoreValue() override;
    void FlushValue() override;
    const char* const* GetIndexTags(LONG* count) override;

private:
    SDKTagBaseC& InchTag() const;
};

using SDKTagXPositionInchC = SDKTagAreaInchC<SDKAreaAxis::X, SDKAreaKind::Position>;
using SDKTagYPositionInchC = SDKTagAreaInchC<SDKAreaAxis::Y, SDKAreaKind::Position>;
using SDKTagImageWidthInchC = SDKTagAreaInchC<SDKAreaAxis::X, SDKAreaKind::Size>;
using SDKTagImageLengthInchC = SDKTagAreaInchC<SDKAreaAxis::Y, SDKAreaKind::Size>;
using SDKTagXPositionC = SDKTagAreaPixelC<SDKAreaAxis::X, SDKAreaKind::Position>;
using SDKTagYPositionC = SDKTagAreaPixelC<SDKAreaAxis::Y, SDKAreaKind::Position>;
using SDKTagImageWidthC = SDKTagAreaPixelC<SDKAreaAxis::X, SDKAreaKind::Size>;
using SDKTagImageLengthC = SDKTagAreaPixelC<SDKAreaAxis::Y, SDKAreaKind::Size>;

extern template class SDKTagAreaInchC<SDKAreaAxis::X, SDKAreaKind::Position>;
extern template class SDKTagAreaInchC<SDKAreaAxis::Y, SDKAreaKind::Position>;
extern template class SDKTagAreaInchC<SDKAreaAxis::X, SDKAreaKind::Size>;
extern template class SDKTagAreaInchC<SDKAreaAxis::Y, SDKAreaKind::Size>;
extern template class SDKTagAreaPixelC<SDKAreaAxis::X, SDKAreaKind::Position>;
extern template class SDKTagAreaPixelC<SDKAreaAxis::Y, SDKAreaKind::Position>;
extern template class SDKTagAreaPixelC<SDKAreaAxis::X, SDKAreaKind::Size>;
extern template class SDKTagAreaPixelC<SDKAreaAxis::Y, SDKAreaKind::Size>;

class SDKTagUnitsC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0128; }
    bool IsLocked() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

// 1: the area snaps to whole units; offered while Units is not pixels.
class SDKTagSnapCoordsC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    LONG GetShortTagID() override { return 0x100010; }
    bool IsSaveable() override { return true; }
    bool IsEnabled() override;
    bool IsLocked() override { return false; }
    SDKChoicePtrC GetChoice() override;
};
