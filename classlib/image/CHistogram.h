// CHistogram: how often each sample value occurs in a CImageInfo. It counts 8-bit samples and
// 12-bit values held in 16-bit samples, and writes its counters to a text file for debugging.
#pragma once

#include "image/CImageInfo.h"

class CHistogram {
public:
    // Empty; with non-zero bits the counters are made at once.
    explicit CHistogram(LONG bits = 0);
    CHistogram(const CHistogram&) = delete;
    CHistogram& operator=(const CHistogram&) = delete;
    virtual ~CHistogram();

    // 2^bits zeroed counters (bits 0 keeps the stored width); null when they cannot be made.
    // `sameAsImage` says that the image to count has `bits` bits per sample itself.
    DWORD* Create(LONG bits, bool sameAsImage);
    // Counts every sample of the image; bits 0 means the image's bits per sample.
    DWORD* Calculate(const CImageInfo& image, LONG bits);
    DWORD GetCount() const;
    DWORD* GetData() const { return m_counters; }
    // Copies at most `bytes` bytes of counters.
    void CopyTo(LPVOID destination, DWORD bytes) const;
    // One decimal line per counter, from value 0 up; failures of the file are not reported.
    void Save(LPCSTR fileName) const;

private:
    enum class LineCounter { Bytes, TwelveBitWords, Nothing };

    void FreeCounters();
    void CountLine(const BYTE* line, LONGLONG available, LONG width);

    DWORD* m_counters = nullptr;
    LONG m_bits = 0;
    LineCounter m_lineCounter = LineCounter::Nothing;
};
