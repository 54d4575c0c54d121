// vstool: sends one command to the virtual scanner QorVSTarsin.dll the way the driver does. It
// loads the installed library by its full path from the driver's folder (or the one --library
// names), binds the thirteen exports by name, hands over a record whose call-backs are this
// program's own, and runs the command: it prints every call made back through the call-backs
// (the library answers for the scanner through its low-level driver, so there are none unless a
// library of an earlier layer is named), the result with its meaning, the data read and the
// sense data in words. The scanner is the one the low-level driver finds (a running
// ScannerDevice) or, with --simulate, a simulated scanner of the program's own. host-scan scans a
// picture fed into that simulated scanner; scan plays the driver's whole batch and writes its
// pages (Scan.cpp). --trace switches the library's trace log on and prints its path. Exit codes: 0
// the command ran (whatever its result), 1 the library could not be used, 2 a bad command line.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostScan.h"
#include "Scan.h"
#include "InstallFolders.h"
#include "QorVSTarsin.h"
#include "Simulation.h"
#include "windows.h"

namespace {

// Turns the command line into one Options value and carries it out against the loaded library.
// Parse does all the checking that needs no library, and Run then prepares the trace and the
// simulated scanner, loads and binds the library and creates the virtual scan. From there Run
// either passes the bound exports to Scan or HostScan, which register a record of their own, or
// registers the Host call-backs here and sends a single command. Errors travel as exceptions up to
// main, whose two try blocks decide the exit code.
const char* const Usage =
    "usage: vstool [--library PATH] [--trace] [--transfer N] [--simulate [--port N]] exec\n"
    "              [--read N | --write FILE | --none] CDB-HEX\n"
    "       vstool [--library PATH] [--trace] [--port N] host-scan --input PAGE.png\n"
    "              [--back BACK.png]\n"
    "              --mode bw|grey|colour --dpi N [--area X,Y,WIDTH,LENGTH]\n"
    "              [--brightness B --contrast C] [--dropout red|green|blue] [--rescan]\n"
    "              --output OUT.png\n"
    "       vstool [--library PATH] [--trace] [--simulate [--port N]] scan\n"
    "              --source flatbed|feeder|duplex|card --mode bw|grey|colour --dpi N\n"
    "              [--area L,T,W,H] [--brightness B --contrast C] [--pages N]\n"
    "              [--double-feed-check] --output page%d.png\n"
    "\n"
    "Sends one command to QorVSTarsin.dll, loaded from the driver's installed folder; or, with\n"
    "host-scan, plays the driver, feeds the picture (taken as 300 dpi; --back on its back) into\n"
    "a simulated scanner of its own and scans it through the library (the back side is written\n"
    "beside OUT.png with -back before the extension; --area is in 1/1200 inch from the picture's\n"
    "top left corner; --dropout needs --mode colour); or, with scan, plays the driver's batch\n"
    "against the scanner (with --simulate, chart sheets in the feeder) and writes each page\n"
    "(%d: its number; --area in 1/1200 inch, an inch at the top left corner by default).\n"
    "\n"
    "options:\n"
    "  --library PATH  the library to load instead\n"
    "  --trace         switch the library's trace log on (WriteLog) and print its path\n"
    "  --transfer N    the maximum transfer of the record handed over (default 65536; 0 is\n"
    "                  refused by the library)\n"
    "  --read N        a command that reads N bytes (printed in hex)\n"
    "  --write FILE    a command that writes the bytes of FILE\n"
    "  --none          a command without data (the default)\n"
    "  --simulate      a simulated scanner in this program (Linux-only) instead of the one the\n"
    "                  low-level driver finds\n"
    "  --port N        the simulated scanner's port, \\\\.\\usbscanN (default 0)\n"
    "  -h, --help      this text\n"
    "\n"
    "The call-backs answer INQUIRY with a standard answer and fill other reads with zeros.\n";

// Not derived from std::exception, which keeps a bad command line apart from a failure at run
// time: main answers this one with the usage text and exit code 2.
struct UsageError {
    std::string text;
};

// What Parse hands to Run. `batchScan` belongs to the scan command and `scan` to host-scan, so the
// two are easily mixed up. At most one of `hostScan` and `batch` is set; with neither, the command
// is exec and `direction`, `readLength`, `writeFile` and `command` apply.
struct Options {
    bool hostScan = false;
    bool batch = false;
    vstool::ScanOptions batchScan;
    vstool::HostScanOptions scan;
    std::string library;
    bool trace = false;
    bool simulate = false;
    DWORD port = 0;
    DWORD transfer = 65536;
    char direction = 'N';  // R, W or N
    DWORD readLength = 0;
    std::string writeFile;
    std::vector<BYTE> command;
};

// Base 0 lets strtoul take the prefix into account: "0x10" is 16 and "010" is 8. Trailing text, as
// in "300dpi", is refused because `end` then stops before the terminator.
DWORD Number(const std::string& text, const char* option) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value > 0xFFFFFFFFul)
        throw UsageError{std::string(option) + " needs a number"};
    return static_cast<DWORD>(value);
}

