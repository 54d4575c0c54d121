// Edge emphasis through an image in bands. Each output line needs the lines above and below
// it, so a band gives back all its lines but the last, which the library holds until the next
// band (or the finish) brings the line below it; the line before the held one is kept as the
// held line's upper neighbour. Bands and the whole image therefore give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "ImageRecordCheck.h"
#include "imaging/EdgeEmphasis.h"

namespace tovex::qorip {

struct EdgeCarry {
    bool started = false;
    ImageLayout format;               // the band format of the start; data unused
    std::vector<std::uint8_t> above;  // one line, or empty at the top of the image
    std::vector<std::uint8_t> held;   // one line, or empty
};

// Lines [first, first + count) of the window (lines in `format`, top to bottom) after edge
// emphasis at `level`, into `out` (count lines of format.lineBytes).
tovex::imaging::ImagingResult EmphasiseWindow(const ImageLayout& format,
                                              const std::vector<const std::uint8_t*>& window,
                                              int level, int first, int count,
                                              std::vector<std::uint8_t>& out);

}  // namespace tovex::qorip
