// Fonts and text: a positive height is the cell height, a negative one the em height; an
// extent is the sum of the characters' advances plus the character extra after each, as high
// as the cell; TextOutA draws black glyphs on an opaque white box of that extent, cut at the
// bitmap's edges. Faces are found among the machine's fonts and the packaged ones; a face
// that is not installed is DejaVu Sans; the weight picks among a family's faces; with no font
// to serve it, a font cannot be made.
#include <fstream>
#include <iterator>

#include "DrawingTestMachine.h"

namespace {

class Fonts : public DrawingTestMachine {
protected:
    HFONT Font(int height, const char* face, int weight = FW_NORMAL) {
        HFONT font = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH, face);
        if (font != nullptr)
            KeepObject(font);
        return font;
    }

    SIZE Extent(HDC surface, const std::string& text) {
        SIZE size{-1, -1};
        EXPECT_TRUE(
            GetTextExtentPoint32A(surface, text.data(), static_cast<int>(text.size()), &size));
        return size;
    }
};

TEST_F(Fonts, APositiveHeightIsTheCellAndANegativeOneTheEm) {
    HDC surface = Surface();
    for (int height = 6; height <= 40; ++height) {
        ASSERT_NE(SelectObject(surface, Font(height, "DejaVu Sans")), nullptr);
        EXPECT_EQ(Extent(surface, "Hg").cy, height);
        ASSERT_NE(SelectObject(surface, Font(-height, "DejaVu Sans")), nullptr);
        // The cell holds the em and the room above and below it.
        const LONG cell = Extent(surface, "Hg").cy;
        EXPECT_GT(cell, height);
        EXPECT_LE(cell, height * 5 / 4 + 1);
    }
}

