// Parsing tovexscan's command line.
#include "ProgramOptions.h"

#include <cctype>
#include <stdexcept>

#include "PageWriter.h"

// Turns the argument list into a ProgramOptions, or throws UsageError at the first thing it cannot
// follow. ParseProgramOptions walks the options up to the command, with ValueOf fetching values
// and small helpers translating them into tag settings; then it settles format and output name,
// and last checks the command against its arguments and the options. CheckOutputPattern and
// SplitSetting can also be called on their own. The usage text holds literal %d and %04d, so it
// has to be printed as plain text, never as a printf format.
const char* const ProgramUsage =
    "usage: tovexscan [options] command [arguments]\n"
    "\n"
    "commands:\n"
    "  list               every tag of the driver with its type, value and choices\n"
    "  get TAG...         the values of the named tags\n"
    "  set TAG=VALUE...   sets the tags and reads them back\n"
    "  scan               scans one batch and writes every page to a file\n"
    "\n"
    "options:\n"
    "  --driver FILE      the ISIS driver library (default: the installed Tovex.pxn, found\n"
    "                     through the maker's registry key; else Tovex.pxn beside the program):\n"
    "                     a bare name is the one beside the program; a path of this machine\n"
    "                     (/opt/x/Driver.pxn, build/bin/Driver.pxn) or a Windows path\n"
    "                     (Z:\\opt\\x\\Driver.pxn) names its file\n"
    "  --model NAME       configures the driver for this scanner model before it starts\n"
    "  --connection NAME  the connection of the --model scanner (default None: the\n"
    "                     driver's simulated device, also for a saved model without\n"
    "                     one; the driver then starts whether a scanner is attached or\n"
    "                     not)\n"
    "  --set TAG=VALUE    sets a tag after the start, before the command (repeatable)\n"
    "  --source SOURCE    auto, flatbed, feeder or duplex (the ScanType tag)\n"
    "  --mode MODE        bitonal, grey or colour\n"
    "  --resolution DPI   the horizontal and vertical resolution\n"
    "  --page-size NAME   a page size the driver offers (Letter, A4, ...)\n"
    "  --output PATTERN   page file names; %d or %04d takes the page number\n"
    "                     (default page-%04d.tif, .png or .jpg by the format)\n"
    "  --format FORMAT    tiff, png or jpeg (default: the output name's extension, else\n"
    "                     tiff; a format the extension contradicts is refused)\n"
    "  --multi-page       all pages of the batch in one TIFF file (TIFF only)\n"
    "  --more-batches     scan: after each batch, reads a line from standard input, the\n"
    "                     output PATTERN of the next batch with the same driver and settings\n"
    "                     (in the --output's format); an empty line or the end of the input\n"
    "                     ends the run. Each batch ends with \"end of batch N: CODE\" on\n"
    "                     standard output, CODE as the exit codes below; the run's exit\n"
    "                     code is the last batch's\n"
    "  -h, --help         this text\n"
    "\n"
    "TAG is a tag name (ScanType, XResolution, PageSize, ...) or number (0x0514). VALUE is a\n"
    "whole number, a fraction n/d for rational tags, or a text for text tags.\n"
    "\n"
    "Each page file is written under a temporary name and named when complete; it never\n"
    "replaces an existing file unless --overwrite is given. Ctrl-C or SIGTERM cancels the\n"
    "scan, drops the page being read and keeps the pages before it; a multi-page file that\n"
    "cannot take a page keeps the pages before it.\n"
    "exit codes: 0 done, 1 driver or device error, 2 usage, 3 page file error, 4 no paper,\n"
    "5 cancelled\n";

namespace {

// The option's value; `what` says what it needs. The next option is never taken for a value.
const std::string& ValueOf(const std::vector<std::string>& arguments, size_t& index,
                           const char* what) {
    // The index still points at the option here, so the message names it. A lone "-" does pass as
    // a value, which lets CheckOutputPattern refuse it with its own text.
    if (index + 1 >= arguments.size() || arguments[index + 1].starts_with("--") ||
        arguments[index + 1] == "-h") {
        throw UsageError(arguments[index] + " needs " + what);
    }
    // Moves the caller's index onto the value, so the loop's own increment then goes to the next
    // option. The result refers into the argument list and is valid only as long as that list.
    return arguments[++index];
}

// A resolution in dots per inch: digits only; the driver checks it against its choices.
const std::string& ResolutionOf(const std::string& option, const std::string& value) {
    // An empty value needs its own test, because find_first_not_of finds nothing in it and would
    // let it through. Signs, spaces and fractions such as "300.5" are refused; "0" passes here.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError(option + " needs a number (dots per inch), not \"" + value + "\"");
    }
    return value;
}

