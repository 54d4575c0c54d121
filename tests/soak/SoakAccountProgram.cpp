// soak_account: the long soak's account. Reads the page files of each batch folder and the
// harness's record of the faults, and prints every departure, one line each naming its sheet.
//
//   soak_account --sheets N --dpi D --faults FILE BATCH_FOLDER...
//   soak_account --dpi D --shown BATCH_FOLDER
//
// The batch folders are taken in the order given as batches 1, 2, ...; every *.tif file in one is
// a page of that batch. FILE holds one fault a line, its fields separated by tabs: the batch it
// ended, its kind, the sheets it took from the path without their pages, which the harness put
// back (numbers separated by commas), the code and text of its row, the code and text the batch
// ended with, and optionally `between`: the fault ends its batch between two sheets and may take
// none (the stop key, a dark lamp found at the calibration). Exit code 0 when every sheet is
// accounted for, 1 with departures, 2 for a bad command line or an unreadable record.
//
// With --shown it prints, for the one batch folder, the sheets both of whose sides it holds as
// whole pages, one number a line in the order of their fronts: what the harness does not put
// back in the tray after a fault.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "soak/SoakAccounting.h"
#include "soak/SoakPages.h"

namespace {

using tovex::test::soak::SoakFault;
using tovex::test::soak::SoakRecord;

std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

unsigned Number(const std::string& text) {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used);
    if (used != text.size() || value > 0xFFFFFFu)
        throw std::invalid_argument("not a sheet or batch number: " + text);
    return static_cast<unsigned>(value);
}

std::int32_t Code(const std::string& text) {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
        throw std::invalid_argument("not a code: " + text);
    return static_cast<std::int32_t>(value);
}

std::vector<SoakFault> ReadFaults(const std::filesystem::path& file) {
    std::ifstream input(file);
    if (!input)
        throw std::invalid_argument("cannot read " + file.string());
    std::vector<SoakFault> faults;
    std::string line;
    while (std::getline(input, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> fields = Fields(line, '\t');
        if (fields.size() != 7 && (fields.size() != 8 || fields[7] != "between"))
            throw std::invalid_argument("not a fault line: " + line);
        SoakFault fault;
        fault.batch = Number(fields[0]);
        fault.kind = fields[1];
        for (const std::string& sheet : Fields(fields[2], ','))
            if (!sheet.empty())
                fault.sheets.push_back(Number(sheet));
        fault.expectedCode = Code(fields[3]);
        fault.expectedText = fields[4];
        fault.code = Code(fields[5]);
        fault.text = fields[6];
        fault.betweenSheets = fields.size() == 8;
        faults.push_back(fault);
    }
    return faults;
}

// The page files of one batch folder, in the order written.
std::vector<tovex::test::soak::SoakPage> ReadBatch(const std::filesystem::path& folder,
                                                   unsigned batch, unsigned dpi) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tif")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<tovex::test::soak::SoakPage> pages;
    for (const auto& file : files) {
        auto page = tovex::test::soak::ReadPageFile(file, batch, dpi);
        page.file = (folder.filename() / file.filename()).string();
        pages.push_back(page);
    }
    return pages;
}

int PrintShown(const std::filesystem::path& folder, unsigned dpi) {
    for (unsigned sheet : tovex::test::soak::SheetsWithBothSides(ReadBatch(folder, 1, dpi)))
        std::printf("%u\n", sheet);
    return 0;
}

int Run(int argc, char** argv) {
    SoakRecord record;
    unsigned dpi = 0;
    std::filesystem::path faults;
    bool shown = false;
    std::vector<std::filesystem::path> batches;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--sheets" && hasValue)
            record.sheets = Number(argv[++i]);
        else if (argument == "--dpi" && hasValue)
            dpi = Number(argv[++i]);
        else if (argument == "--faults" && hasValue)
            faults = argv[++i];
        else if (argument == "--shown")
            shown = true;
        else if (argument.starts_with("--"))
            throw std::invalid_argument("unknown option or missing value: " + argument);
        else
            batches.emplace_back(argument);
    }
    if (shown) {
        if (dpi == 0 || batches.size() != 1)
            throw std::invalid_argument("--shown takes --dpi and one batch folder");
        return PrintShown(batches.front(), dpi);
    }
    if (record.sheets == 0 || dpi == 0)
        throw std::invalid_argument("--sheets and --dpi are needed");
    if (!faults.empty())
        record.faults = ReadFaults(faults);
    for (std::size_t batch = 0; batch < batches.size(); ++batch)
        for (auto& page : ReadBatch(batches[batch], static_cast<unsigned>(batch + 1), dpi))
            record.pages.push_back(std::move(page));
    const std::vector<std::string> departures = tovex::test::soak::Departures(record);
    for (const std::string& departure : departures)
        std::printf("%s\n", departure.c_str());
    std::printf("%zu page files, %zu faults, %zu departures\n", record.pages.size(),
                record.faults.size(), departures.size());
    return departures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak_account: %s\n", error.what());
        return 2;
    }
}
