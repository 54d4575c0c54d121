// Mirroring of lines and cutting them to a narrower width. A line's bytes are reversed; within a
// byte the pixels are reversed too (bit order at 1 bit per pixel, halves at 4 bits), and at 24
// bits the three bytes of each pixel keep their order. A narrower line keeps its first bytes.
// A wider width than the image's, and pixel sizes other than 1, 4, 8 and 24 bits, are refused:
// there is no data to fill the extra bytes and no defined way to reverse such pixels.
#pragma once

#include <windows.h>

#include <array>
#include <span>
#include <vector>

class FixUpMirror {
public:
    // Starts a window of lines of `width` pixels of `bitsPerPixel` bits, delivered `newWidth`
    // pixels wide (0 keeps the width), mirrored when `mirror` is set. PIX_ERR_PARAM for a width
    // below 1, a new width above the width, or another pixel size.
    void Start(LONG bitsPerPixel, LONG width, LONG newWidth, bool mirror);

    // Converts the next bytes of the window; every completed line is appended to `output`.
    void Convert(std::span<const BYTE> input, std::vector<BYTE>& output);

    DWORD InputLineBytes() const { return m_inputLineBytes; }
    DWORD OutputLineBytes() const { return m_outputLineBytes; }

private:
    // Converts one whole input line into `output` (OutputLineBytes() bytes).
    void ConvertLine(const BYTE* line, BYTE* output) const;

    LONG m_bitsPerPixel = 8;
    bool m_mirror = false;
    DWORD m_inputLineBytes = 1;
    DWORD m_outputLineBytes = 1;
    DWORD m_column = 0;                   // bytes of the current line already in m_line
    std::vector<BYTE> m_line;             // a line split between messages
    std::array<BYTE, 256> m_byteTable{};  // a byte's pixels in mirrored order
};
