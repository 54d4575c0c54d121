// Standard tags of the image format: samples per pixel, bits per sample, photometric
// interpretation, the colour depth scanned for a palette image, the compression, and the mode
// limit. Each offers what the model's capabilities allow, narrowed by the other format tags and
// by ModeLimit; DriverGetLong translates what the application asked for into what the device
// is told (a palette image is scanned in colour, 4-bit grey may be scanned as 8-bit).
#pragma once

#include "standardtags/SDKStandardTagC.h"

// What the image-format tags tell the device: the tag's value at window 1 while it addresses
// both sides.
template <class Typed>
class SDKImageFormatTagC : public SDKStandardTagC<Typed> {
public:
    using SDKStandardTagC<Typed>::SDKStandardTagC;
    LONG DriverGetLong(LONG element) override;

protected:
    // The device's value worked out from the checked value of `element`.
    virtual LONG DeviceValue(LONG element) { return this->GetLongCheck(element, true); }
};

class SDKTagSamplesPerPixelC : public SDKImageFormatTagC<SDKTagLongC> {
public:
    using SDKImageFormatTagC::SDKImageFormatTagC;
    WORD GetTagID() override { return 0x0115; }
    SDKChoicePtrC GetChoice() override;

protected:
    LONG DeviceValue(LONG element) override;
};

class SDKTagBitsPerSampleC : public SDKImageFormatTagC<SDKTagLongC> {
public:
    using SDKImageFormatTagC::SDKImageFormatTagC;
    WORD GetTagID() override { return 0x0102; }
    SDKChoicePtrC GetChoice() override;

protected:
    LONG DeviceValue(LONG element) override;
};

// 0 white is zero, 1 black is zero, 2 RGB, 3 palette.
class SDKTagPhotoMetricC : public SDKImageFormatTagC<SDKTagLongC> {
public:
    using SDKImageFormatTagC::SDKImageFormatTagC;
    WORD GetTagID() override { return 0x0106; }
    SDKChoicePtrC GetChoice() override;

protected:
    LONG DeviceValue(LONG element) override;
};

// The colour depth scanned for a palette image.
class SDKTagScanBitsPerPixelC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x1524; }
    SDKChoicePtrC GetChoice() override;
};

// 1 none, 3 CCITT Group 3, 4 Group 4, 5 LZW, 6 JPEG, 0x8765 JBIG.
class SDKTagCompressionC : public SDKImageFormatTagC<SDKTagLongC> {
public:
    using SDKImageFormatTagC::SDKImageFormatTagC;
    WORD GetTagID() override { return 0x0103; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;

protected:
    LONG DeviceValue(LONG element) override;

private:
    SDKChoiceBaseC* ListWithout(const std::vector<SDKLongC>& list, LONG left);
};

// Modes of the model's mode mask that the application rules out (any value).
class SDKTagModeLimitC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x14FB; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};
