// The image data stream: a memory read set up at 0x10000000 starts it with a byte count,
// the host then takes the bytes by bulk reads in pieces of its choosing, and vendor request
// 0x8D ends it early. The host sets the stream up several times per page (read-ahead, the
// tail of a sheet, images too large for one set-up), so each set-up goes on from where the
// sheet's stream stood; a new sheet starts again at its first byte. What the bytes are comes
// from an image source; the scan road plugs in the one that renders the page lines.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace tovex::sim {

class ImageStream {
public:
    // Fills `out` with the stream's bytes from `offset` on.
    using Source = std::function<void(std::uint64_t offset, std::span<std::uint8_t> out)>;

    ImageStream();

    // `bytes` more bytes of the current sheet, from where its stream stood.
    void Start(std::uint32_t bytes);
    void End();
    // The next sheet: its stream starts at its first byte.
    void BeginSheet();
    bool Active() const { return remaining_ > 0; }
    std::uint32_t Remaining() const { return remaining_; }
    // Bytes of the current sheet handed out so far: the offset the source is asked for next.
    std::uint64_t Delivered() const { return delivered_; }
    // Hands out up to out.size() bytes; returns how many.
    std::size_t Take(std::span<std::uint8_t> out);

    void SetSource(Source source);
    // The source used until another is set: byte i of a stream is (i * 7 + i / 256) mod 256,
    // so that pieces that arrive out of place or twice show.
    static void PatternSource(std::uint64_t offset, std::span<std::uint8_t> out);

private:
    Source source_;
    std::uint32_t remaining_ = 0;
    std::uint64_t delivered_ = 0;
};

}  // namespace tovex::sim
