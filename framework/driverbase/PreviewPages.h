// What the preview scan leaves for the preview window: one run-time page container per scan
// window (the preview page list), the grey-haze settings with which the window shades the
// picture, the kit's preview image call-back and the packing of a rational into 16-bit halves.
#pragma once

#include <windows.h>

#include <vector>

// One scanned preview window: its Window tag value and its page container (0 when none).
struct SDKPreviewEntry {
    LONG m_lReserved = 0;
    LONG m_lWindow = 0;
    LONG_PTR m_hContainer = 0;
};

// The driver's preview pages; releasing an entry frees its container through the run-time
// module (ordinal 311). Cleared by the driver's destructor.
class SDKPreviewPageListC {
public:
    SDKPreviewPageListC() = default;
    SDKPreviewPageListC(const SDKPreviewPageListC&) = delete;
    SDKPreviewPageListC& operator=(const SDKPreviewPageListC&) = delete;
    ~SDKPreviewPageListC() { Clear(); }

    // Releases every entry and empties the list.
    void Clear();
    // Releases every entry and makes `count` new, empty ones.
    void Reset(std::size_t count);
    bool IsEmpty() const { return m_Entries.empty(); }
    std::size_t Count() const { return m_Entries.size(); }
    SDKPreviewEntry& At(std::size_t index) { return m_Entries.at(index); }
    const std::vector<SDKPreviewEntry>& Entries() const { return m_Entries; }

private:
    static void Release(SDKPreviewEntry& entry);

    std::vector<SDKPreviewEntry> m_Entries;
};

// How the preview window shades the picture: outside the scan windows dimmed at a constant
// alpha, inside them shaded in steps. Blends and steps are 0 to 255.
struct GrayHazeSettings {
    BYTE outsideHazeOn = 1;
    BYTE insideHazeOn = 1;
    LONG outsideBlend = 128;
    LONG insideBlend = 160;
    LONG insideStep = 16;
};

// The kit's preview image call-back, in the paint call-back's form (reason, 0, page container).
// The driver installs it with PIX_DRV_SET_PAINT_CALLBACK after a preview scan; what it draws
// comes with the preview window, so until then it answers 0 and touches nothing.
LONG SDKPreviewImageCallback(LONG reason, LONG zero, LONG_PTR container);

// A rational as one 32-bit word: the numerator in the low 16 bits, the denominator in the high
// 16 bits, each at most 0x7FFF. A zero caps each at 0x7FFF; halves that fit are kept; else both
// are divided by their greatest common divisor and, when one still exceeds 0x7FFF, the larger
// becomes 0x7FFF and the other is scaled by the same factor, rounded. Never fails.
DWORD SDKRatToPacked16(LONG numerator, LONG denominator);
