// The simulated scanner as a device of its own: plugs one scanner into a USB port for every
// process of the user and serves it until it is stopped (SIGINT or SIGTERM). Lines of the
// control grammar (sim/ControlLines.h) work the scanner: from --fault at the start, on its
// control socket (scannerctl) and, with --commands, on its standard input. --help describes the
// options; a failure is one line on stderr and exit code 1, a bad command line exit code 2.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "ControlLines.h"
#include "ControlSocket.h"
#include "NamedSheets.h"
#include "SimulatedScanner.h"
#include "tovex/SystemErrorText.h"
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
    bool commands = false;
    // The sheets after the chart sheets, in order: --sheet FRONT[:BACK] (its pictures) and
    // --chart NAME (a named sheet, `name` set).
    struct LaterSheet {
        std::string front;
        std::string back;
        std::string name;
    };
    std::vector<LaterSheet> sheets;
    std::string glass;
    // --fault LINE, in order.
    std::vector<std::string> faults;
};

const char* const Usage =
    "usage: ScannerDevice [--port N] [--sheets N] [--chart N|NAME]... [--sheet FRONT[:BACK]]...\n"
    "                     [--glass FILE] [--full-speed] [--display-png FILE] [--commands]\n"
    "                     [--fault LINE]...\n"
    "\n"
    "Plugs one simulated scanner into a USB port for every process of this user and serves it\n"
    "until SIGINT or SIGTERM. It prints one line when it is ready.\n"
    "\n"
    "Lines work the scanner as a person would; each is answered (\"pressed N\" for a key, else\n"
    "the line) or refused with a message naming it. They come from --fault at the start, from\n"
    "scannerctl through the control socket usbscanN.control in the runtime folder, and with\n"
    "--commands from the standard input (answers on the output, refusals on the errors):\n"
    "  press N|NAME       a key: its index (1-10, 12, 13) or start, up, down, power, Ez1-Ez3,\n"
    "                     a-e\n"
    "  press stop         the stop switch for one key poll (60 ms)\n"
    "  stop on|off        the stop switch held or let go\n"
    "  jam on|off         a paper jam; off also takes the sheet out of the path\n"
    "  cover open|close   the feeder's cover\n"
    "  unplug, plug       the cable\n"
    "  stall N            the next N bulk reads hang until the host cancels them\n"
    "  lamp dark|dead|ok  the lamp on but giving no light, drawing no current, or mended\n"
    "  carriage lock|free the carriage locked or free\n"
    "  double-feed        the next sheet picked takes the one under it along\n"
    "  feeder on|off      the feeder connected or not\n"
    "  sheets N           N more chart sheets into the tray\n"
    "  refeed N           chart sheet N back into the tray, under those there\n"
    "  tray               answers \"tray N\": the sheets left in the tray\n"
    "  empty              the tray emptied\n"
    "  chute open|close   the business-card chute\n"
    "A fault followed by @N (jam@2, cover open@3, stall 1@2, unplug@2, lamp dark@1,\n"
    "double-feed@2, press stop@2, carriage lock@1) comes when sheet N, counted from the\n"
    "device's start, enters the paper path.\n"
    "\n"
    "options:\n"
    "  --port N           the USB port, usbscanN (default 0)\n"
    "  --sheets N         the sheets loaded in the feeder when it starts (default 0, at\n"
    "                     most 100000)\n"
    "  --chart N          the test chart on the glass, and the number of the first chart\n"
    "                     sheet in the feeder (default 1)\n"
    "  --chart NAME       a named sheet into the feeder after the chart sheets, in order with\n"
    "                     --sheet; repeatable (names below)\n"
    "  --sheet F[:B]      a sheet with the PNG picture F on its front (and B on its back,\n"
    "                     else blank) into the feeder after the chart sheets; repeatable.\n"
    "                     Pictures are taken as 300 dpi; the sheet is as large as F\n"
    "  --glass FILE       the PNG picture on the glass (300 dpi) instead of the chart\n"
    "  --full-speed       a full-speed (USB 1.1) device instead of a high-speed one\n"
    "  --display-png FILE writes the picture of the scanner's display to FILE (a PNG four\n"
    "                     times its 160 x 32 dots) each time the host shows one\n"
    "  --commands         reads lines from its standard input (above)\n"
    "  --fault LINE       carries out LINE at the start, before the ready line (repeatable)\n"
    "  -h, --help         this text\n"
    "\n"
    "exit codes: 0 stopped, 1 cannot serve the port or read a picture, 2 bad command line\n";

