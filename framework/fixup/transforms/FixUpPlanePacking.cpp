// Plane packing of the fix-up chain. A pixel line whose three plane lines lie whole in one
// message is interleaved straight into the output (8-bit samples by the vector kernels); a line
// split between messages is gathered first and then packed the same way.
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
    // Grows only by the bytes of a split line that arrive, never by a width alone.
    m_pending.clear();
}

void FixUpPlanePacking::Convert(std::span<const BYTE> input, std::vector<BYTE>& output) {
    const std::size_t lineBytes = 3 * std::size_t{m_planeLineBytes};
    const BYTE* in = input.data();
    std::size_t left = input.size();
    // One resize for every pixel line this message completes; the new bytes are zero, as the
    // packing of samples that are not whole bytes expects.
    std::size_t at = output.size();
    output.resize(at + (m_pending.size() + left) / lineBytes * m_outputLineBytes);
    if (!m_pending.empty()) {
        const std::size_t take = std::min(left, lineBytes - m_pending.size());
        m_pending.insert(m_pending.end(), in, in + take);
        in += take;
        left -= take;
        if (m_pending.size() < lineBytes) {
            return;
        }
        PackLine(m_pending.data(), output.data() + at);
        at += m_outputLineBytes;
        m_pending.clear();
    }
    for (; left >= lineBytes; left -= lineBytes, in += lineBytes, at += m_outputLineBytes) {
        PackLine(in, output.data() + at);
    }
    m_pending.assign(in, in + left);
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
