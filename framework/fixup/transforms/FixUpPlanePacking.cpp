// Plane packing of the fix-up chain. A pixel line whose three plane lines lie whole in one
// message is interleaved straight into the output (8-bit samples by the vector kernels); plane
// lines split between messages are gathered first and placed one by one.
#include "fixup/transforms/FixUpPlanePacking.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "fixup/transforms/FixUpPadRemoval.h"
#include "fixup/transforms/FixUpVectorKernels.h"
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
    m_outputLineBytes = *pixelBits / 8 + (*pixelBits % 8 != 0 ? 1 : 0);
    m_plane = 0;
    // Both lines grow only when data for them arrive, never by a width alone.
    m_planeLine.clear();
    m_outputLine.clear();
}

void FixUpPlanePacking::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    const BYTE* in = input.data();
    std::size_t left = input.size();
    while (left > 0) {
        if (m_plane == 0 && m_planeLine.empty() && left >= 3 * std::size_t{m_planeLineBytes}) {
            const std::size_t at = output.size();
            output.resize(at + m_outputLineBytes);
            PackLine(in, output.data() + at);
            in += 3 * std::size_t{m_planeLineBytes};
            left -= 3 * std::size_t{m_planeLineBytes};
            continue;
        }
        if (m_outputLine.size() != m_outputLineBytes) {
            m_outputLine.assign(m_outputLineBytes, 0);
        }
        const BYTE* plane = in;
        if (m_planeLine.empty() && left >= m_planeLineBytes) {
            in += m_planeLineBytes;
            left -= m_planeLineBytes;
        } else {
            const std::size_t take = std::min(left, m_planeLineBytes - m_planeLine.size());
            m_planeLine.insert(m_planeLine.end(), in, in + take);
            in += take;
            left -= take;
            if (m_planeLine.size() < m_planeLineBytes) {
                break;
            }
            plane = m_planeLine.data();
        }
        PlacePlane(plane, m_plane, m_outputLine.data());
        m_planeLine.clear();
        if (++m_plane == 3) {
            m_plane = 0;
            output.insert(output.end(), m_outputLine.begin(), m_outputLine.end());
            std::fill(m_outputLine.begin(), m_outputLine.end(), 0);
        }
    }
}

void FixUpPlanePacking::PackLine(const BYTE* planes, BYTE* output) const {
    if (m_bitsPerSample == 8) {
        FixUpKernels::Best().interleavePlanes(planes, planes + m_planeLineBytes,
                                              planes + 2 * m_planeLineBytes, m_width, output);
        return;
    }
    // `output` is a fresh, zeroed line.
    for (int plane = 0; plane < 3; ++plane) {
        PlacePlane(planes + static_cast<std::size_t>(plane) * m_planeLineBytes, plane, output);
    }
}

void FixUpPlanePacking::PlacePlane(const BYTE* planeLine, int plane, BYTE* outputLine) const {
    const auto bits = static_cast<DWORD>(m_bitsPerSample);
    const auto index = static_cast<DWORD>(plane);
    if (bits == 8) {
        for (DWORD pixel = 0; pixel < m_width; ++pixel) {
            outputLine[3 * pixel + index] = planeLine[pixel];
        }
        return;
    }
    if (bits == 16) {
        for (DWORD pixel = 0; pixel < m_width; ++pixel) {
            outputLine[2 * (3 * pixel + index)] = planeLine[2 * pixel];
            outputLine[2 * (3 * pixel + index) + 1] = planeLine[2 * pixel + 1];
        }
        return;
    }
    // Bit positions count from the most significant bit of each line; the output line is zero
    // where this plane's bits go.
    for (DWORD pixel = 0; pixel < m_width; ++pixel) {
        for (DWORD bit = 0; bit < bits; ++bit) {
            const DWORD from = pixel * bits + bit;
            if ((planeLine[from / 8] >> (7 - from % 8)) & 1) {
                const DWORD to = (3 * pixel + index) * bits + bit;
                outputLine[to / 8] |= static_cast<BYTE>(0x80 >> (to % 8));
            }
        }
    }
}
