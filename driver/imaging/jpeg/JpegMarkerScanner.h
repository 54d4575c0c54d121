// Looks inside a JPEG page stream from the scanner: finds markers forward (never into the
// entropy-coded data) and backward (through it, where the restart markers lie), reads the frame
// size and the restart interval, and repairs the stream's end so that it stops with an
// end-of-image marker where the header says the image ends. Every read, skip and copy is
// bounded by the stream's length (a segment that runs past the end is not found), and the
// repair appends only within the caller's capacity. Positions are byte offsets into the stream.
#pragma once

#include <windows.h>

#include <optional>
#include <span>

class JpegMarkerScanner {
public:
    // `length` valid bytes in a buffer of `capacity` bytes (at least `length`).
    JpegMarkerScanner(BYTE* data, DWORD length, DWORD capacity);

    // Forward from `position`: the position after the next marker's code (0xFF 0x00 pairs and
    // 0xFF fill bytes are stepped over), or nothing at the end of the data.
    std::optional<DWORD> NextMarker(DWORD position);
    // Backward from `position` down to the start: the position after the code of the nearest
    // marker, or nothing.
    std::optional<DWORD> PrevMarker(DWORD position);
    // The current segment length: the big-endian word at `position` (after a code), 0 for
    // markers without one or when the word is not wholly inside the data.
    void ReadSegmentLength(DWORD position);
    // The position of the wanted marker's 0xFF byte, walking segment by segment from the start;
    // nothing when a start-of-scan or end-of-image marker comes first, or a segment runs past
    // the end.
    std::optional<DWORD> FindMarker(BYTE code);
    // The same backward from the end, through the entropy-coded data.
    std::optional<DWORD> FindMarkerBackward(BYTE code);
    // The first byte after the wanted marker's segment.
    std::optional<DWORD> FindSegmentEnd(BYTE code);
    // Reads the frame size (SOF0), then the restart interval (DRI); false without SOF0.
    bool ParseHeaders();
    bool ParseSOF0();
    bool ParseDRI();
    // Ends the stream with 0xFF 0xD9 where the header says the image ends (cutting what comes
    // after) or appends one. False, with the stream unchanged, when an append would pass the
    // capacity.
    bool TerminateStream();

    DWORD GetLength() const { return m_dwLength; }
    BYTE GetMarker() const { return m_bMarker; }
    WORD GetSegmentLength() const { return m_wSegmentLength; }
    WORD GetWidth() const { return m_wWidth; }
    WORD GetHeight() const { return m_wHeight; }
    WORD GetRestartInterval() const { return m_wRestartInterval; }

private:
    std::span<const BYTE> Stream() const { return {m_pData, m_dwLength}; }
    bool AppendEndOfImage();

    BYTE* m_pData;
    DWORD m_dwLength;
    DWORD m_dwCapacity;
    BYTE m_bMarker = 0;
    WORD m_wSegmentLength = 0;
    WORD m_wWidth = 0;
    WORD m_wHeight = 0;
    WORD m_wRestartInterval = 0;
};
