// TIFF page writer through libtiff. The page's photometric value goes into the file unchanged,
// so white-is-zero lines are stored as they came, without a conversion pass.
#include "TiffPageWriter.h"

#include <tiffio.h>

#include <stdexcept>

namespace {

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
    if (page.resolution > 0) {
        TIFFSetField(file, TIFFTAG_XRESOLUTION, static_cast<float>(page.resolution));
        TIFFSetField(file, TIFFTAG_YRESOLUTION, static_cast<float>(page.resolution));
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
            throw PageFileError("cannot write TIFF line");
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
        throw PageFileError("cannot write TIFF strip");
    }
}

}  // namespace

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
        m_staged = std::make_unique<StagedFile>(PageFileName(m_pattern, m_pages + 1));
        m_file = TIFFOpen(m_staged->TemporaryName().c_str(), "w");
        if (m_file == nullptr) {
            m_staged.reset();
            throw PageFileError("cannot create " + PageFileName(m_pattern, m_pages + 1));
        }
    }
    const std::string written = m_staged->FinalName();
    try {
        SetCommonFields(m_file, page, m_pages + 1, m_multiPage);
        if (page.compression == 6) {
            WriteJpegStream(m_file, page);
        } else {
            WriteRaster(m_file, page);
        }
        if (!TIFFWriteDirectory(m_file)) {
            throw PageFileError("cannot write " + written);
        }
    } catch (...) {
        // A file with a broken page is of no use: the whole file goes.
        TIFFClose(m_file);
        m_file = nullptr;
        m_staged.reset();
        throw;
    }
    ++m_pages;
    if (!m_multiPage) {
        Close();
    }
    return written;
}

void TiffPageWriter::Close() {
    if (m_file == nullptr) {
        return;
    }
    const bool flushed = TIFFFlush(m_file) != 0;
    TIFFClose(m_file);
    m_file = nullptr;
    std::unique_ptr<StagedFile> staged = std::move(m_staged);
    if (!flushed) {
        throw PageFileError("cannot write " + staged->FinalName());
    }
    staged->Commit();
}
