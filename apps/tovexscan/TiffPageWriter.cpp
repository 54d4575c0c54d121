// TIFF page writer through libtiff. The page's photometric value goes into the file unchanged,
// so white-is-zero lines are stored as they came, without a conversion pass.
#include "TiffPageWriter.h"

#include <tiffio.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// What libtiff last reported, for the one line the user reads instead of libtiff's own lines
// (which name the hidden temporary file). The system's reason wins when a call set errno.
struct TiffReport {
    std::string text;
    int systemError = 0;
};
thread_local TiffReport lastReport;

// libtiff's handler type carries no format attribute; the text comes from libtiff itself.
__attribute__((format(printf, 2, 0))) void RecordTiffError(const char*, const char* format,
                                                           va_list arguments) {
    const int error = errno;
    char text[512] = {};
    std::vsnprintf(text, sizeof text, format, arguments);
    if (lastReport.text.empty()) {
        lastReport.text = text;
    }
    if (lastReport.systemError == 0) {
        lastReport.systemError = error;
    }
}

void IgnoreTiffWarning(const char*, const char*, va_list) {}

// Forgets the last report before a call whose failure is to be explained.
void BeginTiffCall() {
    lastReport = {};
    errno = 0;
}

// Why the last libtiff call failed, in the user's words.
std::string TiffFailureReason() {
    if (lastReport.systemError != 0) {
        return SystemReason(lastReport.systemError);
    }
    return lastReport.text.empty() ? "the TIFF library failed" : lastReport.text;
}

// A 16- or 32-bit field of a TIFF file in the file's byte order.
std::uint32_t FieldAt(const std::vector<unsigned char>& bytes, std::size_t at, int size,
                      bool bigEndian) {
    std::uint32_t value = 0;
    for (int index = 0; index < size; ++index) {
        const unsigned char byte =
            bytes[at + static_cast<std::size_t>(bigEndian ? index : size - 1 - index)];
        value = value << 8 | byte;
    }
    return value;
}

// Ends the directory chain of a classic TIFF file after its first `pages` directories (the
// file's first `size` bytes are whole pages). False when the chain is not as written.
bool EndChainAfter(const std::string& name, std::uintmax_t size, int pages) {
    std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
    if (!file || size < 8 || size > 0xFFFFFFFFu) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!file || (bytes[0] != 'I' && bytes[0] != 'M') || bytes[1] != bytes[0]) {
        return false;
    }
    const bool bigEndian = bytes[0] == 'M';
    std::uint64_t directory = FieldAt(bytes, 4, 4, bigEndian);
    for (int page = 1; page <= pages; ++page) {
        if (directory + 2 > size) {
            return false;
        }
        const std::uint64_t entries =
            FieldAt(bytes, static_cast<std::size_t>(directory), 2, bigEndian);
        const std::uint64_t next = directory + 2 + entries * 12;
        if (next + 4 > size) {
            return false;
        }
        if (page == pages) {
            const char zero[4] = {};
            file.seekp(static_cast<std::streamoff>(next));
            file.write(zero, sizeof zero);
            file.flush();
            return static_cast<bool>(file);
        }
        directory = FieldAt(bytes, static_cast<std::size_t>(next), 4, bigEndian);
    }
    return false;
}

struct Subsampling {
    uint16_t horizontal = 2;
    uint16_t vertical = 2;
};

// The first component's sampling factors from the stream's baseline frame header; a colour
// TIFF with JPEG compression must state them.
Subsampling FrameSubsampling(const std::vector<BYTE>& stream) {
    for (std::size_t index = 0; index + 11 < stream.size(); ++index) {
        if (stream[index] == 0xFF && stream[index + 1] == 0xC0) {
            const BYTE factors = stream[index + 11];
            return {static_cast<uint16_t>(factors >> 4), static_cast<uint16_t>(factors & 0x0F)};
        }
    }
    return {};
}

// Whether a TIFF file can state these sampling factors (1, 2 or 4 each).
bool TiffCanState(Subsampling sampling) {
    const auto valid = [](uint16_t factor) { return factor == 1 || factor == 2 || factor == 4; };
    return valid(sampling.horizontal) && valid(sampling.vertical);
}

void SetCommonFields(TIFF* file, const ScannedPage& page, int pageNumber, bool multiPage) {
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.length));
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(page.bitsPerSample));
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(page.samplesPerPixel));
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (page.xResolution > 0 && page.yResolution > 0) {
        TIFFSetField(file, TIFFTAG_XRESOLUTION, static_cast<float>(page.xResolution));
        TIFFSetField(file, TIFFTAG_YRESOLUTION, static_cast<float>(page.yResolution));
        TIFFSetField(file, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (multiPage) {
        TIFFSetField(file, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(file, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber - 1),
                     static_cast<uint16_t>(0));
    }
}

void WriteRaster(TIFF* file, const ScannedPage& page) {
    const bool bitonal = page.bitsPerSample == 1;
    TIFFSetField(file, TIFFTAG_COMPRESSION, bitonal ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC,
                 page.samplesPerPixel == 3
                     ? PHOTOMETRIC_RGB
                     : static_cast<uint16_t>(page.photometric == 0 ? PHOTOMETRIC_MINISWHITE
                                                                   : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.length));
    const std::size_t lineBytes = page.LineBytes();
    std::vector<BYTE> line(lineBytes);
    for (LONG y = 0; y < page.length; ++y) {
        // libtiff may change the line it is given (bit order), so it gets a copy of one line.
        const BYTE* source = page.data.data() + static_cast<std::size_t>(y) * lineBytes;
        line.assign(source, source + lineBytes);
        if (TIFFWriteScanline(file, line.data(), static_cast<uint32_t>(y), 0) < 0) {
            throw PageFileError(TiffFailureReason());
        }
    }
}

void WriteJpegStream(TIFF* file, const ScannedPage& page) {
    TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    if (page.samplesPerPixel == 3) {
        const Subsampling sampling = FrameSubsampling(page.data);
        TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(file, TIFFTAG_YCBCRSUBSAMPLING, sampling.horizontal, sampling.vertical);
    } else {
        TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    }
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.length));
    // The stream goes in unchanged: no decoding and no second compression.
    std::vector<BYTE> stream(page.data);
    if (TIFFWriteRawStrip(file, 0, stream.data(), static_cast<tmsize_t>(stream.size())) < 0) {
        throw PageFileError(TiffFailureReason());
    }
}

}  // namespace

