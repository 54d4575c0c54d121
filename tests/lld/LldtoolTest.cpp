// lldtool, run as a person runs it, on a simulated scanner of its own: a picture reaches the
// display, a key press is reported, and a command line it cannot follow is refused.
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
