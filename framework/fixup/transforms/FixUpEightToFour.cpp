// 8-bit to 4-bit grey conversion of the fix-up chain.
#include "fixup/transforms/FixUpEightToFour.h"

#include "IsisDefinitions.h"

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
    output.reserve(output.size() + input.size() / 2 + 1);
    for (const BYTE sample : input) {
        const BYTE nibble = sample & 0xF0;
        if (m_pending) {
            output.push_back(static_cast<BYTE>(m_pendingByte | (nibble >> 4)));
            m_pending = false;
        } else {
            m_pendingByte = nibble;
            m_pending = true;
        }
        if (++m_column == m_width) {
            // A line ends on a byte boundary.
            m_column = 0;
            Finish(output);
        }
    }
}

void FixUpEightToFour::Finish(std::vector<BYTE>& output) {
    if (m_pending) {
        output.push_back(m_pendingByte);
        m_pending = false;
    }
}
