// The Mode tag: the image format as one value, so that a dialog can offer one list of modes.
// Bits 0-7 hold the bits per sample, 8-15 the samples per pixel, 16-23 the palette kind (0 none,
// 2 optimised palette, 3 palette reduced from a colour scan) and 24-31 the colour bits scanned
// for a reduced palette: 0x101 black and white, 0x108 256 grey levels, 0x308 24-bit colour,
// 0x6030108 an 8-bit palette from a 6-bit colour scan. The tag stores nothing of its own: it
// reads and writes SamplesPerPixel, BitsPerSample, PhotoMetric, ScanBitsPerPixel and
// ColorReductMethod.
#pragma once

#include "standardtags/SDKStandardTagC.h"

class SDKTagModeC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    // "Black and White", "256-level Gray", "24-bit Color", "256-Color Optimized Palette",
    // "6-Bit Color -> 8-Bit Palette".
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // On the component tags.
    void SetDefault() override;
    void SaveValue() override;
    void RestoreValue() override;
    void FlushValue() override;

    // The operation this class adds: keeps the modes whose components the application's
    // modifications of the component tags leave (the first mode when none is left).
    virtual SDKChoicePtrC FilterChoice(SDKChoicePtrC choice);

private:
    std::vector<SDKLongC> OfferedModes();
    // The component tags that exist, in the order SamplesPerPixel, BitsPerSample, PhotoMetric,
    // ColorReductMethod.
    std::vector<SDKTagBaseC*> ComponentTags();
};
