// CQorErrorDisplay: an error text on the scanner's 160 x 32 display. The text is rendered once,
// after a warning picture; a text taller than the display scrolls up by half a font height on
// each frame while the picture stays at the left.
#pragma once

#include <cstddef>
#include <vector>

#include "windows.h"

class CQorErrorDisplay {
public:
    static constexpr LONG kWidth = 160;
    static constexpr LONG kHeight = 32;
    static constexpr LONG kPitch = 40;
    // The picture column kept in place: 32 dots (4 bytes) of each of the first 32 rows.
    static constexpr LONG kPictureBytes = 4;
    // The tallest text that scrolls (rows); a renderer that asks for more leaves the text
    // standing, cut at the display's height.
    static constexpr LONG kTallestText = 64 * kHeight;
    // A display record: this header (its last byte the width), then kHeight rows of kPitch
    // bytes, the leftmost dot in the highest bit.
    static constexpr BYTE kRecordHeader[5] = {1, 1, 0, 0, static_cast<BYTE>(kWidth)};
    static constexpr std::size_t kRecordSize = sizeof kRecordHeader + kHeight * kPitch;

    // Renders `text` in the face `face`: false when the text-to-bitmap library cannot be used.
    bool Prepare(const char* text, const char* face);
    // The next display record (1285 bytes: header and 32 rows).
    void NextFrame(BYTE* record);
    bool Scrolls() const { return m_height > kHeight; }
    LONG Step() const { return m_step; }

private:
    std::vector<BYTE> m_canvas;
    LONG m_height = kHeight;
    LONG m_end = kHeight;
    LONG m_row = 0;
    LONG m_step = 1;
    BYTE m_picture[kHeight][kPictureBytes] = {};
};
