// The image data stream.
#include "ImageStream.h"

#include <algorithm>

namespace tovex::sim {

// Hands out a sheet's bytes within the count Start allows. Only BeginSheet resets the offset:
// after Start(100), a Take of 60, End and Start(50), the next byte is number 60.
ImageStream::ImageStream() : source_(&ImageStream::PatternSource) {}

void ImageStream::Start(std::uint32_t bytes) {
    remaining_ = bytes;
}

void ImageStream::BeginSheet() {
    delivered_ = 0;
}

void ImageStream::End() {
    remaining_ = 0;
}

std::size_t ImageStream::Take(std::span<std::uint8_t> out) {
    const std::size_t count = std::min<std::size_t>(out.size(), remaining_);
    source_(delivered_, out.first(count));
    delivered_ += count;
    remaining_ -= static_cast<std::uint32_t>(count);
    return count;
}

void ImageStream::SetSource(Source source) {
    // Calling an empty std::function throws, so an empty source means the pattern.
    source_ = source ? std::move(source) : Source(&ImageStream::PatternSource);
}

void ImageStream::PatternSource(std::uint64_t offset, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t position = offset + i;
        // The second term tells blocks of 256 apart: byte 0 is 0, byte 256 is 1.
        out[i] = static_cast<std::uint8_t>(position * 7 + position / 256);
    }
}

}  // namespace tovex::sim
