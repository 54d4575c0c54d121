// One reference table of the shading correction: a per-pixel reference line, a second buffer
// (for the main white table: one 16-bit factor per page line, 4096 = 1.0), the sampling ratio
// the table is reduced with, and the gain table built from the table's target level.
#pragma once

#include <windows.h>

#include <vector>

class CShadingTable {
public:
    CShadingTable() = default;
    virtual ~CShadingTable() = default;
    CShadingTable(const CShadingTable&) = delete;
    CShadingTable& operator=(const CShadingTable&) = delete;

    // Copies the line and the second data (a null pointer gives an empty buffer), then reduces
    // both with the ratio. Throws -4500 when memory runs out.
    void SetData(const BYTE* line, DWORD lineSize, const BYTE* sub, DWORD subSize);
    // Sizes both buffers and fills each with its byte value.
    void Fill(BYTE lineValue, DWORD lineSize, BYTE subValue, DWORD subSize);
    // The sample's address (index x 1, 2 or 4 bytes by the sample size); null when the buffer
    // is empty or the index is negative or past its end.
    BYTE* GetLinePtr(LONG index);
    BYTE* GetSubPtr(LONG index);
    DWORD GetLineSize() const { return static_cast<DWORD>(m_Line.size()); }
    DWORD GetSubSize() const { return static_cast<DWORD>(m_Sub.size()); }
    void SetRatio(LONG numerator, LONG denominator);
    // The gain table for `target` (nothing when not above 0): 256 entries, or 4096 above 1023;
    // gain[i] = target x N / i rounded up, gain[0] = 0.
    void BuildGain(LONG target);
    const std::vector<DWORD>& GetGain() const { return m_Gain; }
    void SetSampleSize(LONG bitsPerSample);
    DWORD SampleBytes() const;

private:
    BYTE* SamplePtr(std::vector<BYTE>& buffer, LONG index);
    void Reduce(std::vector<BYTE>& buffer) const;

    std::vector<BYTE> m_Line;
    std::vector<BYTE> m_Sub;
    LONG m_lRatioNumerator = 1;
    LONG m_lRatioDenominator = 1;
    std::vector<DWORD> m_Gain;
    bool m_bBytes = false;
    bool m_bWords = false;
    bool m_bLongs = false;
};
