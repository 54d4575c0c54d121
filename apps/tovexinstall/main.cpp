// tovexinstall: installs the built driver set into the machine (TOVEX_ROOT), as the driver's
// installer would on Windows, or removes it again. One line per folder, file, key and value
// says what was done; a run that cannot install everything says why and fails.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Installer.h"
#include "tovex/root.h"

namespace {

enum ExitCode { Success = 0, Failed = 1, BadUsage = 2 };

const char* const Usage =
    "usage: tovexinstall [--from DIR] [--uninstall]\n"
    "\n"
    "Lays the driver library, the ISIS run-time module and the maker's libraries into the\n"
    "machine's folders under TOVEX_ROOT and writes the registry values that point there.\n"
    "A second run changes only what changed in the build.\n"
    "\n"
    "options:\n"
    "  --from DIR    the folder of the built files (default: this program's folder)\n"
    "  --uninstall   removes what tovexinstall added, and nothing else\n"
    "  -h, --help    this text\n";

struct Options {
    std::filesystem::path from;
    bool uninstall = false;
    bool help = false;
};

// False, with the reason on stderr, for a command line the program cannot follow.
bool ParseOptions(const std::vector<std::string>& arguments, Options* options) {
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& option = arguments[index];
        if (option == "--from") {
            if (index + 1 >= arguments.size()) {
                std::fprintf(stderr, "tovexinstall: --from needs a folder\n\n%s", Usage);
                return false;
            }
            options->from = arguments[++index];
        } else if (option == "--uninstall") {
            options->uninstall = true;
        } else if (option == "-h" || option == "--help") {
            options->help = true;
        } else {
            std::fprintf(stderr, "tovexinstall: unknown option %s\n\n%s", option.c_str(), Usage);
            return false;
        }
    }
    return true;
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// The machine folder (TOVEX_ROOT) must be a folder, or be one that can be made.
void RequireMachineFolder(const std::filesystem::path& root) {
    std::error_code error;
    const auto status = std::filesystem::status(root, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        throw std::runtime_error("the machine folder " + root.string() +
                                 " (TOVEX_ROOT) is not a folder");
    }
    if (!std::filesystem::exists(status)) {
        std::filesystem::create_directories(root, error);
        if (error) {
            throw std::runtime_error("cannot make the machine folder " + root.string() +
                                     " (TOVEX_ROOT): " + error.message());
        }
    }
}

void PrintSteps(const tovex::installer::InstallReport& report) {
    for (const auto& step : report.steps) {
        std::printf("%-11s %s\n", tovex::installer::OutcomeText(step.outcome), step.item.c_str());
    }
}

}  // namespace

int main(int argumentCount, char** argumentValues) {
    const std::vector<std::string> arguments(argumentValues + 1, argumentValues + argumentCount);
    Options options;
    if (!ParseOptions(arguments, &options)) {
        return BadUsage;
    }
    if (options.help) {
        std::fputs(Usage, stdout);
        return Success;
    }
    std::string root;
    tovex::installer::InstallReport report;
    try {
        root = tovex::platform::RootFolder().string();
        RequireMachineFolder(root);
        report =
            options.uninstall
                ? tovex::installer::Uninstall()
                : tovex::installer::Install(options.from.empty() ? ProgramFolder() : options.from);
    } catch (const std::filesystem::filesystem_error& failure) {
        // The machine folder is made when it is first asked for.
        std::error_code error;
        const auto& folder = failure.path1();
        if (std::filesystem::exists(folder, error) &&
            !std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr,
                         "tovexinstall: the machine folder %s (TOVEX_ROOT) is not a folder\n",
                         folder.c_str());
        } else {
            std::fprintf(stderr,
                         "tovexinstall: cannot make the machine folder %s (TOVEX_ROOT): %s\n",
                         folder.c_str(), failure.code().message().c_str());
        }
        return Failed;
    } catch (const std::exception& failure) {
        // A machine folder that cannot be used (a file, no room, no right to write) ends the
        // run with the cause in one line.
        std::fprintf(stderr, "tovexinstall: %s\n", failure.what());
        return Failed;
    }
    PrintSteps(report);
    if (!report.Succeeded()) {
        std::fprintf(stderr, "tovexinstall: %s\n", report.error.c_str());
        if (report.Changed()) {
            std::fprintf(stderr,
                         "tovexinstall: the machine in %s is changed only in part; run "
                         "tovexinstall again once the cause is mended, or tovexinstall "
                         "--uninstall\n",
                         root.c_str());
        }
        return Failed;
    }
    if (!report.Changed()) {
        std::printf("tovexinstall: nothing changed in %s\n", root.c_str());
    } else {
        std::printf("tovexinstall: %s %s\n",
                    options.uninstall ? "uninstalled from" : "installed in", root.c_str());
    }
    return Success;
}
