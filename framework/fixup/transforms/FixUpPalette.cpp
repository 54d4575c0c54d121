// Palette colour reduction of the fix-up chain: a bit reader over the input lines and the
// quantisation of each pixel to its palette index. 8-bit colour, where the work is, reduces the
// whole pixels of a message in one vector kernel.
#include "fixup/transforms/FixUpPalette.h"

#include "IsisDefinitions.h"
#include "fixup/transforms/FixUpVectorKernels.h"

namespace {

// Evenly spaced 16-bit levels: steps of 65535 / 3 = 21845 here and of 65535 / 5 = 13107 below, so
// the first entry is black and the last is full intensity.
constexpr WORD kFourLevels[] = {0, 21845, 43690, 65535};
constexpr WORD kSixLevels[] = {0, 13107, 26214, 39321, 52428, 65535};
// The six-level index nearest each 4-bit sample value.
constexpr BYTE kSixLevelOfFourBit[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5};

// Cuts 0 to 255 into six nearly equal ranges: 42 gives 252 / 256 = 0, 43 gives 258 / 256 = 1 and
// 255 gives 1530 / 256 = 5. It must agree with the reduceToCube kernel, because a pixel split
// between messages comes through here while its neighbours go through the kernel.
BYTE SixLevelOfEightBit(BYTE value) {
    return static_cast<BYTE>(value * 6 / 256);
}

}  // namespace

bool FixUpPalette::Applies(LONG method, LONG samplesPerPixel, LONG bitsPerSample) {
    const bool hasPalette =
        bitsPerSample == 1 || bitsPerSample == 2 || bitsPerSample == 4 || bitsPerSample == 8;
    return method > 1 && samplesPerPixel == 3 && hasPalette;
}

// A 1-bit colour pixel has only 8 possible indices, so it fits half a byte; 64 or 216 colours need
// a whole one.
LONG FixUpPalette::OutputBitsPerSample(LONG bitsPerSample) {
    return bitsPerSample == 1 ? 4 : 8;
}

// The entry order must match the indices that EmitIndex and the 8-bit path compute: red is the
// most significant digit, blue the least. A sample size without a palette gives an empty vector.
std::vector<FixUpPaletteEntry> FixUpPalette::Palette(LONG bitsPerSample) {
    std::vector<FixUpPaletteEntry> palette;
    if (bitsPerSample == 1) {
        // Each index bit switches one colour fully on or off: index 5 (binary 101) is red plus
        // blue.
        for (int index = 0; index < 8; ++index) {
            palette.push_back({static_cast<WORD>((index >> 2 & 1) * 65535),
                               static_cast<WORD>((index >> 1 & 1) * 65535),
                               static_cast<WORD>((index & 1) * 65535)});
        }
    } else if (bitsPerSample == 2) {
        // The index is read as three base-4 digits: 27 is 1, 2, 3 and gives 21845, 43690, 65535.
        for (int index = 0; index < 64; ++index) {
            palette.push_back(
                {kFourLevels[index / 16], kFourLevels[index % 16 / 4], kFourLevels[index % 4]});
        }
    } else if (bitsPerSample == 4 || bitsPerSample == 8) {
        // The same with base-6 digits: 100 is 2 * 36 + 4 * 6 + 4 and gives 26214, 52428, 52428.
        for (int index = 0; index < 216; ++index) {
            palette.push_back(
                {kSixLevels[index / 36], kSixLevels[index % 36 / 6], kSixLevels[index % 6]});
        }
    }
    return palette;
}

void FixUpPalette::Start(LONG bitsPerSample, LONG width) {
    // The method and sample count passed here are fixed to values that Applies accepts, so only
    // the sample size is tested.
    if (width < 1 || !Applies(2, 3, bitsPerSample)) {
        throw PIX_ERR_PARAM;
    }
    m_bitsPerSample = bitsPerSample;
    m_width = static_cast<DWORD>(width);
    // Partial pixels and half-filled bytes of an earlier window must not leak into this one.
    m_pixel = 0;
    m_accumulator = 0;
    m_bits = 0;
    m_tripleFill = 0;
    m_highHalf = true;
    m_pendingByte = 0;
}

void FixUpPalette::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    // Three 8-bit samples always end on a byte boundary, so this path has no line fill to skip and
    // needs no pixel count.
    if (m_bitsPerSample == 8) {
        ConvertEightBitSamples(input, output);
        return;
    }
    for (const BYTE value : input) {
        ConvertPackedByte(value, output);
    }
}

