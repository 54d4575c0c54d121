// The pagetool program over the installed image libraries: median takes salt and pepper out of a
// grey PNG, binarise --mode 1 gives a two-level picture with the page's share of light, rotate 90
// exchanges the sides and turns clockwise, jpeg comes back close to the page, deskew straightens
// a sheet turned on its dark backing, autosize cuts the sheet out of the backing, holes fills
// punch holes near the edge and keeps a dot mid-page, and a bad command line gets the usage
// (exit code 2).
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <numbers>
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

    // A `width` x `height` page of `drawing` (the sample at a point), turned counter-clockwise
    // by `degrees` about its middle as a person sees it, each pixel the mean of 4 x 4 points.
    template <class Drawing>
    static PagetoolPicture Drawn(unsigned width, unsigned height, double degrees, Drawing drawing) {
        PagetoolPicture page{width, height, std::vector<png_byte>(width * height)};
        const double radians = degrees * std::numbers::pi / 180.0;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                double sum = 0;
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        const double px = x + (i + 0.5) / 4 - width / 2.0;
                        const double py = y + (j + 0.5) / 4 - height / 2.0;
                        sum +=
                            drawing(c * px - s * py + width / 2.0, s * px + c * py + height / 2.0);
                    }
                }
                page.At(x, y) = static_cast<png_byte>(std::lround(sum / 16));
            }
        }
        return page;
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

// A sheet of 200 x 130 with a rule and bars of text, on a dark backing of 280 x 210.
constexpr double kBacking = 30, kPaper = 230, kInk = 20;
constexpr double kSheetLeft = 40, kSheetTop = 40, kSheetWidth = 200, kSheetHeight = 130;

double SheetOnBacking(double x, double y) {
    const double sx = x - kSheetLeft;
    const double sy = y - kSheetTop;
    if (sx < 0 || sy < 0 || sx >= kSheetWidth || sy >= kSheetHeight)
        return kBacking;
    if (sy >= 20 && sy < 23 && sx >= 15 && sx < 185)
        return kInk;
    for (int line = 0; line < 4; ++line) {
        const double top = 40 + line * 18;
        if (sy >= top && sy < top + 7 && sx >= 15 && sx < 170 - line * 12 && std::fmod(sx, 30) < 25)
            return kInk;
    }
    return kPaper;
}

// The angle in degrees (counter-clockwise positive) of the sheet's top edge between two
// columns: the dark share of the rows above the edge (above the rule too), summed.
double TopEdgeDegrees(const PagetoolPicture& page, unsigned left, unsigned right) {
    auto edge = [&](unsigned x) {
        double dark = 0;
        for (unsigned y = 0; y < 55; ++y)
            dark += std::clamp((kPaper - page.At(x, y)) / (kPaper - kBacking), 0.0, 1.0);
        return dark;
    };
    return std::atan2(edge(right) - edge(left), right - left) * 180.0 / std::numbers::pi;
}

TEST_F(PagetoolProgram, DeskewStraightensASheetOnItsBacking) {
    InstallShared("Skevrin.dll", "Skevrin.dll");
    PagetoolPicture page = Drawn(280, 210, 3.0, SheetOnBacking);
    ASSERT_GT(std::fabs(TopEdgeDegrees(page, 80, 200)), 2.5);
    const auto input = Scratch() / "turned.png";
    const auto output = Scratch() / "straight.png";
    ASSERT_TRUE(WritePagetoolPng(input, page));
    ASSERT_EQ(Run({"deskew", input.string(), output.string()}), 0);
    const auto straight = ReadPagetoolPng(output);
    ASSERT_TRUE(straight.has_value());
    ASSERT_EQ(straight->width, 280u);
    ASSERT_EQ(straight->height, 210u);
    EXPECT_NEAR(TopEdgeDegrees(*straight, 80, 200), 0.0, 0.15);
    // The sheet stays where it was (no move to the corner) and the backing around it is dark.
    EXPECT_GT(straight->At(140, 45), 200);
    EXPECT_LT(straight->At(140, 20), 60);
    EXPECT_LT(straight->At(10, 105), 60);
}

