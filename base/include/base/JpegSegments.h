// The bounded walk over one marker segment of a JPEG stream, shared by everything that looks
// inside JPEG data from outside the process (the fix-up chain's header correction, the driver's
// marker scanner). A segment is taken only when it lies wholly inside the stream: its length
// field is read only when both its bytes are there, and a length that runs past the end (or is
// below 2) means no segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovex::base {

// Markers without a length field: TEM, RST0 to RST7, SOI and EOI.
constexpr bool JpegMarkerStandsAlone(std::uint8_t code) {
    return code == 0x01 || (code >= 0xD0 && code <= 0xD9);
}

struct JpegSegment {
    std::size_t marker = 0;  // the 0xFF byte before the code
    std::uint8_t code = 0;
    std::size_t length = 0;  // the length field (it counts itself); 0 without one
    std::size_t end = 0;     // the first byte after the segment
};

// The segment whose marker's 0xFF byte lies at `marker`; nothing when the bytes there are no
// marker (0xFF and a code other than 0x00 and 0xFF) or the segment does not lie wholly inside
// `stream`.
std::optional<JpegSegment> JpegSegmentAt(std::span<const std::uint8_t> stream, std::size_t marker);

}  // namespace tovex::base
