// The bounded JPEG segment walk.
#include "base/JpegSegments.h"

#include "base/ByteFields.h"

namespace tovex::base {

// Tests the marker, its code and its length field in turn, checking each range against the stream
// before reading it.
std::optional<JpegSegment> JpegSegmentAt(std::span<const std::uint8_t> stream, std::size_t marker) {
    if (!FieldFits(stream.size(), marker, 2) || stream[marker] != 0xFF) {
        return std::nullopt;
    }
    const std::uint8_t code = stream[marker + 1];
    if (code == 0x00 || code == 0xFF) {
        return std::nullopt;
    }
    // Decided before any length is read, since the bytes after these markers belong to something
    // else.
    if (JpegMarkerStandsAlone(code)) {
        return JpegSegment{marker, code, 0, marker + 2};
    }
    if (!FieldFits(stream.size(), marker + 2, 2)) {
        return std::nullopt;
    }
    const std::size_t length = ReadBig16(stream, marker + 2);
    if (length < 2 || !FieldFits(stream.size(), marker + 2, length)) {
        return std::nullopt;
    }
    // The length counts from marker + 2: marker 10 with length 4 ends at 16.
    return JpegSegment{marker, code, length, marker + 2 + length};
}

}  // namespace tovex::base
