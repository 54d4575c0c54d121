// The picture on the scanner's one-bit display: 160 x 32 dots, 20 bytes a row, top row
// first, most significant bit leftmost, 1 = dark. The simulator keeps what the display
// shows so that a test can check it and a person can look at it as a PNG.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "protocol/ControllerProtocol.h"

namespace tovex::sim {

class DisplayPicture {
public:
    static constexpr unsigned kWidth = protocol::kDisplayWidth;
    static constexpr unsigned kHeight = protocol::kDisplayHeight;
    static constexpr unsigned kRowBytes = protocol::kDisplayRowBytes;
    using Bytes = std::array<std::uint8_t, protocol::kDisplayPictureBytes>;

    DisplayPicture() = default;
    explicit DisplayPicture(const Bytes& bytes) : bytes_(bytes) {}

    const Bytes& Data() const { return bytes_; }
    bool IsDark(unsigned x, unsigned y) const;
    void SetDark(unsigned x, unsigned y, bool dark);
    unsigned DarkDots() const;

    // One line of text per row, '#' for a dark dot and '.' for a light one.
    std::string ToText() const;
    // Writes a greyscale PNG, each dot `scale` x `scale` pixels. False when the file cannot
    // be written.
    bool WritePng(const std::filesystem::path& path, unsigned scale = 4) const;

    bool operator==(const DisplayPicture&) const = default;

private:
    Bytes bytes_{};
};

}  // namespace tovex::sim
