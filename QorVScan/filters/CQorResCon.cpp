// The resolution converter's step tables, X scaling, Y replication and Y averaging.
#include "filters/CQorResCon.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "trace/CQorTrace.h"

// Resizes an image one source line at a time, driven by tables that hold one entry per source
// pixel or line. An entry of 0 adds its pixel or line to a running average, the next non-zero
// entry closes that average, and larger entries repeat. SetFormat comes before SetXRatio, which
// sizes the sum buffers from Samples(), and both ratios and an output buffer must be set before
// ProcessLine. Lines that shrink in Y collect in m_Sums and m_Counts until an entry closes them,
// and Flush writes a group still open at the end.
std::vector<DWORD> CQorResCon::StepTable(LONG destination, LONG source) {
    const auto s = static_cast<long long>(source);
    const auto d = static_cast<long long>(destination);
    std::vector<DWORD> table(static_cast<std::size_t>(source), 0);
    if (s > d) {
        long long sum = 0;
        long long total = 0;
        for (long long i = 0; i < s; ++i) {
            sum += d - 1;
            if (sum - total >= s - d) {
                // Spreads the closing entries evenly with integers only: 3 to 2 gives {1, 0, 1},
                // so the middle pixel is averaged with the last.
                table[static_cast<std::size_t>(i)] = 1;
                total += s - 1;
            }
        }
        // From a 2:1 reduction on, the loop never marks the last entry, so the final group would
        // stay open. For 4 to 2 the loop gives {0, 1, 0, 0} and this makes it {0, 1, 0, 1}.
        if (s >= 2 * d)
            table.back() += 1;
    } else if (s < d) {
        long long sum = 0;
        long long total = 0;
        std::size_t current = 0;
        for (long long i = 0; i < d; ++i) {
            // Each pass hands out one destination unit, so the entries add up to the destination:
            // 2 to 3 gives {1, 2}. The clamp keeps the index inside the table.
            table[std::min(current, table.size() - 1)] += 1;
            sum += s - 1;
            if (sum - total >= d - s) {
                total += d - 1;
                ++current;
            }
        }
    } else {
        std::fill(table.begin(), table.end(), 1);
    }
    return table;
}

// A null start switches output off: ProcessLine and Flush then return -1. The source line count
// and pending sums are kept, so a new buffer can continue the same image.
void CQorResCon::SetOutputBuffer(BYTE* start, DWORD size) {
    m_pCursor = start;
    m_pEnd = start != nullptr ? start + size : nullptr;
}

// Skips one output line without writing it; the bytes there stay as they were.
bool CQorResCon::NextOutputLine() {
    if (m_pCursor == nullptr)
        return false;
    m_pCursor += m_dwStride;
    return true;
}

// An unsupported combination returns false and leaves the earlier format in place.
bool CQorResCon::SetFormat(DWORD bitsPerSample, DWORD samplesPerPixel) {
    if (bitsPerSample == 8 && samplesPerPixel == 3)
        m_Format = COLOUR;
    else if (bitsPerSample == 8 && samplesPerPixel == 1)
        m_Format = GREY;
    else if (bitsPerSample == 1 && samplesPerPixel == 1)
        m_Format = BILEVEL;
    else
        return false;
    return true;
}