// The format an output name's extension names, or empty.
std::string FormatOfName(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "scans.png/page" names no format.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = name.substr(dot + 1);
    for (char& letter : extension) {
        // tolower is undefined for negative values other than EOF, and char may be signed, hence
        // the inner cast. "Page.TIF" thus gives "tiff".
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    if (extension == "tif" || extension == "tiff") {
        return "tiff";
    }
    if (extension == "png") {
        return "png";
    }
    if (extension == "jpg" || extension == "jpeg") {
        return "jpeg";
    }
    // An extension such as ".pdf" counts as no statement about the format, so it contradicts none,
    // and the parser takes tiff unless --format is given.
    return {};
}

// "tiff", "png" or "jpeg" for each name of a format.
std::string CanonicalFormat(const std::string& format) {
    // Anything else comes back unchanged, so the value has to be checked beforehand;
    // ParseProgramOptions does this while reading --format.
    if (format == "tif") {
        return "tiff";
    }
    if (format == "jpg") {
        return "jpeg";
    }
    return format;
}

// The ScanType value of a paper source.
std::string ScanTypeOf(const std::string& source) {
    static const std::pair<const char*, const char*> Sources[] = {
        {"auto", "0"}, {"flatbed", "2"}, {"feeder", "3"}, {"duplex", "4"}};
    for (const auto& [name, value] : Sources) {
        if (source == name) {
            return value;
        }
    }
    throw UsageError("unknown source " + source + " (auto, flatbed, feeder or duplex)");
}

// The samples per pixel and bits per sample of a scan mode.
std::pair<std::string, std::string> SamplesAndBitsOf(const std::string& mode) {
    if (mode == "bitonal" || mode == "bw") {
        return {"1", "1"};
    }
    if (mode == "grey" || mode == "gray") {
        return {"1", "8"};
    }
    if (mode == "colour" || mode == "color") {
        return {"3", "8"};
    }
    throw UsageError("unknown mode " + mode + " (bitonal, grey or colour)");
}

// The file name extension of a page format.
std::string ExtensionOf(const std::string& format) {
    if (format == "png") {
        return ".png";
    }
    if (format == "jpeg" || format == "jpg") {
        return ".jpg";
    }
    return ".tif";
}

}  // namespace

