// A duplex batch from the simulated scanner through the maker's driver, as a person runs it:
// tovexinstall, ScannerDevice with two chart sheets, tovexscan on "STI - 0000". Each page is
// told by the chart's marks alone (one side square on the front, two on the back; the sheet
// number in its black-and-white identity squares), and the virtual scanner's trace shows the
// commands of each sheet's batch.
#include <gtest/gtest.h>

#include <signal.h>
#include <tiffio.h>

#include <chrono>
#include <functional>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "ChartPages.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ChartSheetPage;
using tovex::test::SheetAndSide;

// A grey page read back from its TIFF file, as brightness (0 black).
ChartSheetPage ReadGreyTiff(const std::filesystem::path& file) {
    ChartSheetPage page;
    TIFF* tiff = TIFFOpen(file.string().c_str(), "r");
    if (tiff == nullptr) {
        ADD_FAILURE() << "cannot open " << file;
        return page;
    }
    std::uint16_t bits = 0;
    std::uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.length);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(bits, 8) << file;
    EXPECT_TRUE(photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        << file;
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.length);
    for (std::uint32_t y = 0; y < page.length; ++y)
        EXPECT_GE(TIFFReadScanline(
                      tiff, page.pixels.data() + static_cast<std::size_t>(y) * page.width, y, 0),
                  0);
    TIFFClose(tiff);
    // Kept as brightness: 0 is black.
    if (photometric == PHOTOMETRIC_MINISWHITE)
        for (std::uint8_t& pixel : page.pixels)
            pixel = static_cast<std::uint8_t>(255 - pixel);
    return page;
}

std::string FileText(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

// The commands the virtual scanner's trace shows the driver sending ("driver in"), each as its
// name and block.
std::vector<std::string> TracedCommands(const std::string& trace) {
    std::vector<std::string> commands;
    const std::string marker = "OnCommand(driver in): ";
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        std::string command = line.substr(at + marker.size());
        while (!command.empty() && (command.back() == ' ' || command.back() == '\r'))
            command.pop_back();
        commands.push_back(command);
    }
    return commands;
}

std::size_t CountStarting(const std::vector<std::string>& commands, const std::string& start) {
    std::size_t count = 0;
    for (const std::string& command : commands)
        count += command.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

// Waits, within the helpers' patience, until the file `file` holds what `done` looks for: its
// folder is watched, and the file read again at each change in it.
bool WaitForFileText(const std::filesystem::path& file,
                     const std::function<bool(const std::string&)>& done) {
    return tovex::test::WaitForFolderChange(file.parent_path(),
                                            [&] { return done(FileText(file)); });
}

// The virtual scanner's trace on, which shows every command the driver sends it.
void TraceVirtualScanner() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Varkon Electronics Inc.\\QorVScan\\QorVSTarsin", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    ASSERT_EQ(RegSetValueExA(key, "WriteLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                             sizeof on),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

class FirstBatchProgram : public tovex::test::MachineTest {
protected:
    std::filesystem::path VirtualScannerTrace() {
        char folder[MAX_PATH + 1] = {};
        GetTempPathA(sizeof folder, folder);
        return MachineFolder(folder) / "QorVSTarsin.log";
    }
};

