// tovexscan: drives an ISIS scanner driver from the command line as a capture application does.
// It loads the driver library, opens a driver instance, configures and starts it, lists, reads
// and sets tags or scans a batch into image files (or batch after batch, as a person asks for
// them), and closes it; every failure is reported with the driver's own error text.
#ifdef _WIN32
#include <iostream>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DriverSettings.h"
#include "InstallFolders.h"
#include "IsisDriver.h"
#include "PageWriter.h"
#include "ProgramOptions.h"
#include "ScanCommand.h"
#include "TagAccess.h"
#include "TagNames.h"
#include "IsisTagNumbers.h"

namespace {

// What a script reads from the exit code; --help lists them.
enum ExitCode {
    Success = 0,
    DriverFailed = 1,
    BadUsage = 2,
    FileFailed = 3,
    NoPaper = 4,
    Cancelled = 5,
};

// Set by SIGINT and SIGTERM: the scan ends at the driver and the partial page is dropped.
volatile std::sig_atomic_t cancelRequested = 0;

void RequestCancel(int) {
    cancelRequested = 1;
}

void CancelOnSignals() {
    // The handler stays and interrupted calls restart (the C library's signal on Linux), which
    // keeps the driver's own waits undisturbed; the flag is read between reads.
    std::signal(SIGINT, RequestCancel);
    std::signal(SIGTERM, RequestCancel);
#ifdef SIGXFSZ
    // A write beyond the file size limit then fails as a file error (EFBIG) instead of ending
    // the program with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The folder of the first page file must be there before a sheet is read.
void RequireOutputFolder(const std::string& pattern) {
    const std::filesystem::path folder =
        std::filesystem::path(PageFileName(pattern, 1)).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        throw PageFileError("the output folder " + folder.string() + " does not exist");
    }
}

// The feeder held no page when the batch started.
class NoPaperError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

WORD RequireTag(const std::string& nameOrNumber) {
    const std::optional<WORD> tag = TagIdOf(nameOrNumber);
    if (!tag) {
        throw DriverError("unknown tag " + nameOrNumber +
                          " (\"tovexscan list\" shows the driver's tags by number)");
    }
    return *tag;
}

std::string TagLabel(WORD tag) {
    char number[16] = {};
    std::snprintf(number, sizeof number, "0x%04X", tag);
    const std::string name = TagNameOf(tag);
    return std::string(number) + " " + (name.empty() ? "-" : name);
}

// One line per tag; a tag that cannot be read says why and the list goes on.
void ListTags(TagAccess& tags) {
    for (WORD tag : tags.AllTags()) {
        std::printf("%-24s", TagLabel(tag).c_str());
        try {
            const WORD type = tags.Type(tag);
            std::printf(" %-8s %-12s", TagAccess::TypeName(type), tags.ValueText(tag).c_str());
            std::printf(" choices: %s\n", tags.ChoicesText(tag).c_str());
        } catch (const DriverError& error) {
            std::printf(" (%s)\n", error.what());
        }
    }
}

void PrintValue(TagAccess& tags, const std::string& nameOrNumber) {
    const WORD tag = RequireTag(nameOrNumber);
    std::printf("%s = %s\n", nameOrNumber.c_str(), tags.ValueText(tag).c_str());
}

void SetTag(TagAccess& tags, const std::pair<std::string, std::string>& setting) {
    tags.SetFromText(RequireTag(setting.first), setting.second);
}

// The driver's ScanType, or nothing for a driver without the tag.
std::optional<LONG> ScanType(TagAccess& tags) {
    try {
        return tags.LongValue(IsisTag::ScanType);
    } catch (const DriverError&) {
        return std::nullopt;
    }
}

// Scans one batch into the files of `pattern`. A page file that cannot be written comes out as
// PageFileError, an empty feeder as NoPaperError, anything else the driver or its data did wrong
// as DriverError.
void Scan(IsisDriver& driver, TagAccess& tags, const ProgramOptions& options,
          const std::string& pattern) {
    ScanSettings settings;
    settings.pattern = pattern;
    settings.format = ParsePageFormat(options.format);
    settings.multiPage = options.multiPage;
    settings.replace = options.overwrite;
    // The flatbed (ScanType 2) gives one page; a driver without the tag is asked about its
    // feeder after each page instead. A duplex sheet (ScanType 4) gives two pages.
    constexpr LONG ScanTypeFlatbed = 2;
    constexpr LONG ScanTypeDuplex = 4;
    const std::optional<LONG> scanType = ScanType(tags);
    settings.onePage = scanType == ScanTypeFlatbed;
    settings.pagesPerSheet = scanType == ScanTypeDuplex ? 2 : 1;
    settings.cancel = &cancelRequested;
    int pages = 0;
    try {
        pages = ScanBatch([&](WORD message, LONG_PTR first,
                              LONG_PTR second) { return driver.Send(message, first, second); },
                          [&](LONG result) { return driver.ErrorText(result); }, settings, stderr);
    } catch (const PageFileError&) {
        throw;
    } catch (const ScanCancelled&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw DriverError(error.what());
    }
    if (pages == 0) {
        throw NoPaperError("no paper: the scanner had no page to scan");
    }
}

// The driver library an application finds on the machine: the one the install step laid into
// the maker's driver folder; without an installation, the one beside the program.
std::string DefaultDriverLibrary() {
    constexpr const char* DriverLibrary = "Tovex.pxn";
    const std::string installed = tovex::installer::InstalledDriverLibrary(DriverLibrary);
    return installed.empty() ? DriverLibrary : installed;
}

// The models the driver serves, as its ScannerID tag offers them; nothing when it does not say
// (a tag that takes any text, or no answer).
std::optional<std::vector<std::string>> KnownModels(IsisDriver& driver) {
    try {
        TagAccess tags(driver);
        return tags.TextChoices(IsisTag::ScannerID);
    } catch (const DriverError&) {
        return std::nullopt;
    }
}

// The model the started driver found (its ScannerID), or empty when it does not say.
std::string ScannerModel(IsisDriver& driver) {
    try {
        TagAccess tags(driver);
        return tags.TextValue(IsisTag::ScannerID);
    } catch (const DriverError&) {
        return {};
    }
}

bool IsOneOf(const std::string& model, const std::vector<std::string>& models) {
    return std::any_of(models.begin(), models.end(), [&](const std::string& known) {
        return lstrcmpiA(known.c_str(), model.c_str()) == 0;
    });
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : ", ") + text;
    }
    return joined;
}

