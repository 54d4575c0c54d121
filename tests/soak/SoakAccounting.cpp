// The soak's account: pages by sheet and side, then each sheet, then each fault.
#include "soak/SoakAccounting.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace tovex::test::soak {

namespace {

// Turns the pages and faults of one run into a list of sentences, one for each rule found broken;
// an empty list means the account holds. The text a page tells is parsed into a sheet and a side,
// whole pages are gathered under their sheet, and each sheet is then checked for exactly one front
// and one back, both from batches after its last fault. The faults' own sheets, codes and texts
// come last. The same parsing also picks out the sheets with both sides whole, and nothing is kept
// between calls.
struct SheetSide {
    unsigned sheet = 0;
    bool back = false;
};

// "F12" and "B12"; nothing for any other text.
std::optional<SheetSide> ParseTold(const std::string& told) {
    // The length is bounded before the digits are added up: at most nine follow the letter, so the
    // sum stays below 1,000,000,000 and fits a 32-bit unsigned long.
    if (told.size() < 2 || (told[0] != 'F' && told[0] != 'B') || told.size() > 10)
        return std::nullopt;
    unsigned long number = 0;
    for (std::size_t i = 1; i < told.size(); ++i) {
        if (told[i] < '0' || told[i] > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned long>(told[i] - '0');
    }
    // Sheets count from 1, so "F0" is no sheet. Leading zeros pass: "F012" is sheet 12.
    if (number == 0 || number > 0xFFFFFFu)
        return std::nullopt;
    return SheetSide{static_cast<unsigned>(number), told[0] == 'B'};
}

std::string SheetName(unsigned sheet) {
    return "sheet " + std::to_string(sheet);
}

std::string Quoted(std::int32_t code, const std::string& text) {
    return std::to_string(code) + " \"" + text + "\"";
}

// The whole pages of one side of a sheet.
using Appearances = std::vector<const SoakPage*>;

std::string FileList(const Appearances& pages) {
    std::string list;
    for (const SoakPage* page : pages)
        list += (list.empty() ? "" : ", ") + page->file + " (batch " + std::to_string(page->batch) +
                ")";
    return list;
}

}  // namespace

std::vector<std::string> Departures(const SoakRecord& record) {
    std::vector<std::string> departures;
    // sheet -> {fronts, backs}
    std::map<unsigned, std::pair<Appearances, Appearances>> seen;
    for (const SoakPage& page : record.pages) {
        const std::optional<SheetSide> side = ParseTold(page.told);
        if (!side) {
            departures.push_back("page " + page.file + " (batch " + std::to_string(page.batch) +
                                 ") shows no sheet: " + page.told);
            continue;
        }
        // Tested before wholeness, so a partial page telling sheet 31 of 30 is reported as never
        // held, and `seen` gets no sheet above the record's count.
        if (side->sheet > record.sheets) {
            departures.push_back(SheetName(side->sheet) + ": " + page.file +
                                 " shows a sheet the feeder never held");
            continue;
        }
        // A partial page doesn't count as an appearance: if it is the sheet's only front, the
        // sheet is also reported below as having no front.
        if (!page.whole) {
            departures.push_back(SheetName(side->sheet) + ": " + page.file + " is partial");
            continue;
        }
        // The lists point into the record's pages, which must stay in place until the account is
        // done.
        auto& sides = seen[side->sheet];
        (side->back ? sides.second : sides.first).push_back(&page);
    }

    // The last batch a fault ended for each faulted sheet: its pages must come after it.
    std::map<unsigned, const SoakFault*> lastFault;
    // The highest batch wins whatever the order of the faults: a sheet lost in batches 2 and 3
    // must come in batch 4 or later. The null entry that the lookup makes is filled at once, so
    // none is left for the checks below.
    for (const SoakFault& fault : record.faults)
        for (unsigned sheet : fault.sheets)
            if (auto& last = lastFault[sheet]; last == nullptr || last->batch <= fault.batch)
                last = &fault;

    for (unsigned sheet = 1; sheet <= record.sheets; ++sheet) {
        const auto faulted = lastFault.find(sheet);
        // A sheet without whole pages gets two empty lists here, and so is reported for both
        // sides.
        const auto& sides = seen[sheet];
        for (const auto& [name, pages] :
             {std::pair<const char*, const Appearances&>{"front", sides.first},
              std::pair<const char*, const Appearances&>{"back", sides.second}}) {
            if (pages.empty()) {
                departures.push_back(SheetName(sheet) + ": no " + name +
                                     (faulted != lastFault.end()
                                          ? " after its " + faulted->second->kind + " in batch " +
                                                std::to_string(faulted->second->batch)
                                          : std::string()));
                continue;
            }
            if (pages.size() > 1) {
                departures.push_back(SheetName(sheet) + ": the " + name + " comes " +
                                     std::to_string(pages.size()) + " times: " + FileList(pages));
                continue;
            }
            // The fault's own batch is too early as well: for a sheet lost in batch 2, a page from
            // batch 2 is a departure and one from batch 3 is not.
            if (faulted != lastFault.end() && pages.front()->batch <= faulted->second->batch)
                departures.push_back(SheetName(sheet) + ": the " + name + " came in batch " +
                                     std::to_string(pages.front()->batch) + ", not after its " +
                                     faulted->second->kind + " in batch " +
                                     std::to_string(faulted->second->batch));
        }
    }

    for (const SoakFault& fault : record.faults) {
        std::string sheets;
        for (unsigned sheet : fault.sheets) {
            sheets += (sheets.empty() ? "" : ", ") + SheetName(sheet);
            if (sheet == 0 || sheet > record.sheets)
                departures.push_back(SheetName(sheet) + ": its " + fault.kind +
                                     " names a sheet the feeder never held");
        }
        if (sheets.empty()) {
            // Only a fault marked as between sheets may name none; its code and text are still
            // compared below.
            if (!fault.betweenSheets)
                departures.push_back(fault.kind + " in batch " + std::to_string(fault.batch) +
                                     " took no sheet");
            sheets = "no sheet";
        }
        if (fault.code != fault.expectedCode || fault.text != fault.expectedText)
            departures.push_back(sheets + ": the " + fault.kind + " in batch " +
                                 std::to_string(fault.batch) + " ended it with " +
                                 Quoted(fault.code, fault.text) + ", not " +
                                 Quoted(fault.expectedCode, fault.expectedText));
    }
    return departures;
}

// Sheets come in the order of their first whole front, each once even if it repeats: F3 B3 F5 F4
// B4 gives 3, 4.
std::vector<unsigned> SheetsWithBothSides(const std::vector<SoakPage>& pages) {
    std::vector<unsigned> fronts;
    std::set<unsigned> backs;
    for (const SoakPage& page : pages) {
        const std::optional<SheetSide> side = ParseTold(page.told);
        if (!side || !page.whole)
            continue;
        if (side->back)
            backs.insert(side->sheet);
        else if (std::find(fronts.begin(), fronts.end(), side->sheet) == fronts.end())
            fronts.push_back(side->sheet);
    }
    // Filtered only after the last page, since a back may come anywhere in the batch, even before
    // its front.
    std::erase_if(fronts, [&](unsigned sheet) { return !backs.contains(sheet); });
    return fronts;
}

}  // namespace tovex::test::soak
