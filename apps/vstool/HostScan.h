// vstool host-scan: the tool plays the driver, and the picture lies in its simulated scanner's
// feeder, so that a person sees what the virtual scanner makes of a page read from a PNG.
#pragma once

#include <string>
#include <vector>

#include "QorVSTarsin.h"
#include "Simulation.h"

namespace vstool {

struct HostScanOptions {
    std::string input;
    std::string back;           // empty: one side
    std::string mode = "grey";  // bw, grey or colour
    unsigned dpi = 300;
    int brightness = 0;
    int contrast = 0;
    bool area = false;  // x, y, width, length in 1/1200 inch
    unsigned areaX = 0;
    unsigned areaY = 0;
    unsigned areaWidth = 0;
    unsigned areaLength = 0;
    int dropOut = 0;  // 0 none, 1 red, 2 green, 3 blue (colour scans)
    bool rescan = false;
    std::string output;
};

// The bound exports the scan needs.
struct Exports {
    VSExecDataProc execWrite;
    VSExecDataProc execRead;
    VSExecNoneProc execNone;
    VSInformationProc setInformation;
    VSSetSenseDataProc setSense;
    VSGetSenseDataProc getSense;
};

// The record for a library that answers for the scanner on its low-level driver: call-backs that
// answer -1 (nothing is passed back, but a record without them, or without a context, is
// refused).
VSInformation LowLevelRecord(void* context, DWORD maximumTransfer);
// SET WINDOW's data for one side: the options' resolution, mode, brightness and contrast and the
// window in 1/1200 inch.
std::vector<BYTE> WindowData(BYTE identifier, const HostScanOptions& options, DWORD x, DWORD y,
                             DWORD widthUnits, DWORD lengthUnits);
// Writes a page of `width` pixels in the options' mode as a PNG through a temporary name and a
// rename; throws std::runtime_error with one line when it cannot.
void WritePng(const std::string& path, const std::vector<BYTE>& bytes, DWORD width,
              const HostScanOptions& options);

// Feeds the picture(s) into `simulation` as one sheet, scans it and writes the output PNG(s)
// (the back beside the front, "-back" before the extension); throws std::runtime_error with one
// line on a refused picture or a failed scan.
void HostScan(const Exports& exports, const HostScanOptions& options, Simulation& simulation);

}  // namespace vstool
