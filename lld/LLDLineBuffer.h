// The ring between the raw image data read from the scanner and the lines handed to the
// caller. The sensor's colour rows (and its pixel groups) sit at different places under the
// document, so each arrives some lines late; every incoming sample is written into the ring at
// the line its row's delay puts it, and what is read out are aligned lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovex::lld {

class LLDLineBuffer {
public:
    struct Layout {
        unsigned bitsPerPixel = 8;  // 1, 8, 16, 24 or 48
        // Pixel parts P per channel; one delay (in lines) per part and channel, entry
        // j + P x k for part j and channel k.
        unsigned parts = 1;
        std::vector<unsigned> delays;
        std::uint32_t firstPixel = 0;        // its remainder modulo P says which part is first
        std::uint32_t samplesPerLine = 0;    // W, per channel
        std::uint32_t bytesPerRingLine = 0;  // L
        std::uint32_t ringLines = 0;         // H
    };

    // Nothing for a layout whose sizes do not fit or do not agree: a depth other than those
    // listed, no parts, a delay list of the wrong length, W not a multiple of P, L other than
    // W x C x S, a delay span of H lines or more, or a ring beyond what memory can address.
    static std::unique_ptr<LLDLineBuffer> Create(const Layout& layout);

    virtual ~LLDLineBuffer() = default;
    LLDLineBuffer(const LLDLineBuffer&) = delete;
    LLDLineBuffer& operator=(const LLDLineBuffer&) = delete;

    // Spreads the samples of `data` over the streams; a trailing part of a sample (an odd
    // byte of 16-bit data) is not taken. The result is the fill count before the addition.
    std::int64_t Write(std::span<const std::uint8_t> data);
    // Copies `destination.size()` bytes from the read position, then passes over `skip`
    // bytes. The result is the fill count before the subtraction.
    std::int64_t Read(std::span<std::uint8_t> destination, std::size_t skip = 0);

    // The next `bytes` from the read position when they lie in one piece of the ring (they
    // do not wrap), else null; Read passes over them afterwards.
    const std::uint8_t* Contiguous(std::size_t bytes) const;

    bool HasRoomFor(std::size_t bytes) const;
    bool HasFilled(std::size_t bytes) const;
    std::int64_t FillCount() const { return fill_.load(); }

    std::size_t SampleSize() const { return sampleSize_; }
    std::size_t RingSize() const { return ring_.size(); }
    std::span<const std::uint8_t> Ring() const { return ring_; }

private:
    struct Stream {
        std::size_t delay = 0;
        std::size_t samplesBeforeWrap = 0;
        std::size_t position = 0;  // offset in the ring
    };

    LLDLineBuffer() = default;
    template <std::size_t SampleSize>
    void WriteSamples(const std::uint8_t* source, std::size_t samples);
    // Whole ring lines while every stream stands at a line's start: each line goes to the
    // ring line of each delay as one masked block copy. False (nothing written) otherwise.
    bool WriteLines(const std::uint8_t* source, std::size_t lines);

    // The streams that share a delay share their ring line: one copy each, under the mask of
    // their bytes (empty for all of a line's bytes).
    struct DelayGroup {
        std::size_t firstStream = 0;
        std::vector<std::uint64_t> mask;  // per 8 bytes of a line; a partial word at the end
    };
    void Advance(std::size_t& position, std::size_t bytes) const;

    std::vector<std::uint8_t> ring_;
    std::vector<Stream> streams_;
    std::vector<DelayGroup> groups_;
    std::size_t lineBytes_ = 0;             // L
    std::size_t samplesPerStreamLine_ = 0;  // w
    std::size_t sampleSize_ = 1;
    std::size_t streamCapacity_ = 0;  // w x H samples
    std::size_t rotation_ = 0;
    std::size_t readPosition_ = 0;
    std::atomic<std::int64_t> fill_{0};
};

}  // namespace tovex::lld