// The named sheets' part of the help: each lies at the path's left edge on the black backing,
// and all but the blank and faint ones carry the marks of the next chart number (the chart
// sheets before them took theirs).
std::string NamedSheetsHelp() {
    std::string text =
        "\nnamed sheets (--chart NAME), on the feeder's black backing; all but the blank and\n"
        "faint ones carry the marks of the next chart number, after the chart sheets before "
        "them:\n";
    for (const tovex::sim::NamedSheetEntry& entry : tovex::sim::NamedSheetList()) {
        std::string name = "  " + std::string(entry.name);
        name.resize(std::max<std::size_t>(name.size() + 1, 21), ' ');
        text += name + entry.description + "\n";
    }
    return text;
}

// A command line the program cannot follow; the text names the option.
struct BadOption {
    std::string text;
};

bool ParseNumber(const char* text, unsigned limit, unsigned& value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || parsed > limit)
        return false;
    value = static_cast<unsigned>(parsed);
    return true;
}

// The options; BadOption for one it does not know or a value it cannot take. `help` is set
// for --help.
Options ParseOptions(int argc, char** argv, bool& help) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool takesValue = option == "--port" || option == "--sheets" ||
                                option == "--display-png" || option == "--chart" ||
                                option == "--sheet" || option == "--glass" || option == "--fault";
        if (takesValue && (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0))
            throw BadOption{option + " needs a value"};
        if (option == "-h" || option == "--help") {
            help = true;
        } else if (option == "--port") {
            if (!ParseNumber(argv[++i], tovex::platform::kUsbPortCount - 1, options.port))
                throw BadOption{"--port takes a port from 0 to " +
                                std::to_string(tovex::platform::kUsbPortCount - 1) + ", not " +
                                argv[i]};
        } else if (option == "--sheets") {
            if (!ParseNumber(argv[++i], 100000, options.settings.sheetsInFeeder))
                throw BadOption{"--sheets takes a number of sheets up to 100000, not " +
                                std::string(argv[i])};
        } else if (option == "--chart") {
            const std::string value = argv[++i];
            if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) {
                std::string error;
                if (!tovex::sim::MakeNamedSheet(value, 1, error))
                    throw BadOption{"--chart: " + error};
                options.sheets.push_back({"", "", value});
            } else if (!ParseNumber(value.c_str(), 1000000, options.settings.firstChart)) {
                throw BadOption{
                    "--chart takes a chart number up to 1000000 or a sheet's name, "
                    "not " +
                    value};
            }
        } else if (option == "--sheet") {
            const std::string files = argv[++i];
            const std::size_t colon = files.find(':');
            options.sheets.push_back({files.substr(0, colon),
                                      colon == std::string::npos ? "" : files.substr(colon + 1),
                                      ""});
            if (options.sheets.back().front.empty())
                throw BadOption{"--sheet needs a front picture"};
        } else if (option == "--glass") {
            options.glass = argv[++i];
        } else if (option == "--fault") {
            const std::string line = argv[++i];
            const tovex::sim::ControlParse parse = tovex::sim::ParseControlLine(line);
            if (!parse.line)
                throw BadOption{"--fault " + tovex::sim::RefusalText(line, parse.reason)};
            options.faults.push_back(line);
        } else if (option == "--commands") {
            options.commands = true;
        } else if (option == "--full-speed") {
            options.settings.highSpeed = false;
        } else if (option == "--display-png") {
            options.displayPng = argv[++i];
        } else {
            throw BadOption{"unknown option " + option};
        }
    }
    return options;
}