void FixUpPalette::ConvertEightBitSamples(std::span<const BYTE> input, std::vector<BYTE>& output) {
    std::size_t position = 0;
    // A pixel split across two messages is finished with this message's first bytes.
    while (m_tripleFill > 0 && position < input.size()) {
        ConvertEightBitSample(input[position++], output);
    }
    // Either no partial pixel is left here or the input is used up and the count is 0. With 2
    // bytes held and a message of 8, one byte completes the held pixel, the kernel takes 2 pixels
    // and the last byte is held for the next message.
    const std::size_t pixels = (input.size() - position) / 3;
    const std::size_t at = output.size();
    output.resize(at + pixels);
    FixUpKernels::Best().reduceToCube(input.data() + position, pixels, output.data() + at);
    position += 3 * pixels;
    while (position < input.size()) {
        ConvertEightBitSample(input[position++], output);
    }
}

void FixUpPalette::ConvertEightBitSample(BYTE value, std::vector<BYTE>& output) {
    m_triple[static_cast<std::size_t>(m_tripleFill++)] = value;
    if (m_tripleFill < 3) {
        return;
    }
    m_tripleFill = 0;
    output.push_back(static_cast<BYTE>(SixLevelOfEightBit(m_triple[0]) * 36 +
                                       SixLevelOfEightBit(m_triple[1]) * 6 +
                                       SixLevelOfEightBit(m_triple[2])));
}

void FixUpPalette::ConvertPackedByte(BYTE value, std::vector<BYTE>& output) {
    const int pixelBits = 3 * m_bitsPerSample;
    // Fewer than 12 bits are carried over from earlier bytes, so the shift cannot push wanted bits
    // out of the 32.
    m_accumulator = (m_accumulator << 8) | value;
    m_bits += 8;
    // Taken as soon as a pixel is complete, so what is left always belongs to this byte.
    while (m_bits >= pixelBits) {
        // Pixels are taken from the top of the collected bits. For 4-bit samples, bytes AB CD EF
        // (hex) give nothing after the first byte, then ABC with D left over, then DEF.
        m_bits -= pixelBits;
        EmitIndex((m_accumulator >> m_bits) & ((1u << pixelBits) - 1), output);
        // EndLine sets the bit count to 0, which also ends this loop. At 1 bit and a width of 2,
        // the line uses 6 bits of its byte and the other 2 are discarded.
        if (++m_pixel == m_width) {
            EndLine(output);
        }
    }
    m_accumulator &= (1u << m_bits) - 1;
}

void FixUpPalette::EmitIndex(DWORD value, std::vector<BYTE>& output) {
    switch (m_bitsPerSample) {
        // The three sample bits already form the index. The first pixel of a pair waits in the
        // high half until the second arrives.
        case 1:
            if (m_highHalf) {
                m_pendingByte = static_cast<BYTE>(value << 4);
            } else {
                output.push_back(static_cast<BYTE>(m_pendingByte | value));
            }
            m_highHalf = !m_highHalf;
            break;
        // Two bits per sample make the six pixel bits equal to red * 16 + green * 4 + blue, which
        // is the palette index itself.
        case 2:
            output.push_back(static_cast<BYTE>(value));
            break;
        // Four-bit samples are mapped one by one: hex F80 becomes levels 5, 3, 0 and index 5 * 36
        // + 3 * 6 = 198.
        default:
            output.push_back(static_cast<BYTE>(kSixLevelOfFourBit[value >> 8 & 0xF] * 36 +
                                               kSixLevelOfFourBit[value >> 4 & 0xF] * 6 +
                                               kSixLevelOfFourBit[value & 0xF]));
            break;
    }
}

void FixUpPalette::EndLine(std::vector<BYTE>& output) {
    // An odd number of 4-bit indices leaves half a byte, which is written now so that the next
    // line starts on a new byte: 3 pixels take 2 bytes, the last with a zero low half.
    Finish(output);
    m_pixel = 0;
    // The rest of the input byte is the line's fill.
    m_accumulator = 0;
    m_bits = 0;
}

void FixUpPalette::Finish(std::vector<BYTE>& output) {
    // Nothing is written when no half byte waits, so calling this again after a line's end adds
    // nothing.
    if (!m_highHalf) {
        output.push_back(m_pendingByte);
        m_highHalf = true;
    }
}
