// A machine of its own for each drawing test, with what the drawing suites share: a memory
// surface with a bitmap of a given size, the pixels of a bitmap as text ('#' black, '.' white,
// top row first, read through GetDIBits as any caller reads them), and a tiny bitmap font of
// the test's own installed in the machine's Fonts folder.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "support/TemporaryMachine.h"
#include "tovex/drawing.h"
#include "windows.h"

class DrawingTestMachine : public tovex::test::MachineTest {
protected:
    // "Tiny Test": a cell of 4 pixels (ascent 3, descent 1), advance 4. 'A' is a 3 x 4 block
    // with a hole, 'B' a bar along the baseline; any other character shows 'A'.
    static constexpr const char* kTinyFace = "Tiny Test";
    static constexpr const char* kTinyFont =
        "STARTFONT 2.1\n"
        "FONT -Tovex-Tiny Test-Medium-R-Normal--4-40-72-72-C-40-ISO10646-1\n"
        "SIZE 4 72 72\n"
        "FONTBOUNDINGBOX 3 4 0 -1\n"
        "STARTPROPERTIES 4\n"
        "FAMILY_NAME \"Tiny Test\"\n"
        "FONT_ASCENT 3\n"
        "FONT_DESCENT 1\n"
        "DEFAULT_CHAR 65\n"
        "ENDPROPERTIES\n"
        "CHARS 2\n"
        "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 4 0\nBBX 3 4 0 -1\n"
        "BITMAP\nE0\nA0\nE0\nE0\nENDCHAR\n"
        "STARTCHAR B\nENCODING 66\nSWIDTH 1000 0\nDWIDTH 4 0\nBBX 3 1 0 0\n"
        "BITMAP\nE0\nENDCHAR\n"
        "ENDFONT\n";

    void SetUp() override {
        MachineTest::SetUp();
        objectsBefore_ = tovex::platform::DrawingObjectsInUse();
    }

    void TearDown() override {
        // Surfaces first: their objects leave their selections then.
        for (HDC surface : surfaces_)
            DeleteDC(surface);
        for (HGDIOBJ object : objects_)
            DeleteObject(object);
        // Every test gives back what it made.
        EXPECT_EQ(tovex::platform::DrawingObjectsInUse(), objectsBefore_);
    }

    // A memory surface with a fresh (black) bitmap of width x height selected into it; both
    // deleted after the test.
    HDC SurfaceWithBitmap(int width, int height, HBITMAP* bitmap = nullptr) {
        HDC surface = Surface();
        HBITMAP made = CreateCompatibleBitmap(surface, width, height);
        EXPECT_NE(made, nullptr);
        KeepObject(made);
        EXPECT_NE(SelectObject(surface, made), nullptr);
        if (bitmap != nullptr)
            *bitmap = made;
        return surface;
    }

    HDC Surface() {
        HDC surface = CreateCompatibleDC(nullptr);
        EXPECT_NE(surface, nullptr);
        surfaces_.push_back(surface);
        return surface;
    }

    void KeepObject(HGDIOBJ object) { objects_.push_back(object); }

    // The bitmap's pixels as GetDIBits reads them, top row first.
    static std::vector<std::string> Pixels(HDC surface, HBITMAP bitmap) {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        auto* query = reinterpret_cast<BITMAPINFO*>(&info);
        if (GetDIBits(surface, bitmap, 0, 0, nullptr, query, DIB_RGB_COLORS) == 0)
            return {};
        const int width = info.header.biWidth;
        const int height = info.header.biHeight;
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
        std::vector<BYTE> bits(rowBytes * static_cast<std::size_t>(height));
        if (GetDIBits(surface, bitmap, 0, static_cast<UINT>(height), bits.data(), query,
                      DIB_RGB_COLORS) != height)
            return {};
        std::vector<std::string> rows;
        for (int row = height - 1; row >= 0; --row) {
            std::string text;
            for (int x = 0; x < width; ++x) {
                const bool white = (bits[static_cast<std::size_t>(row) * rowBytes + x / 8] &
                                    (0x80u >> (x % 8))) != 0;
                text += white ? '.' : '#';
            }
            rows.push_back(text);
        }
        return rows;
    }

    // Installs the tiny font in the machine's Fonts folder.
    static void InstallTinyFont() {
        std::ofstream(MachineFolder("C:\\Windows\\Fonts") / "tiny.bdf") << kTinyFont;
    }

private:
    std::size_t objectsBefore_ = 0;
    std::vector<HDC> surfaces_;
    std::vector<HGDIOBJ> objects_;
};
