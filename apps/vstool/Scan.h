// vstool scan: plays the driver's batch through the library against a scanner (a running
// ScannerDevice, or vstool's simulated scanner) and writes each page as a PNG.
#pragma once

#include <string>

#include "HostScan.h"
#include "Simulation.h"

namespace vstool {

struct ScanOptions {
    std::string source = "flatbed";  // flatbed, feeder, duplex or card
    HostScanOptions page;            // mode, dpi, brightness and contrast
    // The window in 1/1200 inch: an inch from the top left corner unless --area says otherwise.
    DWORD x = 0;
    DWORD y = 0;
    DWORD width = 1200;
    DWORD length = 1200;
    unsigned pages = 1;  // sheets of the feeder batch (the simulated scanner's tray holds them)
    bool doubleFeedCheck = false;
    std::string output = "page%d.png";  // %d: the page's number, from 1
};

// Runs the batch; with `simulation` its feeder gets `pages` chart sheets first. 0 when the pages
// came (a feeder batch ends with "no paper" after them), 1 with the sense data in words printed
// ("paper jam 3/80/00") when the batch ended otherwise; throws std::runtime_error with one line
// when a command of the set-up fails.
int Scan(const Exports& exports, const ScanOptions& options, Simulation* simulation);

}  // namespace vstool
