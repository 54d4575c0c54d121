// The JPEG marker scanner: forward and backward marker searches, the two headers it reads and
// the repair of the stream's end.
#include "imaging/jpeg/JpegMarkerScanner.h"

#include <algorithm>

#include "base/ByteFields.h"
#include "base/JpegSegments.h"

namespace {

// Walks a JPEG stream held in the caller's buffer and edits that buffer in place. The two
// low-level searches leave the code they found in m_bMarker, and the finders built on them refresh
// m_wSegmentLength for that marker, so both fields describe only the latest hit and the next
// search overwrites them. ParseHeaders has to run before TerminateStream, which works from the
// height, width and restart interval stored there. A repair changes m_dwLength, so the caller must
// take the new length back afterwards.
constexpr BYTE kScannerMarker = 0xFF;
constexpr BYTE kScannerStartOfFrame = 0xC0;
constexpr BYTE kScannerRestartInterval = 0xDD;
constexpr BYTE kScannerStartOfScan = 0xDA;
constexpr BYTE kScannerEndOfImage = 0xD9;
constexpr BYTE kScannerRestart0 = 0xD0;

}  // namespace

// Raising the capacity to at least the length keeps the subtraction in AppendEndOfImage from
// wrapping; null data gets zero for both, so no search touches the pointer.
JpegMarkerScanner::JpegMarkerScanner(BYTE* data, DWORD length, DWORD capacity)
    : m_pData(data),
      m_dwLength(data != nullptr ? length : 0),
      m_dwCapacity(data != nullptr ? std::max(capacity, length) : 0) {}

std::optional<DWORD> JpegMarkerScanner::NextMarker(DWORD position) {
    for (DWORD index = position; index < m_dwLength && m_dwLength - index >= 2;) {
        if (m_pData[index] != kScannerMarker) {
            ++index;
        } else if (m_pData[index + 1] == 0x00) {
            index += 2;
        } else if (m_pData[index + 1] == kScannerMarker) {
            // Only one byte is skipped, because this second 0xFF may itself begin the marker: FF
            // FF D9 is found at its second byte.
            ++index;
        } else {
            m_bMarker = m_pData[index + 1];
            return index + 2;
        }
    }
    return std::nullopt;
}

std::optional<DWORD> JpegMarkerScanner::PrevMarker(DWORD position) {
    if (m_dwLength < 2) {
        return std::nullopt;
    }
    // The start is clamped to the last two-byte pair, so that index + 1 stays inside the data.
    for (DWORD index = std::min(position, m_dwLength - 2);; --index) {
        const BYTE code = m_pData[index + 1];
        if (m_pData[index] == kScannerMarker && code != 0x00 && code != kScannerMarker) {
            m_bMarker = code;
            return index + 2;
        }
        // Tested before the decrement, since an unsigned index would wrap below 0.
        if (index == 0) {
            return std::nullopt;
        }
    }
}

void JpegMarkerScanner::ReadSegmentLength(DWORD position) {
    m_wSegmentLength = 0;
    if (tovex::base::JpegMarkerStandsAlone(m_bMarker) ||
        !tovex::base::FieldFits(m_dwLength, position, 2)) {
        return;
    }
    m_wSegmentLength = tovex::base::ReadBig16(Stream(), position);
}

std::optional<DWORD> JpegMarkerScanner::FindMarker(BYTE code) {
    DWORD position = 0;
    while (const auto after = NextMarker(position)) {
        ReadSegmentLength(*after);
        const auto segment = tovex::base::JpegSegmentAt(Stream(), *after - 2);
        if (!segment) {
            return std::nullopt;  // runs past the end
        }
        if (m_bMarker == code) {
            return *after - 2;
        }
        // Checked after the match, so these two codes can still be searched for themselves.
        if (m_bMarker == kScannerStartOfScan || m_bMarker == kScannerEndOfImage) {
            return std::nullopt;
        }
        position = static_cast<DWORD>(segment->end);
    }
    return std::nullopt;
}

