// lldtool, run as a person runs it, on a simulated scanner of its own or on the one a running
// ScannerDevice serves: the scanner initialised, a picture reaches the display, key presses
// are reported, pages are scanned into PNG files, and a command line it cannot follow is
// refused.
#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <vector>

#include "ChartPages.h"
#include "SheetImage.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

using namespace tovex::test;

class Lldtool : public MachineTest {};

TEST_F(Lldtool, ShowsAPictureOnTheDisplay) {
    // Dark top-left corner and right edge.
    std::vector<png_byte> grey(160 * 32, 255);
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 160; ++x) {
            if ((x < 8 && y < 4) || x == 159)
                grey[y * 160 + x] = 0;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 160;
    image.height = 32;
    image.format = PNG_FORMAT_GRAY;
    const auto file = Scratch() / "picture.png";
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, grey.data(), 0, nullptr));
    SetEnvironment("TOVEX_TIME_SCALE", "auto");

    const ProgramRun run = RunProgram("lldtool", {"--simulate", "show", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string top = "########" + std::string(151, '.') + "#";
    const std::string middle = std::string(159, '.') + "#";
    EXPECT_EQ(run.output.substr(0, 161), top + "\n");
    EXPECT_NE(run.output.find(middle + "\n"), std::string::npos);
}

TEST_F(Lldtool, ReportsAKeyPress) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    const ProgramRun run =
        RunProgram("lldtool", {"--simulate", "--press", "5", "--seconds", "30", "keys"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "key 5\n");
}

TEST_F(Lldtool, WorksTheScannerThatScannerDeviceServes) {
    const auto display = Scratch() / "display.png";
    HelperProcess device("ScannerDevice",
                         {"--port", "7", "--commands", "--display-png", display.string()});
    ASSERT_EQ(device.ReadLine(), "ScannerDevice: \\\\.\\usbscan7 ready");

    const ProgramRun init = RunProgram("lldtool", {"--port", "7", "init"});
    EXPECT_EQ(init.exitCode, 0) << init.errors;
    EXPECT_EQ(init.output, "initialised\n");

    std::vector<png_byte> grey(160 * 32, 255);
    grey[0] = 0;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 160;
    image.height = 32;
    image.format = PNG_FORMAT_GRAY;
    const auto picture = Scratch() / "picture.png";
    ASSERT_TRUE(png_image_write_to_file(&image, picture.c_str(), 0, grey.data(), 0, nullptr));
    const ProgramRun show = RunProgram("lldtool", {"--port", "7", "show", picture.string()});
    EXPECT_EQ(show.exitCode, 0) << show.errors;
    // The device's picture of its display, four pixels a dot: dark in the top-left corner.
    png_image shown{};
    shown.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&shown, display.c_str()));
    shown.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(shown));
    ASSERT_TRUE(png_image_finish_read(&shown, nullptr, pixels.data(), 0, nullptr));
    EXPECT_LT(pixels[0], 128);
    EXPECT_GT(pixels[8], 128);

    ASSERT_TRUE(device.WriteLine("press 12"));
    ASSERT_EQ(device.ReadLine(), "pressed 12");
    ASSERT_TRUE(device.WriteLine("press 3"));
    ASSERT_EQ(device.ReadLine(), "pressed 3");
    const ProgramRun keys =
        RunProgram("lldtool", {"--port", "7", "--count", "1", "--seconds", "60", "keys"});
    EXPECT_EQ(keys.exitCode, 0) << keys.errors;
    EXPECT_EQ(keys.output, "key 12\n");
    device.Kill();
    device.Wait();
}

