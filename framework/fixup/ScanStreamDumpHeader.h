// The header of a window's dump file: a 520-byte little-endian TIFF file header with one IFD of
// 17 entries whose values the window's image tags fill in; the strip follows at byte 520. Used to
// look at the data exactly as the scanner delivered it.
#pragma once

#include <windows.h>

#include <array>

class ScanStreamDumpHeader {
public:
    static constexpr DWORD Size = 520;

    // A fresh header with the template values (1-bit, CCITT G4, 200 dpi).
    ScanStreamDumpHeader();

    // Takes an image tag of the window: 256, 257, 258, 259, 262, 277 change the header; others
    // are ignored.
    void SetTag(LONG tag, LONG value);
    // Both resolutions take the numerator of either resolution tag.
    void SetResolution(LONG numerator);
    // The strip's byte count, known at the window's end.
    void SetByteCount(DWORD bytes);

    const std::array<BYTE, Size>& Bytes() const { return m_bytes; }

private:
    void WriteShort(DWORD offset, LONG value);
    void WriteLong(DWORD offset, DWORD value);
    void WriteEntry(int index, WORD tag, WORD type, DWORD count, DWORD value);

    std::array<BYTE, Size> m_bytes{};
    LONG m_bitsPerSample = 1;
    LONG m_samplesPerPixel = 1;
};