TEST_F(PagetoolProgram, AutosizeCutsTheSheetOutOfTheBacking) {
    const PagetoolPicture page = Drawn(280, 210, 0.0, SheetOnBacking);
    const auto input = Scratch() / "sheet.png";
    const auto output = Scratch() / "cut.png";
    PagetoolPicture copy = page;
    ASSERT_TRUE(WritePagetoolPng(input, copy));
    ASSERT_EQ(Run({"autosize", input.string(), output.string()}), 0);
    const auto cut = ReadPagetoolPng(output);
    ASSERT_TRUE(cut.has_value());
    EXPECT_NEAR(cut->width, kSheetWidth, 1);
    EXPECT_NEAR(cut->height, kSheetHeight, 1);
    // What is cut out is the sheet: its corners are paper, its rule where the sheet has it.
    for (unsigned y : {1u, cut->height - 2}) {
        for (unsigned x : {1u, cut->width - 2})
            EXPECT_GT(cut->At(x, y), 200) << x << "," << y;
    }
    EXPECT_LT(cut->At(100, 21), 60);
}

TEST_F(PagetoolProgram, HolesFillsPunchHolesAndKeepsADotMidPage) {
    InstallShared("Vantrel.dll", "Vantrel.dll");
    // At 100 dpi a sheet of 76 x 102 mm: two 6 mm holes 12 mm from its left edge, and a 6 mm
    // dot in its middle, further than 25 mm from every edge.
    const double perMm = 100 / 25.4;
    struct Mark {
        double x, y;
    };
    const Mark holes[] = {{12, 25}, {12, 77}};
    const Mark dot{38, 51};
    auto sheet = [&](double x, double y) {
        for (const Mark& mark : {holes[0], holes[1], dot}) {
            const double dx = x / perMm - mark.x;
            const double dy = y / perMm - mark.y;
            if (dx * dx + dy * dy <= 9.0)
                return 15.0;
        }
        return 230.0;
    };
    PagetoolPicture page = Drawn(300, 400, 0.0, sheet);
    const auto input = Scratch() / "punched.png";
    const auto output = Scratch() / "filled.png";
    ASSERT_TRUE(WritePagetoolPng(input, page));
    ASSERT_EQ(Run({"holes", "--dpi", "100", input.string(), output.string()}), 0);
    const auto filled = ReadPagetoolPng(output);
    ASSERT_TRUE(filled.has_value());
    ASSERT_EQ(filled->width, 300u);
    ASSERT_EQ(filled->height, 400u);
    // The darkest sample within 4 mm of a mark's centre.
    auto darkest = [&](const Mark& mark) {
        int least = 255;
        const int reach = static_cast<int>(4 * perMm);
        const int cx = static_cast<int>(mark.x * perMm);
        const int cy = static_cast<int>(mark.y * perMm);
        for (int y = cy - reach; y <= cy + reach; ++y)
            for (int x = cx - reach; x <= cx + reach; ++x)
                least = std::min<int>(
                    least, filled->At(static_cast<unsigned>(x), static_cast<unsigned>(y)));
        return least;
    };
    EXPECT_GT(darkest(holes[0]), 200);
    EXPECT_GT(darkest(holes[1]), 200);
    EXPECT_LT(darkest(dot), 30);
}

TEST_F(PagetoolProgram, ABadCommandLineGetsTheUsage) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"sharpen", "a.png", "b.png"}), 2);
    EXPECT_EQ(Run({"binarise", "--mode", "5", "a.png", "b.png"}), 2);
    EXPECT_EQ(
        Run({"median", (Scratch() / "missing.png").string(), (Scratch() / "out.png").string()}), 1);
}

}  // namespace
