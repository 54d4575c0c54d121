// lldtool: works a scanner through the low-level driver library the way its callers do. It
// loads KLDV3150.dll.org (or, with --library, another library such as the wrapper
// KLDV3150.dll) by name, binds the exports it needs by name, and talks to the scanner
// at \\.\usbscanN (a running ScannerDevice, say) or to a simulated scanner of its own
// (--simulate). --help describes the commands; a failure is one line on stderr with the
// export and its status and exit code 1, a bad command line exit code 2.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KLDV3150.h"
#include "LLDRecords.h"
#include "LLDStatusText.h"
#include "SimulatedScanner.h"
#include "tovex/SystemErrorText.h"
#include "windows.h"

namespace {

// main prints this text whole for -h and --help. The defaults and limits it quotes are repeated by
// hand from the initialisers in Options, the ranges in ParseCommandLine and the fallbacks in Run
// and WatchKeys, so a change on either side needs the same change on the other.
const char* const Usage =
    "usage: lldtool [--library NAME] [--port N | --simulate] COMMAND [ARGUMENT]\n"
    "       lldtool [--library NAME] [--port N | --simulate] scan\n"
    "               [--source flatbed|feeder|duplex] [--mode bw|grey|colour] [--dpi N]\n"
    "               [--area L,T,W,H] --output FILE.png\n"
    "       lldtool [--library NAME] [--port N | --simulate] calibrate\n"
    "               [--source flatbed|feeder] [--mode bw|grey|colour] [--dpi N]\n"
    "\n"
    "Works the scanner through KLDV3150.dll.org, loaded by name as its callers load it.\n"
    "\n"
    "options:\n"
    "  --library NAME the library to load instead, such as the wrapper KLDV3150.dll\n"
    "  --port N       the scanner at \\\\.\\usbscanN (default 0), such as a running ScannerDevice\n"
    "  --simulate     a simulated scanner in this program instead\n"
    "  --press N      with --simulate and keys: press key N (1-10, 12, 13) first\n"
    "  --seconds S    with keys: how long to watch the keys (default 10)\n"
    "  --count N      with keys: stop after N presses\n"
    "  --cycles N     with heatrun: how many cycles (default 1)\n"
    "  --source S     with scan: flatbed (default), feeder or duplex; with calibrate:\n"
    "                 flatbed (default) or feeder\n"
    "  --mode M       with scan and calibrate: bw, grey or colour (default)\n"
    "  --dpi N        with scan and calibrate: resolution (default 150)\n"
    "  --area L,T,W,H with scan: left, top, width, length in 1/1200 inch\n"
    "                 (default: letter width, 1 inch long from the top-left corner)\n"
    "  --output FILE  with scan: the PNG to write; duplex writes FILE-front.png and\n"
    "                 FILE-back.png (FILE without .png)\n"
    "  -h, --help     this text\n"
    "\n"
    "commands:\n"
    "  init           initialise the scanner: power-on values, lamp, carriage to its lock\n"
    "  status         the status byte, the sensors, the lamp and the power settings\n"
    "  adf            the feeder: document set and whether a document is there\n"
    "  keys           print each key press as \"key N\"\n"
    "  show FILE.png  show a 160 x 32 picture on the display (dark pixels become dots)\n"
    "  backlight on|off\n"
    "  standby N      lamp stand-by minutes, 0 to 60 (255: the lamp stays on)\n"
    "  lamp on|off\n"
    "  heatrun        shuttle the carriage of every scanner found (\\\\.\\usbscan0-4) for\n"
    "                 --cycles cycles, then report how it ended\n"
    "  scan           read a page and write it as PNG (with --simulate the feeder holds one\n"
    "                 chart sheet)\n"
    "  calibrate      calibrate for a scan of --source, --mode and --dpi; print the edges\n"
    "                 found and the shading file written\n";

// The count TestScanner op 0 carries: c x 256 + d with bytes c and d.
constexpr unsigned kMostHeatRunCycles = 0xFFFF;

// Thrown for something the user typed, both while parsing and later from WatchKeys and Run. main
// prints the text with a pointer to --help and exits with 2, so the text need not mention help
// itself.
struct BadCommandLine {
    std::string text;
};

// A call into the library that failed, with its status.
struct Failed {
    // The whole message as the user sees it: main puts the program name in front and adds nothing
    // else, so the thrower has to name the export or file concerned.
    std::string text;
};

// The command line after parsing. An optional field tells "not given" from a given value, which
// lets ParseCommandLine refuse --press and --cycles with the wrong command and lets the command
// itself pick the fallback. Fields a command does not use are left at their defaults or as typed.
struct Options {
    std::string library = kldv3150::kLibraryName;
    unsigned port = 0;
    bool simulate = false;
    std::optional<unsigned> press;
    unsigned seconds = 10;
    std::optional<unsigned> count;
    std::optional<unsigned> cycles;
    std::string command;
    std::string argument;
    // scan
    std::string source = "flatbed";
    std::string mode = "colour";
    unsigned dpi = 150;
    // Left, top, width and length in 1/1200 inch: 10200 / 1200 is 8.5 inches of width and 1200 /
    // 1200 is 1 inch of length.
    std::array<unsigned, 4> area{0, 0, 10200, 1200};
    std::string output;
};

// A number from `least` to `limit`, digits only.
unsigned Number(const std::string& text, unsigned least, unsigned limit, const char* what) {
    char* end = nullptr;
    // strtoul also takes signs and leading blanks and would turn "-1" into a huge number, so the
    // text is checked for digits as well. A number too long for unsigned long comes back as the
    // largest value and falls to the limit test.
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' ||
        value < least || value > limit)
        throw BadCommandLine{std::string(what) + " must be a number from " + std::to_string(least) +
                             " to " + std::to_string(limit)};
    // The value is no greater than `limit`, itself an unsigned, so the cast loses nothing.
    return static_cast<unsigned>(value);
}