TEST_F(Fonts, AnExtentAddsTheAdvancesAndTheExtraAfterEveryCharacter) {
    HDC surface = Surface();
    ASSERT_NE(SelectObject(surface, Font(16, "DejaVu Sans")), nullptr);
    const SIZE a = Extent(surface, "a");
    const SIZE w = Extent(surface, "W");
    EXPECT_GT(w.cx, a.cx);
    EXPECT_EQ(Extent(surface, "aWa").cx, 2 * a.cx + w.cx);
    EXPECT_EQ(Extent(surface, "").cx, 0);
    EXPECT_EQ(Extent(surface, "").cy, 16);
    EXPECT_EQ(SetTextCharacterExtra(surface, 3), 0);
    EXPECT_EQ(Extent(surface, "aWa").cx, 2 * a.cx + w.cx + 3 * 3);
    EXPECT_EQ(SetTextCharacterExtra(surface, 0), 3);
    SIZE size{};
    SetLastError(0);
    EXPECT_FALSE(GetTextExtentPoint32A(surface, "a", -1, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetTextCharacterExtra(nullptr, 1), static_cast<int>(0x80000000u));
}

// Text is measured from the advances alone, without rendering the glyphs; the advance it
// takes is the one the rendered glyph has, at every size the hinting may round differently.
TEST_F(Fonts, AnExtentMeasuredBeforeDrawingIsTheExtentAfter) {
    HDC surface = Surface();
    std::string characters;
    for (int character = 32; character < 256; ++character)
        characters += static_cast<char>(character);
    for (int height : {-8, 11, 13, 16, 20, -24, 33, 57}) {
        SCOPED_TRACE(height);
        ASSERT_NE(SelectObject(surface, Font(height, "DejaVu Sans")), nullptr);
        std::vector<LONG> measured;
        for (char character : characters)
            measured.push_back(Extent(surface, std::string(1, character)).cx);
        ASSERT_TRUE(
            TextOutA(surface, 0, 0, characters.data(), static_cast<int>(characters.size())));
        for (std::size_t index = 0; index < characters.size(); ++index)
            EXPECT_EQ(Extent(surface, std::string(1, characters[index])).cx, measured[index])
                << "character " << (index + 32);
    }
}

// The tiny font on a black bitmap: "AB" at (1, 1) is an opaque white box of 8 x 4 with the
// glyphs drawn black, A filling the cell and B a bar above the baseline; an A at the top right
// corner is cut at both edges.
TEST_F(Fonts, TextIsBlackOnAWhiteBoxCutAtTheEdges) {
    InstallTinyFont();
    HBITMAP bitmap = nullptr;
    HDC surface = SurfaceWithBitmap(12, 6, &bitmap);
    ASSERT_NE(SelectObject(surface, Font(4, kTinyFace)), nullptr);
    EXPECT_EQ(Extent(surface, "AB").cx, 8);
    EXPECT_TRUE(TextOutA(surface, 1, 1, "AB", 2));
    EXPECT_TRUE(TextOutA(surface, 9, -1, "A", 1));
    const std::vector<std::string> expected = {
        "##########.#",  // the second A from the row of its hole, without its last column
        "####.....###", "##.#.....###", "####.###.###", "####.....###", "############",
    };
    EXPECT_EQ(Pixels(surface, bitmap), expected);
}

TEST_F(Fonts, FacesComeFromTheMachineThenThePackagedFonts) {
    InstallTinyFont();
    HDC surface = Surface();
    ASSERT_NE(SelectObject(surface, Font(16, "tiny TEST")), nullptr);
    EXPECT_EQ(Extent(surface, "AAA").cy, 4);  // its only size
    ASSERT_NE(SelectObject(surface, Font(16, "DejaVu Sans")), nullptr);
    const LONG packaged = Extent(surface, "Wide text").cx;
    for (const char* face : {"MS Sans Serif", "No Such Face", ""}) {
        ASSERT_NE(SelectObject(surface, Font(16, face)), nullptr) << face;
        EXPECT_EQ(Extent(surface, "Wide text").cx, packaged) << face;
    }
}

// Two files of one family: a bold one whose cell is 6 (named to be read first) and the tiny
// regular one whose cell is 4.
TEST_F(Fonts, TheWeightPicksAmongAFamilysFaces) {
    std::string bold = kTinyFont;
    bold.replace(bold.find("FONT_ASCENT 3"), 13, "FONT_ASCENT 5");
    bold.replace(bold.find("STARTPROPERTIES 4"), 17, "STARTPROPERTIES 5\nWEIGHT_NAME \"Bold\"");
    std::ofstream(MachineFolder("C:\\Windows\\Fonts") / "a-bold.bdf") << bold;
    std::ofstream(MachineFolder("C:\\Windows\\Fonts") / "b-regular.bdf") << kTinyFont;
    HDC surface = Surface();
    struct Case {
        int weight;
        LONG cell;
    };
    for (const Case c : {Case{FW_NORMAL, 4}, Case{FW_DONTCARE, 4}, Case{FW_BOLD, 6}}) {
        ASSERT_NE(SelectObject(surface, Font(4, kTinyFace, c.weight)), nullptr) << c.weight;
        EXPECT_EQ(Extent(surface, "A").cy, c.cell) << c.weight;
    }
}

// Scalable faces are told apart by the weight class they state: a copy of DejaVu Sans that
// says it is extra-light (200) and has a cell twice as tall, named to be read first, serves
// only a light weight.
TEST_F(Fonts, TheWeightClassPicksAmongScalableFaces) {
    std::ifstream packaged("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(packaged)), std::istreambuf_iterator<char>());
    ASSERT_GT(font.size(), 12u);
    auto word = [&](std::size_t offset) {
        return static_cast<unsigned>(static_cast<unsigned char>(font[offset])) << 8 |
               static_cast<unsigned char>(font[offset + 1]);
    };
    auto setWord = [&](std::size_t offset, unsigned value) {
        font[offset] = static_cast<char>(value >> 8);
        font[offset + 1] = static_cast<char>(value & 0xFF);
    };
    std::size_t os2 = 0;
    for (unsigned table = 0; table < word(4); ++table) {
        const std::size_t record = 12 + 16 * table;
        if (font.compare(record, 4, "OS/2") == 0)
            os2 = static_cast<std::size_t>(word(record + 8)) << 16 | word(record + 10);
    }
    ASSERT_NE(os2, 0u);
    constexpr std::size_t kWeightClass = 4;
    constexpr std::size_t kWinAscent = 74;
    setWord(os2 + kWeightClass, 200);
    setWord(os2 + kWinAscent, 2 * word(os2 + kWinAscent));
    const auto fonts = MachineFolder("C:\\Windows\\Fonts");
    std::ofstream(fonts / "a-light.ttf", std::ios::binary) << font;
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               fonts / "b-regular.ttf");

    HDC surface = Surface();
    ASSERT_NE(SelectObject(surface, Font(-20, "DejaVu Sans", FW_NORMAL)), nullptr);
    const LONG regularCell = Extent(surface, "A").cy;
    ASSERT_NE(SelectObject(surface, Font(-20, "DejaVu Sans", 200)), nullptr);
    EXPECT_GT(Extent(surface, "A").cy, regularCell + 10);
    ASSERT_NE(SelectObject(surface, Font(-20, "DejaVu Sans", FW_DONTCARE)), nullptr);
    EXPECT_EQ(Extent(surface, "A").cy, regularCell);
}

TEST_F(Fonts, WithoutAFontToServeItNoFontIsMade) {
    const auto empty = Scratch() / "no fonts";
    std::filesystem::create_directories(empty);
    SetEnvironment("TOVEX_FONT_PATH", empty.string());
    SetLastError(0);
    EXPECT_EQ(Font(16, "MS Sans Serif"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The machine's own fonts still serve.
    InstallTinyFont();
    EXPECT_NE(Font(16, kTinyFace), nullptr);
    SetLastError(0);
    EXPECT_EQ(Font(16385, kTinyFace), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
