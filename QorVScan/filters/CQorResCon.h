// CQorResCon: scales an image given line by line from its scanned width and length to the
// requested ones, each direction on its own and in integers only. A step table per direction
// tells, for every source pixel (line), how many destination pixels (lines) it makes; 0 merges
// it with the following ones. Enlargement replicates, reduction averages. Formats: grey (8, 1)
// and colour (8, 3); bi-level (1, 1) is accepted but cannot be reduced in Y.
#pragma once

#include <vector>

#include "windows.h"

class CQorResCon {
public:
    enum Format { BILEVEL = 0, GREY = 1, COLOUR = 2 };

    CQorResCon() = default;
    CQorResCon(const CQorResCon&) = delete;
    CQorResCon& operator=(const CQorResCon&) = delete;
    virtual ~CQorResCon() = default;

    // The caller's output buffer: the cursor at `start`, the end at start + size.
    virtual void SetOutputBuffer(BYTE* start, DWORD size);
    virtual BYTE* CurrentOutputLine() const { return m_pCursor; }
    virtual bool NextOutputLine();
    virtual void SetOutputStride(DWORD stride) { m_dwStride = stride; }

    bool SetFormat(DWORD bitsPerSample, DWORD samplesPerPixel);
    bool SetXRatio(LONG destination, LONG source);
    bool SetYRatio(LONG destination, LONG source);
    int Reset();
    // Output lines written (0 or more), or -1 without an output buffer or for a format that
    // cannot be divided. `width` is the source line's pixel count (at most the source width).
    int ProcessLine(const BYTE* line, LONG width);
    int Flush();

    LONG DestinationWidth() const { return m_lDstWidth; }
    LONG DestinationLength() const { return m_lDstLength; }
    LONG SourceLength() const { return m_lSrcLength; }
    LONG SourceWidth() const { return m_lSrcWidth; }
    LONG PendingLines() const { return m_lPending; }
    const std::vector<DWORD>& XSteps() const { return m_XSteps; }
    const std::vector<DWORD>& YSteps() const { return m_YSteps; }
    // The bytes of one destination line as the converter writes it.
    DWORD OutputLineBytes() const;
    // Whether a source line of the whole source width writes every byte of its destination
    // lines: the X steps give every destination pixel its value (a merged run ends on a step of
    // 1; when the last step of a run is larger, the pixels it would add stay unwritten).
    bool WritesWholeLines() const;

    // The step table for `source` entries to `destination` entries (both at least 1).
    static std::vector<DWORD> StepTable(LONG destination, LONG source);

private:
    DWORD Samples() const { return m_Format == COLOUR ? 3 : 1; }
    void ScaleLine(const BYTE* line, LONG width, BYTE* out) const;
    void Accumulate(const BYTE* line, LONG width);
    void WriteAverage();

    Format m_Format = GREY;
    LONG m_lSrcWidth = 1;
    LONG m_lDstWidth = 1;
    LONG m_lSrcLength = 1;
    LONG m_lDstLength = 1;
    std::vector<DWORD> m_XSteps;
    std::vector<DWORD> m_YSteps;
    std::vector<LONG> m_Sums;
    std::vector<LONG> m_Counts;
    BYTE* m_pCursor = nullptr;
    BYTE* m_pEnd = nullptr;
    DWORD m_dwStride = 0;
    LONG m_lSourceLine = 0;
    LONG m_lPending = 0;
};