bool CQorResCon::SetXRatio(LONG destination, LONG source) {
    CQorTrace::Get().Trace("CQorResCon::SetXRatio(%d, %d)", static_cast<int>(destination),
                           static_cast<int>(source));
    if (destination <= 0 || source <= 0)
        return false;
    try {
        m_XSteps = StepTable(destination, source);
        const std::size_t samples = static_cast<std::size_t>(destination) * Samples();
        m_Sums.assign(samples, 0);
        // One more count that stays 0 ends the division loop.
        m_Counts.assign(static_cast<std::size_t>(destination) + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_lDstWidth = destination;
    m_lSrcWidth = source;
    return true;
}

bool CQorResCon::SetYRatio(LONG destination, LONG source) {
    CQorTrace::Get().Trace("CQorResCon::SetYRatio(%d, %d)", static_cast<int>(destination),
                           static_cast<int>(source));
    if (destination <= 0 || source <= 0)
        return false;
    try {
        m_YSteps = StepTable(destination, source);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_lDstLength = destination;
    m_lSrcLength = source;
    return true;
}

// Needed before another image, because m_lSourceLine indexes the Y table and old sums would mix
// into the first average. Ratios, format and the output cursor stay as they are.
int CQorResCon::Reset() {
    m_lSourceLine = 0;
    m_lPending = 0;
    std::fill(m_Sums.begin(), m_Sums.end(), 0);
    std::fill(m_Counts.begin(), m_Counts.end(), 0);
    return 1;
}

// Bytes of pixel data in a line, which is separate from m_dwStride. Bilevel rounds up to whole
// bytes, so 10 pixels take 2.
DWORD CQorResCon::OutputLineBytes() const {
    if (m_Format == BILEVEL)
        return static_cast<DWORD>((m_lDstWidth + 7) / 8);
    return static_cast<DWORD>(m_lDstWidth) * Samples();
}

// Tells whether the X steps fill the full output width, given source lines at least as long as the
// table. A run of zeros and the entry that closes it count as one pixel, so {0, 1, 0, 1} reaches
// 2.
bool CQorResCon::WritesWholeLines() const {
    if (m_Format == BILEVEL)
        return false;
    // The destination pixels the steps reach, as ScaleLine and Accumulate walk them.
    std::uint64_t reached = 0;
    bool merging = false;
    for (const DWORD entry : m_XSteps) {
        if (entry == 0) {
            merging = true;
        } else if (merging) {
            ++reached;
            merging = false;
        } else {
            reached += entry;
        }
    }
    return reached >= static_cast<std::uint64_t>(m_lDstWidth);
}

// Handles one sample plane at a time. With steps {0, 1, 0, 1}, the pixels 10, 20, 30, 41 become 15
// and 35, as the division truncates. A line shorter than the table leaves the rest of the output
// untouched, and a run still open at its end is dropped.
void CQorResCon::ScaleLine(const BYTE* line, LONG width, BYTE* out) const {
    const DWORD samples = Samples();
    const LONG count = std::min<LONG>(width, static_cast<LONG>(m_XSteps.size()));
    BYTE* const outEnd = out + OutputLineBytes();
    for (DWORD s = 0; s < samples; ++s) {
        DWORD run = 0;
        DWORD runSum = 0;
        BYTE* to = out + s;
        for (LONG i = 0; i < count; ++i) {
            const DWORD pixel = line[static_cast<std::size_t>(i) * samples + s];
            const DWORD entry = m_XSteps[static_cast<std::size_t>(i)];
            if (entry == 0) {
                runSum += pixel;
                ++run;
            } else if (run > 0) {
                if (to < outEnd)
                    *to = static_cast<BYTE>((runSum + pixel) / (run + 1));
                to += samples;
                run = 0;
                runSum = 0;
            } else {
                for (DWORD k = 0; k < entry && to < outEnd; ++k, to += samples)
                    *to = static_cast<BYTE>(pixel);
            }
        }
    }
}

// Walks the steps as ScaleLine does but keeps sums and counts undivided, so pixels merged in X and
// lines merged in Y share one division. Two lines of 10, 20 and 30, 41 merged to one pixel give
// sum 101, count 4 and result 25.
void CQorResCon::Accumulate(const BYTE* line, LONG width) {
    const DWORD samples = Samples();
    const LONG count = std::min<LONG>(width, static_cast<LONG>(m_XSteps.size()));
    std::size_t target = 0;
    const std::size_t pixels = static_cast<std::size_t>(m_lDstWidth);
    DWORD run = 0;
    DWORD runSums[3] = {0, 0, 0};
    for (LONG i = 0; i < count; ++i) {
        const BYTE* pixel = line + static_cast<std::size_t>(i) * samples;
        const DWORD entry = m_XSteps[static_cast<std::size_t>(i)];
        if (entry == 0) {
            for (DWORD s = 0; s < samples; ++s)
                runSums[s] += pixel[s];
            ++run;
        } else if (run > 0) {
            if (target < pixels) {
                for (DWORD s = 0; s < samples; ++s)
                    m_Sums[target * samples + s] += static_cast<LONG>(runSums[s] + pixel[s]);
                m_Counts[target] += static_cast<LONG>(run + 1);
            }
            ++target;
            run = 0;
            runSums[0] = runSums[1] = runSums[2] = 0;
        } else {
            for (DWORD k = 0; k < entry; ++k, ++target) {
                if (target >= pixels)
                    break;
                for (DWORD s = 0; s < samples; ++s)
                    m_Sums[target * samples + s] += pixel[s];
                m_Counts[target] += 1;
            }
        }
    }
}

void CQorResCon::WriteAverage() {
    const DWORD samples = Samples();
    BYTE* out = m_pCursor;
    // Counts fill from the left without gaps, so the first 0 marks the end of the data; stopping
    // there also avoids a division by zero.
    for (std::size_t p = 0; p < static_cast<std::size_t>(m_lDstWidth) && m_Counts[p] != 0; ++p) {
        for (DWORD s = 0; s < samples; ++s)
            out[p * samples + s] = static_cast<BYTE>(m_Sums[p * samples + s] / m_Counts[p]);
    }
    m_pCursor += m_dwStride;
    // Sums, counts and m_lPending must be cleared together, or the next group would start with
    // this one's pixels.
    std::fill(m_Sums.begin(), m_Sums.end(), 0);
    std::fill(m_Counts.begin(), m_Counts.end(), 0);
    m_lPending = 0;
}

// Returns the number of output lines written, 0 when the line was only collected, ignored or had
// no room, and -1 without a buffer or line or when bilevel data would have to be scaled.
int CQorResCon::ProcessLine(const BYTE* line, LONG width) {
    if (m_pCursor == nullptr || line == nullptr)
        return -1;
    // Returns before m_lSourceLine moves, so the same source line can be passed again once a new
    // buffer is set. Only the pixel bytes must fit, not the full stride.
    if (m_pCursor >= m_pEnd || static_cast<DWORD>(m_pEnd - m_pCursor) < OutputLineBytes())
        return 0;
    int written = 0;
    if (m_lDstLength < m_lSrcLength) {
        if (m_Format == BILEVEL)
            return -1;
        const DWORD entry = m_lSourceLine < static_cast<LONG>(m_YSteps.size())
                                ? m_YSteps[static_cast<std::size_t>(m_lSourceLine)]
                                : 0;
        // Comes before the entry is tested because the closing line belongs to its own average:
        // with {0, 1, 0, 1} the second and fourth lines each write the mean of two.
        Accumulate(line, width);
        ++m_lPending;
        if (entry != 0) {
            WriteAverage();
            written = 1;
        }
    } else if (m_lSourceLine < static_cast<LONG>(m_YSteps.size())) {
        const DWORD n = m_YSteps[static_cast<std::size_t>(m_lSourceLine)];
        if (n > 0) {
            if (m_Format == BILEVEL)
                return -1;
            BYTE* first = m_pCursor;
            // X scaling runs once per source line; the repeats below are plain copies of the
            // result.
            ScaleLine(line, width, first);
            const DWORD bytes = OutputLineBytes();
            // Copies whose line lies beyond the buffer are skipped.
            DWORD lines = 1;
            for (DWORD k = 1; k < n; ++k) {
                BYTE* copy = first + static_cast<std::size_t>(k) * m_dwStride;
                if (copy >= m_pEnd || static_cast<DWORD>(m_pEnd - copy) < bytes)
                    break;
                std::memcpy(copy, first, bytes);
                ++lines;
            }
            m_pCursor += static_cast<std::size_t>(lines) * m_dwStride;
            written = static_cast<int>(lines);
        }
    }
    // Counts lines beyond the table too; when not shrinking in Y these produce no output.
    ++m_lSourceLine;
    return written;
}

// Writes the group left open when fewer lines arrive than the Y ratio expects: with {0, 1, 0, 1}
// and three lines, the third is written alone. A second call returns 0, because WriteAverage
// clears m_lPending.
int CQorResCon::Flush() {
    if (m_pCursor == nullptr)
        return -1;
    if (m_Format == BILEVEL)
        return -1;
    if (m_pCursor < m_pEnd && m_lDstLength < m_lSrcLength && m_lPending > 0) {
        WriteAverage();
        return 1;
    }
    return 0;
}
