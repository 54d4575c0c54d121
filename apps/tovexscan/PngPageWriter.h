// Pages as PNG files, one file per page: bitonal pages 1 bit grey, grey pages 8 bit grey, colour
// pages 8 bit RGB, with the resolution as physical pixel size. PNG has no compressed form to
// take JPEG pages as received, so those are refused.
#pragma once

#include "PageWriter.h"

class PngPageWriter : public PageWriter {
public:
    PngPageWriter(std::string pattern, bool replace)
        : m_pattern(std::move(pattern)), m_replace(replace) {}
    std::string Write(const ScannedPage& page) override;

private:
    std::string m_pattern;
    bool m_replace;
    int m_pages = 0;
};
