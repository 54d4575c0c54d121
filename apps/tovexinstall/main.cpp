// tovexinstall: installs the built driver set into the machine (TOVEX_ROOT), as the driver's
// installer would on Windows, or removes it again. One line per folder, file, key and value
// says what was done; a run that cannot install everything says why and fails.
#include <cstdio>
#include <filesystem>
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
    const std::string root = tovex::platform::RootFolder().string();
    const tovex::installer::InstallReport report =
        options.uninstall
            ? tovex::installer::Uninstall()
            : tovex::installer::Install(options.from.empty() ? ProgramFolder() : options.from);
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