// Stand-by minutes: 0 to 60, or 255 (the lamp stays on).
constexpr unsigned kMostStandbyMinutes = 60;
constexpr unsigned kLampStaysOn = 255;

// Used twice on the same text: ParseCommandLine calls it for the exception alone, Run for the
// value. 255 is matched as text before the range test, so "255" passes, while "61" and "0255" are
// refused.
unsigned StandbyMinutes(const std::string& text) {
    if (text == std::to_string(kLampStaysOn))
        return kLampStaysOn;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || *end != '\0' ||
        value > kMostStandbyMinutes)
        throw BadCommandLine{"standby takes minutes from 0 to 60, or 255 (the lamp stays on)"};
    return static_cast<unsigned>(value);
}

// Splits "L,T,W,H" at its commas and lets Number check each piece, so an empty piece as in
// "0,,10,10" is refused too.
std::array<unsigned, 4> Area(const std::string& text) {
    std::array<unsigned, 4> area{};
    std::size_t start = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::size_t end = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not; the two
        // sides are equal exactly when that is broken. "1,2,3" fails at i = 2, where no comma is
        // found, and "1,2,3,4,5" at i = 3, where one is.
        if ((i < 3) == (end == std::string::npos))
            throw BadCommandLine{"--area takes four numbers: L,T,W,H"};
        // The limit of 60000 keeps the value within the 16-bit fields that Scan casts it to. For
        // the last number `end` is npos, and substr cuts the oversized count down to the rest of
        // the text.
        area[i] = Number(text.substr(start, end - start), 0, 60000, "--area");
        start = end + 1;
    }
    return area;
}

// Throws for any other word, including "ON", so it serves ParseCommandLine as a check and Run as
// the conversion.
bool OnOff(const std::string& text) {
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    throw BadCommandLine{"say on or off, not " + text};
}

