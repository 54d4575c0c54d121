// The bridge to Leptonica: its images owned by a smart pointer, and lines copied between our
// planes (bytes in memory order, one-bit pixels most significant bit first) and its images
// (32-bit words in the machine's order). Leptonica's own messages are switched off: a failure
// reaches the caller as a null image.
#pragma once

#include <memory>

#include "GreyPlane.h"

struct Pix;

namespace tovex::imaging {

struct PixRelease {
    void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixRelease>;

// An 8-bit Leptonica image holding a copy of `plane`; null when memory ran out.
PixPtr PixFromPlane(const GreyPlane& plane);

// Copies the lines of `pix` (1 or 8 bits, as made) into `target`: (width × depth + 7) ÷ 8 bytes
// a line, the unused bits of a one-bit line's last byte 0.
void CopyPixLines(Pix* pix, const GreyTarget& target);

// Keeps Leptonica quiet; every routine that calls it calls this first.
void QuietLeptonica();

}  // namespace tovex::imaging
