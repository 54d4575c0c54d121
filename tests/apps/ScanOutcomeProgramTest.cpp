// What tovexscan leaves behind and says when a scan cannot be completed, run as a user runs it:
// data that does not match its tags, a file system that fills up, a machine folder that is not
// a folder. No broken file ever carries a page's name, and the exit code tells what failed.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using Outcome = tovex::test::ProgramRun;

// The exit codes --help lists.
constexpr int kDeviceError = 1;
constexpr int kFileError = 3;
constexpr int kNoPaper = 4;
constexpr int kCancelled = 5;

class ScanOutcome : public tovex::test::MachineTest {
protected:
    // Scans one small flatbed page with the program, configured for the test driver.
    Outcome Scan(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {
            "--driver", "TestScanner.pxn", "--model",        "TestScanner", "--source",
            "flatbed",  "--set",           "ImageWidth=400", "--set",       "ImageLength=300"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("scan");
        return tovex::test::RunProgram("tovexscan", arguments);
    }
    std::vector<std::string> ScratchFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::string Output(const std::string& name) const { return (Scratch() / name).string(); }
    // Scans under a file size limit of `bytes`, which stands for a full disk.
    Outcome ScanWithFileSizeLimit(rlim_t bytes, const std::vector<std::string>& options) {
        rlimit saved{};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const Outcome outcome = Scan(options);
        setrlimit(RLIMIT_FSIZE, &saved);
        return outcome;
    }
};

// A compression the driver does not offer is refused before the scan: no page is written under
// a compression the data would not have.
TEST_F(ScanOutcome, ACompressionOutsideItsChoicesScansNothing) {
    for (const char* name : {"page.tif", "page.png", "page.jpg"}) {
        SCOPED_TRACE(name);
        const Outcome outcome =
            Scan({"--set", "Compression=6", "--mode", "grey", "--output", Output(name)});
        EXPECT_EQ(outcome.exitCode, kDeviceError);
        EXPECT_NE(outcome.errors.find("6 is not one of its choices (list 1)"), std::string::npos)
            << outcome.errors;
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    }
}

// Writes that fail part-way (a file size limit stands in for a full disk) leave no file under a
// page's name, and no temporary file either.
TEST_F(ScanOutcome, AFailingWriteLeavesNoFileAndSaysSo) {
    struct Case {
        const char* output;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"page.tif", {"--mode", "colour"}},
        {"page.png", {"--mode", "colour", "--set", "ImageWidth=1200", "--set", "ImageLength=900"}},
        {"page.jpg", {"--mode", "colour"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.output);
        std::vector<std::string> options = entry.options;
        options.insert(options.end(), {"--output", Output(entry.output)});
        // The program inherits the limit (the signal it would raise as well: the program itself
        // ignores it), so a write past 4 KiB fails with EFBIG instead of killing it.
        const Outcome outcome = ScanWithFileSizeLimit(4 * 1024, options);
        EXPECT_EQ(outcome.exitCode, kFileError) << outcome.errors;
        // One line: the page's own name and the system's reason, no temporary name.
        EXPECT_EQ(outcome.errors,
                  "tovexscan: cannot write " + Output(entry.output) + ": File too large\n");
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    }
}

// A batch whose start page fails writes nothing, says why and ends with the outcome's exit code:
// no paper has its own; a command the scanner does not serve is a device failure with a text of
// its own instead of an unknown code.
TEST_F(ScanOutcome, AFailingStartPageWritesNothingAndEndsWithItsExitCode) {
    struct Row {
        const char* driver;
        int exitCode;
        const char* text;
    };
    for (const Row& row :
         {Row{"EmptyFeeder.pxn", kNoPaper, "no paper: the scanner had no page to scan"},
          Row{"UnservedCommand.pxn", kDeviceError,
              "the scanner does not support this command (-1)"}}) {
        SCOPED_TRACE(row.driver);
        const Outcome outcome = tovex::test::RunProgram(
            "tovexscan", {"--driver", row.driver, "--output", Output("page.tif"), "scan"});
        EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.errors;
        EXPECT_NE(outcome.errors.find(row.text), std::string::npos) << outcome.errors;
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    }
}

TEST_F(ScanOutcome, APageNeverReplacesADevice) {
    const Outcome outcome = Scan({"--output", "/dev/null"});
    EXPECT_EQ(outcome.exitCode, kFileError);
    EXPECT_NE(outcome.errors.find("/dev/null: it is not a regular file"), std::string::npos)
        << outcome.errors;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A machine folder that is a file ends the run with one line, not an abort.
TEST_F(ScanOutcome, AMachineRootThatIsAFileGivesOneLine) {
    const std::filesystem::path file = Scratch() / "not-a-folder";
    { std::ofstream(file) << "x"; }
    SetEnvironment("TOVEX_ROOT", file.string());
    const Outcome outcome = tovex::test::RunProgram("tovexscan", {"--driver", "Tovex.pxn", "list"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.starts_with("tovexscan: ")) << outcome.errors;
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
}

// The first bytes of a file.
std::string Signature(const std::filesystem::path& file, std::size_t count) {
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(count, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes.substr(0, static_cast<std::size_t>(stream.gcount()));
}

// The file format follows the output name's extension unless --format names it.
TEST_F(ScanOutcome, TheFormatFollowsTheOutputName) {
    struct Case {
        std::vector<std::string> options;
        const char* file;
        std::string signature;
    };
    const Case cases[] = {
        {{"--output", "a.png"}, "a.png", "\x89PNG"},
        {{"--output", "b.JPG"}, "b.JPG", "\xFF\xD8"},
        {{"--output", "c.tiff"}, "c.tiff", "II*"},
        {{"--output", "d"}, "d", "II*"},
        {{"--output", "e", "--format", "png"}, "e", "\x89PNG"},
        {{"--output", "f.png", "--format", "png"}, "f.png", "\x89PNG"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.file);
        std::vector<std::string> options = entry.options;
        options[1] = Output(options[1]);
        const Outcome outcome = Scan(options);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_EQ(Signature(Scratch() / entry.file, entry.signature.size()), entry.signature);
    }
}

// Waits, within the helpers' patience, until a file appears in `folder` or is renamed into it.
bool WaitForAFile(const std::filesystem::path& folder) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        return false;
    }
    pollfd ready = {watch, POLLIN, 0};
    const int timeout =
        static_cast<int>(std::chrono::milliseconds(tovex::test::kHelperPatience).count());
    const bool appeared = !std::filesystem::is_empty(folder) || poll(&ready, 1, timeout) == 1;
    close(watch);
    return appeared;
}

// Ctrl-C or SIGTERM once the first page is being written cancels the six-page batch: the program
// says how many pages it wrote and exits with 5; those pages are complete files under their
// names (in one multi-page file, those pages), and no partial page is left.
TEST_F(ScanOutcome, ASignalCancelsTheBatchAndKeepsOnlyCompletePages) {
    struct Case {
        int signal;
        bool multiPage;
    };
    for (const Case entry : {Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(entry.signal);
        std::filesystem::remove_all(Scratch());
        std::filesystem::create_directory(Scratch());
        std::vector<std::string> arguments = {
            "--driver", "TestScanner.pxn", "--model", "TestScanner", "--source",
            "duplex",   "--mode",          "grey",    "--output"};
        arguments.push_back(Output(entry.multiPage ? "batch.tif" : "page-%d.tif"));
        if (entry.multiPage) {
            arguments.push_back("--multi-page");
        }
        arguments.push_back("scan");
        tovex::test::HelperProcess program("tovexscan", arguments);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitForAFile(Scratch()));
        ASSERT_EQ(kill(program.Id(), entry.signal), 0);
        EXPECT_EQ(program.Wait(), kCancelled);
        std::size_t pages = 0;
        for (const std::string& name : ScratchFiles()) {
            ASSERT_FALSE(name.starts_with(".")) << "a partial page is left: " << name;
            TIFF* file = TIFFOpen(Output(name).c_str(), "r");
            ASSERT_NE(file, nullptr) << name;
            do {
                uint32_t length = 0;
                TIFFGetField(file, TIFFTAG_IMAGELENGTH, &length);
                std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(file)));
                EXPECT_EQ(TIFFReadScanline(file, line.data(), length - 1, 0), 1) << name;
                ++pages;
            } while (TIFFReadDirectory(file) != 0);
            TIFFClose(file);
        }
        EXPECT_GE(pages, 1u);
        EXPECT_LT(pages, 6u);
    }
}

