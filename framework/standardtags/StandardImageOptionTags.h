// Standard tags that refine the image format: the Group 3 K factor, planar or chunky colour,
// the fill order, the Group 3 options, how a palette is made, the dither pattern of bitonal
// images, and the palette (ColorMap) that goes with the palette modes.
#pragma once

#include "standardtags/SDKStandardTagC.h"

// Offered while the compression is CCITT Group 3.
class SDKTagKFactorC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x050C; }
    bool IsSaveable() override { return false; }
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 4; }
};

// 1 chunky, 2 planar; offered for colour images. The device is told 5000 for chunky colour
// that it does not deliver itself.
class SDKTagPlanarConfigurationC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x011C; }
    bool IsSaveable() override { return false; }
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    LONG DriverGetLong(LONG element) override;
    SDKLongC GetDisabledValue() override { return 1; }
};

// Always 1 to the application; the device is told the fill order it delivers.
class SDKTagFillOrderC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x010A; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override { return OneValue(1); }
    LONG DriverGetLong(LONG element) override;
};

// Group 3 two-dimensional coding (1) where the model offers it.
class SDKTagGroup3OptionsC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override;
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

// 2 optimised palette, 3 palette reduced from a colour scan; offered for palette images.
class SDKTagColorReductMethodC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x103F; }
    bool IsSaveable() override { return true; }
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
};

// The model's dither patterns by name; offered for bitonal images ("None" otherwise).
class SDKTagDitherC : public SDKStandardTagC<SDKTagAsciiC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0500; }
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetDisabledValue() override;
};

// The palette of the palette modes, red entries first, then green, then blue: a 6 x 6 x 6 colour
// cube (0 ... 255) with 8 bits per sample, else eight colours (0 or 65535) in 16 entries each.
class SDKTagColorMapC : public SDKStandardTagC<SDKTagLongC> {
public:
    static constexpr LONG LargestCount = 768;

    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0140; }
    SDKChoicePtrC GetChoice() override;
    // Entry `element` of the palette (PIX_ERR_PARAM outside 0 ... 767); nothing is stored.
    LONG GetLong(LONG element) override;
    void SetDefault() override {}
};
