// The GlyphbitsPicture program: it writes the display picture the virtual scanner would send
// (full record, 160 x 32, pitch 40, gap 7, the first font height from 16 down that fits) as
// a PNG with ink black, and a copy enlarged four times; bad command lines get the usage.
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>

#include "GlyphbitsMachine.h"
#include "support/HelperProcess.h"

extern char** environ;

namespace {

struct GreyImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<png_byte> pixels;  // one byte a pixel, row by row

    bool Dark(unsigned x, unsigned y) const { return pixels[y * width + x] < 128; }
};

std::optional<GreyImage> ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    GreyImage grey{image.width, image.height, std::vector<png_byte>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, grey.pixels.data(), 0, nullptr))
        return std::nullopt;
    return grey;
}

class GlyphbitsPictureProgram : public GlyphbitsMachine {
protected:
    // Runs the program with these arguments; its exit status, -1 when it did not exit.
    static int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TOVEX_GLYPHBITS_PICTURE);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, TOVEX_GLYPHBITS_PICTURE, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(GlyphbitsPictureProgram, WritesTheDisplayPictureAndAnEnlargedCopy) {
    InstallTestFont();
    const auto output = Scratch() / "display.png";
    ASSERT_EQ(Run({"Scanning...", "--picture", "32511", "--face", kTestFace, "--output",
                   output.string()}),
              0);
    OutputRows expected(kDisplayHeight, kDisplayPitch, 0);
    GlyphbitsParams request = Request(expected, "Scanning...", kTestFace, 16, kDisplayWidth);
    request.lpszBitmap = MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING);
    request.nBitmapSpace = 7;
    ASSERT_EQ(indirect_(&request), 0u);

    const auto picture = ReadPng(output);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, static_cast<unsigned>(kDisplayWidth));
    ASSERT_EQ(picture->height, static_cast<unsigned>(kDisplayHeight));
    const auto enlarged = ReadPng(Scratch() / "display-x4.png");
    ASSERT_TRUE(enlarged.has_value());
    ASSERT_EQ(enlarged->width, 4u * kDisplayWidth);
    ASSERT_EQ(enlarged->height, 4u * kDisplayHeight);
    for (LONG y = 0; y < kDisplayHeight; ++y) {
        for (LONG x = 0; x < kDisplayWidth; ++x) {
            const auto column = static_cast<unsigned>(x);
            const auto row = static_cast<unsigned>(y);
            ASSERT_EQ(picture->Dark(column, row), expected.Ink(x, y)) << x << "," << y;
            ASSERT_EQ(enlarged->Dark(4 * column + 3, 4 * row + 1), expected.Ink(x, y))
                << x << "," << y;
        }
    }
}

TEST_F(GlyphbitsPictureProgram, BadCommandLinesGetTheUsage) {
    const auto output = (Scratch() / "never.png").string();
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"--output", output},
                                                      {"text", "--picture", "0"},
                                                      {"text", "--picture", "70000"},
                                                      {"text", "--colour", "red"},
                                                      {"one", "two"}}) {
        EXPECT_EQ(Run(arguments), 1) << arguments.size();
    }
    EXPECT_FALSE(std::filesystem::exists(output));
}

// --help prints the usage on standard output and succeeds; a bad or unknown picture number and
// a text the system code page cannot show are each named in one line before the usage.
TEST_F(GlyphbitsPictureProgram, HelpAndRefusalsSayWhat) {
    const tovex::test::ProgramRun help =
        tovex::test::RunProgram(TOVEX_GLYPHBITS_PICTURE, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.starts_with("usage: GlyphbitsPicture TEXT")) << help.output;
    EXPECT_EQ(help.errors, "");
    const auto output = (Scratch() / "never.png").string();
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"text", "--picture", "x7"}, "--picture needs a number from 1 to 65535, not \"x7\""},
        {{"text", "--picture", "5"}, "Glyphbits.dll has no picture 5 (32510 hatched sheet"},
        {{"\xE6\x97\xA5\xE6\x9C\xAC", "--output", output},
         "the text \"\xE6\x97\xA5\xE6\x9C\xAC\" has a character the system code page does "
         "not have"},
        {{"Caf\xE9", "--output", output}, "the text is not UTF-8 text"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.says);
        const tovex::test::ProgramRun run =
            tovex::test::RunProgram(TOVEX_GLYPHBITS_PICTURE, test.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.starts_with("GlyphbitsPicture: " + test.says)) << run.errors;
    }
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A UTF-8 text is drawn as its characters in the system code page: "Café" as the library draws
// "Caf\xE9", not as the two bytes of its é.
TEST_F(GlyphbitsPictureProgram, AUtf8TextIsDrawnInTheSystemCodePage) {
    InstallTestFont();
    const auto output = Scratch() / "cafe.png";
    const tovex::test::ProgramRun run = tovex::test::RunProgram(
        TOVEX_GLYPHBITS_PICTURE, {"Caf\xC3\xA9", "--face", kTestFace, "--output", output.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    OutputRows expected(kDisplayHeight, kDisplayPitch, 0);
    GlyphbitsParams request = Request(expected, "Caf\xE9", kTestFace, 16, kDisplayWidth);
    request.nBitmapSpace = 7;
    ASSERT_EQ(indirect_(&request), 0u);
    const auto picture = ReadPng(output);
    ASSERT_TRUE(picture.has_value());
    for (LONG y = 0; y < kDisplayHeight; ++y) {
        for (LONG x = 0; x < kDisplayWidth; ++x) {
            ASSERT_EQ(picture->Dark(static_cast<unsigned>(x), static_cast<unsigned>(y)),
                      expected.Ink(x, y))
                << x << "," << y;
        }
    }
}

}  // namespace
