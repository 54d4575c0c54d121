// Plane packing of the fix-up chain: each completed plane line is spread into the pixel line at
// its sample position; 8-bit samples take a byte path.
#include "fixup/transforms/FixUpPlanePacking.h"

#include <algorithm>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "fixup/transforms/FixUpPadRemoval.h"
#include "IsisDefinitions.h"

void FixUpPlanePacking::Start(LONG bitsPerSample, LONG width, DWORD alignment) {
    if (width < 1 || bitsPerSample < 1 || bitsPerSample > 16) {
        throw PIX_ERR_PARAM;
    }
    // Bit positions in both lines are counted in 32 bits; a line they cannot count is refused.
    const std::optional<DWORD> planeBits = tovex::base::TryMultiply<DWORD>(width, bitsPerSample);
    const std::optional<DWORD> pixelBits = tovex::base::TryMultiply<DWORD>(3, width, bitsPerSample);
    if (!planeBits || !pixelBits) {
        throw PIX_ERR_PARAM;
    }
    const DWORD sampleBytes = *planeBits / 8 + (*planeBits % 8 != 0 ? 1 : 0);
    const std::optional<DWORD> planeLineBytes =
        tovex::base::TryAdd<DWORD>(sampleBytes, FixUpPadRemoval::PadBytes(sampleBytes, alignment));
    if (!planeLineBytes) {
        throw PIX_ERR_PARAM;
    }
    m_bitsPerSample = bitsPerSample;
    m_width = static_cast<DWORD>(width);
    m_planeLineBytes = *planeLineBytes;
    m_plane = 0;
    m_planeLine.clear();
    m_planeLine.reserve(m_planeLineBytes);
    m_outputLine.assign(*pixelBits / 8 + (*pixelBits % 8 != 0 ? 1 : 0), 0);
}

void FixUpPlanePacking::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    std::size_t position = 0;
    while (position < input.size()) {
        const std::size_t take =
            std::min(input.size() - position, m_planeLineBytes - m_planeLine.size());
        m_planeLine.insert(m_planeLine.end(), input.begin() + static_cast<std::ptrdiff_t>(position),
                           input.begin() + static_cast<std::ptrdiff_t>(position + take));
        position += take;
        if (m_planeLine.size() < m_planeLineBytes) {
            break;
        }
        PlacePlane();
        m_planeLine.clear();
        if (++m_plane == 3) {
            m_plane = 0;
            output.insert(output.end(), m_outputLine.begin(), m_outputLine.end());
            std::fill(m_outputLine.begin(), m_outputLine.end(), 0);
        }
    }
}

void FixUpPlanePacking::PlacePlane() {
    const auto bits = static_cast<DWORD>(m_bitsPerSample);
    if (bits == 8) {
        for (DWORD pixel = 0; pixel < m_width; ++pixel) {
            m_outputLine[3 * pixel + static_cast<DWORD>(m_plane)] = m_planeLine[pixel];
        }
        return;
    }
    // Bit positions count from the most significant bit of each line.
    for (DWORD pixel = 0; pixel < m_width; ++pixel) {
        for (DWORD bit = 0; bit < bits; ++bit) {
            const DWORD from = pixel * bits + bit;
            if ((m_planeLine[from / 8] >> (7 - from % 8)) & 1) {
                const DWORD to = (3 * pixel + static_cast<DWORD>(m_plane)) * bits + bit;
                m_outputLine[to / 8] |= static_cast<BYTE>(0x80 >> (to % 8));
            }
        }
    }
}