// Writes the picture under a temporary name beside `path` and renames it when complete, so that
// a viewer never reads half a picture.
void WriteDisplayPicture(const tovex::sim::DisplayPicture& picture, const std::string& path) {
    const std::string partial = path + ".part";
    if (!picture.WritePng(partial) || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "ScannerDevice: cannot write %s\n", path.c_str());
    }
}

// The cable of the scanner this program serves: unplugging stops the device server (open
// handles fail, opening fails), plugging in starts it again on the same port.
class ProgramCable final : public tovex::sim::ControlDesk::Cable {
public:
    explicit ProgramCable(tovex::sim::SimulatedScanner& scanner) : scanner_(scanner) {}
    void Unplug() override { scanner_.Unplug(); }
    bool Plug(std::string& error) override {
        if (scanner_.Replug())
            return true;
        error = tovex::base::SystemErrorText(GetLastError());
        return false;
    }

private:
    tovex::sim::SimulatedScanner& scanner_;
};

// One line of the standard input: the answer on the output, a refusal on the errors.
void Obey(tovex::sim::ControlDesk& desk, const std::string& line) {
    if (line.empty() || line == "\r")
        return;
    const tovex::sim::ControlAnswer answer = desk.Obey(line);
    if (answer.accepted)
        std::printf("%s\n", answer.text.c_str());
    else
        std::fprintf(stderr, "ScannerDevice: %s\n", answer.text.c_str());
    std::fflush(stdout);
}

// SIGINT and SIGTERM are blocked from the start, in every thread the device starts, and taken
// only by the wait below: a signal that comes early is kept for it, and none reaches a thread
// that would not end the wait.
sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &stopSignals, &previous);
    return previous;
}