// A multi-page batch whose third page the disk cannot take keeps the two pages before it, under
// its own name, and says so; the exit code is the file error's.
TEST_F(ScanOutcome, AMultiPageFileKeepsItsFinishedPagesWhenTheDiskFills) {
    // Each uncompressed grey page of 400 x 300 takes 120000 bytes.
    const Outcome outcome = ScanWithFileSizeLimit(
        300000,
        {"--source", "feeder", "--mode", "grey", "--multi-page", "--output", Output("batch.tif")});
    EXPECT_EQ(outcome.exitCode, kFileError) << outcome.errors;
    EXPECT_NE(outcome.errors.find("tovexscan: cannot write page 3 to " + Output("batch.tif") +
                                  ": File too large; " + Output("batch.tif") +
                                  " holds the 2 pages before it\n"),
              std::string::npos)
        << outcome.errors;
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{"batch.tif"});
    TIFF* tiff = TIFFOpen(Output("batch.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tiff), 2);
    TIFFClose(tiff);
}

// A page file never replaces an existing file: the scan stops before the sheet is read, names
// the file and leaves it as it was; --overwrite replaces it.
TEST_F(ScanOutcome, AnExistingFileStopsTheScanUnlessOverwriteIsGiven) {
    const std::string older = "an earlier scan";
    { std::ofstream(Output("page.tif"), std::ios::binary) << older; }
    const Outcome refused = Scan({"--output", Output("page.tif")});
    EXPECT_EQ(refused.exitCode, kFileError);
    EXPECT_EQ(refused.errors, "tovexscan: page 1 would replace " + Output("page.tif") +
                                  "; nothing more scanned (--overwrite replaces existing "
                                  "files)\n");
    std::ifstream stream(Output("page.tif"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), older);
    const Outcome replaced = Scan({"--overwrite", "--output", Output("page.tif")});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.errors;
    EXPECT_EQ(Signature(Scratch() / "page.tif", 2), "II");
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{"page.tif"});
}

// An output pattern that names no file, and an output folder that is not there, are found
// when the options are read: no page is scanned, and each has its exit code.
TEST_F(ScanOutcome, ABadPatternOrAMissingFolderEndsTheRunBeforeAnyPage) {
    const struct {
        std::string output;
        int exitCode;
        std::string message;
    } cases[] = {
        {Output("page-%s.tif"), 2, "bad output name pattern"},
        {Output("missing/page-%d.tif"), kFileError,
         "the output folder " + Output("missing") + " does not exist"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.output);
        const Outcome outcome = Scan({"--output", test.output});
        EXPECT_EQ(outcome.exitCode, test.exitCode);
        EXPECT_NE(outcome.errors.find(test.message), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.errors.find("page 1"), std::string::npos) << outcome.errors;
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1)
            << outcome.errors;
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    }
}

}  // namespace