TEST_F(Lldtool, RefusesWhatItCannotFollow) {
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"bogus"}, "unknown command bogus"},
        {{"lamp"}, "lamp needs an argument"},
        {{"lamp", "dim"}, "say on or off"},
        {{"--press", "5", "keys"}, "--press works with --simulate and keys only"},
        {{"--port", "300", "status"}, "--port must be a number from 0 to 127"},
        {{"standby", "61"}, "standby takes minutes from 0 to 60, or 255 (the lamp stays on)"},
        {{"standby", "254"}, "standby takes minutes from 0 to 60, or 255 (the lamp stays on)"},
        {{"--dpi", "0", "scan", "--output", "x.png"}, "--dpi must be a number from 1 to 1200"},
        {{"--dpi", "-5", "scan", "--output", "x.png"}, "--dpi must be a number from 1 to 1200"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram("lldtool", c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
    const ProgramRun missing = RunProgram("lldtool", {"--port", "9", "status"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("no scanner of this driver at \\\\.\\usbscan9"),
              std::string::npos)
        << missing.errors;
}

TEST_F(Lldtool, GoesThroughTheWrapperWhenToldTo) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    const ProgramRun run =
        RunProgram("lldtool", {"--library", "KLDV3150.dll", "--simulate", "init"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "initialised\n");
}

// lldtool calibrate on a simulated scanner, flatbed and feeder, directly and through the
// wrapper: the edges found on the reference sheet and the shading file of the mode's slot.
TEST_F(Lldtool, CalibratesAndReportsTheShadingFile) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    struct Case {
        std::vector<std::string> arguments;
        const char* file;
        const char* sideEdge;
    };
    for (const Case& c :
         {Case{{"--simulate", "calibrate"}, "VKX5150b3.shd (64820 bytes)", "side edge: 10480\n"},
          Case{{"--library", "KLDV3150.dll", "--simulate", "calibrate", "--source", "feeder",
                "--mode", "grey", "--dpi", "300"},
               "VKX5150ag4.shd (10820 bytes)",
               "side edge: "}}) {
        const ProgramRun run = RunProgram("lldtool", c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output.rfind("leading edge: 300\n", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.sideEdge), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.file), std::string::npos) << run.output;
    }
    const ProgramRun bad = RunProgram("lldtool", {"--simulate", "calibrate", "--source", "duplex"});
    EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(Lldtool, RunsTheHeatRunTestForTheCyclesAsked) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    const ProgramRun run = RunProgram("lldtool", {"--simulate", "heatrun", "--cycles", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "heat-run started: 2 cycles\nheat-run finished\n");
    const ProgramRun one = RunProgram("lldtool", {"--simulate", "heatrun"});
    ASSERT_EQ(one.exitCode, 0) << one.errors;
    EXPECT_EQ(one.output, "heat-run started: 1 cycle\nheat-run finished\n");
    EXPECT_EQ(RunProgram("lldtool", {"--cycles", "2", "status"}).exitCode, 2);
}

// The PNG lldtool wrote, as 8-bit RGB or grey rows.
std::vector<png_byte> ReadPng(const std::filesystem::path& file, bool colour, unsigned& width,
                              unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return {};
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// A side of chart `number`, one inch wide and half an inch long, at 300 dpi as a PNG file.
void WriteChartPng(const std::filesystem::path& file, unsigned number,
                   tovex::sim::TestChart::Side side) {
    const Bytes rgb =
        RenderExpected(tovex::sim::TestChart(number, side), 24, 300, 300, 0, 0, 300, 150);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 300;
    image.height = 150;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr));
}

