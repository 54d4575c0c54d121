// The pagetool program over the installed image libraries: median takes salt and pepper out of a
// grey PNG, binarise --mode 1 gives a two-level picture with the page's share of light, rotate 90
// exchanges the sides and turns clockwise, jpeg comes back close to the page, and a bad command
// line gets the usage (exit code 2).
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "MakerInstallation.h"

extern char** environ;

namespace {

struct PagetoolPicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<png_byte> pixels;  // one byte a pixel, row by row

    png_byte& At(unsigned x, unsigned y) { return pixels[y * width + x]; }
    png_byte At(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

bool WritePagetoolPng(const std::filesystem::path& path, PagetoolPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

std::optional<PagetoolPicture> ReadPagetoolPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_GRAY;
    PagetoolPicture grey{image.width, image.height, std::vector<png_byte>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, grey.pixels.data(), 0, nullptr))
        return std::nullopt;
    return grey;
}

class PagetoolProgram : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        for (const char* library : {"qorip.dll", "Pivolt.dll", "QorJpgDC.dll"})
            InstallShared(library, library);
        std::filesystem::create_directories(Scratch());
    }

    // Runs the program with these arguments; its exit status, -1 when it did not exit.
    static int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TOVEX_PAGETOOL);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, TOVEX_PAGETOOL, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A 40 x 30 page: dark left half, light right half, with a dark bar along the top.
    static PagetoolPicture Page(bool bar) {
        PagetoolPicture page{40, 30, std::vector<png_byte>(40 * 30)};
        for (unsigned y = 0; y < 30; ++y)
            for (unsigned x = 0; x < 40; ++x)
                page.At(x, y) = (bar && y < 4) || x < 20 ? 40 : 210;
        return page;
    }
};

TEST_F(PagetoolProgram, MedianTakesSaltAndPepperOut) {
    // A step edge, which the median keeps.
    PagetoolPicture page = Page(false);
    const PagetoolPicture clean = page;
    page.At(5, 10) = 255;
    page.At(30, 20) = 0;
    page.At(25, 12) = 0;
    const auto input = Scratch() / "noisy.png";
    const auto output = Scratch() / "median.png";
    ASSERT_TRUE(WritePagetoolPng(input, page));
    ASSERT_EQ(Run({"median", input.string(), output.string()}), 0);
    const auto filtered = ReadPagetoolPng(output);
    ASSERT_TRUE(filtered.has_value());
    EXPECT_EQ(filtered->pixels, clean.pixels);
}

TEST_F(PagetoolProgram, BinariseAndRotateGiveTheirPictures) {
    PagetoolPicture page = Page(true);
    const auto input = Scratch() / "page.png";
    ASSERT_TRUE(WritePagetoolPng(input, page));

    const auto binarised = Scratch() / "binarised.png";
    ASSERT_EQ(Run({"binarise", "--mode", "1", input.string(), binarised.string()}), 0);
    const auto bits = ReadPagetoolPng(binarised);
    ASSERT_TRUE(bits.has_value());
    ASSERT_EQ(bits->pixels.size(), page.pixels.size());
    for (std::size_t i = 0; i < bits->pixels.size(); ++i) {
        ASSERT_TRUE(bits->pixels[i] == 0 || bits->pixels[i] == 255) << i;
    }
    // The flat 210 keeps its share of light within the error diffusion's grain.
    unsigned light = 0;
    for (unsigned y = 10; y < 30; ++y)
        for (unsigned x = 24; x < 40; ++x)
            light += bits->At(x, y) == 255;
    EXPECT_GT(light, 20u * 16u * 7u / 10u);

    const auto turned = Scratch() / "turned.png";
    ASSERT_EQ(Run({"rotate", input.string(), turned.string()}), 0);
    const auto rotated = ReadPagetoolPng(turned);
    ASSERT_TRUE(rotated.has_value());
    ASSERT_EQ(rotated->width, 30u);
    ASSERT_EQ(rotated->height, 40u);
    // Clockwise: the dark bar along the top is now along the right edge, the dark half on top.
    EXPECT_LT(rotated->At(28, 30), 100);
    EXPECT_LT(rotated->At(10, 5), 100);
    EXPECT_GT(rotated->At(10, 30), 150);
}

TEST_F(PagetoolProgram, JpegComesBackCloseToThePage) {
    const PagetoolPicture page = Page(true);
    PagetoolPicture copy = page;
    const auto input = Scratch() / "page.png";
    const auto output = Scratch() / "jpeg.png";
    ASSERT_TRUE(WritePagetoolPng(input, copy));
    ASSERT_EQ(Run({"jpeg", input.string(), output.string()}), 0);
    const auto decoded = ReadPagetoolPng(output);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->pixels.size(), page.pixels.size());
    long long squares = 0;
    for (std::size_t i = 0; i < page.pixels.size(); ++i) {
        const int difference = decoded->pixels[i] - page.pixels[i];
        squares += difference * difference;
    }
    // Mean squared error below 20: above 35 dB.
    EXPECT_LT(squares, 20LL * static_cast<long long>(page.pixels.size()));
}

TEST_F(PagetoolProgram, ABadCommandLineGetsTheUsage) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"sharpen", "a.png", "b.png"}), 2);
    EXPECT_EQ(Run({"binarise", "--mode", "5", "a.png", "b.png"}), 2);
    EXPECT_EQ(
        Run({"median", (Scratch() / "missing.png").string(), (Scratch() / "out.png").string()}), 1);
}

}  // namespace
