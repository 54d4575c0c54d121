// Mirror and new-width fix-up: each input byte goes straight to its place in the output line,
// which is bounded by the output line length.
#include "fixup/transforms/FixUpMirror.h"

#include "IsisDefinitions.h"

namespace {

DWORD LineBytes(LONG bitsPerPixel, LONG width) {
    const auto pixels = static_cast<DWORD>(width);
    switch (bitsPerPixel) {
        case 1:
            return (pixels + 7) / 8;
        case 4:
            return (pixels + 1) / 2;
        case 8:
            return pixels;
        case 24:
            return 3 * pixels;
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
    m_line.assign(m_outputLineBytes, 0);
}

DWORD FixUpMirror::Destination(DWORD column) const {
    if (!m_mirror) {
        return column;
    }
    if (m_bitsPerPixel == 24) {
        return m_inputLineBytes - 3 * (column / 3 + 1) + column % 3;
    }
    return m_inputLineBytes - 1 - column;
}

BYTE FixUpMirror::Transform(BYTE value) const {
    if (!m_mirror) {
        return value;
    }
    switch (m_bitsPerPixel) {
        case 1:
            return ReverseBits(value);
        case 4:
            return static_cast<BYTE>((value << 4) | (value >> 4));
        default:
            return value;
    }
}

void FixUpMirror::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    for (const BYTE value : input) {
        const DWORD destination = Destination(m_column);
        if (destination < m_outputLineBytes) {
            m_line[destination] = Transform(value);
        }
        if (++m_column == m_inputLineBytes) {
            m_column = 0;
            output.insert(output.end(), m_line.begin(), m_line.end());
        }
    }
}
