// The command line of tovexscan: options that configure the driver and set tags, then one
// command (list, get, set or scan) with its arguments.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A command line the program cannot follow; the text says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProgramOptions {
    // The driver library; empty: the installed one (DefaultDriverLibrary).
    std::string driver;
    // Written into the driver's settings before it starts, when given.
    std::string model;
    std::string connection;
    // Tags set after the start, before the command: (tag, value text).
    std::vector<std::pair<std::string, std::string>> settings;
    std::string command;
    std::vector<std::string> arguments;
    bool help = false;
    // The scan command: the page file name pattern, the file format and one multi-page file.
    // Empty on the command line: "page-%04d" with the format's extension. The format follows
    // the output name's extension unless --format gives it: "tiff", "png" or "jpeg".
    std::string output;
    std::string format;
    bool multiPage = false;
    // A page file may take the place of an existing file.
    bool overwrite = false;
    // The scan command goes on with a batch for each output pattern read from standard input.
    bool moreBatches = false;
};

// Throws UsageError for an unknown option, a missing value or command, a "TAG=VALUE" without
// its "=", arguments a command does not take, an output name and format that disagree, or an
// output pattern that names no file.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

// Throws UsageError for an output pattern that names no file, names standard output ("-") or
// has the extension of another format than `format` ("tiff", "png" or "jpeg").
void CheckOutputPattern(const std::string& pattern, const std::string& format);

// Splits "TAG=VALUE"; UsageError without "=" or with an empty tag.
std::pair<std::string, std::string> SplitSetting(const std::string& text);

extern const char* const ProgramUsage;
