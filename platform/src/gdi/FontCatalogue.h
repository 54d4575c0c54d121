// The fonts installed on the machine: the font files in the Windows folder's Fonts
// (C:\Windows\Fonts of the machine root), then those in the folders of TOVEX_FONT_PATH
// (colon-separated; by default the packaged DejaVu fonts). A face name picks the installed
// family of that name; a family that is not installed falls back to DejaVu Sans.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovex::platform::gdi {

struct FontFile {
    std::filesystem::path file;
    long faceIndex = 0;  // of the faces one file may hold
    std::string family;  // ANSI
    int weight = 400;    // 100 (thin) to 900 (black), 400 regular, 700 bold
    bool italic = false;
};

class FontCatalogue {
public:
    static constexpr std::string_view kFallbackFamily = "DejaVu Sans";
    static constexpr const char* kPackagedFontFolder = "/usr/share/fonts/truetype/dejavu";

    // The file of the family named `faceName` (compared without regard to case) whose style
    // comes closest to the weight and slant asked for; else the same from DejaVu Sans;
    // nothing when neither is installed.
    static std::optional<FontFile> Find(std::string_view faceName, int weight, bool italic);
};

}  // namespace tovex::platform::gdi
