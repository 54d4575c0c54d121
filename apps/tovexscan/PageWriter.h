// Writing scanned pages to image files. A page arrives as the driver's next-module link delivers
// it: bitonal and grey lines white-is-zero (photometric 0), colour as red-green-blue pixels,
// no line padding, or a whole JPEG stream (compression 6). A writer takes the pages of a batch
// one by one; errors are std::runtime_error with a text for the user, PageFileError when the
// file itself could not be written. A page is written under a temporary name in its folder and
// gets its own name only when it is complete, so that no broken file carries a page's name.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct ScannedPage {
    LONG width = 0;
    LONG length = 0;
    LONG bitsPerSample = 1;
    LONG samplesPerPixel = 1;
    LONG photometric = 0;
    LONG compression = 1;
    // Dots per inch across and down the page; 0 when unknown.
    LONG xResolution = 0;
    LONG yResolution = 0;
    std::vector<BYTE> data;

    // Bytes of one uncompressed line.
    std::size_t LineBytes() const;
    // Whether the page is an uncompressed image whose data holds all its lines.
    bool IsCompleteRaster() const;
};

// A page file that could not be created, written or named.
class PageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest width or length a JPEG frame header can state.
constexpr LONG JpegFrameLargestSide = 65535;

// Why the data of page `number` does not match what its tags announce (an uncompressed page
// whose size is not width x depth x lines, a JPEG page that is not a JPEG stream or is larger
// than a JPEG frame can state, a compression no writer stores), or empty when it does.
// `jpegStreams`: whether the format stores streams.
std::string PageDataProblem(const ScannedPage& page, int number, bool jpegStreams);

// A file written under a temporary name beside its final name; Commit gives it the final name,
// and a file never committed is removed. Unless `replace` allows it, Commit never puts the file
// in place of one that exists (a file another run wrote meanwhile).
class StagedFile {
public:
    StagedFile(std::string finalName, bool replace);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& TemporaryName() const { return m_temporary; }
    const std::string& FinalName() const { return m_final; }
    // PageFileError when the rename fails (the temporary file is removed).
    void Commit();

private:
    std::string m_final;
    std::string m_temporary;
    bool m_replace;
    bool m_committed = false;
};

// Writes one file through `write` under a temporary name and gives it `finalName` once it is
// complete and closed (`replace`: also in place of an existing file). A failure of `write`
// (std::runtime_error) or of the file itself becomes a PageFileError naming the file, with the
// system's reason when there is one; no file is left under either name then.
void WriteStagedFile(const std::string& finalName, bool replace,
                     const std::function<void(std::FILE*)>& write);

// The system's text for a failed file operation's errno ("No space left on device").
std::string SystemReason(int error);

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
// page 1; `replace` lets a page file take the place of an existing file.
std::unique_ptr<PageWriter> MakePageWriter(PageFormat format, const std::string& pattern,
                                           bool multiPage, bool replace = false);
