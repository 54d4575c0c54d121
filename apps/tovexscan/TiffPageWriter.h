// Pages as TIFF files: bitonal pages CCITT G4, grey and colour pages uncompressed, pages that
// arrive as JPEG streams stored as received (JPEG compression, one strip). One file per page,
// or all pages of a batch in one multi-page file, which gets its name when the batch ends. A
// multi-page file whose later page cannot be written keeps the pages completed before it.
#pragma once

#include <cstdint>

#include "PageWriter.h"

struct tiff;

class TiffPageWriter : public PageWriter {
public:
    TiffPageWriter(std::string pattern, bool multiPage, bool replace);
    ~TiffPageWriter() override;
    std::string Write(const ScannedPage& page) override;
    void Close() override;

private:
    // Ends a multi-page file whose next page could not be written: cuts it back to the pages
    // completed before and names it. Answers what the failure message adds about the file.
    std::string KeepCompletePages();

    std::string m_pattern;
    bool m_multiPage;
    bool m_replace;
    int m_pages = 0;
    // The size of the file after its last complete page.
    std::uintmax_t m_completeSize = 0;
    // The file being written, under its temporary name until Close.
    std::unique_ptr<StagedFile> m_staged;
    tiff* m_file = nullptr;
};
