// JPEG header fix-up: walks the marker segments one by one and corrects the two the applications
// rely on (the frame size and the resolution).
#include "fixup/transforms/FixUpJpegHeader.h"

#include <optional>

#include "IsisErrorCodes.h"
#include "base/ByteFields.h"
#include "base/JpegSegments.h"

namespace {

constexpr BYTE kMarker = 0xFF;
constexpr BYTE kStartOfFrame = 0xC0;
constexpr BYTE kStartOfImage = 0xD8;
constexpr BYTE kApplication0 = 0xE0;

struct Segment {
    std::size_t start;
    std::size_t fillBytes;
    std::size_t size;  // all bytes: fill bytes, marker and content
};

// The marker segment at `position` (after at most FixUpJpegMostFillBytes fill bytes), or none
// when the bytes there are not a complete segment.
std::optional<Segment> NextSegment(std::span<const BYTE> stream, std::size_t position) {
    std::size_t index = position;
    std::size_t fillBytes = 0;
    while (index + 1 < stream.size() && stream[index] == kMarker && stream[index + 1] == kMarker) {
        if (++fillBytes > FixUpJpegMostFillBytes) {
            return std::nullopt;
        }
        ++index;
    }
    const auto segment = tovex::base::JpegSegmentAt(stream, index);
    if (!segment) {
        return std::nullopt;
    }
    return Segment{position, fillBytes, segment->end - position};
}

// Fields of the JPEG headers are big-endian 16-bit values; the densities keep their low bits.
void WriteBigEndian16(std::span<BYTE> bytes, std::size_t offset, LONG value) {
    tovex::base::WriteBig16(bytes, offset, static_cast<WORD>(value & 0xFFFF));
}

// A frame size that a 16-bit field cannot hold is refused, never cut.
bool FitsFrameField(LONG value) {
    return value >= 0 && value <= 0xFFFF;
}

// Frame header behind the length field: precision (1 byte), lines (2), samples per line (2).
void FixFrameHeader(std::vector<BYTE>& segment, const FixUpJpegWindow& window) {
    constexpr std::size_t kFrameHeaderBytes = 5;
    if (segment.size() <= kFrameHeaderBytes + 4) {
        return;
    }
    if (window.length != 0) {
        WriteBigEndian16(segment, 5, window.length);
    }
    if (window.width != 0) {
        WriteBigEndian16(segment, 7, window.width);
    }
}

}  // namespace

std::array<BYTE, 18> FixUpJfifApp0(LONG resolution) {
    std::array<BYTE, 18> app0 = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',  0x00,
                                 0x01, 0x02, 0x01, 0,    0,   0,   0,   0x00, 0x00};
    WriteBigEndian16(app0, 12, resolution);
    WriteBigEndian16(app0, 14, resolution);
    return app0;
}

std::vector<BYTE> FixUpJpegHeader(std::span<const BYTE> stream, const FixUpJpegWindow& window) {
    if (!FitsFrameField(window.width) || !FitsFrameField(window.length)) {
        throw PIX_ERR_PARAM;
    }
    const auto app0 = FixUpJfifApp0(window.resolution);
    std::vector<BYTE> result;
    result.reserve(stream.size() + app0.size());
    bool app0Seen = false;
    std::size_t position = 0;
    while (const auto found = NextSegment(stream, position)) {
        const std::size_t start = position;
        position += found->size;
        std::vector<BYTE> segment(stream.begin() + static_cast<std::ptrdiff_t>(start),
                                  stream.begin() + static_cast<std::ptrdiff_t>(position));
        // A segment holds its marker's two bytes at least.
        const BYTE code = found->size >= 2 ? stream[start + 1] : 0;
        if (found->fillBytes == 0 && code == kStartOfFrame) {
            FixFrameHeader(segment, window);
        }
        if (found->fillBytes == 0 && code == kApplication0) {
            app0Seen = true;
            if (segment.size() > 17) {
                // The whole segment is replaced: a longer one (a thumbnail) would otherwise keep
                // bytes that its new length field no longer covers.
                segment.assign(app0.begin(), app0.end());
            }
        } else if (!(found->fillBytes == 0 && code == kStartOfImage) && !app0Seen) {
            app0Seen = true;
            result.insert(result.end(), app0.begin(), app0.end());
        }
        result.insert(result.end(), segment.begin(), segment.end());
    }
    result.insert(result.end(), stream.begin() + static_cast<std::ptrdiff_t>(position),
                  stream.end());
    return result;
}
