// The table of known ISIS tag names.
#include "TagNames.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Translates between tag names and 16-bit ids through one table and tells which ids carry
// addresses. TagIdOf tries the names first and then reads the text as a number, so an id without a
// table entry can still be given.
struct KnownTag {
    WORD id;
    const char* name;
};

constexpr KnownTag KnownTags[] = {
    {0x0100, "ImageWidth"},      {0x0101, "ImageLength"},       {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},     {0x0106, "PhotoMetric"},       {0x0113, "ScanOrientation"},
    {0x0114, "DataOrientation"}, {0x0115, "SamplesPerPixel"},   {0x011A, "XResolution"},
    {0x011B, "YResolution"},     {0x011E, "XPosition"},         {0x011F, "YPosition"},
    {0x0501, "Contrast"},        {0x0502, "Brightness"},        {0x050A, "ScannerID"},
    {0x050D, "ScanAhead"},       {0x050E, "PageSize"},          {0x0513, "YieldProc"},
    {0x0514, "ScanType"},        {0x057C, "ScanAheadMaxPages"}, {0x069A, "Window"},
};

std::optional<WORD> ParseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts C notation: "256", "0x100" and "0400" all give 256.
    const long value = std::strtol(text.c_str(), &end, 0);
    // Zero is refused as well, along with trailing characters and values beyond 16 bits.
    if (errno != 0 || *end != '\0' || value < 1 || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<WORD>(value);
}

}  // namespace

std::optional<WORD> TagIdOf(const std::string& nameOrNumber) {
    for (const KnownTag& tag : KnownTags) {
        // Case is ignored, so "imagewidth" finds 0x0100.
        if (lstrcmpiA(tag.name, nameOrNumber.c_str()) == 0) {
            return tag.id;
        }
    }
    return ParseNumber(nameOrNumber);
}

bool IsAddressTag(WORD id) {
    constexpr WORD YieldProc = 0x0513;
    // This id has no entry in KnownTags, so TagNameOf answers an empty string for it.
    constexpr WORD PreviewCallback = 0x0691;
    return id == YieldProc || id == PreviewCallback;
}

std::string TagNameOf(WORD id) {
    for (const KnownTag& tag : KnownTags) {
        if (tag.id == id) {
            return tag.name;
        }
    }
    return {};
}
