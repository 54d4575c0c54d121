// lldtool, run as a person runs it, on a simulated scanner of its own or on the one a running
// ScannerDevice serves: the scanner initialised, a picture reaches the display, key presses
// are reported, and a command line it cannot follow is refused.
#include <gtest/gtest.h>

#include <png.h>

#include <vector>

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
    SetEnvironment("TOVEX_TIME_SCALE", "10");

    const ProgramRun run = RunProgram("lldtool", {"--simulate", "show", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string top = "########" + std::string(151, '.') + "#";
    const std::string middle = std::string(159, '.') + "#";
    EXPECT_EQ(run.output.substr(0, 161), top + "\n");
    EXPECT_NE(run.output.find(middle + "\n"), std::string::npos);
}

TEST_F(Lldtool, ReportsAKeyPress) {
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
        {{"--port", "300", "status"}, "--port must be a number"},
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
    SetEnvironment("TOVEX_TIME_SCALE", "20");
    const ProgramRun run =
        RunProgram("lldtool", {"--library", "KLDV3150.dll", "--simulate", "init"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "initialised\n");
}

TEST_F(Lldtool, RunsTheHeatRunTestForTheCyclesAsked) {
    SetEnvironment("TOVEX_TIME_SCALE", "20");
    const ProgramRun run = RunProgram("lldtool", {"--simulate", "heatrun", "--cycles", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "heat-run started: 2 cycles\nheat-run finished\n");
    EXPECT_EQ(RunProgram("lldtool", {"--cycles", "2", "status"}).exitCode, 2);
}
