// The scan command: runs the batch loop as an ISIS application does (start page, data reads
// until the end of the window, the end of the batch), takes each page's format from the program's
// next-module link and writes every page with a page writer, reporting progress on stderr.
#pragma once

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "PageWriter.h"

struct ScanSettings {
    std::string pattern = "page-%04d.tif";
    PageFormat format = PageFormat::Tiff;
    bool multiPage = false;
    // Whether a page file may take the place of an existing file. When not, the batch stops
    // before a sheet whose page would, with a PageFileError naming the file.
    bool replace = false;
    // The pages one sheet gives (2 when both sides are scanned): the files of all of them are
    // looked at before the sheet is read.
    int pagesPerSheet = 1;
    // The batch is the one page scanned: a flatbed would otherwise be scanned again and again,
    // since the question whether paper waits is about the feeder.
    bool onePage = false;
    // Set (from a signal handler) when the user cancels the scan; checked between data reads.
    const volatile std::sig_atomic_t* cancel = nullptr;
};

// The user cancelled the batch; the pages completed before are written.
class ScanCancelled : public std::runtime_error {
public:
    explicit ScanCancelled(int pagesWritten)
        : std::runtime_error("cancelled: " + std::to_string(pagesWritten) + " page" +
                             (pagesWritten == 1 ? "" : "s") + " written"),
          pages(pagesWritten) {}
    int pages;
};

// Sends one ISIS message to the open driver instance and answers its result as it is.
using DriverSend = std::function<LONG(WORD message, LONG_PTR parameter1, LONG_PTR parameter2)>;
// The text a user reads for a failed result.
using DriverErrorText = std::function<std::string(LONG result)>;

// Scans one batch; answers the number of pages written. A driver failure is thrown as
// std::runtime_error with the driver's text; a file that cannot be written, or that would
// replace an existing file, as PageFileError. A cancel ends the batch at the driver, drops the
// page being read, keeps the pages completed before (a multi-page file holds them) and throws
// ScanCancelled; a failure keeps them likewise.
int ScanBatch(const DriverSend& send, const DriverErrorText& errorText,
              const ScanSettings& settings, std::FILE* progress);

// "tiff", "png" or "jpeg"/"jpg"; std::invalid_argument for anything else.
PageFormat ParsePageFormat(const std::string& text);
