// Golden images: the display pictures of the virtual scanner ("Scanning..." after picture
// 32511, a two-line error text after picture 32513; canvas 160 x 32, pitch 40, gap 7) drawn
// with the test font, pixel for pixel as in the PBM files of golden/ (1 is ink).
#include <fstream>
#include <sstream>

#include "GlyphbitsMachine.h"

namespace {

struct Golden {
    LONG width = 0;
    LONG height = 0;
    std::vector<bool> ink;  // row by row
};

// A plain (P1) PBM file.
std::optional<Golden> ReadPbm(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream content;
    std::string line;
    while (std::getline(file, line))
        content << line.substr(0, line.find('#')) << '\n';
    std::string magic;
    Golden golden;
    if (!(content >> magic >> golden.width >> golden.height) || magic != "P1")
        return std::nullopt;
    char pixel = 0;
    while (content >> pixel) {
        if (pixel != '0' && pixel != '1')
            return std::nullopt;
        golden.ink.push_back(pixel == '1');
    }
    if (golden.ink.size() != static_cast<std::size_t>(golden.width * golden.height))
        return std::nullopt;
    return golden;
}

class GlyphbitsGolden : public GlyphbitsMachine {
protected:
    void ExpectGolden(const char* file, LPCSTR text, WORD picture) {
        InstallTestFont();
        OutputRows output(kDisplayHeight, kDisplayPitch);
        GlyphbitsParams request = Request(output, text, kTestFace, 16, kDisplayWidth);
        request.lpszBitmap = MAKEINTRESOURCEA(picture);
        request.nCharSet = 1;
        request.nBitmapSpace = 7;
        ASSERT_EQ(indirect_(&request), 0u);
        const auto golden = ReadPbm(TestDataFolder() / "golden" / file);
        ASSERT_TRUE(golden.has_value()) << file;
        ASSERT_EQ(golden->width, kDisplayWidth);
        ASSERT_EQ(golden->height, kDisplayHeight);
        bool same = true;
        for (LONG y = 0; y < kDisplayHeight; ++y) {
            for (LONG x = 0; x < kDisplayWidth; ++x)
                same = same && output.Ink(x, y) == golden->ink[y * kDisplayWidth + x];
        }
        EXPECT_TRUE(same) << file << " differs; drawn:\n" << output.Picture(kDisplayWidth);
    }
};

TEST_F(GlyphbitsGolden, ScanningAfterThePageEnteringTheScanner) {
    ExpectGolden("scanning.pbm", "Scanning...", GLYPHBITS_PICTURE_PAGE_ENTERING);
}

TEST_F(GlyphbitsGolden, ATwoLineErrorAfterTheWarning) {
    ExpectGolden("paper-jam.pbm", "Paper jam. Open the cover.", GLYPHBITS_PICTURE_WARNING);
}

}  // namespace
