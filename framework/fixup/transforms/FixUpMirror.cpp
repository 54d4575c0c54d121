// Mirror and new-width fix-up. Whole lines are converted straight from the message into the
// output: a copy of the kept bytes, or for a mirrored line a reversed read through a byte table
// (bit order at 1 bit, halves at 4 bits) or by whole pixels at 24 bits. Only a line split between
// messages is gathered in a line buffer first.
#include "fixup/transforms/FixUpMirror.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "IsisDefinitions.h"
#include "fixup/transforms/FixUpVectorKernels.h"

namespace {

// A line's bytes; a line of 24-bit pixels beyond 32 bits of bytes is refused (its count once
// wrapped, and a narrower output line then came out longer than the input line it reads).
DWORD LineBytes(LONG bitsPerPixel, LONG width) {
    const auto pixels = static_cast<std::uint64_t>(width);
    switch (bitsPerPixel) {
        case 1:
            return static_cast<DWORD>((pixels + 7) / 8);
        case 4:
            return static_cast<DWORD>((pixels + 1) / 2);
        case 8:
            return static_cast<DWORD>(pixels);
        case 24:
            if (3 * pixels > 0xFFFFFFFFu) {
                throw PIX_ERR_PARAM;
            }
            return static_cast<DWORD>(3 * pixels);
        default:
            throw PIX_ERR_PARAM;
    }
}

BYTE ReverseBits(BYTE value) {
    BYTE result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        result = static_cast<BYTE>((result << 1) | ((value >> bit) & 1));
    }
    return result;
}

// The output line's byte d is the table's value of the input line's byte (length - 1 - d).
void MirrorBytes(const BYTE* line, DWORD inputLineBytes, DWORD outputLineBytes, const BYTE* table,
                 BYTE* output) {
    const BYTE* from = line + inputLineBytes - 1;
    for (DWORD index = 0; index < outputLineBytes; ++index) {
        output[index] = table[from[-static_cast<std::ptrdiff_t>(index)]];
    }
}

void MirrorBytesPlain(const BYTE* line, DWORD inputLineBytes, DWORD outputLineBytes, BYTE* output) {
    const BYTE* from = line + inputLineBytes - 1;
    for (DWORD index = 0; index < outputLineBytes; ++index) {
        output[index] = from[-static_cast<std::ptrdiff_t>(index)];
    }
}

}  // namespace

void FixUpMirror::Start(LONG bitsPerPixel, LONG width, LONG newWidth, bool mirror) {
    if (width < 1 || newWidth < 0 || newWidth > width) {
        throw PIX_ERR_PARAM;
    }
    m_inputLineBytes = LineBytes(bitsPerPixel, width);
    m_outputLineBytes = LineBytes(bitsPerPixel, newWidth == 0 ? width : newWidth);
    m_bitsPerPixel = bitsPerPixel;
    m_mirror = mirror;
    m_column = 0;
    // Grown only by the bytes of a split line that really arrive, never by a width alone.
    m_line.clear();
    for (int value = 0; value < 256; ++value) {
        const auto entry = static_cast<BYTE>(value);
        m_byteTable[static_cast<std::size_t>(value)] =
            bitsPerPixel == 1   ? ReverseBits(entry)
            : bitsPerPixel == 4 ? static_cast<BYTE>((entry << 4) | (entry >> 4))
                                : entry;
    }
}

void FixUpMirror::ConvertLine(const BYTE* line, BYTE* output) const {
    if (!m_mirror) {
        std::memcpy(output, line, m_outputLineBytes);
    } else if (m_bitsPerPixel == 24) {
        FixUpKernels::Best().mirrorPixels24(line, m_inputLineBytes / 3, m_outputLineBytes / 3,
                                            output);
    } else if (m_bitsPerPixel == 8) {
        MirrorBytesPlain(line, m_inputLineBytes, m_outputLineBytes, output);
    } else {
        MirrorBytes(line, m_inputLineBytes, m_outputLineBytes, m_byteTable.data(), output);
    }
}

void FixUpMirror::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    const BYTE* in = input.data();
    std::size_t left = input.size();
    // The completed lines this message gives: the one in the line buffer and the whole ones.
    const std::size_t lines = (m_column + left) / m_inputLineBytes;
    std::size_t outputAt = output.size();
    output.resize(outputAt + lines * m_outputLineBytes);
    if (m_column > 0) {
        const std::size_t take = std::min<std::size_t>(left, m_inputLineBytes - m_column);
        m_line.resize(m_column + take);
        std::memcpy(m_line.data() + m_column, in, take);
        in += take;
        left -= take;
        m_column += static_cast<DWORD>(take);
        if (m_column < m_inputLineBytes) {
            return;
        }
        ConvertLine(m_line.data(), output.data() + outputAt);
        outputAt += m_outputLineBytes;
        m_column = 0;
    }
    while (left >= m_inputLineBytes) {
        ConvertLine(in, output.data() + outputAt);
        outputAt += m_outputLineBytes;
        in += m_inputLineBytes;
        left -= m_inputLineBytes;
    }
    m_line.assign(in, in + left);
    m_column = static_cast<DWORD>(left);
}
