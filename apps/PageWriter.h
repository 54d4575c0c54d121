// Writing scanned pages to image files. A page arrives as the driver's next-module link delivers
// it: bitonal and grey lines white-is-zero (photometric 0), colour as red-green-blue pixels,
// no line padding, or a whole JPEG stream (compression 6). A writer takes the pages of a batch
// one by one; errors are std::runtime_error with a text for the user.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct ScannedPage {
    LONG width = 0;
    LONG length = 0;
    LONG bitsPerSample = 1;
    LONG samplesPerPixel = 1;
    LONG photometric = 0;
    LONG compression = 1;
    LONG resolution = 0;  // dots per inch; 0 when unknown
    std::vector<BYTE> data;

    // Bytes of one uncompressed line.
    std::size_t LineBytes() const;
    // Whether the page is an uncompressed image whose data holds all its lines.
    bool IsCompleteRaster() const;
};

enum class PageFormat { Tiff, Png, Jpeg };

class PageWriter {
public:
    virtual ~PageWriter() = default;
    // Writes the next page and answers the file it went to.
    virtual std::string Write(const ScannedPage& page) = 0;
    // Ends the batch (a multi-page file is completed here).
    virtual void Close() {}
};

// The file name of page `number` (from 1): the pattern's one "%d" field (with an optional zero
// flag and width, "%04d") takes the number and "%%" stands for "%". A pattern without a number
// field gives its name to page 1 and puts "-<number>" before the extension of later pages.
// Another "%" sequence, or a second number field, is refused.
std::string PageFileName(const std::string& pattern, int number);

// A writer for `format`; `multiPage` puts all pages of a TIFF batch into one file named from
// page 1.
std::unique_ptr<PageWriter> MakePageWriter(PageFormat format, const std::string& pattern,
                                           bool multiPage);
