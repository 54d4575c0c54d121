// The soak's account of a long run: from the page files the batches wrote and the harness's
// record of the faults it injected, whether every sheet that went into the feeder came out
// exactly once as a front and once as a back (a faulted sheet after it was fed again), no page
// file partial, none repeated, and every fault ended its batch with the code and text of its
// row. Every departure is one line that names the sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovex::test::soak {

// A page file as the soak found it.
struct SoakPage {
    std::string file;
    unsigned batch = 0;  // the batch that wrote it, counted from 1
    std::string told;    // "F12" or "B12" as the page's marks say; else why not
    bool whole = false;  // read to its end, as wide and as long as a sheet's page
};

// A fault the harness injected, and what the batch it ended answered.
struct SoakFault {
    std::string kind;               // "jam", "double feed", "unplug", ...
    std::vector<unsigned> sheets;   // the sheets it took without their pages, put back
    unsigned batch = 0;             // the batch it ended
    std::int32_t expectedCode = 0;  // the ISIS code and text of its row
    std::string expectedText;
    std::int32_t code = 0;  // what ended the batch (0: the batch ended without a fault)
    std::string text;
    // It ends its batch between two sheets, not with a sheet caught in the path: the stop key
    // after the page in work (a sheet picked behind it is put back), a dark lamp found at the
    // batch's calibration, before the first sheet. It may take no sheet.
    bool betweenSheets = false;
};

struct SoakRecord {
    unsigned sheets = 0;  // the chart sheets numbered 1 to `sheets` went into the feeder
    std::vector<SoakPage> pages;
    std::vector<SoakFault> faults;
};

// Every departure from a full account, one line each; none when every sheet is accounted for.
std::vector<std::string> Departures(const SoakRecord& record);

// The sheets both of whose sides `pages` hold whole, in the order of their fronts: after a
// fault, the sheets the tray handed out that the harness does not put back.
std::vector<unsigned> SheetsWithBothSides(const std::vector<SoakPage>& pages);

}  // namespace tovex::test::soak
