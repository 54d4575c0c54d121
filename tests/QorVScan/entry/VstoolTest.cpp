// vstool against the installed library on the low-level road (the installed wrapper and
// low-level driver, vstool's own simulated scanner): INQUIRY is answered by the library and
// nothing reaches the program's call-backs, a refused record gives 0, --trace switches the
// library's trace log on and names its file, and host-scan feeds a PNG through the simulated
// scanner into grey and colour pages and, through the installed image library, a one-bit page,
// and refuses a file that is not a PNG with one line.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChartPages.h"
#include "Installer.h"
#include "TraceFiles.h"
#include "protocol/StandardInquiry.h"
#include "support/BuildFolder.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

using tovex::test::MachineTest;
using tovex::test::RunProgram;

class Vstool : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        const auto report = tovex::installer::Install(tovex::test::BuildFolder());
        ASSERT_TRUE(report.error.empty()) << report.error;
        // The library starts the monitor beside it when it goes; none is started here.
        DeleteFileA("C:\\Program Files\\Varkon Electronics\\Tovex\\Vellmon.exe");
        // vstool's own simulated scanner in its process: its carriage, lamp and time-outs on
        // the auto-advancing clock, whatever the machine's load.
        SetEnvironment("TOVEX_TIME_SCALE", "auto");
    }
};

namespace {

// The standard INQUIRY answer with the low-level driver's revision, as vstool prints data.
std::string InquiryHex() {
    std::string hex;
    char byte[4];
    for (std::size_t i = 0; i < 32; ++i) {
        std::snprintf(byte, sizeof byte, "%02X ", tovex::protocol::kStandardInquiryData[i]);
        hex += byte;
    }
    return hex + "30 30 38 30";
}

}  // namespace