std::pair<std::string, std::string> SplitSetting(const std::string& text) {
    const size_t equals = text.find('=');
    // Only the first "=" separates, so "A=b=c" gives tag "A" and value "b=c", and "A=" gives an
    // empty value. "=x" has no tag and is refused.
    if (equals == std::string::npos || equals == 0) {
        throw UsageError("\"" + text + "\" is not TAG=VALUE");
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}

void CheckOutputPattern(const std::string& pattern, const std::string& format) {
    // Needs its own test, since "-" has no extension and no "%" and would otherwise count as an
    // ordinary file name.
    if (pattern == "-") {
        throw UsageError(
            "--output - would mean standard output, where pages are not written; "
            "give a file name");
    }
    const std::string named = FormatOfName(pattern);
    // `format` has to be in canonical form: FormatOfName answers "jpeg" for "page.jpg", so a
    // caller passing "jpg" would be refused.
    if (!named.empty() && named != format) {
        throw UsageError("the output " + pattern + " names a " + named +
                         " file but the format is " + format);
    }
    try {
        // Called only for its refusal of a bad pattern; the name itself is dropped. The error is
        // thrown again as a UsageError with the same text, so that it is reported as a fault of
        // the command line.
        PageFileName(pattern, 1);
    } catch (const std::runtime_error& error) {
        throw UsageError(error.what());
    }
}

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    size_t index = 0;
    // The first argument without a leading "-" is the command and ends the options; whatever
    // follows goes to the command. With "--mode grey scan", ValueOf moves the index from 0 to 1,
    // the loop to 2, and "scan" stops it.
    for (; index < arguments.size() && arguments[index].starts_with("-"); ++index) {
        const std::string& option = arguments[index];
        if (option == "-h" || option == "--help") {
            // Only noted, so a faulty option after it is still reported.
            options.help = true;
        } else if (option == "--driver") {
            options.driver = ValueOf(arguments, index, "a file name");
        } else if (option == "--model") {
            options.model = ValueOf(arguments, index, "a model name");
        } else if (option == "--connection") {
            options.connection = ValueOf(arguments, index, "a connection name");
        } else if (option == "--set") {
            // Settings keep their order on the command line, whether they come from --set or from
            // a shortcut such as --mode; a repeated option adds entries and replaces none.
            options.settings.push_back(SplitSetting(ValueOf(arguments, index, "TAG=VALUE")));
        } else if (option == "--source") {
            options.settings.emplace_back(
                "ScanType", ScanTypeOf(ValueOf(arguments, index,
                                               "a source (auto, flatbed, feeder or duplex)")));
        } else if (option == "--mode") {
            const auto [samples, bits] =
                SamplesAndBitsOf(ValueOf(arguments, index, "a mode (bitonal, grey or colour)"));
            options.settings.emplace_back("SamplesPerPixel", samples);
            options.settings.emplace_back("BitsPerSample", bits);
        } else if (option == "--page-size") {
            options.settings.emplace_back("PageSize",
                                          ValueOf(arguments, index, "a page size name"));
        } else if (option == "--resolution") {
            const std::string& resolution =
                ResolutionOf(option, ValueOf(arguments, index, "a number (dots per inch)"));
            options.settings.emplace_back("XResolution", resolution);
            options.settings.emplace_back("YResolution", resolution);
        } else if (option == "--output") {
            options.output = ValueOf(arguments, index, "a file name");
        } else if (option == "--format") {
            options.format = ValueOf(arguments, index, "a format (tiff, png or jpeg)");
            if (options.format != "tiff" && options.format != "tif" && options.format != "png" &&
                options.format != "jpeg" && options.format != "jpg") {
                throw UsageError("unknown format " + options.format + " (tiff, png or jpeg)");
            }
        } else if (option == "--multi-page") {
            options.multiPage = true;
        } else if (option == "--overwrite") {
            options.overwrite = true;
        } else if (option == "--more-batches") {
            options.moreBatches = true;
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    // Returns before the checks below, so help needs no command; format and output may still be
    // empty then.
    if (options.help) {
        return options;
    }
    const std::string named = FormatOfName(options.output);
    if (options.format.empty()) {
        options.format = named.empty() ? "tiff" : named;
    }
    // The spelling as typed is kept for the message; the comparison needs the canonical one, as
    // "--format jpg" and "page.jpeg" agree. A format taken from the name cannot disagree with it.
    const std::string given = options.format;
    options.format = CanonicalFormat(options.format);
    if (!named.empty() && named != options.format) {
        throw UsageError("--output " + options.output + " names a " + named +
                         " file but --format is " + given);
    }
    // Comes after the format is settled, so a PNG or JPEG chosen by the output's extension alone
    // is refused as well.
    if (options.multiPage && options.format != "tiff") {
        throw UsageError("--multi-page needs TIFF: a " + options.format + " file holds one page");
    }
    // Needs the settled format: "--format jpg" has become "jpeg" and gives "page-%04d.jpg".
    if (options.output.empty()) {
        options.output = "page-%04d" + ExtensionOf(options.format);
    }
    // A clash with the format has been reported above with the option names, so this call is left
    // to catch "-" and bad "%" fields. It runs whatever the command is, not just for scan.
    CheckOutputPattern(options.output, options.format);
    if (index == arguments.size()) {
        throw UsageError("no command given");
    }
    options.command = arguments[index];
    options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                             arguments.end());
    if (options.command != "list" && options.command != "get" && options.command != "set" &&
        options.command != "scan") {
        throw UsageError("unknown command " + options.command);
    }
    // Options written after the command land in its arguments, so "scan --overwrite" ends here.
    if ((options.command == "scan" || options.command == "list") && !options.arguments.empty()) {
        throw UsageError(options.command + " takes no arguments");
    }
    if (options.command == "get") {
        for (const std::string& argument : options.arguments) {
            if (argument.find('=') != std::string::npos) {
                throw UsageError("get takes tag names, not \"" + argument +
                                 "\"; set TAG=VALUE sets a tag");
            }
        }
    }
    // The command is one of the four by now, so this test concerns get and set.
    if (options.command != "list" && options.command != "scan" && options.arguments.empty()) {
        throw UsageError(options.command + " needs at least one tag");
    }
    // Tested after the loop because the two options may come in either order.
    if (!options.connection.empty() && options.model.empty()) {
        throw UsageError("--connection needs --model");
    }
    if (options.moreBatches && options.command != "scan") {
        throw UsageError("--more-batches is for the scan command");
    }
    return options;
}
