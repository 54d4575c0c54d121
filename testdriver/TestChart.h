// The test driver's synthetic page: a deterministic chart that the driver scans when no device is
// there and that the host application's tests read back from the written files. Its marks make
// the page's orientation, scale and side checkable:
// - a black square in the top-left corner, an eighth of the width wide (only there: a rotated or
//   mirrored page moves it);
// - grid lines every half inch (a wrong resolution changes their spacing);
// - side marks: one black square below the corner square on the front, two on the back;
// - a horizontal grey ramp, white on the left; in colour the red component follows the column,
//   the green the line and the blue the side.
// Everything is a pure function of the position, so any line can be made on its own. A scan
// area is cut from the sheet; where it reaches beyond the sheet the scanner sees its white
// backing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

enum class TestChartMode { Bitonal, Grey, Colour };

struct TestChartColour {
    BYTE red, green, blue;
};

class TestChart {
public:
    // A page of `width` × `height` pixels at `resolution` dots per inch; side 1 is the front,
    // 2 the back.
    TestChart(LONG width, LONG height, LONG resolution, int side)
        : m_width(width < 1 ? 1 : width),
          m_height(height < 1 ? 1 : height),
          m_resolution(resolution < 2 ? 2 : resolution),
          m_side(side == 2 ? 2 : 1) {}

    // The Letter sheet (8.5 by 11 in) at the given resolutions; the grid follows the horizontal
    // one.
    static TestChart Sheet(LONG xResolution, LONG yResolution, int side) {
        return TestChart(static_cast<LONG>(std::int64_t{xResolution} * 17 / 2),
                         static_cast<LONG>(std::int64_t{yResolution} * 11), xResolution, side);
    }

    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }

    // The side of the corner square and of each side mark.
    LONG MarkSize() const { return m_width / 8 > 0 ? m_width / 8 : 1; }
    LONG GridSpacing() const { return m_resolution / 2; }

    bool OnSheet(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    // True where the chart is printed black.
    bool IsMark(LONG x, LONG y) const {
        if (!OnSheet(x, y)) {
            return false;
        }
        const LONG mark = MarkSize();
        if (x < mark && y < mark) {
            return true;
        }
        // Side marks: squares of the mark size, one mark apart, below the corner square.
        for (int index = 0; index < m_side; ++index) {
            const LONG top = mark * (2 + 2 * index);
            if (x < mark && y >= top && y < top + mark) {
                return true;
            }
        }
        const LONG spacing = GridSpacing();
        return x % spacing == spacing - 1 || y % spacing == spacing - 1;
    }

    // 0 is black, 255 white.
    BYTE Grey(LONG x, LONG y) const {
        if (!OnSheet(x, y)) {
            return 255;
        }
        if (IsMark(x, y)) {
            return 0;
        }
        const LONG span = m_width > 1 ? m_width - 1 : 1;
        // The ramp stays in the light half, so that a threshold at the middle keeps it white.
        return static_cast<BYTE>(255 - (x * 96) / span);
    }

    TestChartColour Colour(LONG x, LONG y) const {
        if (!OnSheet(x, y)) {
            return {255, 255, 255};
        }
        if (IsMark(x, y)) {
            return {0, 0, 0};
        }
        const LONG columns = m_width > 1 ? m_width - 1 : 1;
        const LONG lines = m_height > 1 ? m_height - 1 : 1;
        return {static_cast<BYTE>(64 + (x * 191) / columns),
                static_cast<BYTE>(64 + (y * 191) / lines),
                static_cast<BYTE>(m_side == 1 ? 200 : 100)};
    }

    // Bytes of one line as a page reaches the application: bitonal 1 bit per pixel, most
    // significant bit first, 1 for black, the line filled to a whole byte with 0; grey 8 bits,
    // 0 for black; colour 8 bits each of red, green and blue per pixel.
    std::vector<BYTE> Line(TestChartMode mode, LONG y) const { return Line(mode, y, 0, m_width); }

    // The `width` pixels of line y from column `left` on, in the same forms.
    std::vector<BYTE> Line(TestChartMode mode, LONG y, LONG left, LONG width) const {
        std::vector<BYTE> line;
        width = width < 0 ? 0 : width;
        switch (mode) {
            case TestChartMode::Bitonal:
                line.assign(static_cast<std::size_t>((std::int64_t{width} + 7) / 8), 0);
                for (LONG x = 0; x < width; ++x) {
                    if (Grey(left + x, y) < 128) {
                        line[static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
                    }
                }
                break;
            case TestChartMode::Grey:
                for (LONG x = 0; x < width; ++x) {
                    line.push_back(Grey(left + x, y));
                }
                break;
            case TestChartMode::Colour:
                for (LONG x = 0; x < width; ++x) {
                    const TestChartColour colour = Colour(left + x, y);
                    line.insert(line.end(), {colour.red, colour.green, colour.blue});
                }
                break;
        }
        return line;
    }

private:
    LONG m_width;
    LONG m_height;
    LONG m_resolution;
    int m_side;
};
