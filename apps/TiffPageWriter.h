// Pages as TIFF files: bitonal pages CCITT G4, grey and colour pages uncompressed, pages that
// arrive as JPEG streams stored as received (JPEG compression, one strip). One file per page,
// or all pages of a batch in one multi-page file.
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
    std::string m_fileName;
    tiff* m_file = nullptr;
};