// Separators are dropped wherever they stand, so "12 00:00-00 24 00" and "120000002400" both give
// six bytes. A "0x" prefix is refused, as x is no hex digit.
std::vector<BYTE> HexBytes(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-')
            continue;
        // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII character
        // can be.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw UsageError{"the command block must be hex digits"};
        digits += c;
    }
    // At most 32 digits, which is 16 bytes. Run relies on this limit when it copies the command
    // into its 16-byte block.
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 32)
        throw UsageError{"the command block must be 1 to 16 whole bytes"};
    std::vector<BYTE> bytes;
    // Each pair was checked above to be hex digits, so stoul cannot throw here.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// One option of scan.
template <class Value>
void ParseScanOption(vstool::ScanOptions& scan, const std::string& argument, Value value) {
    // `value` is the lambda from Parse. It steps on to the next argument at each call, so a branch
    // must call it exactly once for its option.
    if (argument == "--source") {
        scan.source = value("--source");
        if (scan.source != "flatbed" && scan.source != "feeder" && scan.source != "duplex" &&
            scan.source != "card")
            throw UsageError{"--source takes flatbed, feeder, duplex or card"};
    } else if (argument == "--mode") {
        scan.page.mode = value("--mode");
        if (scan.page.mode != "bw" && scan.page.mode != "grey" && scan.page.mode != "colour")
            throw UsageError{"--mode takes bw, grey or colour"};
    } else if (argument == "--dpi") {
        // Any 32-bit number passes here; Scan checks the range of 50 to 1200 and so reports it as
        // a run-time error, with exit code 1.
        scan.page.dpi = Number(value("--dpi"), "--dpi");
    } else if (argument == "--brightness") {
        // Only the low byte is kept, so 300 becomes 44. The contrast is treated the same way.
        scan.page.brightness =
            static_cast<int>(Number(value("--brightness"), "--brightness") & 0xFF);
    } else if (argument == "--contrast") {
        scan.page.contrast = static_cast<int>(Number(value("--contrast"), "--contrast") & 0xFF);
    } else if (argument == "--pages") {
        scan.pages = Number(value("--pages"), "--pages");
        if (scan.pages == 0 || scan.pages > 1000)
            throw UsageError{"--pages takes 1 to 1000"};
    } else if (argument == "--double-feed-check") {
        scan.doubleFeedCheck = true;
    } else if (argument == "--output") {
        scan.output = value("--output");
    } else if (argument == "--area") {
        const std::string text = value("--area");
        unsigned numbers[4] = {};
        char end = 0;
        // The trailing %c catches text after the fourth number: "0,0,1200,1200x" converts five
        // items and is refused, as is a list that is too short. An empty window, with zero width
        // or length, is refused too.
        if (std::sscanf(text.c_str(), "%u,%u,%u,%u%c", &numbers[0], &numbers[1], &numbers[2],
                        &numbers[3], &end) != 4 ||
            numbers[2] == 0 || numbers[3] == 0)
            throw UsageError{"--area takes L,T,W,H in 1/1200 inch"};
        scan.x = numbers[0];
        scan.y = numbers[1];
        scan.width = numbers[2];
        scan.length = numbers[3];
    } else {
        throw UsageError{"unknown argument: " + argument};
    }
}

