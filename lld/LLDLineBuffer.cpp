// The line buffer's ring: stream placement, whole-line and sample-wise writes and wrapping
// reads.
#include "LLDLineBuffer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/CheckedArithmetic.h"

namespace tovex::lld {

namespace {

std::optional<unsigned> ChannelsFor(unsigned bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
        case 8:
        case 16:
            return 1;
        case 24:
        case 48:
            return 3;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<LLDLineBuffer> LLDLineBuffer::Create(const Layout& layout) {
    const std::optional<unsigned> channels = ChannelsFor(layout.bitsPerPixel);
    if (!channels || layout.parts == 0 || layout.ringLines == 0)
        return nullptr;
    const std::size_t sampleSize = layout.bitsPerPixel == 16 || layout.bitsPerPixel == 48 ? 2 : 1;
    const std::optional<std::size_t> streamCount =
        base::TryMultiply<std::size_t>(layout.parts, *channels);
    if (!streamCount || layout.delays.size() != *streamCount)
        return nullptr;
    if (layout.samplesPerLine % layout.parts != 0)
        return nullptr;
    const std::size_t samplesPerStreamLine = layout.samplesPerLine / layout.parts;
    // Each stream moves K samples per sample it takes, so one of its lines is w x K x S bytes:
    // only then do its delays count in ring lines.
    const std::optional<std::size_t> lineBytes =
        base::TryMultiply<std::size_t>(samplesPerStreamLine, *streamCount, sampleSize);
    if (!lineBytes || *lineBytes != layout.bytesPerRingLine || *lineBytes == 0)
        return nullptr;
    const std::optional<std::size_t> ringBytes =
        base::TryMultiply<std::size_t>(layout.bytesPerRingLine, layout.ringLines);
    const std::optional<std::size_t> capacity =
        base::TryMultiply<std::size_t>(samplesPerStreamLine, layout.ringLines);
    if (!ringBytes || !capacity || *ringBytes > static_cast<std::size_t>(PTRDIFF_MAX))
        return nullptr;
    const unsigned smallest = *std::min_element(layout.delays.begin(), layout.delays.end());
    const unsigned largest = *std::max_element(layout.delays.begin(), layout.delays.end());
    if (largest - smallest >= layout.ringLines)
        return nullptr;

    std::unique_ptr<LLDLineBuffer> buffer(new LLDLineBuffer);
    buffer->ring_.assign(*ringBytes, 0);
    buffer->sampleSize_ = sampleSize;
    buffer->streamCapacity_ = *capacity;
    const std::size_t count = *streamCount;
    buffer->streams_.resize(count);
    // The part of the first pixel takes the first sample of every line.
    const std::size_t shift = (layout.firstPixel % layout.parts) * *channels;
    std::size_t slot = (count - shift % count) % count;
    for (unsigned part = 0; part < layout.parts; ++part) {
        for (unsigned channel = 0; channel < *channels; ++channel) {
            buffer->streams_[slot].delay = layout.delays[part + layout.parts * channel] - smallest;
            slot = (slot + 1) % count;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        Stream& stream = buffer->streams_[i];
        stream.position = stream.delay * layout.bytesPerRingLine + i * sampleSize;
        stream.samplesBeforeWrap = *capacity - samplesPerStreamLine * stream.delay;
    }
    buffer->lineBytes_ = layout.bytesPerRingLine;
    buffer->samplesPerStreamLine_ = samplesPerStreamLine;
    // Streams of one delay share a ring line: a mask of their bytes per group (none when one
    // group holds every stream).
    const std::size_t words = (buffer->lineBytes_ + 7) / 8;
    for (std::size_t i = 0; i < count; ++i) {
        auto group =
            std::find_if(buffer->groups_.begin(), buffer->groups_.end(), [&](const DelayGroup& g) {
                return buffer->streams_[g.firstStream].delay == buffer->streams_[i].delay;
            });
        if (group == buffer->groups_.end()) {
            buffer->groups_.push_back({i, std::vector<std::uint64_t>(words, 0)});
            group = buffer->groups_.end() - 1;
        }
        // Stream i's bytes: sample i of every count samples.
        auto* bytes = reinterpret_cast<std::uint8_t*>(group->mask.data());
        for (std::size_t at = i * sampleSize; at < buffer->lineBytes_; at += count * sampleSize)
            std::fill_n(bytes + at, sampleSize, std::uint8_t{0xFF});
    }
    if (buffer->groups_.size() == 1)
        buffer->groups_.front().mask.clear();
    return buffer;
}

bool LLDLineBuffer::WriteLines(const std::uint8_t* source, std::size_t lines) {
    const std::size_t count = streams_.size();
    const std::size_t ringLines = ring_.size() / lineBytes_;
    // Every stream at the start of a ring line, at its own sample.
    if (rotation_ != 0)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Stream& stream = streams_[i];
        if ((stream.position - i * sampleSize_) % lineBytes_ != 0 ||
            stream.samplesBeforeWrap % samplesPerStreamLine_ != 0)
            return false;
    }
    const std::size_t words = lineBytes_ / 8;
    for (std::size_t n = 0; n < lines; ++n, source += lineBytes_) {
        for (const DelayGroup& group : groups_) {
            const Stream& stream = streams_[group.firstStream];
            std::uint8_t* target =
                ring_.data() + (stream.position - group.firstStream * sampleSize_);
            if (group.mask.empty()) {
                std::memcpy(target, source, lineBytes_);
                continue;
            }
            // target = target outside the mask, source inside it; 8 bytes at a time.
            const std::uint64_t* mask = group.mask.data();
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t to;
                std::uint64_t from;
                std::memcpy(&to, target + 8 * w, 8);
                std::memcpy(&from, source + 8 * w, 8);
                to = (to & ~mask[w]) | (from & mask[w]);
                std::memcpy(target + 8 * w, &to, 8);
            }
            const auto* maskBytes = reinterpret_cast<const std::uint8_t*>(mask);
            for (std::size_t b = 8 * words; b < lineBytes_; ++b)
                target[b] = static_cast<std::uint8_t>((target[b] & ~maskBytes[b]) |
                                                      (source[b] & maskBytes[b]));
        }
        // Each stream on to the next ring line, back to the first after the last.
        for (std::size_t i = 0; i < count; ++i) {
            Stream& stream = streams_[i];
            const std::size_t line = (stream.position - i * sampleSize_) / lineBytes_ + 1;
            stream.position = (line == ringLines ? 0 : line) * lineBytes_ + i * sampleSize_;
            stream.samplesBeforeWrap -= samplesPerStreamLine_;
            if (stream.samplesBeforeWrap == 0)
                stream.samplesBeforeWrap = streamCapacity_;
        }
    }
    return true;
}

// One sample to each stream in turn. The sample size is fixed per instance, so that each copy is
// a plain load and store; the stream in turn steps without a division.
template <std::size_t SampleSize>
void LLDLineBuffer::WriteSamples(const std::uint8_t* source, std::size_t samples) {
    const std::size_t count = streams_.size();
    const std::size_t step = count * SampleSize;
    std::uint8_t* const ring = ring_.data();
    Stream* const streams = streams_.data();
    std::size_t slot = rotation_;
    for (std::size_t t = 0; t < samples; ++t, source += SampleSize) {
        Stream& stream = streams[slot];
        std::memcpy(ring + stream.position, source, SampleSize);
        stream.position += step;
        if (--stream.samplesBeforeWrap == 0) {
            stream.position = slot * SampleSize;
            stream.samplesBeforeWrap = streamCapacity_;
        }
        if (++slot == count)
            slot = 0;
    }
    rotation_ = slot;
}

std::int64_t LLDLineBuffer::Write(std::span<const std::uint8_t> data) {
    const std::size_t samples = data.size() / sampleSize_;
    // Whole lines from a line's start go line by line; anything else sample by sample.
    const bool lines =
        data.size() % lineBytes_ == 0 && WriteLines(data.data(), data.size() / lineBytes_);
    if (!lines && sampleSize_ == 2)
        WriteSamples<2>(data.data(), samples);
    else if (!lines)
        WriteSamples<1>(data.data(), samples);
    return fill_.fetch_add(static_cast<std::int64_t>(samples * sampleSize_));
}

void LLDLineBuffer::Advance(std::size_t& position, std::size_t bytes) const {
    position = (position + bytes % ring_.size()) % ring_.size();
}

std::int64_t LLDLineBuffer::Read(std::span<std::uint8_t> destination, std::size_t skip) {
    std::size_t done = 0;
    while (done < destination.size()) {
        const std::size_t piece = std::min(destination.size() - done, ring_.size() - readPosition_);
        std::memcpy(destination.data() + done, ring_.data() + readPosition_, piece);
        done += piece;
        Advance(readPosition_, piece);
    }
    Advance(readPosition_, skip);
    const std::optional<std::int64_t> taken = base::TryAdd<std::int64_t>(destination.size(), skip);
    return fill_.fetch_sub(taken.value_or(INT64_MAX));
}

const std::uint8_t* LLDLineBuffer::Contiguous(std::size_t bytes) const {
    return bytes <= ring_.size() - readPosition_ ? ring_.data() + readPosition_ : nullptr;
}

bool LLDLineBuffer::HasRoomFor(std::size_t bytes) const {
    const std::int64_t fill = fill_.load();
    return fill >= 0 && static_cast<std::size_t>(fill) <= ring_.size() &&
           ring_.size() - static_cast<std::size_t>(fill) >= bytes;
}

bool LLDLineBuffer::HasFilled(std::size_t bytes) const {
    const std::int64_t fill = fill_.load();
    return fill >= 0 && static_cast<std::size_t>(fill) >= bytes;
}

}  // namespace tovex::lld
