// CImageInfo: whole-image transforms: flipping top to bottom, mirroring left to right,
// centred crops and views, and rotation by quarter turns.
#include "image/CImageInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "buffers/BitHelpers.h"
#include "buffers/ByteHelpers.h"
#include "windows.h"

namespace {

// Addresses of samples, so that rotation reads both orders and writes line order alike.
LPBYTE SampleAddress(const CImageInfo& image, LONG x, LONG y, LONG sample) {
    // With Sync = 100, LineSync = 300, x = 5, y = 1 and sample 2, line order gives 300 + 200 + 5 =
    // 505, and pixel order with three samples gives 300 + 15 + 2 = 317. Each sample is taken to be
    // one byte.
    LONGLONG line = static_cast<LONGLONG>(y) * image.LineSync();
    if (image.RGBOrder() == LINE_ORDER) {
        return image.GetPtr() + line + static_cast<LONGLONG>(sample) * image.Sync() + x;
    }
    return image.GetPtr() + line + static_cast<LONGLONG>(x) * image.Spp() + sample;
}

bool ReadBit(const CImageInfo& image, LONG x, LONG y) {
    const BYTE* line = image.GetPtr() + static_cast<LONGLONG>(y) * image.LineSync();
    return (line[x / 8] & SingleBitMask(static_cast<unsigned>(x % 8))) != 0;
}

void WriteBit(CImageInfo& image, LONG x, LONG y, bool on) {
    BYTE* line = image.GetPtr() + static_cast<LONGLONG>(y) * image.LineSync();
    // A bit that is off leaves the byte alone, so the target's lines must start out as zeros.
    if (on) {
        line[x / 8] = static_cast<BYTE>(line[x / 8] | SingleBitMask(static_cast<unsigned>(x % 8)));
    }
}

// Copies every pixel of `target` from the source pixel that `sourceOf` names.
template <typename SourceOf>
void CopyPixels(const CImageInfo& source, CImageInfo& target, SourceOf sourceOf) {
    // The loop runs over the target, so every target pixel is visited once and sourceOf must
    // return a position inside the source for each of them.
    for (LONG y = 0; y < target.Height(); ++y) {
        for (LONG x = 0; x < target.Width(); ++x) {
            auto [sourceX, sourceY] = sourceOf(x, y);
            if (source.Bps() == 1) {
                WriteBit(target, x, y, ReadBit(source, sourceX, sourceY));
                continue;
            }
            for (LONG sample = 0; sample < source.Spp(); ++sample) {
                *SampleAddress(target, x, y, sample) =
                    *SampleAddress(source, sourceX, sourceY, sample);
            }
        }
    }
}

CImageInfo* NewImageOrNull(LONG width, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
                           LONG order) {
    // Turns an int thrown during construction and a failed allocation into null; other exceptions
    // pass through. The caller owns the image returned.
    try {
        return new CImageInfo(width, height, bitsPerSample, samplesPerPixel, order);
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Builds the flipped picture in a second buffer and swaps it in only when complete, so a failed
// allocation returns false with the image unchanged.
bool CImageInfo::FlipVertical() {
    if (GetPtr() == nullptr || GetSize() <= 0) {
        return false;
    }
    LONGLONG lineSync = LineSync();
    // Room for a spare line, as every buffer that the image allocates has.
    auto flipped =
        static_cast<LPBYTE>(VirtualAlloc(nullptr, static_cast<SIZE_T>(GetSize() + lineSync),
                                         MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (flipped == nullptr) {
        return false;
    }
    LONGLONG lines = GetSize() / std::max<LONGLONG>(lineSync, 1);
    for (LONGLONG line = 0; line < lines; ++line) {
        std::memcpy(flipped + (lines - 1 - line) * lineSync, GetPtr() + line * lineSync,
                    static_cast<size_t>(lineSync));
    }
    AdoptBuffer(flipped, true);
    return true;
}

// Works in place, line by line. Layouts it does not handle, such as 16-bit samples, return false
// before a byte is changed.
bool CImageInfo::Mirror() {
    if (GetPtr() == nullptr || GetSize() <= 0) {
        return false;
    }
    if (Bps() == 1 && Spp() == 1) {
        // A width of 10 uses 2 bytes with 6 padding bits. Mirroring all 16 bits puts pixel 9 at
        // bit 6, and the shift by -6 brings it to bit 0.
        size_t usedBytes = (static_cast<size_t>(Width()) + 7) / 8;
        // After the mirror the padding bits lie in front of pixel 0; the shift removes them.
        LONG paddingBits = static_cast<LONG>(usedBytes * 8 - static_cast<size_t>(Width()));
        for (LONG line = 0; line < Height(); ++line) {
            LPBYTE start = GetPtr() + static_cast<LONGLONG>(line) * LineSync();
            MirrorBits(start, usedBytes);
            ShiftBits(start, -paddingBits, usedBytes);
        }
        return true;
    }
    if (Bps() != 8) {
        return false;
    }
    // In pixel order the three samples of a pixel must stay together in their order, so whole
    // pixels are reversed and not single bytes.
    if (Spp() == 3 && RGBOrder() != LINE_ORDER) {
        for (LONG line = 0; line < Height(); ++line) {
            ReversePixels3(GetPtr() + static_cast<LONGLONG>(line) * LineSync(),
                           3 * static_cast<size_t>(Width()));
        }
        return true;
    }
    if (Spp() == 1 || (Spp() == 3 && RGBOrder() == LINE_ORDER)) {
        // In line order each plane's line is reversed on its own: 100 lines of three samples are
        // handled as 300 lines that lie Sync bytes apart.
        LONGLONG planeLines = static_cast<LONGLONG>(Height()) * Spp();
        for (LONGLONG planeLine = 0; planeLine < planeLines; ++planeLine) {
            // Only Width bytes are reversed; padding up to Sync stays at the end of the line
            // instead of moving in front of the first pixel.
            ReverseBytes(GetPtr() + planeLine * Sync(), static_cast<size_t>(Width()));
        }
        return true;
    }
    return false;
}

// The fraction is the part of each side that is kept. The negated test also turns away a NaN, and
// a fraction of 1 leaves the image as it is.
void CImageInfo::CropCenter(double fraction) {
    if (!(fraction >= 0.0 && fraction < 1.0)) {
        return;
    }
    // Margins are cut to whole pixels, so the view can come out slightly larger than asked: a
    // width of 101 at 0.5 gives a margin of 25 and a view 51 wide.
    auto marginX = static_cast<LONG>(Width() * (1.0 - fraction) / 2.0);
    auto marginY = static_cast<LONG>((1.0 - fraction) / 2.0 * Height());
    SetView(marginX, marginY, Width() - 2 * marginX, Height() - 2 * marginY);
}

void CImageInfo::SetView(LONG x, LONG y, LONG width, LONG height) {
    // A view never reaches outside the image it looks into.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(Width(), 0));
    // The corner is limited before the size, because the room left depends on it: in an image 1000
    // wide, x = 900 with a width of 200 leaves a width of 100.
    y = std::clamp<LONG>(y, 0, std::max<LONG>(Height(), 0));
    width = std::clamp<LONG>(width, 0, Width() - x);
    height = std::clamp<LONG>(height, 0, Height() - y);
    // The new size is stored only after all four limits are worked out, since those read the old
    // Width and Height. No pixels are copied and Sync is not touched here, so the view's lines
    // keep their spacing.
    SetWidth(width);
    SetHeight(height);
    Attach(GetPixelPtr(x, y));
}

// Returns a new image that the caller owns, or null when there is no picture, no memory or no
// support for the turn. Quarter turns take one-bit images and 8-bit samples; a half turn also
// needs a single sample per pixel. An angle of 0 gives null, not a copy.
CImageInfo* CImageInfo::Rotate(LONG angle) const {
    if (m_lpInfo == nullptr || GetPtr() == nullptr) {
        return nullptr;
    }
    // The remainder of a negative angle is negative in C++, so 360 is added before the second
    // remainder: -90 becomes 270, and 450 becomes 90.
    LONG turn = ((angle % 360) + 360) % 360;
    bool oneBit = Bps() == 1 && Spp() == 1;
    LONG sourceWidth = Width();
    LONG sourceHeight = Height();
    CImageInfo* result = nullptr;
    if ((turn == 90 || turn == 270) && (oneBit || Bps() == 8)) {
        // The source width becomes the new height, allocated in multiples of 8 lines: 1001 gives
        // 1008.
        LONG roundedWidth = static_cast<LONG>((static_cast<LONGLONG>(sourceWidth) + 7) / 8 * 8);
        result = NewImageOrNull(sourceHeight, roundedWidth, Bps(), Spp(), LINE_ORDER);
        if (result == nullptr) {
            return nullptr;
        }
        // This must come before the copy, which runs over the target's height: at 1008 lines it
        // would ask for source columns 1001 to 1007, which do not exist.
        result->SetHeight(sourceWidth);
        if (turn == 90) {
            // Clockwise: the result's column x is the source's line from the bottom.
            CopyPixels(*this, *result, [&](LONG x, LONG y) {
                // For a source 3 wide and 2 high, the result's pixel (0, 0) comes from (0, 1), the
                // source's bottom left corner.
                return std::pair<LONG, LONG>{y, sourceHeight - 1 - x};
            });
        } else {
            CopyPixels(*this, *result, [&](LONG x, LONG y) {
                // Counter-clockwise: for a source 3 wide and 2 high, the result's pixel (0, 0)
                // comes from (2, 0), the source's top right corner.
                return std::pair<LONG, LONG>{sourceWidth - 1 - y, x};
            });
        }
    } else if (turn == 180 && Spp() == 1 && (oneBit || Bps() == 8)) {
        try {
            // The source's Sync is passed on, so the result has the same line spacing as the
            // source.
            result = new CImageInfo(sourceWidth, Sync(), sourceHeight, Bps(), Spp(), RGBOrder());
        } catch (int) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        CopyPixels(*this, *result, [&](LONG x, LONG y) {
            return std::pair<LONG, LONG>{sourceWidth - 1 - x, sourceHeight - 1 - y};
        });
    } else {
        return nullptr;
    }
    result->SetResolution(XResolution(), YResolution());
    // The flag only: the pixels were copied as they are.
    result->MarkNegative(IsNegative());
    return result;
}