// Walks the arguments once. The general options are tested before those of a command, so they may
// stand on either side of the command word, while a command's own options are known only after it.
// Returns only when what the chosen command requires is there.
Options Parse(int argc, char** argv) {
    Options options;
    bool exec = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Captures the loop index by reference and moves it on, so that the loop does not meet the
        // value again as an argument. That is why "--input scan" names a file and does not choose
        // a command.
        auto value = [&](const char* option) {
            if (i + 1 >= argc)
                throw UsageError{std::string(option) + " needs a value"};
            return std::string(argv[++i]);
        };
        if (argument == "-h" || argument == "--help") {
            // Help ends the program at once, whatever other arguments follow.
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (argument == "--library") {
            options.library = value("--library");
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--simulate") {
            options.simulate = true;
        } else if (argument == "--port") {
            options.port = Number(value("--port"), "--port");
            if (options.port > 127)
                throw UsageError{"--port takes 0 to 127"};
        } else if (argument == "--transfer") {
            options.transfer = Number(value("--transfer"), "--transfer");
        } else if (argument == "--read") {
            // The last of --read, --write and --none decides the direction.
            options.direction = 'R';
            options.readLength = Number(value("--read"), "--read");
            // Run allocates the whole buffer up front, so the length is limited here.
            if (options.readLength > 16 * 1024 * 1024)
                throw UsageError{"--read takes at most 16 MiB"};
        } else if (argument == "--write") {
            options.direction = 'W';
            options.writeFile = value("--write");
        } else if (argument == "--none") {
            options.direction = 'N';
        } else if (argument == "exec" && !exec && !options.hostScan && !options.batch) {
            // A command word counts only while none has been chosen. A second one falls through to
            // the later branches and ends as a usage error.
            exec = true;
        } else if (argument == "host-scan" && !exec && !options.hostScan && !options.batch) {
            options.hostScan = true;
        } else if (argument == "scan" && !exec && !options.hostScan && !options.batch) {
            options.batch = true;
        } else if (options.batch) {
            // From here on ParseScanOption judges every argument the general branches did not
            // take, and refuses the unknown ones itself.
            ParseScanOption(options.batchScan, argument, value);
        } else if (options.hostScan && argument == "--input") {
            options.scan.input = value("--input");
        } else if (options.hostScan && argument == "--back") {
            options.scan.back = value("--back");
        } else if (options.hostScan && argument == "--output") {
            options.scan.output = value("--output");
        } else if (options.hostScan && argument == "--mode") {
            options.scan.mode = value("--mode");
            if (options.scan.mode != "bw" && options.scan.mode != "grey" &&
                options.scan.mode != "colour")
                throw UsageError{"--mode takes bw, grey or colour"};
        } else if (options.hostScan && argument == "--dpi") {
            options.scan.dpi = Number(value("--dpi"), "--dpi");
        } else if (options.hostScan && argument == "--brightness") {
            options.scan.brightness =
                static_cast<int>(Number(value("--brightness"), "--brightness") & 0xFF);
        } else if (options.hostScan && argument == "--contrast") {
            options.scan.contrast =
                static_cast<int>(Number(value("--contrast"), "--contrast") & 0xFF);
        } else if (options.hostScan && argument == "--area") {
            const std::string text = value("--area");
            unsigned numbers[4] = {};
            char end = 0;
            if (std::sscanf(text.c_str(), "%u,%u,%u,%u%c", &numbers[0], &numbers[1], &numbers[2],
                            &numbers[3], &end) != 4)
                throw UsageError{"--area takes X,Y,WIDTH,LENGTH in 1/1200 inch"};
            // The flag tells an area that was given from the all-zero default.
            options.scan.area = true;
            options.scan.areaX = numbers[0];
            options.scan.areaY = numbers[1];
            options.scan.areaWidth = numbers[2];
            options.scan.areaLength = numbers[3];
        } else if (options.hostScan && argument == "--dropout") {
            const std::string colour = value("--dropout");
            // 0 stands for no drop-out in the options, so here it can also mark an unknown colour,
            // which is refused just below.
            options.scan.dropOut = colour == "red"     ? 1
                                   : colour == "green" ? 2
                                   : colour == "blue"  ? 3
                                                       : 0;
            if (options.scan.dropOut == 0)
                throw UsageError{"--dropout takes red, green or blue"};
        } else if (options.hostScan && argument == "--rescan") {
            options.scan.rescan = true;
        } else if (exec && options.command.empty() && argument[0] != '-') {
            // Takes one command block only: once `command` is filled, a further word is an unknown
            // argument. The bytes therefore have to be one argument, quoted if they contain
            // spaces.
            options.command = HexBytes(argument);
        } else {
            throw UsageError{"unknown argument: " + argument};
        }
    }
    // Every scan option has a default, so nothing more is required.
    if (options.batch)
        return options;
    if (options.hostScan) {
        // Neither path has a default.
        if (options.scan.input.empty() || options.scan.output.empty())
            throw UsageError{"host-scan needs --input and --output"};
        return options;
    }
    // The command word alone is not enough; Run would otherwise send a block of zeros.
    if (!exec || options.command.empty())
        throw UsageError{"exec and a command block are needed"};
    return options;
}

