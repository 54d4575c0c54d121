// Pages as JPEG files, one file per page: a page that arrives as a JPEG stream is written as
// received; grey and colour pages are compressed; bitonal pages become 8-bit grey first.
#pragma once

#include "PageWriter.h"

class JpegPageWriter : public PageWriter {
public:
    static constexpr int Quality = 90;
    // The largest width or length the compressor takes (a little under what a frame header
    // holds, so that its own sizes cannot overflow).
    static constexpr LONG LargestSide = 65500;

    JpegPageWriter(std::string pattern, bool replace)
        : m_pattern(std::move(pattern)), m_replace(replace) {}
    std::string Write(const ScannedPage& page) override;

private:
    std::string m_pattern;
    bool m_replace;
    int m_pages = 0;
};
