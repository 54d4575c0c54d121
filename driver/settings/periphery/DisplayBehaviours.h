// The scanner's one-bit display: its size (LcdWidth, LcdHeight), the image slot an application
// fills (LcdBitmapId) and the images themselves (LcdBitmapHandle), taken from an application's
// one-bit bitmaps. Image 0 is what the display shows; the model sends it whenever it changes.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <vector>

#include "settings/paper/PaperPathRules.h"

namespace LcdImage {

// The bytes of one display line: (width + 7) / 8.
size_t LineBytes(LONG width);
// The display image of a one-bit bitmap of exactly `width` by `height` pixels: its lines of
// LineBytes(width) bytes (the bitmap's rows, which the system pads to 4 bytes, without their
// padding), bottom line first, one bit a pixel, most significant bit leftmost; every byte
// inverted when the first colour entry has a blue, green or red component of 0. None for a
// bitmap of another size or depth, a size whose bytes do not fit, or a failing read.
std::optional<std::vector<BYTE>> Read(HBITMAP bitmap, LONG width, LONG height);

}  // namespace LcdImage

class LcdWidthC : public PaperBehaviourC<271, SDKTagLongC> {
public:
    // The one value of the model's display width (m_lLcdWidth).
    SDKChoicePtrC GetChoice() override;
};

class LcdHeightC : public PaperBehaviourC<272, SDKTagLongC> {
public:
    // The one value of the model's display height (m_lLcdHeight).
    SDKChoicePtrC GetChoice() override;
};

class LcdBitmapIdC : public PaperBehaviourC<273, SDKTagLongC> {
public:
    // The image slots 0 to 3; 0 by default.
    SDKChoicePtrC GetChoice() override;
};

class LcdBitmapHandleC : public PaperBehaviourC<274, SDKTagLongC> {
public:
    // A bitmap handle for the image slot LcdBitmapId names: 0 empties the slot; a one-bit
    // bitmap of the display's size fills it (LcdImage::Read) and becomes the stored value, and
    // slot 0 goes to the display at once (SendPanelBitmap(-1, 0)). Any other bitmap, or a read
    // that fails, leaves the slot and the stored value as they were.
    void SetLong(LONG element, LONG value) override;
    // The image of the slot LcdBitmapId names; empty while that slot has none.
    std::span<const BYTE> GetCurrentBitmap();

private:
    // One image per slot once the first image arrives (empty: no image).
    std::vector<std::vector<BYTE>> m_Images;
};