// Bytes as "12 00 24", without a trailing space. With a count of 0 the pointer is not read and the
// text is empty.
std::string Hex(const BYTE* bytes, std::size_t count) {
    std::string text;
    // Two digits, the space and the terminator fill it exactly.
    char digits[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02X ", bytes[i]);
        text += digits;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// Words for the result of an exec command. A value outside the library's own codes is taken to
// come from a call-back, as these may return any number.
const char* Meaning(int result) {
    switch (result) {
        case VS_RESULT_SUCCESS:
            return "success";
        case VS_RESULT_NOT_FORWARDED:
            return "no call-back registered or command not served";
        case VS_RESULT_NOT_SUPPORTED:
            return "not supported (-4996)";
        case VS_RESULT_OUT_OF_MEMORY:
            return "out of memory (-4997)";
        case VS_RESULT_NULL_ARGUMENT:
            return "null argument (-4998)";
        case VS_RESULT_CHECK_CONDITION:
            return "check condition, sense data ready (-4999)";
        default:
            return "a result of the driver's own call-backs";
    }
}

// The standard INQUIRY answer this program's read call-back gives.
constexpr BYTE kInquiryAnswer[36] = {0x06, 0x00, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00, 'V',
                                     'A',  'R',  'K',  'O',  'N',  ' ',  ' ',  'T',  'o',
                                     'v',  'e',  'x',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',
                                     ' ',  ' ',  ' ',  ' ',  ' ',  '1',  '.',  '0',  '0'};

// The length follows from the operation code's group, its top three bits: 0x28 and 0x24 lie in the
// ten-byte range, 0x12 counts as six, and so does 0xD6, which falls between the two ranges. It
// decides only how much of the block the call-backs print.
std::size_t CommandBytes(const BYTE* block) {
    const BYTE code = block[0];
    return (code >= 0x20 && code < 0xC0) || code >= 0xE0 ? 10 : 6;
}

int WINAPI HostWrite(BYTE* block, BYTE* data, DWORD length, void*) {
    // At most 32 bytes of the data are shown, however long the transfer; the length printed is the
    // full one.
    std::printf("write call-back: command %s, %u bytes: %s\n",
                Hex(block, CommandBytes(block)).c_str(), static_cast<unsigned>(length),
                Hex(data, length < 32 ? length : 32).c_str());
    return 0;
}

int WINAPI HostRead(BYTE* block, BYTE* data, DWORD length, void*) {
    std::printf("read call-back: command %s, %u bytes\n", Hex(block, CommandBytes(block)).c_str(),
                static_cast<unsigned>(length));
    // Cleared first, so that a read other than INQUIRY, and the part of an INQUIRY beyond the 36
    // bytes of the answer, gives defined contents.
    std::memset(data, 0, length);
    // INQUIRY. The copy is cut to the length asked for: a request for 5 bytes gets the first 5 of
    // the answer.
    if (block[0] == 0x12)
        std::memcpy(data, kInquiryAnswer,
                    length < sizeof kInquiryAnswer ? length : sizeof kInquiryAnswer);
    return 0;
}

int WINAPI HostNone(BYTE* block, DWORD length, void*) {
    // Here the caller's length tells the size of the command, limited to the 16 bytes of a block.
    std::printf("no-data call-back: command %s\n", Hex(block, length < 16 ? length : 16).c_str());
    return 0;
}

int WINAPI Notify(int code, void*) {
    std::printf("error call-back: %d\n", code);
    // Hands the code back unchanged, after printing it.
    return code;
}

// Prints the raw bytes first and then the fixed-format fields taken from them, so that whatever
// the fields leave out can still be read.
void PrintSense(const BYTE* sense) {
    std::printf("sense data: %s\n", Hex(sense, VS_SENSE_DATA_LENGTH).c_str());
    // Bytes 3 to 6, high byte first: 00 00 01 00 is 256. Each byte is widened to DWORD before the
    // shift, as a value from 0x80 up would otherwise be shifted into the sign bit of an int.
    const DWORD information =
        (DWORD{sense[3]} << 24) | (DWORD{sense[4]} << 16) | (DWORD{sense[5]} << 8) | sense[6];
    // Byte 0 holds two fields: 0xF0 prints as valid 1 and response code 0x70. Byte 2 holds the
    // sense key in its low four bits and the incorrect-length flag in bit 5.
    std::printf(
        "  valid %d, response code 0x%02X, sense key %d, ASC 0x%02X, ASCQ 0x%02X,"
        " incorrect length %d, information %u\n",
        sense[0] >> 7, sense[0] & 0x7F, sense[2] & 0x0F, sense[12], sense[13], (sense[2] >> 5) & 1,
        static_cast<unsigned>(information));
}

// The --library path wins, then the folder of the installed driver, then the bare file name, which
// leaves the search to LoadLibraryA.
std::string LibraryPath(const Options& options) {
    if (!options.library.empty())
        return options.library;
    const std::string driver = tovex::installer::InstalledDriverLibrary();
    // Keeps the folder with its backslash: "C:\drv\a.dll" gives "C:\drv\" before the name. Without
    // a backslash npos + 1 is 0, so the folder is empty.
    if (!driver.empty())
        return driver.substr(0, driver.find_last_of('\\') + 1) + "QorVSTarsin.dll";
    return "QorVSTarsin.dll";
}

// The file name without folder and last extension: "C:\drv\QorVSTarsin.dll" gives "QorVSTarsin".
// Both kinds of slash count, since --library may use either. Run builds the registry key and the
// log's name from it, so the two follow the library that is loaded.
std::string Title(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

template <class Proc>
Proc Bind(HMODULE library, const char* name) {
    // A missing export is an error for every name, including those whose address Run does not use.
    FARPROC address = GetProcAddress(library, name);
    if (address == nullptr)
        throw std::runtime_error(std::string("the library has no export ") + name);
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
}

// Returns the exit code for a command that ran and throws when it cannot get that far. The
// library's own result for an exec command is printed and does not affect the code.
int Run(const Options& options) {
    const std::string path = LibraryPath(options);
    if (options.trace) {
        HKEY key = nullptr;
        const std::string keyPath = "Software\\Varkon Electronics Inc.\\QorVScan\\" + Title(path);
        // Written before LoadLibraryA, so the value is already there when the library's code first
        // runs. It is not taken back afterwards: the trace stays on for later runs.
        const DWORD on = 1;
        // Opens the key if it exists and creates it otherwise, so repeating --trace does no harm.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS ||
            RegSetValueExA(key, "WriteLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                           sizeof on) != ERROR_SUCCESS)
            throw std::runtime_error("cannot switch the trace on under " + keyPath);
        RegCloseKey(key);
        char folder[MAX_PATH + 1] = {};
        // The path from GetTempPathA ends with a backslash, which is why the format below puts
        // nothing between folder and name. The log's path is only composed here; whether the file
        // exists is not checked.
        GetTempPathA(sizeof folder, folder);
        std::printf("trace: %s%s.log\n", folder, Title(path).c_str());
    }
    // The simulated scanner is plugged in before the library looks for a scanner and goes after
    // the library.
    std::unique_ptr<vstool::Simulation> simulation;
    // host-scan implies the simulated scanner, so the pointer is never null where it is
    // dereferenced for HostScan below. For scan it may be null, and Scan tests it.
    if (options.simulate || options.hostScan) {
        std::string error;
        simulation = vstool::StartSimulation(options.port, error);
        if (simulation == nullptr)
            throw std::runtime_error(error);
    }
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr)
        throw std::runtime_error("cannot load " + path + " (error " +
                                 std::to_string(GetLastError()) + ")");
    std::printf("library: %s\n", path.c_str());
    // Bound by name, all thirteen, as the driver binds them.
    auto execWrite = Bind<VSExecDataProc>(library, "ExecWrite");
    auto execRead = Bind<VSExecDataProc>(library, "ExecRead");
    auto execNone = Bind<VSExecNoneProc>(library, "ExecNone");
    auto create = Bind<VSNoArgumentProc>(library, "CreateVirtualScan");
    auto destroy = Bind<VSNoArgumentProc>(library, "DestroyVirtualScan");
    // The address is dropped, as with the other unassigned calls: they only check that the export
    // exists, so that an incomplete library is refused before anything in it is called.
    Bind<VSInformationProc>(library, "SetDriverInformation");
    auto setEx = Bind<VSInformationProc>(library, "SetDriverInformationEx");
    Bind<VSSetSenseDataProc>(library, "SetSenseData");
    auto getSense = Bind<VSGetSenseDataProc>(library, "GetSenseData");
    auto setSimulation = Bind<VSSetSimulationModeProc>(library, "SetSimulationMode");
    Bind<VSNoArgumentProc>(library, "IsSimulationMode");
    auto setNotify = Bind<VSSetNotifyErrorInfoProc>(library, "SetNotifyErrorInfo");
    Bind<VSNoArgumentProc>(library, "RestartLLD");

    // Comes before any record is handed over; 1 means success. From here on each way out that
    // follows a finished or failed scan has to pass destroy().
    if (create() != 1)
        throw std::runtime_error("CreateVirtualScan failed");
    if (options.batch || options.hostScan) {
        // Both commands leave the branch before the record with the Host call-backs is built.
        // `setInformation` gets the Ex variant, and SetSenseData is bound again because its
        // address was not kept above.
        const vstool::Exports exports{
            execWrite, execRead, execNone, setEx, Bind<VSSetSenseDataProc>(library, "SetSenseData"),
            getSense};
        // Stays 0 for host-scan, which reports failure only by throwing; Scan returns 1 when the
        // batch ended with an error.
        int code = 0;
        try {
            if (options.batch)
                code = vstool::Scan(exports, options.batchScan, simulation.get());
            else
                vstool::HostScan(exports, options.scan, *simulation);
        } catch (...) {
            // The virtual scan and the library are released before the exception goes on, while
            // `simulation` still exists; unwinding destroys it afterwards. The rethrow keeps the
            // type and text for main.
            destroy();
            FreeLibrary(library);
            throw;
        }
        destroy();
        FreeLibrary(library);
        return code;
    }
    VSInformation record{};
    record.ExecWriteCallback = &HostWrite;
    record.ExecReadCallback = &HostRead;
    record.ExecNoneCallback = &HostNone;
    // The Host call-backs ignore their context, so any non-null pointer would do. The record's own
    // address is at hand and lives until Run returns.
    record.pContext = &record;
    record.dwMaximumTransfer = options.transfer;
    record.dwSize = sizeof record;
    // A refused record is only reported. The command is still sent, so that one can see how the
    // library answers without a record.
    const int taken = setEx(&record);
    std::printf("SetDriverInformationEx: %d%s\n", taken, taken == 0 ? " (record refused)" : "");
    setNotify(&Notify, nullptr);
    setSimulation(0);

    // The library gets a block of 16 bytes with zeros after the command. The copy fits because
    // HexBytes allows no more than 16.
    std::vector<BYTE> block(16, 0);
    std::memcpy(block.data(), options.command.data(), options.command.size());
    std::vector<BYTE> data;
    int result = 0;
    if (options.direction == 'R') {
        // --read 0 is allowed: the vector is then empty, and a null pointer with length 0 is
        // passed.
        data.assign(options.readLength, 0);
        result = execRead(block.data(), data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size()));
    } else if (options.direction == 'W') {
        HANDLE file = CreateFileA(options.writeFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot read " + options.writeFile);
        BYTE chunk[4096];
        DWORD read = 0;
        // Gathers the file in chunks and stops at its end, on a failed read or once 16 MiB are
        // held; what a longer file has beyond that is not sent. An empty file becomes a null
        // pointer with length 0.
        while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0 &&
               data.size() < 16 * 1024 * 1024)
            data.insert(data.end(), chunk, chunk + read);
        CloseHandle(file);
        result = execWrite(block.data(), data.empty() ? nullptr : data.data(),
                           static_cast<DWORD>(data.size()));
    } else {
        // Passes the number of bytes typed, not the padded 16, so the library sees the command's
        // own length.
        result = execNone(block.data(), static_cast<DWORD>(options.command.size()));
    }
    std::printf("result: %d, %s\n", result, Meaning(result));
    // After a failure the buffer may hold only the zeros it was filled with, so nothing is shown.
    if (options.direction == 'R' && result == 0)
        std::printf("data: %s\n", Hex(data.data(), data.size()).c_str());
    BYTE sense[VS_SENSE_DATA_LENGTH] = {};
    // Asked after every command, also a successful one, and printed only when the library returns
    // 1.
    if (getSense(sense, sizeof sense) == 1)
        PrintSense(sense);
    // destroy points into the library, so it has to run before FreeLibrary may unmap that code.
    // `simulation` goes last, when Run returns.
    destroy();
    FreeLibrary(library);
    return 0;
}

}  // namespace

// Parsing has a try block of its own, so a usage error ends the program before the registry is
// written or a library loaded. `options` is declared outside because the second block needs it.
int main(int argc, char** argv) {
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "vstool: %s\n%s", error.text.c_str(), Usage);
        return 2;
    }
    try {
        // Passes on the 1 that Scan returns for a batch ended by an error; that case was already
        // printed to stdout, while exceptions go to stderr below.
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vstool: %s\n", error.what());
        return 1;
    }
}