// lldtool scan against a running ScannerDevice: a flatbed page of the chart on the glass, a
// feeder page and both sides of a duplex page of the pictures in the feeder, each upright and
// in place.
TEST_F(Lldtool, ScansPagesFromScannerDevice) {
    const auto front = Scratch() / "front.png";
    const auto back = Scratch() / "back.png";
    WriteChartPng(front, 6, tovex::sim::TestChart::Side::Front);
    WriteChartPng(back, 6, tovex::sim::TestChart::Side::Back);
    // Real time here: the page's time goes in round trips to the device process, not in waits,
    // and the transfers' time-outs keep their real lengths, so that a busy machine that keeps
    // the device process waiting does not make them run out.
    SetEnvironment("TOVEX_TIME_SCALE", "1");
    const std::string sheet = front.string() + ":" + back.string();
    HelperProcess device("ScannerDevice",
                         {"--port", "8", "--chart", "4", "--sheet", sheet, "--sheet", sheet});
    ASSERT_EQ(device.ReadLine(), "ScannerDevice: \\\\.\\usbscan8 ready");
    std::string error;
    const auto frontPicture = tovex::sim::PictureSheet::Load(front.string(), error);
    const auto backPicture = tovex::sim::PictureSheet::Load(back.string(), error);
    ASSERT_TRUE(frontPicture && backPicture) << error;
    const tovex::sim::TestChart glass(4, tovex::sim::TestChart::Side::Front);
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
        const tovex::sim::SheetImage* side;
        unsigned dpi;
        unsigned lines;
        bool colour;
    };
    const auto out = [&](const char* name) { return (Scratch() / name).string(); };
    const Case cases[] = {
        {{"--dpi", "150", "--area", "0,0,1200,600", "--output", out("flat.png")},
         "flat.png",
         &glass,
         150,
         75,
         true},
        {{"--source", "feeder", "--mode", "grey", "--dpi", "150", "--area", "0,0,1200,0",
          "--output", out("feeder.png")},
         "feeder.png",
         frontPicture.get(),
         150,
         75,
         false},
        {{"--source", "duplex", "--dpi", "150", "--area", "0,0,1200,0", "--output", out("both")},
         "both-front.png",
         frontPicture.get(),
         150,
         75,
         true},
        {{}, "both-back.png", backPicture.get(), 150, 75, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.file);
        if (!entry.arguments.empty()) {
            std::vector<std::string> arguments = {"--port", "8", "scan"};
            arguments.insert(arguments.end(), entry.arguments.begin(), entry.arguments.end());
            // A generous guard: each line crosses to the device process and back.
            const ProgramRun run = RunProgram("lldtool", arguments, std::chrono::minutes(3));
            ASSERT_EQ(run.exitCode, 0) << run.errors;
        }
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<png_byte> page =
            ReadPng(Scratch() / entry.file, entry.colour, width, height);
        ASSERT_EQ(width, entry.dpi);
        ASSERT_EQ(height, entry.lines);
        const Bytes want = RenderExpected(*entry.side, entry.colour ? 24 : 8, entry.dpi, entry.dpi,
                                          0, 0, entry.dpi, entry.lines);
        EXPECT_TRUE(Bytes(page.begin(), page.end()) == want) << FirstDifference(
            Bytes(page.begin(), page.end()), want, entry.colour ? 3 * entry.dpi : entry.dpi);
    }
    kill(device.Id(), SIGTERM);
    EXPECT_EQ(device.Wait(), 0);
}

// A library without the low-level driver's exports is refused with the export it lacks, in one
// line, not with an abort; a library that is not there says why.
TEST_F(Lldtool, ALibraryWithoutTheExportsIsRefused) {
    const ProgramRun run =
        RunProgram("lldtool", {"--library", "TestScanner.pxn", "--simulate", "status"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "lldtool: the library has no export FindScannerEx\n");
    const ProgramRun missing =
        RunProgram("lldtool", {"--library", "Missing.dll", "--simulate", "status"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errors,
              "lldtool: cannot load Missing.dll: The specified module could not be found. "
              "(error 126)\n");
}

// A failing export's status is given with its meaning beside the number: a scan that finds no
// sheet in the feeder.
TEST_F(Lldtool, AStatusIsGivenWithItsMeaning) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    const ProgramRun status = RunProgram("lldtool", {"--simulate", "status"});
    ASSERT_EQ(status.exitCode, 0) << status.errors;
    EXPECT_NE(status.output.find("status: 0 (no error)\n"), std::string::npos) << status.output;
}

// A black-and-white page whose width is not a whole number of bytes (137 pixels at 150 dpi)
// comes out upright: each line starts where the device's line starts.
TEST_F(Lldtool, ABlackAndWhitePageOfAnyWidthIsNotSheared) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    const auto file = Scratch() / "bw.png";
    const ProgramRun run =
        RunProgram("lldtool", {"--simulate", "scan", "--mode", "bw", "--dpi", "150", "--area",
                               "0,0,1100,480", "--output", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    unsigned width = 0;
    unsigned height = 0;
    const std::vector<png_byte> page = ReadPng(file, false, width, height);
    ASSERT_EQ(width, 137u);
    ASSERT_EQ(height, 60u);
    const Bytes bits = RenderExpected(tovex::sim::TestChart(1, tovex::sim::TestChart::Side::Front),
                                      1, 150, 150, 0, 0, 137, 60);
    Bytes want;
    for (unsigned y = 0; y < 60; ++y) {
        for (unsigned x = 0; x < 137; ++x) {
            const bool black = (bits[y * 18 + x / 8] & (0x80 >> (x % 8))) != 0;
            want.push_back(black ? 0 : 255);
        }
    }
    EXPECT_TRUE(Bytes(page.begin(), page.end()) == want)
        << FirstDifference(Bytes(page.begin(), page.end()), want, 137);
}