// Turns the arguments into Options and refuses what it can before the library is loaded or a
// scanner touched. Words that are not options are collected first and interpreted after the loop,
// so options may stand before or after the command, and a repeated option keeps its last value.
Options ParseCommandLine(int argc, char** argv) {
    Options options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Takes the word after the current option and moves `i` past it, which is why `i` is
        // captured by reference: otherwise the loop would read the value again as a word of its
        // own. The value is taken as it stands, even if it begins with a dash.
        auto next = [&](const char* what) {
            if (i + 1 >= argc)
                throw BadCommandLine{word + " needs " + what};
            return std::string(argv[++i]);
        };
        // The test for unknown options comes last in this chain, so a new option has to be added
        // ahead of it. A lone "-" is not treated as an option and lands among the words.
        if (word == "--library")
            options.library = next("a library name");
        else if (word == "--cycles")
            options.cycles = Number(next("a number of cycles"), 0, kMostHeatRunCycles, "--cycles");
        else if (word == "--port")
            options.port = Number(next("a port number"), 0, 127, "--port");
        else if (word == "--simulate")
            options.simulate = true;
        else if (word == "--press")
            options.press = Number(next("a key number"), 1, 13, "--press");
        else if (word == "--count")
            options.count = Number(next("a number of presses"), 1, 1000, "--count");
        else if (word == "--source")
            options.source = next("flatbed, feeder or duplex");
        else if (word == "--mode")
            options.mode = next("bw, grey or colour");
        else if (word == "--dpi")
            options.dpi = Number(next("a resolution"), 1, 1200, "--dpi");
        else if (word == "--area")
            options.area = Area(next("L,T,W,H"));
        else if (word == "--output")
            options.output = next("a file name");
        else if (word == "--seconds")
            options.seconds = Number(next("a number of seconds"), 0, 86400, "--seconds");
        else if (word.size() > 1 && word[0] == '-')
            throw BadCommandLine{"unknown option " + word};
        else
            words.push_back(word);
    }
    // What remains is the command and at most one argument; the checks below rely on words[0]
    // being there.
    if (words.empty())
        throw BadCommandLine{"no command"};
    if (words.size() > 2)
        throw BadCommandLine{"too many arguments"};
    options.command = words[0];
    if (words.size() == 2)
        options.argument = words[1];
    // Commands listed here must have an argument and the others must not. This is tested before
    // the command is looked up, so an unknown command followed by a word is reported as taking no
    // argument.
    const bool needsArgument = options.command == "show" || options.command == "backlight" ||
                               options.command == "standby" || options.command == "lamp";
    if (needsArgument && options.argument.empty())
        throw BadCommandLine{options.command + " needs an argument"};
    if (!needsArgument && !options.argument.empty())
        throw BadCommandLine{options.command + " takes no argument"};
    // A new command needs an entry here, a branch in Run and, if it takes an argument, a place in
    // needsArgument above.
    static const char* const kCommands[] = {"init",    "status",    "adf",      "keys",
                                            "show",    "backlight", "standby",  "lamp",
                                            "heatrun", "scan",      "calibrate"};
    bool known = false;
    for (const char* command : kCommands)
        known = known || options.command == command;
    if (!known)
        throw BadCommandLine{"unknown command " + options.command};
    // The result is dropped; the call is there for its exception, so that a wrong word ends the
    // program before the scanner is opened.
    if (options.command == "lamp" || options.command == "backlight")
        OnOff(options.argument);
    if (options.command == "standby")
        StandbyMinutes(options.argument);
    // --source and --mode are stored unchecked in the loop because the allowed values depend on
    // the command. Scan relies on this check: its conditional expressions take any other source
    // for duplex and any other mode for colour.
    if (options.command == "scan") {
        if (options.output.empty())
            throw BadCommandLine{"scan needs --output"};
        if (options.source != "flatbed" && options.source != "feeder" && options.source != "duplex")
            throw BadCommandLine{"--source is flatbed, feeder or duplex"};
        if (options.mode != "bw" && options.mode != "grey" && options.mode != "colour")
            throw BadCommandLine{"--mode is bw, grey or colour"};
    }
    // Duplex is left out here because Calibrate knows two sources and would treat any word but
    // "flatbed" as the feeder.
    if (options.command == "calibrate") {
        if (options.source != "flatbed" && options.source != "feeder")
            throw BadCommandLine{"calibrate's --source is flatbed or feeder"};
        if (options.mode != "bw" && options.mode != "grey" && options.mode != "colour")
            throw BadCommandLine{"--mode is bw, grey or colour"};
    }
    // A press needs the simulated scanner's controller, and WatchKeys is the one place that reads
    // the option.
    if (options.press && (!options.simulate || options.command != "keys"))
        throw BadCommandLine{"--press works with --simulate and keys only"};
    if (options.cycles && options.command != "heatrun")
        throw BadCommandLine{"--cycles works with heatrun only"};
    return options;
}

// The system's text of a Windows error, its "%1" filled with `name`.
std::string SystemText(DWORD error, const std::string& name) {
    const std::string text = tovex::base::SystemErrorText(error, name);
    // An error the system has no text for still gives a readable message; the constructor of
    // Library adds the number after it.
    return text.empty() ? "unknown error" : text;
}

// The library, loaded by name, and the exports bound as a caller binds them.
class Library {
public:
    // Owns the module for the life of the object. If loading fails the constructor throws, so the
    // destructor does not run and never sees a null module.
    explicit Library(const std::string& name) : module_(LoadLibraryA(name.c_str())) {
        if (module_ == nullptr) {
            // Read before anything else is called, since building the message could itself change
            // the thread's last error.
            const DWORD error = GetLastError();
            throw Failed{"cannot load " + name + ": " + SystemText(error, name) + " (error " +
                         std::to_string(error) + ")"};
        }
    }
    // Ends the driver when the library has the export (a library without it was refused when
    // a command bound what it needs; a destructor never throws).
    ~Library() {
        // The driver has to be ended while its code is still mapped, hence before FreeLibrary.
        // This also runs when a command leaves by an exception, so the commands do not call
        // TerminateDriver themselves.
        if (const FARPROC terminate = GetProcAddress(module_, "TerminateDriver"))
            reinterpret_cast<kldv3150::NoArgumentProc>(reinterpret_cast<void*>(terminate))();
        FreeLibrary(module_);
    }
    // A copy would hold the same module handle, and both destructors would end the driver and free
    // the library.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Looks the export up by name on every call and returns it as `Proc`. Nothing checks that type
    // against the export: a wrong signature or calling convention compiles and goes wrong at the
    // call. The pointer is valid only as long as this Library lives.
    template <class Proc>
    Proc Bind(const char* name) {
        const FARPROC address = GetProcAddress(module_, name);
        if (address == nullptr)
            throw Failed{std::string("the library has no export ") + name};
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
    }

    // Throws when the export returned 0, naming it and the status it left.
    void Check(const char* name, int result) {
        // Any value but 0 counts as success, so an export with several good results, such as
        // DuplexReadScan with its 2 and 3, can go through here as well.
        if (result != 0)
            return;
        // The export has already run when Check is entered, because its result is an argument, so
        // this reads the status straight after it. The result of this call is not looked at; if it
        // writes nothing, status 0 is what gets reported.
        BYTE status = 0;
        Bind<kldv3150::RecordProc>("GetScannerStatus")(&status);
        throw Failed{std::string(name) + " failed, status " + tovex::lld::LLDStatusText(status)};
    }

private:
    // Not null once the constructor has finished.
    HMODULE module_;
};

