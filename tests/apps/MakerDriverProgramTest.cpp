// The host program on the maker's driver (Tovex.pxn, model "Varkon Tovex") on the simulated
// connection: its settings come from the model's capability table, a scan delivers the simulated
// device's pages, and the start is refused while another program holds the scanner.
#include <gtest/gtest.h>

#include <signal.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <shlobj.h>

#include "MakerDriverMachine.h"
#include "support/HelperProcess.h"
#include "support/Installation.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "windows.h"

namespace {

std::string SettingsFileBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

// The program's exit code for a cancelled scan.
constexpr int kCancelledScan = 5;

// Waits, within the helpers' patience, until `name` is in `folder` (page files are renamed into
// place once they are whole).
bool WaitForPageFile(const std::filesystem::path& folder, const std::string& name) {
    return tovex::test::WaitForFolderChange(folder,
                                            [&] { return std::filesystem::exists(folder / name); });
}

class MakerDriverProgram : public tovex::test::MakerDriverMachine {};

TEST_F(MakerDriverProgram, TheSettingsComeFromTheModelsTable) {
    const auto listed = Run({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    // The resolutions are the model's own seven, not its capability table's group (which
    // also holds 1200).
    EXPECT_NE(listed.output.find("choices: list 100, 150, 200, 240, 300, 400, 600\n"),
              std::string::npos)
        << listed.output;
    const auto read = Run({"get", "XResolution", "PageSize"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(read.output, "XResolution = 300\nPageSize = \"Letter - 8.5 x 11 in\"\n");
    const auto set = Run({"set", "XResolution=600"});
    EXPECT_EQ(set.exitCode, 0) << set.errors;
    const auto refused = Run({"set", "XResolution=1200"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find(
                  "1200 is not one of its choices (list 100, 150, 200, 240, 300, 400, 600)"),
              std::string::npos)
        << refused.errors;
}

// Listing reads every tag's choices, the device list's and the default page size's among them:
// it changes none of the settings in force, so it shows what get reads.
TEST_F(MakerDriverProgram, ListShowsThePageSizeInForce) {
    const std::vector<std::string> options = {"--page-size", "A4 - 210 x 297 mm"};
    auto arguments = options;
    arguments.push_back("list");
    const auto listed = Run(arguments);
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    arguments = options;
    arguments.insert(arguments.end(), {"get", "PageSize", "ImageWidth", "ImageLength"});
    const auto read = Run(arguments);
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(read.output,
              "PageSize = \"A4 - 210 x 297 mm\"\nImageWidth = 2480\nImageLength = 3507\n");
    for (const char* line :
         {"0x050E PageSize          text     \"A4 - 210 x 297 mm\"",
          "0x0100 ImageWidth        long     2480 ", "0x0101 ImageLength       long     3507 "}) {
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << "\n" << listed.output;
    }
}

// A run that does not start leaves the user's settings file as it was: a file that was not
// there is not made (not even with an empty section), one that was keeps every byte.
TEST_F(MakerDriverProgram, AFailedStartLeavesTheSettingsFileByteForByte) {
    char folder[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder), 0);
    const auto settings =
        tovex::platform::HostPath(std::string(folder) + "\\ISIS Drivers\\setscan.ini");
    ASSERT_TRUE(settings);
    const auto bogus = tovex::test::RunProgram(
        "tovexscan", {"--driver", "Tovex.pxn", "--model", "Bogus", "--connection", "None", "list"});
    EXPECT_EQ(bogus.exitCode, 1);
    EXPECT_NE(bogus.errors.find("(model Bogus on connection None;"), std::string::npos)
        << bogus.errors;
    EXPECT_FALSE(std::filesystem::exists(*settings));
    ASSERT_EQ(Run({"get", "ScannerID"}).exitCode, 0);
    const std::string before = SettingsFileBytes(*settings);
    ASSERT_NE(before.find("Model=Varkon Tovex"), std::string::npos) << before;
    const auto again = tovex::test::RunProgram(
        "tovexscan", {"--driver", "Tovex.pxn", "--model", "Bogus", "--connection", "None", "list"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(SettingsFileBytes(*settings), before);
}

// Without --connection the program takes None, as --help says, for the maker's driver too: the
// driver starts on its simulated device whether a scanner is attached or not, and the
// connection is saved with the model.
TEST_F(MakerDriverProgram, WithoutAConnectionTheDriverStartsOnTheSimulatedDevice) {
    const auto listed = tovex::test::RunProgram(
        "tovexscan", {"--driver", "Tovex.pxn", "--model", "Varkon Tovex", "get", "ScannerID"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_EQ(listed.output, "ScannerID = \"Varkon Tovex\"\n");
    const auto again =
        tovex::test::RunProgram("tovexscan", {"--driver", "Tovex.pxn", "get", "ScannerID"});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(again.output, listed.output);
}

// The simulated device feeds without end and delivers every page as 0x80 bytes filling the
// window's lines: the scan runs until it is cancelled, and the pages before the cancel are whole.
TEST_F(MakerDriverProgram, AScanOnTheSimulatedDeviceDeliversGreyPagesUntilCancelled) {
    ASSERT_EQ(tovex::test::RunProgram("tovexinstall", {}).exitCode, 0);
    tovex::test::HelperProcess program(
        "tovexscan",
        {"--model", "Varkon Tovex", "--connection", "None", "--source", "duplex", "--mode", "grey",
         "--resolution", "100", "--output", (Scratch() / "page-%d.tif").string(), "scan"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForPageFile(Scratch(), "page-2.tif"));
    ASSERT_EQ(kill(program.Id(), SIGTERM), 0);
    EXPECT_EQ(program.Wait(), kCancelledScan);
    // The front and the back of the first sheet: Letter at 100 dpi, every pixel the device's 0x80
    // to its last line (no marker byte of the reads and no padding is left).
    for (const char* name : {"page-1.tif", "page-2.tif"}) {
        SCOPED_TRACE(name);
        TIFF* file = TIFFOpen((Scratch() / name).c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::uint32_t width = 0;
        std::uint32_t length = 0;
        std::uint16_t bits = 0;
        TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(file, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(file, TIFFTAG_BITSPERSAMPLE, &bits);
        EXPECT_EQ(width, 850u);
        EXPECT_EQ(length, 1100u);
        EXPECT_EQ(bits, 8);
        std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
        TIFFGetField(file, TIFFTAG_PHOTOMETRIC, &photometric);
        const BYTE stored = photometric == PHOTOMETRIC_MINISWHITE ? 0xFF - 0x80 : 0x80;
        std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(file)));
        std::size_t others = 0;
        for (std::uint32_t row = 0; row < length; ++row) {
            ASSERT_EQ(TIFFReadScanline(file, line.data(), row, 0), 1) << row;
            others += static_cast<std::size_t>(std::count_if(
                line.begin(), line.end(), [stored](BYTE pixel) { return pixel != stored; }));
        }
        EXPECT_EQ(others, 0u);
        TIFFClose(file);
    }
}

// Another program holds the scanner: it holds the model's busy mutex, as a started driver does.
TEST_F(MakerDriverProgram, WhileAnotherProgramHoldsTheScannerTheStartIsRefused) {
    HANDLE held = CreateMutexA(nullptr, FALSE, "QOR_MUTEX_Tovex-Varkon Tovex");
    ASSERT_NE(held, nullptr);
    const auto refused = Run({"get", "XResolution"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("Driver in use by another program. (-4539)"), std::string::npos)
        << refused.errors;
    CloseHandle(held);
    const auto read = Run({"get", "XResolution"});
    EXPECT_EQ(read.exitCode, 0) << read.errors;
}

}  // namespace
