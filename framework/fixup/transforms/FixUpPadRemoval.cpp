// Pad-byte removal of the fix-up chain: walks the stream in alternating segments of line bytes
// (kept) and pad bytes (dropped).
#include "fixup/transforms/FixUpPadRemoval.h"

#include <algorithm>
#include <cstring>

#include "IsisDefinitions.h"

DWORD FixUpPadRemoval::PadBytes(DWORD lineBytes, DWORD alignment) {
    if (alignment <= 1) {
        return 0;
    }
    const DWORD remainder = lineBytes % alignment;
    return remainder == 0 ? 0 : alignment - remainder;
}

void FixUpPadRemoval::Start(DWORD lineBytes, DWORD padBytes) {
    if (lineBytes == 0) {
        throw PIX_ERR_PARAM;
    }
    m_lineBytes = lineBytes;
    m_padBytes = padBytes;
    m_skipping = false;
    m_segmentLeft = lineBytes;
}

std::size_t FixUpPadRemoval::Apply(std::span<BYTE> data) {
    std::size_t read = 0;
    std::size_t written = 0;
    while (read < data.size()) {
        const std::size_t take = std::min<std::size_t>(data.size() - read, m_segmentLeft);
        if (!m_skipping) {
            if (written != read) {
                std::memmove(data.data() + written, data.data() + read, take);
            }
            written += take;
        }
        read += take;
        m_segmentLeft -= static_cast<DWORD>(take);
        if (m_segmentLeft == 0) {
            // A window without padding never switches to skipping.
            m_skipping = !m_skipping && m_padBytes != 0;
            m_segmentLeft = m_skipping ? m_padBytes : m_lineBytes;
        }
    }
    return written;
}