// Opens and starts the driver. The model and connection are the command line's, else the
// settings file's; a connection that is not given anywhere is None, the simulated device. What
// the command line changes (or the connection filled in) is written into the settings file for
// the driver to read, and stays there only when the driver started with it and knows the model;
// otherwise the file is put back byte for byte. A failure says what failed: no model configured,
// a model the driver does not know (with the ones it knows), or no device for the model on the
// connection.
void OpenAndStart(IsisDriver& driver, const ProgramOptions& options) {
    const DriverConfiguration before = ReadDriverConfiguration(driver.BaseName());
    const SettingsFileSnapshot snapshot;
    const std::string model = !options.model.empty() ? options.model : before.model.value_or("");
    std::string connection = options.connection;
    if (connection.empty()) {
        connection = options.model.empty() && before.connection && !before.connection->empty()
                         ? *before.connection
                         : "None";
    }
    const bool changes =
        !model.empty() && (model != before.model || connection != before.connection);
    if (changes && !WriteDriverConfiguration(driver.BaseName(), model, connection)) {
        snapshot.Restore();
        throw DriverError(
            "cannot save the model in the user's setscan.ini (is the machine "
            "folder writable?)");
    }
    const std::string where = options.model.empty()
                                  ? "as configured in setscan.ini; --model NAME chooses another"
                                  : "the saved configuration is kept as it was";
    const auto unknownModel = [&](const std::vector<std::string>& models) {
        return DriverError("cannot start the driver: unknown model " + SettingsValueText(model) +
                           "; the driver knows " + Joined(models) + " (" + where + ")");
    };
    try {
        driver.Open();
        driver.Start();
    } catch (const DriverError& error) {
        // A start that failed changes nothing stored, whoever wrote it.
        snapshot.Restore();
        if (model.empty()) {
            throw DriverError(std::string(error.what()) +
                              "; no scanner is configured yet: give --model NAME");
        }
        const std::optional<std::vector<std::string>> models = KnownModels(driver);
        if (models && !models->empty() && !IsOneOf(model, *models)) {
            throw unknownModel(*models);
        }
        throw DriverError(std::string(error.what()) + " (model " + SettingsValueText(model) +
                          " on connection " + connection + "; " + where + ")");
    }
    // A driver may start on a still-image connection whatever model was asked for: the model
    // must still be one it offers, or, where it does not list them, the one it found there.
    if (changes) {
        const std::optional<std::vector<std::string>> models = KnownModels(driver);
        if (models && !models->empty() && !IsOneOf(model, *models)) {
            snapshot.Restore();
            throw unknownModel(*models);
        }
        const std::string found = ScannerModel(driver);
        if ((!models || models->empty()) && !found.empty() && !IsOneOf(model, {found})) {
            snapshot.Restore();
            throw DriverError("cannot start the driver: unknown model " + SettingsValueText(model) +
                              "; the scanner on " + connection + " is " + found + " (" + where +
                              ")");
        }
    }
}

