// scannerctl: works a running ScannerDevice as a person at the scanner would. It sends one line
// of the control grammar (the words after the options, joined by blanks) to the device's control
// socket and prints the answer. A line the grammar or the device refuses is named on stderr with
// exit code 2; no device, exit code 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "ControlLines.h"
#include "ControlSocket.h"
#include "tovex/usbscan.h"

namespace {

const char* const Usage =
    "usage: scannerctl [--port N] LINE...\n"
    "\n"
    "Sends LINE (its words joined by blanks) to the ScannerDevice serving usbscanN and prints\n"
    "its answer. The lines (ScannerDevice --help describes them):\n"
    "  press N|NAME, press stop, stop on|off, jam on|off, cover open|close, unplug, plug,\n"
    "  stall N, lamp dark|dead|ok, carriage lock|free, double-feed, feeder on|off, sheets N,\n"
    "  refeed N, tray, empty, chute open|close; a fault followed by @N waits for sheet N\n"
    "  (jam@2).\n"
    "\n"
    "options:\n"
    "  --port N   the USB port, usbscanN (default 0)\n"
    "  -h, --help this text\n"
    "\n"
    "exit codes: 0 answered, 1 no device answers, 2 a bad command line or a refused line\n";

int Run(int argc, char** argv) {
    unsigned port = 0;
    std::string line;
    int i = 1;
    while (i < argc) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (option != "--port")
            break;
        char* end = nullptr;
        const unsigned long value = i + 1 < argc ? std::strtoul(argv[i + 1], &end, 10) : 0;
        if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' ||
            value >= tovex::platform::kUsbPortCount) {
            std::fprintf(stderr, "scannerctl: --port takes a port from 0 to %u\n",
                         tovex::platform::kUsbPortCount - 1);
            return 2;
        }
        port = static_cast<unsigned>(value);
        i += 2;
    }
    for (; i < argc; ++i) {
        if (!line.empty())
            line += ' ';
        line += argv[i];
    }
    if (line.empty()) {
        std::fprintf(stderr, "scannerctl: say a line (scannerctl --help lists them)\n");
        return 2;
    }
    // The grammar's own refusals need no device.
    const tovex::sim::ControlParse parse = tovex::sim::ParseControlLine(line);
    if (!parse.line) {
        std::fprintf(stderr, "scannerctl: %s\n",
                     tovex::sim::RefusalText(line, parse.reason).c_str());
        return 2;
    }
    std::string error;
    const auto answer = tovex::sim::SendControlLine(port, line, error);
    if (!answer) {
        std::fprintf(stderr, "scannerctl: %s\n", error.c_str());
        return 1;
    }
    if (!answer->accepted) {
        std::fprintf(stderr, "scannerctl: %s\n", answer->text.c_str());
        return 2;
    }
    std::printf("%s\n", answer->text.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scannerctl: %s\n", error.what());
        return 1;
    }
}