TEST_F(Vstool, TheLibraryAnswersAnInquiryOnTheLowLevelDriver) {
    const auto run = RunProgram("vstool", {"--simulate", "exec", "--read", "36", "120000002400"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("library: C:\\Program Files\\Varkon Electronics\\Tovex\\"
                              "QorVSTarsin.dll"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("SetDriverInformationEx: 1"), std::string::npos) << run.output;
    // Nothing went back to vstool's call-backs: the library answered from the scanner.
    EXPECT_EQ(run.output.find("call-back: command"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("result: 0, success"), std::string::npos);
    EXPECT_NE(run.output.find("data: " + InquiryHex() + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("valid 1, response code 0x70, sense key 0"), std::string::npos);
}

TEST_F(Vstool, ShowsARefusedRecordAndTheTrace) {
    const auto refused = RunProgram("vstool", {"--simulate", "--transfer", "0", "exec", "--read",
                                               "8", "28008E000000000008 00"});
    ASSERT_EQ(refused.exitCode, 0) << refused.errors;
    EXPECT_NE(refused.output.find("SetDriverInformationEx: 0 (record refused)"), std::string::npos)
        << refused.output;
    // The library answers for the scanner: nothing is passed back, so no call-back reports.
    EXPECT_EQ(refused.output.find("call-back:"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("result: -1, no call-back registered or command not served"),
              std::string::npos);

    const auto traced =
        RunProgram("vstool", {"--simulate", "--trace", "exec", "--none", "000000000000"});
    ASSERT_EQ(traced.exitCode, 0) << traced.errors;
    const std::string path = qorvs_test::TempFolder() + "QorVSTarsin.log";
    EXPECT_NE(traced.output.find("trace: " + path), std::string::npos) << traced.output;
    const std::string trace = qorvs_test::ReadMachineFile(path);
    EXPECT_NE(trace.find("CreateVirtualScan() start"), std::string::npos);
    EXPECT_NE(trace.find("OnCommand(driver in): TestUnitReady   00 00 00 00 00 00"),
              std::string::npos);

    EXPECT_EQ(RunProgram("vstool", {"exec"}).exitCode, 2);
    EXPECT_EQ(RunProgram("vstool", {"exec", "12XY"}).exitCode, 2);
    EXPECT_EQ(
        RunProgram("vstool", {"--library", "C:\\nowhere\\QorVSTarsin.dll", "exec", "00"}).exitCode,
        1);
}

namespace {

// A PNG of `width` x `height` from `pixels` (grey, or RGB when `colour`).
std::string WritePicture(const std::filesystem::path& path, unsigned width, unsigned height,
                         bool colour, const std::vector<unsigned char>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
    return path.string();
}

std::vector<unsigned char> ReadPicture(const std::string& path, bool colour, unsigned* width,
                                       unsigned* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    *width = image.width;
    *height = image.height;
    return pixels;
}

}  // namespace

TEST_F(Vstool, HostScanTurnsAPictureIntoTheGreyAndColourPages) {
    // 48 x 24 pixels, taken as 300 dpi: 192 x 96 units, whole pixels both ways. Grey levels in an
    // RGB picture, so that the sRGB matrix keeps them and both curves can be read off.
    constexpr unsigned kWidth = 48;
    constexpr unsigned kHeight = 24;
    const unsigned char levels[5] = {0, 64, 128, 192, 255};
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = levels[(i / 3) % 5];
    const std::string input = WritePicture(Scratch() / "page.png", kWidth, kHeight, true, rgb);
    struct {
        const char* mode;
        bool colour;
        unsigned char curve[5];  // the feeder's middle curves
    } cases[] = {{"grey", false, {9, 131, 226, 255, 255}},
                 {"colour", true, {0, 152, 236, 255, 255}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode);
        const std::string output = (Scratch() / (std::string(test.mode) + ".png")).string();
        const auto run = RunProgram("vstool", {"host-scan", "--input", input, "--mode", test.mode,
                                               "--dpi", "300", "--output", output});
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        unsigned width = 0;
        unsigned height = 0;
        const auto pixels = ReadPicture(output, test.colour, &width, &height);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        const std::size_t samples = test.colour ? 3 : 1;
        ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight * samples);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], test.curve[(i / samples) % 5]) << i;
        EXPECT_FALSE(std::filesystem::exists(output + ".part"));
    }
}

TEST_F(Vstool, HostScanMakesAOneBitPageThroughTheInstalledImageLibrary) {
    // Black on the left half, white on the right: through the curve and the installed qorip.dll's
    // binariser, black stays black and white stays white in the one-bit PNG.
    constexpr unsigned kWidth = 48;
    constexpr unsigned kHeight = 24;
    std::vector<unsigned char> grey(kWidth * kHeight);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = (i % kWidth) < kWidth / 2 ? 0 : 255;
    const std::string input = WritePicture(Scratch() / "halves.png", kWidth, kHeight, false, grey);
    const std::string output = (Scratch() / "bw.png").string();
    const auto run = RunProgram("vstool", {"host-scan", "--input", input, "--mode", "bw", "--dpi",
                                           "300", "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    unsigned width = 0;
    unsigned height = 0;
    const auto pixels = ReadPicture(output, false, &width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], grey[i]) << i;
}

TEST_F(Vstool, HostScanRefusesANonPngWithOneLine) {
    const std::filesystem::path text = Scratch() / "page.png";
    FILE* file = std::fopen(text.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture\n", file);
    std::fclose(file);
    const auto run =
        RunProgram("vstool", {"host-scan", "--input", text.string(), "--mode", "grey", "--dpi",
                              "300", "--output", (Scratch() / "out.png").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "vstool: " + text.string() + ": not a readable PNG picture\n");
    EXPECT_FALSE(std::filesystem::exists(Scratch() / "out.png"));
}

TEST_F(Vstool, HostScanCutsTheAreaAndDropsTheColour) {
    // 48 x 24 pixels: green on the left half, black on the right.
    std::vector<unsigned char> rgb(48 * 24 * 3);
    for (std::size_t pixel = 0; pixel < 48 * 24; ++pixel) {
        const bool green = pixel % 48 < 24;
        rgb[3 * pixel] = green ? 50 : 0;
        rgb[3 * pixel + 1] = green ? 200 : 0;
        rgb[3 * pixel + 2] = green ? 60 : 0;
    }
    const std::string input = WritePicture(Scratch() / "green.png", 48, 24, true, rgb);
    const std::string output = (Scratch() / "area.png").string();
    // From pixel 8, 2 of 300 dpi: 32 x 16 pixels.
    const auto run =
        RunProgram("vstool", {"host-scan", "--input", input, "--mode", "colour", "--dpi", "300",
                              "--dropout", "green", "--area", "32,8,128,64", "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    unsigned width = 0;
    unsigned height = 0;
    const auto pixels = ReadPicture(output, true, &width, &height);
    ASSERT_EQ(width, 32u);
    ASSERT_EQ(height, 16u);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c)
                ASSERT_EQ(pixels[(y * width + x) * 3 + c], x < 16 ? 255 : 0) << x << "," << y;

    const auto refused =
        RunProgram("vstool", {"host-scan", "--input", input, "--mode", "grey", "--dpi", "300",
                              "--dropout", "green", "--output", output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errors, "vstool: --dropout needs --mode colour\n");
}

TEST_F(Vstool, ScanWritesFlatbedAndDuplexPagesMatchingTheChart) {
    // The library's gamma and sRGB steps off: the pages are the chart at the window.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Varkon Electronics Inc.\\QorVScan\\QorVSTarsin\\Filter", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    for (const char* name : {"CancelGamma", "CancelSRGB"})
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    constexpr unsigned kScanDpi = 150;
    struct Case {
        const char* source;
        const char* area;  // 1/1200 inch
        unsigned left, top;
        std::vector<tovex::sim::TestChart::Side> sides;
    } cases[] = {
        {"flatbed", "600,1200,1200,1200", 600, 1200, {tovex::sim::TestChart::Side::Front}},
        {"duplex",
         "1200,0,1200,1200",
         1200,
         0,
         {tovex::sim::TestChart::Side::Front, tovex::sim::TestChart::Side::Back}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string pattern = (Scratch() / (std::string(c.source) + "%d.png")).string();
        const auto run =
            RunProgram("vstool", {"--simulate", "scan", "--source", c.source, "--mode", "grey",
                                  "--dpi", "150", "--area", c.area, "--output", pattern});
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        for (std::size_t side = 0; side < c.sides.size(); ++side) {
            const std::string name =
                (Scratch() / (std::string(c.source) + std::to_string(side + 1) + ".png")).string();
            unsigned width = 0;
            unsigned height = 0;
            const auto pixels = ReadPicture(name, false, &width, &height);
            // The glass and the feeder's first sheet hold chart 1.
            const tovex::sim::TestChart chart(1, c.sides[side]);
            const auto want =
                tovex::test::RenderExpected(chart, 8, kScanDpi, kScanDpi, c.left * kScanDpi / 1200,
                                            c.top * kScanDpi / 1200, 150, 150);
            EXPECT_TRUE(pixels == want)
                << name << ": " << tovex::test::FirstDifference(pixels, want, 150);
            EXPECT_FALSE(std::filesystem::exists(name + ".part"));
        }
    }
    // A bad source names itself.
    const auto bad = RunProgram("vstool", {"--simulate", "scan", "--source", "tray"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.errors.find("--source takes flatbed, feeder, duplex or card"), std::string::npos);
}