std::optional<DWORD> JpegMarkerScanner::FindMarkerBackward(BYTE code) {
    if (m_dwLength < 2) {
        return std::nullopt;
    }
    DWORD position = m_dwLength - 2;
    while (const auto after = PrevMarker(position)) {
        ReadSegmentLength(*after);
        const DWORD marker = *after - 2;
        if (m_bMarker == code) {
            return marker;
        }
        if (marker == 0) {
            return std::nullopt;
        }
        position = marker - 1;
    }
    return std::nullopt;
}

std::optional<DWORD> JpegMarkerScanner::FindSegmentEnd(BYTE code) {
    const auto marker = FindMarker(code);
    if (!marker) {
        return std::nullopt;
    }
    // The length field counts itself but not the two marker bytes: a segment at 2 with length 16
    // ends at 20. A marker without a length adds 0.
    return *marker + m_wSegmentLength + 2;
}

bool JpegMarkerScanner::ParseHeaders() {
    if (!ParseSOF0()) {
        return false;
    }
    // The result is ignored because the segment is optional; without it the interval stays as it
    // was, initially 0.
    ParseDRI();
    return true;
}

bool JpegMarkerScanner::ParseSOF0() {
    const auto marker = FindMarker(kScannerStartOfFrame);
    // Length, precision, lines, samples per line: 7 bytes behind the code.
    if (!marker || m_wSegmentLength < 7) {
        return false;
    }
    m_wHeight = tovex::base::ReadBig16(Stream(), *marker + 5);
    m_wWidth = tovex::base::ReadBig16(Stream(), *marker + 7);
    return true;
}

bool JpegMarkerScanner::ParseDRI() {
    const auto marker = FindMarker(kScannerRestartInterval);
    if (!marker || m_wSegmentLength < 4) {
        return false;
    }
    m_wRestartInterval = tovex::base::ReadBig16(Stream(), *marker + 4);
    return true;
}

bool JpegMarkerScanner::AppendEndOfImage() {
    if (m_dwCapacity - m_dwLength < 2) {
        return false;
    }
    m_pData[m_dwLength] = kScannerMarker;
    m_pData[m_dwLength + 1] = kScannerEndOfImage;
    m_dwLength += 2;
    return true;
}

bool JpegMarkerScanner::TerminateStream() {
    if (m_wRestartInterval == 0) {
        return FindMarkerBackward(kScannerEndOfImage) ? true : AppendEndOfImage();
    }
    const DWORD blocksAcross = (m_wWidth + 7u) / 8;
    const DWORD blockRows = (m_wHeight + 7u) / 8;
    const DWORD blockRows32 = ((m_wHeight + 31u) & ~31u) / 8;
    // Equal when rounding the height up to 32 lines adds no block row, as with 1020 lines (128
    // both ways); 1000 lines give 125 against 128.
    if (blockRows == blockRows32) {
        if (const auto end = FindMarkerBackward(kScannerEndOfImage)) {
            m_dwLength = *end + 2;
            return true;
        }
        return AppendEndOfImage();
    }
    const DWORD intervals =
        (blocksAcross * blockRows + m_wRestartInterval - 1) / m_wRestartInterval;
    // Restart codes cycle through eight values, beginning with 0xD0 after the first interval. With
    // 200 blocks across, 125 rows and an interval of 200, there are 125 intervals, and the last
    // one is followed by 0xD0 + 132 % 8 = 0xD4.
    const BYTE wanted = static_cast<BYTE>(kScannerRestart0 + (intervals + 7) % 8);
    if (const auto restart = FindMarkerBackward(wanted)) {
        // Overwriting the restart code turns it into the end marker without needing spare
        // capacity, and the shorter length drops the rows behind it.
        m_pData[*restart + 1] = kScannerEndOfImage;
        m_dwLength = *restart + 2;
        return true;
    }
    return AppendEndOfImage();
}
