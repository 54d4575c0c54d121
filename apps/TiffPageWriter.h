// Pages as TIFF files: bitonal pages CCITT G4, grey and colour pages uncompressed, pages that
// arrive as JPEG streams stored as received (JPEG compression, one strip). One file per page,
// or all pages of a batch in one multi-page file, which gets its name when the batch ends.
#pragma once

#include "PageWriter.h"

struct tiff;

class TiffPageWriter : public PageWriter {
public:
    TiffPageWriter(std::string pattern, bool multiPage)
        : m_pattern(std::move(pattern)), m_multiPage(multiPage) {}
    ~TiffPageWriter() override;
    std::string Write(const ScannedPage& page) override;
    void Close() override;

private:
    std::string m_pattern;
    bool m_multiPage;
    int m_pages = 0;
    // The file being written, under its temporary name until Close.
    std::unique_ptr<StagedFile> m_staged;
    tiff* m_file = nullptr;
};