TiffPageWriter::TiffPageWriter(std::string pattern, bool multiPage, bool replace)
    : m_pattern(std::move(pattern)), m_multiPage(multiPage), m_replace(replace) {
    // libtiff's own lines would go to stderr; the writer's failures say it in one line instead.
    TIFFSetErrorHandler(RecordTiffError);
    TIFFSetWarningHandler(IgnoreTiffWarning);
}

TiffPageWriter::~TiffPageWriter() {
    if (m_file != nullptr) {
        TIFFClose(m_file);
    }
}

std::string TiffPageWriter::Write(const ScannedPage& page) {
    std::string problem = PageDataProblem(page, m_pages + 1, true);
    // The colour stream's sampling goes into the file: one it cannot state is the page's fault,
    // not the file's.
    if (problem.empty() && page.compression == 6 && page.samplesPerPixel == 3 &&
        !TiffCanState(FrameSubsampling(page.data))) {
        problem =
            "page " + std::to_string(m_pages + 1) +
            ": the JPEG stream's frame header gives sampling factors a TIFF file cannot state";
    }
    if (!problem.empty()) {
        throw std::runtime_error(problem + "; nothing written");
    }
    if (m_file == nullptr) {
        const std::string name = PageFileName(m_pattern, m_pages + 1);
        m_staged = std::make_unique<StagedFile>(name, m_replace);
        BeginTiffCall();
        m_file = TIFFOpen(m_staged->TemporaryName().c_str(), "w");
        if (m_file == nullptr) {
            m_staged.reset();
            throw PageFileError("cannot create " + name + ": " + TiffFailureReason());
        }
        m_completeSize = 0;
    }
    const std::string written = m_staged->FinalName();
    try {
        BeginTiffCall();
        SetCommonFields(m_file, page, m_pages + 1, m_multiPage);
        if (page.compression == 6) {
            WriteJpegStream(m_file, page);
        } else {
            WriteRaster(m_file, page);
        }
        if (!TIFFWriteDirectory(m_file)) {
            throw PageFileError(TiffFailureReason());
        }
    } catch (const PageFileError& error) {
        const std::string message =
            (m_pages > 0 ? "cannot write page " + std::to_string(m_pages + 1) + " to "
                         : "cannot write ") +
            written + ": " + error.what();
        // A file with a broken page is of no use: a multi-page file keeps the pages before it,
        // a file of one page goes.
        if (m_multiPage && m_pages > 0) {
            throw PageFileError(message + KeepCompletePages());
        }
        TIFFClose(m_file);
        m_file = nullptr;
        m_staged.reset();
        throw PageFileError(message);
    }
    ++m_pages;
    if (m_multiPage) {
        std::error_code error;
        m_completeSize = std::filesystem::file_size(m_staged->TemporaryName(), error);
    }
    if (!m_multiPage) {
        Close();
    }
    return written;
}

void TiffPageWriter::Close() {
    if (m_file == nullptr) {
        return;
    }
    BeginTiffCall();
    const bool flushed = TIFFFlush(m_file) != 0;
    TIFFClose(m_file);
    m_file = nullptr;
    std::unique_ptr<StagedFile> staged = std::move(m_staged);
    if (!flushed) {
        throw PageFileError("cannot write " + staged->FinalName() + ": " + TiffFailureReason());
    }
    staged->Commit();
}

std::string TiffPageWriter::KeepCompletePages() {
    // libtiff may still write parts of the broken page as it lets the file go; they are cut off.
    TIFFClose(m_file);
    m_file = nullptr;
    std::unique_ptr<StagedFile> staged = std::move(m_staged);
    const std::string& name = staged->FinalName();
    std::error_code error;
    std::filesystem::resize_file(staged->TemporaryName(), m_completeSize, error);
    if (error || !EndChainAfter(staged->TemporaryName(), m_completeSize, m_pages)) {
        return "; the pages before it are lost as well";
    }
    try {
        staged->Commit();
    } catch (const PageFileError& failure) {
        return std::string("; the pages before it are lost as well (") + failure.what() + ")";
    }
    return "; " + name + " holds the " + std::to_string(m_pages) + " page" +
           (m_pages == 1 ? "" : "s") + " before it";
}
