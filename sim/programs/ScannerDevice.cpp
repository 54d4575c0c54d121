// The simulated scanner as a device of its own: plugs one scanner into a USB port for every
// process of the user and serves it until it is stopped (SIGINT or SIGTERM).
//
//   ScannerDevice [--port N] [--sheets N] [--full-speed] [--display-png FILE]
//
// With --display-png the display's picture is written to FILE each time it changes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "SimulatedScanner.h"
#include "windows.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

struct Options {
    unsigned port = 0;
    tovex::sim::ScannerSettings settings;
    std::string displayPng;
};

bool ParseNumber(const char* text, unsigned limit, unsigned& value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || parsed > limit)
        return false;
    value = static_cast<unsigned>(parsed);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--port" && hasValue) {
            if (!ParseNumber(argv[++i], tovex::platform::kUsbPortCount - 1, options.port))
                return false;
        } else if (option == "--sheets" && hasValue) {
            if (!ParseNumber(argv[++i], 100000, options.settings.sheetsInFeeder))
                return false;
        } else if (option == "--full-speed") {
            options.settings.highSpeed = false;
        } else if (option == "--display-png" && hasValue) {
            options.displayPng = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--port N] [--sheets N] [--full-speed] [--display-png FILE]\n",
                     argv[0]);
        return 2;
    }
    tovex::sim::SimulatedScanner scanner(options.settings);
    if (!options.displayPng.empty()) {
        const std::string path = options.displayPng;
        scanner.Controller().OnDisplayChanged([path](const tovex::sim::DisplayPicture& picture) {
            if (!picture.WritePng(path))
                std::fprintf(stderr, "ScannerDevice: cannot write %s\n", path.c_str());
        });
    }
    if (!scanner.PlugIn(options.port, tovex::sim::SimulatedScanner::Reach::AllProcesses)) {
        std::fprintf(stderr, "ScannerDevice: cannot serve usbscan%u (error %u)\n", options.port,
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::printf("ScannerDevice: \\\\.\\usbscan%u ready\n", options.port);
    std::fflush(stdout);
    while (stopRequested == 0)
        pause();
    return 0;
}
