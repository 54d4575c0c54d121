// Markers of a JPEG page and the frame size written into its header.
#include "imaging/jpeg/JpegMarkers.h"

#include <cstddef>
#include <span>

#include "base/JpegSegments.h"

namespace {

constexpr BYTE kMarkerStartOfImage = 0xD8;
constexpr BYTE kMarkerEndOfImage = 0xD9;
constexpr BYTE kMarkerFrameHeader = 0xC0;
// The frame header's length field counts itself, the precision, the lines and the samples per
// line: the size fields lie in its first 9 bytes from the marker.
constexpr std::size_t kFrameHeaderSizeBytes = 9;
constexpr LONG kLargestFrameSide = 0xFFFF;

std::optional<std::size_t> FindJpegMarkerOffset(std::span<const BYTE> stream, BYTE marker) {
    std::size_t at = 0;
    while (at + 1 < stream.size()) {
        if (stream[at] != 0xFF) {
            ++at;  // data outside a segment: entropy-coded bytes or what precedes the image
            continue;
        }
        const BYTE code = stream[at + 1];
        if (code == 0xFF) {
            ++at;  // a fill byte before the marker
            continue;
        }
        if (code == 0x00) {
            at += 2;  // a stuffed 0xFF of the entropy-coded data
            continue;
        }
        if (code == marker) {
            return at;
        }
        if (code == kMarkerEndOfImage) {
            return std::nullopt;
        }
        if (tovex::base::JpegMarkerStandsAlone(code)) {
            at += 2;
            continue;
        }
        const auto segment = tovex::base::JpegSegmentAt(stream, at);
        if (!segment) {
            return std::nullopt;
        }
        at = segment->end;
    }
    return std::nullopt;
}

}  // namespace

const BYTE* FindJpegMarker(const BYTE* data, LONG length, BYTE marker) {
    if (data == nullptr || length <= 0) {
        return nullptr;
    }
    const std::span<const BYTE> stream(data, static_cast<std::size_t>(length));
    const auto at = FindJpegMarkerOffset(stream, marker);
    return at ? data + *at : nullptr;
}

BYTE* FindJpegMarker(BYTE* data, LONG length, BYTE marker) {
    return const_cast<BYTE*>(FindJpegMarker(static_cast<const BYTE*>(data), length, marker));
}

BYTE* FindJpegImage(BYTE* data, LONG& length) {
    BYTE* start = FindJpegMarker(data, length, kMarkerStartOfImage);
    if (start == nullptr) {
        return nullptr;
    }
    const LONG rest = length - static_cast<LONG>(start - data) - 2;
    if (rest <= 0) {
        return nullptr;
    }
    const BYTE* end = FindJpegMarker(start + 2, rest, kMarkerEndOfImage);
    if (end == nullptr) {
        return nullptr;
    }
    length = static_cast<LONG>(end + 2 - start);
    return start;
}

BYTE* FindJpegFrameHeader(BYTE* data, LONG length) {
    BYTE* image = FindJpegImage(data, length);
    return image != nullptr ? FindJpegMarker(image, length, kMarkerFrameHeader) : nullptr;
}

std::optional<LONG> SetJpegFrameSize(BYTE* data, LONG length, LONG width, LONG height,
                                     bool wholeStream) {
    if (data == nullptr || length <= 0 || width > kLargestFrameSide || height > kLargestFrameSide) {
        return std::nullopt;
    }
    BYTE* header = wholeStream ? FindJpegFrameHeader(data, length)
                               : FindJpegMarker(data, length, kMarkerFrameHeader);
    if (header == nullptr) {
        return std::nullopt;
    }
    // The marker lies within the length and its segment wholly inside it (the walk took it);
    // its length field must also cover the size fields.
    const std::span<const BYTE> stream(data, static_cast<std::size_t>(length));
    const auto segment =
        tovex::base::JpegSegmentAt(stream, static_cast<std::size_t>(header - data));
    if (!segment || segment->end - segment->marker < kFrameHeaderSizeBytes) {
        return std::nullopt;
    }
    if (height > 0) {
        header[5] = static_cast<BYTE>(height >> 8);
        header[6] = static_cast<BYTE>(height);
    }
    if (width > 0) {
        header[7] = static_cast<BYTE>(width >> 8);
        header[8] = static_cast<BYTE>(width);
    }
    return static_cast<LONG>(header[7] << 8 | header[8]);
}