// A failure's line on standard error; answers `code`.
int Failed(const std::exception& error, int code) {
    std::fprintf(stderr, "tovexscan: %s\n", error.what());
    return code;
}

// Runs `work` and answers its exit code; a failure is reported on standard error in one line
// and answers the code of its kind.
int Reported(const std::function<int()>& work) {
    try {
        return work();
    } catch (const UsageError& error) {
        return Failed(error, BadUsage);
    } catch (const DriverError& error) {
        return Failed(error, DriverFailed);
    } catch (const PageFileError& error) {
        return Failed(error, FileFailed);
    } catch (const ScanCancelled& error) {
        return Failed(error, Cancelled);
    } catch (const NoPaperError& error) {
        return Failed(error, NoPaper);
    } catch (const std::exception& error) {
        // Whatever else went wrong (a machine folder that is not a folder, no memory) ends the
        // run with its text, not with an abort.
        return Failed(error, DriverFailed);
    }
}

// The longest output pattern a line of the input may give.
constexpr std::size_t MaxPatternLength = 4096;

// The next line of standard input, without its newline (and cut after MaxPatternLength + 1
// characters, the rest of the line dropped); nothing at the end of the input, or once a signal
// asked the program to stop.
#ifdef _WIN32
// Windows: the console's Ctrl-C ends its read as the end of the input does.
std::optional<std::string> ReadInputLine() {
    std::string line;
    if (cancelRequested != 0 || !std::getline(std::cin, line) || cancelRequested != 0) {
        return std::nullopt;
    }
    if (line.size() > MaxPatternLength) {
        line.resize(MaxPatternLength + 1);
    }
    return line;
}
#else
// It waits in steps of 200 ms, so that a signal ends the wait.
std::optional<std::string> ReadInputLine() {
    std::string line;
    while (cancelRequested == 0) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 200);
        if (ready < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (ready <= 0) {
            continue;
        }
        char letter = 0;
        const ssize_t read = ::read(STDIN_FILENO, &letter, 1);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (letter == '\n') {
            return line;
        }
        if (line.size() <= MaxPatternLength) {
            line += letter;
        }
    }
    return std::nullopt;
}
#endif

// The scan command with --more-batches: a batch into --output, then one into each output pattern
// read from standard input, with the driver kept open and started between them as a capture
// application keeps it while a person clears a fault. Each batch's failure is reported as the
// program's own would be, and its code follows on standard output; a cancel ends the run.
int ScanBatches(IsisDriver& driver, TagAccess& tags, const ProgramOptions& options) {
    std::string pattern = options.output;
    for (int batch = 1;; ++batch) {
        const int code = Reported([&] {
            if (pattern.size() > MaxPatternLength) {
                throw UsageError("an output name of more than " + std::to_string(MaxPatternLength) +
                                 " characters");
            }
            CheckOutputPattern(pattern, options.format);
            RequireOutputFolder(pattern);
            Scan(driver, tags, options, pattern);
            return int{Success};
        });
        std::printf("end of batch %d: %d\n", batch, code);
        std::fflush(stdout);
        if (code == Cancelled) {
            return code;
        }
        const std::optional<std::string> next = ReadInputLine();
        if (!next || next->empty()) {
            return code;
        }
        pattern = *next;
    }
}

int Run(const ProgramOptions& options) {
    IsisDriver driver(options.driver.empty() ? DefaultDriverLibrary() : options.driver);
    OpenAndStart(driver, options);
    TagAccess tags(driver);
    for (const auto& setting : options.settings) {
        SetTag(tags, setting);
    }
    if (options.command == "scan" && options.moreBatches) {
        return ScanBatches(driver, tags, options);
    }
    if (options.command == "scan") {
        Scan(driver, tags, options, options.output);
    } else if (options.command == "list") {
        ListTags(tags);
    } else if (options.command == "get") {
        for (const std::string& tag : options.arguments) {
            PrintValue(tags, tag);
        }
    } else {
        for (const std::string& argument : options.arguments) {
            const auto setting = SplitSetting(argument);
            SetTag(tags, setting);
            PrintValue(tags, setting.first);
        }
    }
    return Success;
}

}  // namespace

int main(int argumentCount, char** argumentValues) {
    const std::vector<std::string> arguments(argumentValues + 1, argumentValues + argumentCount);
    ProgramOptions options;
    try {
        options = ParseProgramOptions(arguments);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tovexscan: %s (tovexscan --help lists the options)\n", error.what());
        return BadUsage;
    }
    if (options.help) {
        std::fputs(ProgramUsage, stdout);
        return Success;
    }
    CancelOnSignals();
    return Reported([&] {
        if (options.command == "scan") {
            RequireOutputFolder(options.output);
        }
        return Run(options);
    });
}
