// A machine of its own for each test of Glyphbits.dll: fresh root and runtime folders, the
// library loaded by name and its four exports bound by name as the callers bind them, and the
// helpers the suites share (output buffers with a known filling, requests, the test font, the
// platform's own measure of a text).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TemporaryMachine.h"
#include "Glyphbits.h"
#include "tovex/drawing.h"
#include "tovex/paths.h"
#include "tovex/root.h"

// Rows of bytes as the caller of the renderer holds them, filled with `filling` first so that
// what the renderer wrote and what it left can be told apart.
class OutputRows {
public:
    OutputRows(LONG height, LONG bytesPerLine, BYTE filling = 0xA5)
        : height_(height),
          bytesPerLine_(bytesPerLine),
          bytes_(static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerLine),
                 filling) {}

    LPBYTE Data() { return bytes_.data(); }
    LONG Height() const { return height_; }
    LONG BytesPerLine() const { return bytesPerLine_; }
    const std::vector<BYTE>& Bytes() const { return bytes_; }

    BYTE Byte(LONG row, LONG index) const {
        return bytes_[static_cast<std::size_t>(row) * bytesPerLine_ + index];
    }
    bool Ink(LONG x, LONG y) const { return (Byte(y, x / 8) & (0x80u >> (x % 8))) != 0; }

    // Ink anywhere in the rectangle [left, right) x [top, bottom).
    bool AnyInk(LONG left, LONG top, LONG right, LONG bottom) const {
        for (LONG y = top; y < bottom; ++y) {
            for (LONG x = left; x < right; ++x) {
                if (Ink(x, y))
                    return true;
            }
        }
        return false;
    }
    // The leftmost column with ink in [from, to) over all rows; -1 when there is none.
    LONG FirstInkColumn(LONG from, LONG to) const {
        for (LONG x = from; x < to; ++x) {
            if (AnyInk(x, 0, x + 1, height_))
                return x;
        }
        return -1;
    }
    // The pixels [0, width) of every row as text, '#' for ink: failure messages show them.
    std::string Picture(LONG width) const {
        std::string text;
        for (LONG y = 0; y < height_; ++y) {
            for (LONG x = 0; x < width; ++x)
                text += Ink(x, y) ? '#' : '.';
            text += '\n';
        }
        return text;
    }

private:
    LONG height_;
    LONG bytesPerLine_;
    std::vector<BYTE> bytes_;
};

class GlyphbitsMachine : public tovex::test::MachineTest {
protected:
    // The face of the test font (fonts/GlyphbitsTest.bdf): a cell of 11 pixels, ascent 9,
    // every character 6 pixels wide.
    static constexpr const char* kTestFace = "Glyphbits Test";
    static constexpr LONG kTestCell = 11;
    static constexpr LONG kTestAdvance = 6;
    static constexpr const char* kPackagedFace = "DejaVu Sans";
    // The display the virtual scanner draws for.
    static constexpr LONG kDisplayWidth = 160;
    static constexpr LONG kDisplayHeight = 32;
    static constexpr LONG kDisplayPitch = 40;
    static constexpr LONG kPictureSide = 32;

    void SetUp() override {
        MachineTest::SetUp();
        library_ = LoadLibraryA("Glyphbits.dll");
        ASSERT_NE(library_, nullptr) << GetLastError();
        glyphbits_ = Bind<GLYPHBITSPROC>("Glyphbits");
        glyphbitsEx_ = Bind<GLYPHBITSEXPROC>("GlyphbitsEx");
        indirect_ = Bind<GLYPHBITSINDIRECTPROC>("GlyphbitsIndirect");
        auto_ = Bind<GLYPHBITSAUTOPROC>("GlyphbitsAuto");
        ASSERT_TRUE(glyphbits_ && glyphbitsEx_ && indirect_ && auto_);
    }

    void TearDown() override {
        if (library_ != nullptr)
            FreeLibrary(library_);
    }

    // An entry point as the function it is (through void (*)(), which matches any type).
    template <class Function>
    Function Bind(LPCSTR name) const {
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, name)));
    }

    // Installs the test font on this machine (C:\Windows\Fonts).
    static void InstallTestFont() {
        const auto fonts = tovex::platform::HostPath("C:\\Windows\\Fonts");
        ASSERT_TRUE(fonts.has_value());
        std::filesystem::create_directories(*fonts);
        std::filesystem::copy_file(TestDataFolder() / "fonts" / "GlyphbitsTest.bdf",
                                   *fonts / "GlyphbitsTest.bdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static std::filesystem::path TestDataFolder() { return TOVEX_GLYPHBITS_TEST_DATA; }

    // The full record with the display's canvas and no picture, margins or spacing.
    static GlyphbitsParams Request(OutputRows& output, LPCSTR text, LPCSTR face, LONG fontHeight,
                                   LONG width) {
        GlyphbitsParams request{};
        request.cbSize = GLYPHBITS_PARAMS_SIZE_FULL;
        request.lpBits = output.Data();
        request.lpszText = text;
        request.lpszFace = face;
        request.nCharSet = DEFAULT_CHARSET;
        request.nFontHeight = fontHeight;
        request.nWidth = width;
        request.nHeight = output.Height();
        request.nBytesPerLine = output.BytesPerLine();
        return request;
    }

    // The extent of a text as the platform measures it with a font, the way the renderer
    // measures its lines.
    static SIZE Extent(LPCSTR face, LONG fontHeight, int charExtra, const std::string& text) {
        SIZE extent{-1, -1};
        HDC surface = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, face);
        EXPECT_NE(font, nullptr);
        HGDIOBJ previous = SelectObject(surface, font);
        SetTextCharacterExtra(surface, charExtra);
        EXPECT_TRUE(
            GetTextExtentPoint32A(surface, text.data(), static_cast<int>(text.size()), &extent));
        SelectObject(surface, previous);
        DeleteObject(font);
        DeleteDC(surface);
        return extent;
    }

    static std::size_t ObjectsInUse() { return tovex::platform::DrawingObjectsInUse(); }

    HMODULE library_ = nullptr;
    GLYPHBITSPROC glyphbits_ = nullptr;
    GLYPHBITSEXPROC glyphbitsEx_ = nullptr;
    GLYPHBITSINDIRECTPROC indirect_ = nullptr;
    GLYPHBITSAUTOPROC auto_ = nullptr;

private:
};
