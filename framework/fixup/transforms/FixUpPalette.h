// Colour reduced to palette indices for applications that asked for a colour-reduction method:
// 1-bit colour gives 4-bit indices into 8 colours (two pixels per byte), 2-bit colour 8-bit
// indices into 64 colours, 4- and 8-bit colour 8-bit indices into a 6×6×6 cube of 216 colours.
// Every output line starts on a byte boundary, as every input line does.
#pragma once

#include <windows.h>

#include <array>
#include <span>
#include <vector>

struct FixUpPaletteEntry {
    WORD red, green, blue;  // 0 to 65535
};

class FixUpPalette {
public:
    // Whether a window of `samplesPerPixel` × `bitsPerSample` is reduced by `method`. Sample
    // sizes without a palette pass unchanged rather than vanish.
    static bool Applies(LONG method, LONG samplesPerPixel, LONG bitsPerSample);
    // BitsPerSample of the reduced window: 4 for 1-bit colour, else 8.
    static LONG OutputBitsPerSample(LONG bitsPerSample);
    // The colours the indices stand for.
    static std::vector<FixUpPaletteEntry> Palette(LONG bitsPerSample);

    // Starts a window of lines `width` pixels wide; PIX_ERR_PARAM for a width below 1 or a
    // sample size without a palette.
    void Start(LONG bitsPerSample, LONG width);
    // Reduces the next bytes of the window and appends the indices to `output`.
    void Convert(std::span<const BYTE> input, std::vector<BYTE>& output);
    // Writes a half-filled output byte at the window's end.
    void Finish(std::vector<BYTE>& output);

private:
    void ConvertPackedByte(BYTE value, std::vector<BYTE>& output);
    void ConvertEightBitSamples(std::span<const BYTE> input, std::vector<BYTE>& output);
    void ConvertEightBitSample(BYTE value, std::vector<BYTE>& output);
    void EmitIndex(DWORD value, std::vector<BYTE>& output);
    void EndLine(std::vector<BYTE>& output);

    LONG m_bitsPerSample = 8;
    DWORD m_width = 1;
    DWORD m_pixel = 0;
    DWORD m_accumulator = 0;
    int m_bits = 0;
    std::array<BYTE, 3> m_triple{};
    int m_tripleFill = 0;
    bool m_highHalf = true;
    BYTE m_pendingByte = 0;
};
