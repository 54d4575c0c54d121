// 8-bit to 4-bit grey conversion of the fix-up chain. The work is done a line piece at a time:
// whole sample pairs in one plain loop the compiler vectorises, and only a line's odd last sample
// or a pair split between two messages handled on its own.
#include "fixup/transforms/FixUpEightToFour.h"

#include <algorithm>

#include "IsisDefinitions.h"

namespace {

// Packs `pairs` sample pairs of `input` into `output`, one byte per pair.
void PackPairs(const BYTE* input, std::size_t pairs, BYTE* output) {
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        output[pair] = static_cast<BYTE>((input[2 * pair] & 0xF0) | (input[2 * pair + 1] >> 4));
    }
}

}  // namespace

void FixUpEightToFour::Start(LONG width) {
    if (width <= 0) {
        throw PIX_ERR_PARAM;
    }
    m_width = static_cast<DWORD>(width);
    m_column = 0;
    m_pending = false;
    m_pendingByte = 0;
}

void FixUpEightToFour::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    // Every line adds at most half a byte of its own (an odd last sample), and a pending sample
    // one more byte.
    const std::size_t start = output.size();
    output.resize(start + input.size() / 2 + input.size() / m_width + 2);
    BYTE* out = output.data() + start;
    const BYTE* in = input.data();
    const BYTE* const end = in + input.size();
    while (in < end) {
        if (m_pending) {
            *out++ = static_cast<BYTE>(m_pendingByte | (*in++ >> 4));
            m_pending = false;
            ++m_column;
        } else {
            const std::size_t samples =
                std::min(static_cast<std::size_t>(end - in), std::size_t{m_width - m_column});
            const std::size_t pairs = samples / 2;
            PackPairs(in, pairs, out);
            in += 2 * pairs;
            out += pairs;
            m_column += static_cast<DWORD>(2 * pairs);
            if (samples % 2 != 0) {
                m_pendingByte = static_cast<BYTE>(*in++ & 0xF0);
                m_pending = true;
                ++m_column;
            }
        }
        if (m_column == m_width) {
            // A line ends on a byte boundary.
            m_column = 0;
            if (m_pending) {
                *out++ = m_pendingByte;
                m_pending = false;
            }
        }
    }
    output.resize(static_cast<std::size_t>(out - output.data()));
}

void FixUpEightToFour::Finish(std::vector<BYTE>& output) {
    if (m_pending) {
        output.push_back(m_pendingByte);
        m_pending = false;
    }
}
