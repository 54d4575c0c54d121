// The neighbourhood filters of the image-processing library (median, average, one-bit) through
// an image in bands of lines. Each output line needs the line below it and up to `reach` lines
// above it, so a band gives back all its lines but the last, which the library holds until the
// next band (or the finish) brings the line below it; the `reach` lines before the held one are
// kept as its upper neighbours. Bands and the whole image therefore give the same bytes. The
// carried lines are kept per parameter record (its address) from the start to the finish, the
// whole call or the release.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "ImageRecordCheck.h"
#include "imaging/GreyPlane.h"

namespace tovex::qorip {

struct BandCarry {
    ImageLayout format;                            // the band format of the start; data unused
    std::vector<std::vector<std::uint8_t>> above;  // up to `reach` lines, top first
    std::vector<std::uint8_t> held;                // one line, or empty
};

// The carried lines of every parameter record of one filter family.
class BandRecords {
public:
    void Forget(const void* params);

private:
    friend class BandRun;
    std::mutex m_Lock;
    std::map<const void*, BandCarry> m_Carries;
};

enum class BandStep { Start, Continue, Finish, Whole };

// Lines [first, first + count) of the filtered window (lines in `format`, top to bottom) into
// `out` (count lines of format.lineBytes).
using WindowFilter = std::function<tovex::imaging::ImagingResult(
    const ImageLayout& format, const std::vector<const std::uint8_t*>& window, int first, int count,
    std::vector<std::uint8_t>& out)>;

// One band call: the source's lines (of one of `formats`) after the record's carried ones go out
// into the destination (same format), all but the last for a start or continuation. The
// destination's height is set to the lines written. 0, or the reason for IpGetLastError.
DWORD RunBand(BandRecords& records, BandStep step, ImageInfoRecord* destination,
              ImageInfoRecord* source, const void* params, unsigned formats, int reach,
              const WindowFilter& filter);

// A window filter applying `plane` to each sample plane of grey or colour lines.
WindowFilter EachPlane(tovex::imaging::ImagingResult (*plane)(const tovex::imaging::GreyPlane&,
                                                              const tovex::imaging::GreyTarget&));

// A window filter applying tovex::imaging::FilterBits with `what` to one-bit lines.
WindowFilter OneBitLines(unsigned what);

}  // namespace tovex::qorip
