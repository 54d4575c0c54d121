// The C client (tests/apps/clients/isis_client.c), written from the README's section "An
// application of your own" alone, against a ScannerDevice of its own: it loads the installed
// Tovex.pxn with dlopen, selects the scanner through the device-list tag and scans through
// ZirAdar. Its pages are told by the chart's marks alone; a jam scheduled on the second sheet
// ends the batch with the jam's code and text, and after the jam is cleared the next batch
// gives the sheet after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ChartPages.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ChartSheetPage;
using tovex::test::ProgramRun;
using tovex::test::RunProgram;
using tovex::test::SheetAndSide;

constexpr const char* Device = "Varkon Tovex on STI - 0000";

// A binary PGM as the client writes it (its header's comments hold the page's tags).
ChartSheetPage ReadPgm(const std::filesystem::path& file) {
    ChartSheetPage page;
    std::ifstream stream(file, std::ios::binary);
    std::string kind;
    stream >> kind;
    EXPECT_EQ(kind, "P5") << file;
    std::vector<unsigned> numbers;
    while (numbers.size() < 3 && stream) {
        stream >> std::ws;
        if (stream.peek() == '#') {
            std::string comment;
            std::getline(stream, comment);
            continue;
        }
        unsigned number = 0;
        stream >> number;
        numbers.push_back(number);
    }
    if (numbers.size() != 3 || numbers[2] != 255) {
        ADD_FAILURE() << file << " has no grey PGM header";
        return page;
    }
    stream.get();
    page.width = numbers[0];
    page.length = numbers[1];
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.length);
    stream.read(reinterpret_cast<char*>(page.pixels.data()),
                static_cast<std::streamsize>(page.pixels.size()));
    EXPECT_EQ(stream.gcount(), static_cast<std::streamsize>(page.pixels.size())) << file;
    return page;
}

class IsisClientProgram : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        const ProgramRun installed = RunProgram("tovexinstall", {});
        ASSERT_EQ(installed.exitCode, 0) << installed.errors;
        driver = MachineFolder("C:\\Program Files\\Varkon Electronics\\Tovex") / "Tovex.pxn";
        ASSERT_TRUE(std::filesystem::exists(driver)) << driver;
    }
    // A duplex batch at 100 dpi grey into the scratch folder `name`.
    ProgramRun Client(const std::string& name, const std::string& device = Device) {
        const std::filesystem::path folder = Scratch() / name;
        std::filesystem::create_directories(folder);
        // A scan takes its real time (the lamp's warm-up, the sheets' travel): the patience of
        // the first batch's own test.
        return RunProgram("isis_client",
                          {driver.string(), folder.string(), device, "4", "100", "8"},
                          std::chrono::minutes(4));
    }
    // The sheet and side of each page the batch `name` wrote, in order.
    std::vector<std::string> Pages(const std::string& name) const {
        std::vector<std::string> pages;
        for (int page = 1;; ++page) {
            const std::filesystem::path file =
                Scratch() / name / ("page-" + std::to_string(page) + ".pgm");
            if (!std::filesystem::exists(file))
                return pages;
            const ChartSheetPage read = ReadPgm(file);
            EXPECT_EQ(read.width, 850u) << file;
            EXPECT_EQ(read.length, 1100u) << file;
            pages.push_back(SheetAndSide(read));
        }
    }
    static ProgramRun Scannerctl(const std::string& line) {
        std::vector<std::string> words;
        std::istringstream stream(line);
        for (std::string word; stream >> word;)
            words.push_back(word);
        return RunProgram("scannerctl", words);
    }
    // The line the client ends with ("end RESULT CODE: TEXT").
    static std::string EndLine(const ProgramRun& run) {
        const std::size_t at = run.output.rfind("end ");
        return at == std::string::npos ? "" : run.output.substr(at);
    }

    std::filesystem::path driver;
};

// Two sheets give their fronts and backs in order, then no page; the close frees the scanner
// at once, so a second client starts and finds the feeder empty.
TEST_F(IsisClientProgram, ADuplexBatchGivesEachSheetsFrontAndBackThenNoPage) {
    tovex::test::HelperProcess scanner("ScannerDevice", {"--sheets", "2", "--full-speed"});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    const ProgramRun batch = Client("batch");
    EXPECT_EQ(batch.exitCode, 0) << batch.output << batch.errors;
    EXPECT_EQ(Pages("batch"), (std::vector<std::string>{"F1", "B1", "F2", "B2"}));
    EXPECT_NE(EndLine(batch).find(" -4401: "), std::string::npos) << batch.output;

    const ProgramRun again = Client("again");
    EXPECT_EQ(again.exitCode, 4) << again.output << again.errors;
    EXPECT_EQ(Pages("again"), std::vector<std::string>{});
    EXPECT_NE(EndLine(again).find(" -4401: "), std::string::npos) << again.output;
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

// A jam scheduled on sheet 2: the first sheet comes whole, the first message of sheet 2 that
// fails answers the jam's code (plain, or packed in its upper half) with the driver's text, and
// no page of sheet 2 is written. Cleared as a person clears it (the sheet taken out, then STOP),
// the next batch gives sheet 3 and then no page: no chart twice.
TEST_F(IsisClientProgram, AJamOnTheSecondSheetEndsTheBatchAndTheNextBatchGoesOnAfterIt) {
    tovex::test::HelperProcess scanner("ScannerDevice", {"--sheets", "3", "--full-speed"});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    ASSERT_EQ(Scannerctl("jam@2").output, "jam on@2\n");

    const ProgramRun jammed = Client("jammed");
    EXPECT_EQ(jammed.exitCode, 1) << jammed.output << jammed.errors;
    EXPECT_EQ(Pages("jammed"), (std::vector<std::string>{"F1", "B1"}));
    const std::string end = EndLine(jammed);
    EXPECT_NE(end.find(" -4426: Paper jammed in scanner; clear paper and push STOP button."),
              std::string::npos)
        << jammed.output;

    ASSERT_EQ(Scannerctl("jam off").exitCode, 0);
    ASSERT_EQ(Scannerctl("press stop").exitCode, 0);
    const ProgramRun next = Client("next");
    EXPECT_EQ(next.exitCode, 0) << next.output << next.errors;
    EXPECT_EQ(Pages("next"), (std::vector<std::string>{"F3", "B3"}));
    EXPECT_NE(EndLine(next).find(" -4401: "), std::string::npos) << next.output;
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

// Without a running scanner: the device-list entry is not one of the tag's choices, and with
// neither that tag nor a model and connection in setscan.ini the start finds no device. Each
// ends the client with the driver's code and text, before any page.
TEST_F(IsisClientProgram, WithoutTheScannerTheStartSaysWhatIsMissing) {
    const struct {
        const char* title;
        const char* device;
        const char* end;
    } cases[] = {
        {"neither the tag nor setscan.ini", "-",
         " -4536: Can't locate device; check cable and power."},
        {"the device-list entry", Device, " -4501: Invalid parameter."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        const ProgramRun run = Client(test.title, test.device);
        EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
        EXPECT_NE(EndLine(run).find(test.end), std::string::npos) << run.output;
        EXPECT_EQ(Pages(test.title), std::vector<std::string>{});
    }
}

}  // namespace