// Says the device is ready and waits for SIGINT or SIGTERM, obeying the lines of the standard
// input meanwhile when `commands` is set, and pulling the cable when a scheduled unplug comes
// (`unplugDue` becomes readable). The stop signals are let through only inside the wait
// (ppoll), so that none is lost between a look at the flag and the wait.
void WaitForStop(const sigset_t& previous, unsigned readyPort, tovex::sim::ControlDesk& desk,
                 bool commands, int unplugDue) {
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::printf("ScannerDevice: \\\\.\\usbscan%u ready\n", readyPort);
    std::fflush(stdout);
    sigset_t waitMask = previous;
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    std::string input;
    bool reading = commands;
    while (stopRequested == 0) {
        pollfd watched[2] = {{unplugDue, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
        if (ppoll(watched, 2, nullptr, &waitMask) <= 0)
            continue;  // a signal: look at the stop request
        if (watched[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t taken = read(unplugDue, &count, sizeof(count));
            desk.FinishScheduledUnplug();
        }
        if (watched[1].revents == 0)
            continue;
        char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            reading = count < 0 && errno == EINTR;  // the input ended: wait for the signal
            continue;
        }
        input.append(bytes, static_cast<std::size_t>(count));
        for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
            Obey(desk, input.substr(0, end));
            input.erase(0, end + 1);
        }
    }
}

// A picture for the glass or a sheet; a file that cannot be read, is no PNG or is too large
// is refused with one line naming it.
struct BadPicture {
    std::string text;
};

std::shared_ptr<tovex::sim::PictureSheet> LoadPicture(const std::string& path) {
    std::string error;
    auto picture = tovex::sim::PictureSheet::Load(path, error);
    if (!picture)
        throw BadPicture{error};
    return picture;
}

int Serve(const Options& options) {
    const sigset_t previous = BlockStopSignals();
    // One heap for every thread: the device server's threads come and go (a worker for each
    // transfer at once, a watcher for each transfer that waits, all of them anew at a replug)
    // and each bulk answer is a piece as large as the host's read. With a heap for each thread
    // the allocator kept such pieces in every heap a thread had used, and a long soak with
    // unplugs gained a heap of about 2 MB now and then (ScannerDevice 15.8 MB at sheet 100,
    // 19.5 MB from sheet 450 on); the controller takes one transfer at a time, so the threads
    // do not wait on the one heap.
    mallopt(M_ARENA_MAX, 1);
    // No one reads this scanner's traffic log (it is how a test in the scanner's own process
    // sees the wire), so it keeps none: a scanner the user keeps running for thousands of
    // sheets would otherwise hold the last 100,000 transfers, several megabytes churned through
    // at every sheet.
    tovex::sim::ScannerSettings settings = options.settings;
    settings.trafficKept = 0;
    tovex::sim::SimulatedScanner scanner(settings);
    try {
        // A named sheet carries the next chart number, after the chart sheets before it.
        for (const Options::LaterSheet& sheet : options.sheets) {
            if (!sheet.name.empty()) {
                scanner.Controller().LoadNumberedSheet([&sheet](unsigned number) {
                    std::string error;  // the name was taken when the options were read
                    return *tovex::sim::MakeNamedSheet(sheet.name, number, error);
                });
                continue;
            }
            auto frontPicture = LoadPicture(sheet.front);
            auto backPicture = sheet.back.empty() ? nullptr : LoadPicture(sheet.back);
            scanner.Controller().LoadSheet(
                tovex::sim::Sheet::Pictures(std::move(frontPicture), std::move(backPicture)));
        }
        if (!options.glass.empty())
            scanner.Controller().SetGlass(LoadPicture(options.glass));
    } catch (const BadPicture& bad) {
        std::fprintf(stderr, "ScannerDevice: %s\n", bad.text.c_str());
        return 1;
    }
    if (!options.displayPng.empty()) {
        const std::string path = options.displayPng;
        scanner.Controller().OnDisplayChanged([path](const tovex::sim::DisplayPicture& picture) {
            WriteDisplayPicture(picture, path);
        });
    }
    if (!scanner.PlugIn(options.port, tovex::sim::SimulatedScanner::Reach::AllProcesses)) {
        const DWORD error = GetLastError();
        const std::string text = tovex::base::SystemErrorText(error);
        // Already there: another ScannerDevice (or another program) serves the port.
        const char* hint = error == ERROR_ALREADY_EXISTS ? "; another program serves it" : "";
        std::fprintf(stderr, "ScannerDevice: cannot serve usbscan%u: %s (error %u)%s\n",
                     options.port, text.empty() ? "unknown error" : text.c_str(),
                     static_cast<unsigned>(error), hint);
        return 1;
    }
    // A scheduled unplug comes on a transfer's thread, which cannot stop the server it runs
    // on: it wakes the main thread, which pulls the cable.
    const int unplugDue = eventfd(0, EFD_CLOEXEC);
    scanner.Controller().OnUnplugDue([unplugDue] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(unplugDue, &one, sizeof(one));
    });
    ProgramCable cable(scanner);
    tovex::sim::ControlDesk desk(scanner.Controller(), &cable);
    for (const std::string& line : options.faults) {
        const tovex::sim::ControlAnswer answer = desk.Obey(line);
        if (!answer.accepted) {
            std::fprintf(stderr, "ScannerDevice: --fault %s\n", answer.text.c_str());
            return 2;
        }
    }
    std::string error;
    auto control = tovex::sim::ControlSocket::Start(
        options.port, [&desk](std::string_view line) { return desk.Obey(line); }, error);
    if (!control) {
        std::fprintf(stderr, "ScannerDevice: cannot serve the control socket: %s\n", error.c_str());
        return 1;
    }
    WaitForStop(previous, options.port, desk, options.commands, unplugDue);
    control.reset();
    scanner.Controller().OnUnplugDue(nullptr);
    close(unplugDue);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    try {
        options = ParseOptions(argc, argv, help);
    } catch (const BadOption& bad) {
        std::fprintf(stderr, "ScannerDevice: %s (ScannerDevice --help lists the options)\n",
                     bad.text.c_str());
        return 2;
    }
    if (help) {
        std::fputs(Usage, stdout);
        std::fputs(NamedSheetsHelp().c_str(), stdout);
        return 0;
    }
    try {
        return Serve(options);
    } catch (const std::exception& error) {
        // A runtime folder that is not private, a machine folder that is a file: one line.
        std::fprintf(stderr, "ScannerDevice: %s\n", error.what());
        return 1;
    }
}