// The key index a button record carries, 0 for none.
unsigned KeyOf(const BYTE (&info)[tovex::lld::LLDButtonInfo::kSize]) {
    // Works backwards: it lets LLDButtonInfo build the record for every key in turn and returns
    // the key whose record equals `info` in all bytes. The layout thus stays in LLDButtonInfo
    // alone. `info` is a reference to an array, so sizeof gives the full record size and not that
    // of a pointer.
    for (unsigned key = 1; key <= 13; ++key) {
        BYTE expected[tovex::lld::LLDButtonInfo::kSize];
        tovex::lld::LLDButtonInfo::Fill(expected, key);
        if (std::memcmp(expected, info, sizeof info) == 0)
            return key;
    }
    return 0;
}

// A 160 x 32 PNG as a display record: pixels darker than mid-grey become dots.
std::vector<BYTE> PictureRecord(const std::string& file) {
    // libpng's simplified interface needs a zeroed structure with the version set. The first call
    // reads the header, the second delivers the pixels in the format chosen between them.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        throw Failed{"cannot read " + file + ": " + image.message};
    // The size is checked before the pixels are read because the loops below use 160 and 32 as
    // fixed bounds.
    if (image.width != 160 || image.height != 32) {
        // Between the two libpng calls the image holds memory that finishing the read would
        // release; leaving early, we release it here.
        png_image_free(&image);
        throw Failed{file + " is not 160 x 32 pixels"};
    }
    // libpng converts whatever the file holds to one grey byte per pixel, so the buffer is 160 x
    // 32 = 5120 bytes and pixel (x, y) is at y * 160 + x.
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr))
        throw Failed{"cannot read " + file + ": " + image.message};
    // The record starts as all zeros, so the header bytes not set below stay 0 and a light pixel
    // needs no write.
    std::vector<BYTE> record(tovex::lld::LLDBitmapData::kSize, 0);
    record[0] = 1;
    record[1] = 1;
    record[4] = 0xA0;
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 160; ++x) {
            // Grey 127 makes a dot, 128 does not. The leftmost pixel of a byte is its highest bit:
            // x = 10 goes into byte 10 / 8 = 1 of the row with the mask 0x80 >> 2 = 0x20.
            if (grey[y * 160 + x] < 128)
                record[tovex::lld::LLDBitmapData::kHeaderBytes +
                       y * tovex::lld::LLDBitmapData::kRowBytes + x / 8] |=
                    static_cast<BYTE>(0x80u >> (x % 8));
        }
    }
    return record;
}

// Queries the driver one export at a time and prints as it goes. A query that fails throws out of
// the function, so the lines printed before it remain on the screen. The driver must be
// initialised, which Run does before calling here.
void PrintStatus(Library& library) {
    BYTE status = 0;
    library.Check("GetScannerStatus",
                  library.Bind<kldv3150::RecordProc>("GetScannerStatus")(&status));
    BYTE sensors = 0;
    library.Check("GetSensorStatus",
                  library.Bind<kldv3150::RecordProc>("GetSensorStatus")(&sensors));
    namespace bits = tovex::lld::sensor_byte;
    std::printf("status: %s\n", tovex::lld::LLDStatusText(status).c_str());
    // This bit and the next are set when there is no sheet, so "no" stands first; the bits after
    // them read the other way round.
    std::printf("sheet at sensor B: %s\n", sensors & bits::kNoSheetAtSensorB ? "no" : "yes");
    std::printf("sheets in the feeder: %s\n", sensors & bits::kNoSheetAtSensorA ? "no" : "yes");
    std::printf("document set: %s\n", sensors & bits::kDocumentSet ? "yes" : "no");
    std::printf("card chute: %s\n", sensors & bits::kSecondPathOpen ? "open" : "closed");
    std::printf("carriage at home: %s\n", sensors & bits::kCarriageAtHome ? "yes" : "no");
    // The result is the lamp's state itself. It does not go through Check, which would take 0, a
    // lamp that is off, for a failure.
    const int lamp = library.Bind<kldv3150::TestScannerProc>("TestScanner")(6, 0, 0, 0);
    std::printf("lamp: %s\n", lamp != 0 ? "on" : "off");
    BYTE powerOn = 0;
    library.Check("GetUsbPowerOnStatus",
                  library.Bind<kldv3150::RecordProc>("GetUsbPowerOnStatus")(&powerOn));
    std::printf("power on with the PC: %s\n", powerOn != 0 ? "yes" : "no");
    BYTE scanParam[tovex::lld::LLDScanParam::kSize] = {};
    library.Check("GetScanParameter",
                  library.Bind<kldv3150::RecordProc>("GetScanParameter")(scanParam));
    std::printf("automatic power-off: %s\n", scanParam[tovex::lld::LLDScanParam::kFlagsOffset] & 1
                                                 ? "supported"
                                                 : "not supported");
}