TEST_F(FirstBatchProgram, ADuplexBatchOfTwoSheetsComesAsTheirFrontsAndBacksInOrder) {
    const tovex::test::ProgramRun installed = tovex::test::RunProgram("tovexinstall", {});
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    TraceVirtualScanner();
    tovex::test::HelperProcess scanner("ScannerDevice", {"--sheets", "2", "--full-speed"});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");

    const std::vector<std::string> scan = {
        "--model",      "Varkon Tovex", "--connection", "STI - 0000",
        "--source",     "duplex",       "--mode",       "grey",
        "--resolution", "100",          "--output",     (Scratch() / "page-%d.tif").string(),
        "scan"};
    const tovex::test::ProgramRun scanned =
        tovex::test::RunProgram("tovexscan", scan, std::chrono::minutes(4));
    EXPECT_EQ(scanned.exitCode, 0) << scanned.errors;
    EXPECT_NE(scanned.errors.find("4 pages scanned"), std::string::npos) << scanned.errors;

    std::vector<std::string> pages;
    for (int page = 1; page <= 4; ++page) {
        const std::filesystem::path file = Scratch() / ("page-" + std::to_string(page) + ".tif");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const ChartSheetPage read = ReadGreyTiff(file);
        EXPECT_EQ(read.width, 850u);
        EXPECT_EQ(read.length, 1100u);
        pages.push_back(SheetAndSide(read));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"F1", "B1", "F2", "B2"}));
    EXPECT_FALSE(std::filesystem::exists(Scratch() / "page-5.tif"));

    // Without scan-ahead each sheet is a batch of its own: the units, the scan mode (page 0x32
    // first), both sides' windows, one SCAN of windows 0 and 1, and READs until the page's
    // short read.
    const std::vector<std::string> commands = TracedCommands(FileText(VirtualScannerTrace()));
    EXPECT_EQ(CountStarting(commands, "ModeSelect"), 2u);
    EXPECT_EQ(CountStarting(commands, "DefineScanMode"), 6u);
    EXPECT_EQ(CountStarting(commands, "SetWindow"), 4u);
    EXPECT_EQ(CountStarting(commands, "Scan   1B 00 00 00 02 00"), 2u);
    // Each sheet is loaded once; the third load finds the feeder empty and ends the scan.
    EXPECT_EQ(CountStarting(commands, "ObjectPosition   31 01"), 3u);
    for (std::size_t index = 0; index + 1 < commands.size(); ++index) {
        if (commands[index].rfind("Scan   1B", 0) == 0)
            EXPECT_EQ(commands[index + 1], "Data   00 01");
        if (commands[index].rfind("DefineScanMode", 0) == 0 &&
            commands[index + 1].find(" 32 0E ") != std::string::npos)
            EXPECT_EQ(commands[index + 1].substr(0, 28), "Data   00 00 00 00 32 0E 02 ");
    }
    EXPECT_GE(CountStarting(commands, "Read   28 00 00 00"), 4u);

    // The close gave the scanner back: a second run starts at once and finds the feeder empty.
    std::vector<std::string> scanAgain = scan;
    scanAgain[scanAgain.size() - 2] = (Scratch() / "again-%d.tif").string();
    const tovex::test::ProgramRun again = tovex::test::RunProgram("tovexscan", scanAgain);
    EXPECT_EQ(again.exitCode, 4) << again.errors;
    EXPECT_NE(again.errors.find("no paper"), std::string::npos) << again.errors;

    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

// SIGTERM while the driver waits on a read the scanner never answers (sheet 2's first read
// stalls): the program does not wait for the driver to give up on its own terms only to report
// a failure. Once the read's bound ends the wait, the batch ends as cancelled (exit code 5),
// sheet 1's pages are kept whole and nothing of sheet 2 or a temporary file is left.
TEST_F(FirstBatchProgram, SigtermDuringAStalledReadEndsAsCancelledWithTheFinishedPages) {
    ASSERT_EQ(tovex::test::RunProgram("tovexinstall", {}).exitCode, 0);
    TraceVirtualScanner();
    tovex::test::HelperProcess scanner("ScannerDevice", {"--sheets", "2", "--fault", "stall 1@2"});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    const std::filesystem::path pages = Scratch() / "pages";
    std::filesystem::create_directory(pages);
    tovex::test::HelperProcess program(
        "tovexscan",
        {"--model", "Varkon Tovex", "--connection", "STI - 0000", "--source", "duplex", "--mode",
         "grey", "--resolution", "100", "--output", (pages / "page-%d.tif").string(), "scan"});
    ASSERT_TRUE(program.Started());
    // The signal comes once the driver loads sheet 2, whose first read from the device stalls.
    const bool stalled = WaitForFileText(VirtualScannerTrace(), [](const std::string& trace) {
        return CountStarting(TracedCommands(trace), "ObjectPosition   31 01") == 2;
    });
    ASSERT_TRUE(stalled) << FileText(VirtualScannerTrace());
    ASSERT_EQ(kill(program.Id(), SIGTERM), 0);
    EXPECT_EQ(program.Wait(), 5);

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pages))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"page-1.tif", "page-2.tif"}));
    std::vector<std::string> sides;
    for (const char* name : {"page-1.tif", "page-2.tif"}) {
        if (!std::filesystem::exists(pages / name))
            continue;
        const ChartSheetPage read = ReadGreyTiff(pages / name);
        EXPECT_EQ(read.width, 850u) << name;
        EXPECT_EQ(read.length, 1100u) << name;
        sides.push_back(SheetAndSide(read));
    }
    EXPECT_EQ(sides, (std::vector<std::string>{"F1", "B1"}));

    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

}  // namespace
