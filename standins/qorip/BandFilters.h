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
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ImageRecordCheck.h"
#include "imaging/GreyPlane.h"
#include "imaging/NeighbourhoodFilters.h"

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

// What a band call does with its window (the carried lines, then the source's, top to bottom):
// Prepare makes everything that may fail, so that nothing is written when it answers other
// than Done; Write then puts lines [first, first + count) of the filtered window into `out`
// (count lines of format.lineBytes, the bytes past the samples 0) and cannot fail. `out` never
// overlaps the window's lines.
class WindowFilter {
public:
    virtual ~WindowFilter() = default;
    virtual tovex::imaging::ImagingResult Prepare(const ImageLayout& format,
                                                  const std::vector<const std::uint8_t*>& window,
                                                  int first, int count) = 0;
    virtual void Write(const ImageLayout& format, const std::vector<const std::uint8_t*>& window,
                       int first, int count, std::uint8_t* out) = 0;
};

// One band call: the source's lines (of one of `formats`) after the record's carried ones go out
// into the destination (same format), all but the last for a start or continuation. The
// destination's height is set to the lines written. The filtered lines go straight into the
// destination, through a band-sized copy only when the destination overlaps the source (a
// caller filtering in place). 0, or the reason for IpGetLastError.
DWORD RunBand(BandRecords& records, BandStep step, ImageInfoRecord* destination,
              ImageInfoRecord* source, const void* params, unsigned formats, int reach,
              WindowFilter& filter);

// The 3 × 3 median or mean of each sample plane of grey or colour lines, a line at a time
// (pixel-interleaved colour in one pass, its samples three bytes apart).
class PlaneFilter3 final : public WindowFilter {
public:
    explicit PlaneFilter3(tovex::imaging::Lines3::Kind kind) : m_Kind(kind) {}
    tovex::imaging::ImagingResult Prepare(const ImageLayout& format,
                                          const std::vector<const std::uint8_t*>& window, int first,
                                          int count) override;
    void Write(const ImageLayout& format, const std::vector<const std::uint8_t*>& window, int first,
               int count, std::uint8_t* out) override;

private:
    tovex::imaging::Lines3::Kind m_Kind;
    std::optional<tovex::imaging::Lines3> m_Lines;
    std::optional<tovex::imaging::Lines3> m_LinesBeside;  // the second processor's
};

// tovex::imaging::FilterBits with `what` over one-bit lines (through Leptonica, on a copy of
// the window).
class OneBitLines final : public WindowFilter {
public:
    explicit OneBitLines(unsigned what) : m_What(what) {}
    tovex::imaging::ImagingResult Prepare(const ImageLayout& format,
                                          const std::vector<const std::uint8_t*>& window, int first,
                                          int count) override;
    void Write(const ImageLayout& format, const std::vector<const std::uint8_t*>& window, int first,
               int count, std::uint8_t* out) override;

private:
    unsigned m_What;
    std::vector<std::uint8_t> m_Filtered;  // the window's lines, (width + 7) ÷ 8 bytes each
};

}  // namespace tovex::qorip