// Polls the driver for key presses until the time is up or enough have been seen. `scanner` is
// null unless --simulate was given. The simulated press is made before the first poll, and a key
// the controller refuses is reported as a bad command line.
void WatchKeys(Library& library, const Options& options, tovex::sim::SimulatedScanner* scanner) {
    if (options.press && scanner != nullptr && !scanner->Controller().PressKey(*options.press))
        throw BadCommandLine{"key " + std::to_string(*options.press) + " cannot be pressed"};
    const auto read = library.Bind<kldv3150::RecordProc>("ReadPushButton");
    // The press we made ends the watch once it has come through.
    const unsigned wanted = options.count.value_or(options.press ? 1 : 0);
    unsigned seen = 0;
    constexpr DWORD kInterval = 100;
    // Counts the sleeps alone, not the time the calls take: 10 seconds are 100 polls, and 0
    // seconds end the watch without a single one. The largest --seconds, 86400, gives 86,400,000,
    // which fits an unsigned.
    for (unsigned waited = 0; waited < options.seconds * 1000; waited += kInterval) {
        Sleep(kInterval);
        // Cleared for each poll, so a press left in the buffer from the last round cannot be
        // counted again.
        BYTE info[tovex::lld::LLDButtonInfo::kSize] = {};
        library.Check("ReadPushButton", read(info));
        if (const unsigned key = KeyOf(info)) {
            std::printf("key %u\n", key);
            // Output to a pipe or file is buffered; flushing lets a program that reads it see the
            // key at once.
            std::fflush(stdout);
            if (++seen == wanted)
                return;
        }
    }
}

// The heat-run test through TestScanner op 0, followed until its thread ends.
void HeatRun(Library& library, unsigned cycles) {
    // Run calls this without FindScannerEx or InitializeDriver before it, so nothing here may
    // depend on an open scanner.
    const auto testScanner = library.Bind<kldv3150::TestScannerProc>("TestScanner");
    const auto state = library.Bind<kldv3150::NoArgumentProc>("TovexHeatRunState");
    if (state() == 2)
        testScanner(0, 0, 0, 0);  // a finished test is reset first
    // The count travels as two bytes, high byte first: 300 cycles become 1 and 44, as 1 x 256 + 44
    // = 300. kMostHeatRunCycles is the largest count that fits.
    library.Check("TestScanner", testScanner(0, 0, static_cast<BYTE>(cycles >> 8),
                                             static_cast<BYTE>(cycles & 0xFF)));
    std::printf("heat-run started: %u cycle%s\n", cycles, cycles == 1 ? "" : "s");
    std::fflush(stdout);
    constexpr DWORD kInterval = 100;
    // The test runs on a thread inside the library, so returning early would let the Library
    // destructor end the driver and unload the code under it.
    while ((state() & kldv3150::kHeatRunThreadRuns) != 0)
        Sleep(kInterval);
    // Read again after the thread has ended: state 2 is a test that ran to its end, any other
    // value one that stopped before.
    std::printf("heat-run %s\n", state() == 2 ? "finished" : "stopped");
}

