// A shading reference table: its buffers, the reduction by the sampling ratio and the gain
// table.
#include "imaging/shading/CShadingTable.h"

#include <cstring>
#include <new>
#include <numeric>

#include "IsisErrorCodes.h"

namespace {

// A null pointer empties the buffer whatever the size says, and an allocation failure leaves as
// the driver's own error code instead of a C++ exception.
void AssignShadingBuffer(std::vector<BYTE>& buffer, const BYTE* data, DWORD size) {
    try {
        if (data == nullptr) {
            buffer.clear();
        } else {
            buffer.assign(data, data + size);
        }
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}

}  // namespace

// SetRatio and SetSampleSize must come first, because the reduction uses their values here and a
// later change does not touch data already stored.
void CShadingTable::SetData(const BYTE* line, DWORD lineSize, const BYTE* sub, DWORD subSize) {
    AssignShadingBuffer(m_Line, line, lineSize);
    AssignShadingBuffer(m_Sub, sub, subSize);
    Reduce(m_Line);
    Reduce(m_Sub);
}

// The sizes are taken as final: no reduction follows, unlike in SetData.
void CShadingTable::Fill(BYTE lineValue, DWORD lineSize, BYTE subValue, DWORD subSize) {
    try {
        m_Line.assign(lineSize, lineValue);
        m_Sub.assign(subSize, subValue);
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}

// Gives 0 until SetSampleSize has been called with a depth it knows.
DWORD CShadingTable::SampleBytes() const {
    return m_bLongs ? 4 : m_bWords ? 2 : m_bBytes ? 1 : 0;
}

BYTE* CShadingTable::SamplePtr(std::vector<BYTE>& buffer, LONG index) {
    if (buffer.empty() || index < 0) {
        return nullptr;
    }
    const size_t offset = static_cast<size_t>(index) * SampleBytes();
    return offset < buffer.size() ? buffer.data() + offset : nullptr;
}

BYTE* CShadingTable::GetLinePtr(LONG index) {
    return SamplePtr(m_Line, index);
}

BYTE* CShadingTable::GetSubPtr(LONG index) {
    return SamplePtr(m_Sub, index);
}

void CShadingTable::SetRatio(LONG numerator, LONG denominator) {
    m_lRatioNumerator = numerator;
    m_lRatioDenominator = denominator;
}

// 12-bit samples take two bytes each, like 16-bit ones. Any other depth than these four clears all
// three flags, which also turns the reduction off.
void CShadingTable::SetSampleSize(LONG bitsPerSample) {
    m_bBytes = bitsPerSample == 8;
    m_bWords = bitsPerSample == 12 || bitsPerSample == 16;
    m_bLongs = bitsPerSample == 32;
}

// A target of 0 or less keeps the gain table built before.
void CShadingTable::BuildGain(LONG target) {
    if (target <= 0) {
        return;
    }
    const DWORD entries = target > 1023 ? 4096 : 256;
    try {
        m_Gain.assign(entries, 0);
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
    // Widened to 64 bits first, since a large target times 4096 would not fit in 32.
    const ULONGLONG scaled = static_cast<ULONGLONG>(target) * entries;
    // Starts at 1 to avoid dividing by zero. Adding i - 1 rounds up: target 255 gives 65280 / 100
    // = 652.8, so entry 100 is 653.
    for (DWORD i = 1; i < entries; ++i) {
        m_Gain[i] = static_cast<DWORD>((scaled + i - 1) / i);
    }
}

// Works in place and never shrinks the buffer: samples behind the reduced ones keep their old
// values. 32-bit samples are left as they are.
void CShadingTable::Reduce(std::vector<BYTE>& buffer) const {
    const DWORD sample = m_bBytes ? 1 : m_bWords ? 2 : 0;
    LONG numerator = m_lRatioNumerator;
    LONG denominator = m_lRatioDenominator;
    if (sample == 0 || numerator <= 0 || denominator <= 0) {
        return;
    }
    // Lowest terms decide the branch below: 300/600 becomes 1/2, and 2/4 does too. Ratios such as
    // 3/4 match neither branch and change nothing.
    const LONG divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    const size_t count = buffer.size() / sample;
    const size_t step = static_cast<size_t>(denominator);
    BYTE* data = buffer.data();
    auto copy = [&](size_t to, size_t from) {
        std::memmove(data + to * sample, data + from * sample, sample);
    };
    if (numerator == 1 && denominator != 1) {
        for (size_t j = 0; j * step < count; ++j) {
            copy(j, j * step);
        }
    } else if (numerator == 2 && denominator > 2) {
        // (2/1 would widen the line; in place that would overwrite samples not yet read.)
        for (size_t j = 0; j * step + step / 2 < count; ++j) {
            copy(2 * j, j * step);
            copy(2 * j + 1, j * step + step / 2);
        }
    }
}