// A page as 8-bit PNG: colour as RGB, grey as grey (16-bit samples by their high byte), 1 bit
// as black and white. Lines are `lineBytes` apart, as the device delivers them (a 1-bit line is
// padded to whole bytes).
void WritePng(const std::string& file, const std::vector<BYTE>& page, unsigned bits,
              std::uint32_t pixels, std::uint32_t lineBytes, std::uint32_t lines) {
    // 24 and 48 bits are three samples per pixel, the smaller depths one. `page` must hold at
    // least `lines` x `lineBytes` bytes, and `lineBytes` must cover `pixels`; Scan sees to both.
    const unsigned channels = bits >= 24 ? 3 : 1;
    std::vector<png_byte> out(std::size_t{pixels} * channels * lines);
    for (std::uint32_t y = 0; y < lines; ++y) {
        // Source and target rows have different lengths: the source advances by `lineBytes` with
        // its padding, the target is packed. The products are made in size_t so that a large page
        // does not overflow 32 bits.
        const BYTE* line = page.data() + std::size_t{y} * lineBytes;
        png_byte* row = out.data() + std::size_t{y} * pixels * channels;
        for (std::uint32_t x = 0; x < pixels; ++x) {
            for (unsigned k = 0; k < channels; ++k) {
                const std::size_t sample = std::size_t{x} * channels + k;
                switch (bits) {
                    case 1:
                        // The highest bit is the leftmost pixel and a set bit is black: x = 10
                        // tests mask 0x20 of byte 1 and writes 0 if it is set, 255 if not.
                        row[sample] = (line[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
                        break;
                    case 8:
                    case 24:
                        row[sample] = line[sample];
                        break;
                    default:  // 16 and 48: little-endian samples
                        // The second byte of a little-endian sample is its high one: 0x1234 is
                        // stored as 34 12, and 0x12 is kept.
                        row[sample] = line[2 * sample + 1];
                        break;
                }
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pixels;
    image.height = lines;
    image.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    // The row stride of 0 tells libpng that the rows are packed, as `out` is. A page without lines
    // is refused here and ends as Failed.
    if (!png_image_write_to_file(&image, file.c_str(), 0, out.data(), 0, nullptr))
        throw Failed{"cannot write " + file + ": " + image.message};
}

// SetScanParameter, StartScanEx, GetDataStatus, ReadScan or DuplexReadScan until status 112
// (or the page's lines), StopScanEx: as the virtual scanner reads a page.
void Scan(Library& library, const Options& options) {
    library.Check("InitializeScanner",
                  library.Bind<kldv3150::NoArgumentProc>("InitializeScanner")());
    // The depth steers the rest: the mode and source fields below, the width limit and the
    // conversion in WritePng.
    const unsigned bits = options.mode == "bw" ? 1 : options.mode == "grey" ? 8 : 24;
    tovex::lld::LLDScanParam param;
    param.xResolution = static_cast<std::uint16_t>(options.dpi);
    param.yResolution = static_cast<std::uint16_t>(options.dpi);
    // The casts to 16 bits lose nothing, since Area allows at most 60000 and --dpi at most 1200.
    param.left = static_cast<std::uint16_t>(options.area[0]);
    param.top = static_cast<std::uint16_t>(options.area[1]);
    param.width = static_cast<std::uint16_t>(options.area[2]);
    param.length = static_cast<std::uint16_t>(options.area[3]);
    // Grey has a scan mode of its own; black and white and colour share mode 0 and differ in
    // bitsPerPixel.
    param.scanMode = bits == 8 ? 2 : 0;
    param.source = options.source == "flatbed" ? 0 : options.source == "feeder" ? 1 : 3;
    param.bitsPerPixel = static_cast<std::uint8_t>(bits);
    BYTE record[tovex::lld::LLDScanParam::kSize] = {};
    param.Write(record);
    library.Check("SetScanParameter",
                  library.Bind<kldv3150::RecordProc>("SetScanParameter")(record));
    BYTE direction[2] = {0, 0};
    library.Check("StartScanEx", library.Bind<kldv3150::RecordProc>("StartScanEx")(direction));
    BYTE statusRecord[tovex::lld::LLDDataStatus::kSize] = {};
    // Asked after the scan has started: the bytes per line and the line count given here size the
    // buffers and bound the loops below.
    library.Check("GetDataStatus",
                  library.Bind<kldv3150::RecordProc>("GetDataStatus")(statusRecord));
    const tovex::lld::LLDDataStatus size = tovex::lld::LLDDataStatus::Read(statusRecord);
    // Fetches the status after a read that succeeded, to find the end of the sheet. Its own result
    // is not checked; the value stays 0 then, which does not end the loop.
    auto status = [&] {
        BYTE value = 0;
        library.Bind<kldv3150::RecordProc>("GetScannerStatus")(&value);
        return value;
    };
    constexpr BYTE kEndOfSheet = 112;
    const bool duplex = options.source == "duplex";
    // 1/1200 inch to pixels: 10200 x 150 / 1200 = 1275. The largest product, 60000 x 1200, fits 32
    // bits.
    std::uint32_t pixels = param.width * options.dpi / 1200;
    std::vector<BYTE> front;
    std::vector<BYTE> back;
    if (!duplex) {
        const auto read = library.Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan");
        // Flatbed pages many lines a call; feeder pages a line a call, since only the status
        // tells where the sheet ended.
        const std::uint32_t perCall = options.source == "flatbed" ? 64 : 1;
        std::vector<BYTE> lines(std::size_t{size.bytesPerLine} * perCall);
        // The flatbed's lines at the asked resolution (at 75 dpi the scanner reads twice them).
        const std::uint32_t pageLines =
            options.source == "flatbed"
                ? std::min<std::uint32_t>(size.lines, param.length * options.dpi / 1200)
                : size.lines;
        // The last call asks for what is left: 150 flatbed lines are read as 64, 64 and 22.
        for (std::uint32_t y = 0; y < pageLines; y += perCall) {
            const std::uint32_t count = std::min(perCall, pageLines - y);
            library.Check("ReadScan",
                          read(0, lines.data(), static_cast<int>(count * size.bytesPerLine)));
            // Copies just the lines of this call; after a short last block the rest of the buffer
            // still holds lines of the call before.
            front.insert(front.end(), lines.begin(),
                         lines.begin() + std::size_t{count} * size.bytesPerLine);
            // Tested after the lines are stored, so those that came with the end-of-sheet status
            // are part of the page.
            if (status() == kEndOfSheet)
                break;
        }
    } else {
        const auto read = library.Bind<int(WINAPI*)(int, BYTE*, int, BYTE*)>("DuplexReadScan");
        // A duplex line covers both sides, so each side gets half of its bytes.
        const std::uint32_t side = size.bytesPerLine / 2;
        std::vector<BYTE> frontLine(side);
        std::vector<BYTE> backLine(side);
        for (std::uint32_t y = 0; y < size.lines; ++y) {
            const int result = read(0, frontLine.data(), static_cast<int>(side), backLine.data());
            library.Check("DuplexReadScan", result);
            // Result 2 brings no front line and result 3 no back line; any other result but 0,
            // which Check has thrown for, brings both. The two sides can therefore end up with
            // different numbers of lines.
            if (result != 2)
                front.insert(front.end(), frontLine.begin(), frontLine.end());
            if (result != 3)
                back.insert(back.end(), backLine.begin(), backLine.end());
            if (status() == kEndOfSheet)
                break;
        }
    }
    library.Check("StopScanEx", library.Bind<kldv3150::RecordProc>("StopScanEx")(direction));
    const std::uint32_t lineBytes = duplex ? size.bytesPerLine / 2 : size.bytesPerLine;
    // Must come before the divisions by `lineBytes` below.
    if (lineBytes == 0)
        throw Failed{"GetDataStatus gave no bytes per line"};
    // The page is as wide as the device's lines hold, at most.
    pixels = std::min<std::uint32_t>(pixels, lineBytes * 8 / bits);
    if (!duplex) {
        // The height comes from the bytes collected, not from the announced line count, as the
        // sheet may have ended earlier.
        WritePng(options.output, front, bits, pixels, lineBytes,
                 static_cast<std::uint32_t>(front.size() / lineBytes));
        std::printf("%s: %u x %zu\n", options.output.c_str(), pixels, front.size() / lineBytes);
        return;
    }
    std::string base = options.output;
    // "page.png" becomes "page-front.png" and "page-back.png". The comparison is case-sensitive,
    // so "page.PNG" keeps its ending and becomes "page.PNG-front.png".
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0)
        base.resize(base.size() - 4);
    WritePng(base + "-front.png", front, bits, pixels, lineBytes,
             static_cast<std::uint32_t>(front.size() / lineBytes));
    WritePng(base + "-back.png", back, bits, pixels, lineBytes,
             static_cast<std::uint32_t>(back.size() / lineBytes));
    std::printf("%s-front.png: %u x %zu\n%s-back.png: %u x %zu\n", base.c_str(), pixels,
                front.size() / lineBytes, base.c_str(), pixels, back.size() / lineBytes);
}

// The shading file written last in the user's temporary folder: its name, size and the edges
// its header holds.
void ReportShadingFile() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; in
    // neither case does `folder` hold a usable path.
    if (length == 0 || length >= MAX_PATH)
        throw Failed{"no temporary folder"};
    std::string path(folder, length);
    if (path.back() != '\\')
        path += '\\';
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA((path + "VKX5150*.shd").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        throw Failed{"no shading file was written"};
    WIN32_FIND_DATAA newest = found;
    // A FILETIME is one 64-bit number in two halves, so the low half decides only when the high
    // halves are equal.
    auto later = [](const FILETIME& a, const FILETIME& b) {
        return a.dwHighDateTime != b.dwHighDateTime ? a.dwHighDateTime > b.dwHighDateTime
                                                    : a.dwLowDateTime > b.dwLowDateTime;
    };
    while (FindNextFileA(find, &found)) {
        // Strictly later, so of two files with the same time the one found first stays.
        if (later(found.ftLastWriteTime, newest.ftLastWriteTime))
            newest = found;
    }
    FindClose(find);
    const std::string file = path + newest.cFileName;
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BYTE header[4] = {};
    DWORD read = 0;
    // The read is skipped when the file did not open, and a file shorter than 4 bytes counts as
    // unreadable. The handle is closed before the throw below either way.
    const bool complete = handle != INVALID_HANDLE_VALUE &&
                          ReadFile(handle, header, sizeof header, &read, nullptr) && read == 4;
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (!complete)
        throw Failed{"cannot read " + file};
    // Both edges are 16-bit little-endian numbers: the bytes 2C 01 give 0x2C + 0x100 = 300.
    std::printf("leading edge: %u\nside edge: %u\nshading file: %s (%lu bytes)\n",
                header[0] | (header[1] << 8), header[2] | (header[3] << 8), file.c_str(),
                static_cast<unsigned long>(newest.nFileSizeLow));
}

// SetScanParameter for the scan asked for, then DoCalibration as the virtual scanner calls it
// (source 0 for the flatbed, 4 for the feeder, level 3).
void Calibrate(Library& library, const Options& options) {
    library.Check("InitializeScanner",
                  library.Bind<kldv3150::NoArgumentProc>("InitializeScanner")());
    const unsigned bits = options.mode == "bw" ? 1 : options.mode == "grey" ? 8 : 24;
    tovex::lld::LLDScanParam param;
    param.xResolution = static_cast<std::uint16_t>(options.dpi);
    param.yResolution = static_cast<std::uint16_t>(options.dpi);
    // A fixed area, letter width and 1 inch long; --area has no effect on a calibration.
    param.width = 10200;
    param.length = 1200;
    param.scanMode = bits == 8 ? 2 : 0;
    // The scan record numbers the feeder 1, while DoCalibration below takes 4 for it, so the two
    // values must not be merged into one.
    param.source = options.source == "flatbed" ? 0 : 1;
    param.bitsPerPixel = static_cast<std::uint8_t>(bits);
    BYTE record[tovex::lld::LLDScanParam::kSize] = {};
    param.Write(record);
    library.Check("SetScanParameter",
                  library.Bind<kldv3150::RecordProc>("SetScanParameter")(record));
    const BYTE source = options.source == "flatbed" ? 0 : 4;
    library.Check("DoCalibration", library.Bind<int(WINAPI*)(BYTE, BYTE, WORD)>("DoCalibration")(
                                       source, 3, static_cast<WORD>(options.dpi)));
    // Reached only if DoCalibration succeeded. The file is found by its time in the temporary
    // folder, not by anything the library returns.
    ReportShadingFile();
}

// Sets up the scanner and the library, opens the driver and passes control to one command.
// Failures leave as exceptions; 0 is the one value returned.
int Run(const Options& options) {
    // Declared before `library` and so destroyed after it: the TerminateDriver call in the
    // destructor of Library still finds the simulated scanner plugged in.
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
    if (options.simulate) {
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        if (!scanner->PlugIn(options.port))
            throw Failed{"cannot plug the simulated scanner into port " +
                         std::to_string(options.port)};
        // A feeder or duplex scan needs a sheet waiting before the driver starts it.
        if (options.command == "scan" && options.source != "flatbed")
            scanner->Controller().LoadSheets(1);
    }
    Library library(options.library);
    // Branches off before the device is looked up, because the heat run finds its scanners itself
    // and has no use for --port.
    if (options.command == "heatrun") {
        HeatRun(library, options.cycles.value_or(1));
        return 0;
    }
    const std::string device = "\\\\.\\usbscan" + std::to_string(options.port);
    // Tested here and not through Check, so that the message names the device looked for. The
    // driver is initialised only once the scanner has been found.
    if (library.Bind<kldv3150::FindScannerExProc>("FindScannerEx")(device.c_str()) == 0)
        throw Failed{"no scanner of this driver at " + device};
    library.Check("InitializeDriver", library.Bind<kldv3150::NoArgumentProc>("InitializeDriver")());
    const std::string& command = options.command;
    if (command == "init") {
        library.Check("InitializeScanner",
                      library.Bind<kldv3150::NoArgumentProc>("InitializeScanner")());
        std::printf("initialised\n");
    } else if (command == "status") {
        PrintStatus(library);
    } else if (command == "adf") {
        BYTE record[4] = {};
        library.Check("GetADFMode", library.Bind<kldv3150::RecordProc>("GetADFMode")(record));
        std::printf(
            "document set: %s\ndocument: %s\n", record[0] ? "yes" : "no",
            record[1] == tovex::lld::LLDAdfParam::ADF_DOCUMENT_PRESENT ? "present" : "none");
    } else if (command == "keys") {
        // get() gives null without --simulate, and WatchKeys tests for that.
        WatchKeys(library, options, scanner.get());
    } else if (command == "show") {
        std::vector<BYTE> record = PictureRecord(options.argument);
        library.Check("SetBitmapData", library.Bind<kldv3150::SetBitmapDataProc>("SetBitmapData")(
                                           record.data(), static_cast<int>(record.size())));
        // With a simulated scanner the display's content is printed as text, which shows what
        // actually arrived there.
        if (scanner)
            std::printf("%s", scanner->Controller().Display().ToText().c_str());
    } else if (command == "backlight") {
        library.Check("SetLCDBackLight",
                      library.Bind<kldv3150::IntProc>("SetLCDBackLight")(OnOff(options.argument)));
    } else if (command == "standby") {
        const unsigned minutes = StandbyMinutes(options.argument);
        library.Check("TestScanner", library.Bind<kldv3150::TestScannerProc>("TestScanner")(
                                         32, 0, 1, static_cast<BYTE>(minutes)));
    } else if (command == "scan") {
        Scan(library, options);
    } else if (command == "calibrate") {
        Calibrate(library, options);
    } else if (command == "lamp") {
        library.Check("TestScanner", library.Bind<kldv3150::TestScannerProc>("TestScanner")(
                                         1, OnOff(options.argument) ? 1 : 0, 0, 0));
    } else {
        // ParseCommandLine has already refused unknown commands, so this is reached only by one
        // that is in its list but has no branch here.
        throw BadCommandLine{"unknown command " + command};
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Looked for before parsing, so help wins wherever it stands and even when the rest of the
    // line is wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
    }
    // BadCommandLine and Failed do not derive from std::exception, so each needs a handler of its
    // own. By the time a handler prints, the objects in Run are destroyed: the driver is ended and
    // the library unloaded.
    try {
        return Run(ParseCommandLine(argc, argv));
    } catch (const BadCommandLine& bad) {
        std::fprintf(stderr, "lldtool: %s (see --help)\n", bad.text.c_str());
        return 2;
    } catch (const Failed& failed) {
        std::fprintf(stderr, "lldtool: %s\n", failed.text.c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lldtool: %s\n", error.what());
        return 1;
    }
}
