// The fonts installed on the machine, read with FreeType. Each folder is read once and again
// only when its contents change; files FreeType cannot read are passed over.
#include "gdi/FontCatalogue.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "files/FileSearch.h"
#include "process/PathBridge.h"
#include "text/AnsiCodePage.h"

namespace tovex::platform::gdi {
namespace {

constexpr const char* kFontPathVariable = "TOVEX_FONT_PATH";
constexpr const char* kWindowsFontFolder = "C:\\Windows\\Fonts";
constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;
constexpr int kSlantMismatch = 1000;  // a wrong slant counts more than any wrong weight

struct FolderContents {
    std::filesystem::file_time_type modified;
    std::vector<FontFile> fonts;
};

std::mutex catalogueLock;
std::map<std::filesystem::path, FolderContents> folderCache;  // guarded by catalogueLock

// The weight class a scalable font states, else what its style says.
int WeightOf(FT_Face face) {
    const auto* metrics = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (metrics != nullptr && metrics->usWeightClass != 0)
        return metrics->usWeightClass;
    return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? kBoldWeight : kRegularWeight;
}

void AddFacesOfFile(FT_Library library, const std::filesystem::path& file,
                    std::vector<FontFile>& fonts) {
    long faceCount = 1;
    for (long index = 0; index < faceCount; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) != 0)
            return;
        faceCount = face->num_faces;
        if (face->family_name != nullptr) {
            fonts.push_back({file, index, AnsiCodePage::FromUtf8(face->family_name), WeightOf(face),
                             (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
        }
        FT_Done_Face(face);
    }
}

std::vector<FontFile> ReadFolder(const std::filesystem::path& folder) {
    std::vector<FontFile> fonts;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return fonts;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    }
    // The same order on every machine, whatever order the folder lists its files in.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        AddFacesOfFile(library, file, fonts);
    FT_Done_FreeType(library);
    return fonts;
}

// Called with catalogueLock held.
const std::vector<FontFile>& FontsIn(const std::filesystem::path& folder) {
    static const std::vector<FontFile> none;
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(folder, error);
    if (error)
        return none;
    auto cached = folderCache.find(folder);
    if (cached == folderCache.end() || cached->second.modified != modified)
        cached = folderCache.insert_or_assign(folder, FolderContents{modified, ReadFolder(folder)})
                     .first;
    return cached->second.fonts;
}

std::vector<std::filesystem::path> FontFolders() {
    std::vector<std::filesystem::path> folders;
    if (auto windowsFonts = MapToHostPath(kWindowsFontFolder))
        folders.push_back(*windowsFonts);
    if (::getenv(kFontPathVariable) != nullptr) {
        for (auto& folder : FoldersFromEnvironment(kFontPathVariable))
            folders.push_back(std::move(folder));
    } else {
        folders.emplace_back(FontCatalogue::kPackagedFontFolder);
    }
    return folders;
}

// Lower is closer.
int StyleDistance(const FontFile& font, int weight, bool italic) {
    return (font.italic != italic ? kSlantMismatch : 0) + std::abs(font.weight - weight);
}

std::optional<FontFile> FindFamily(const std::vector<std::filesystem::path>& folders,
                                   std::string_view family, int weight, bool italic) {
    std::optional<FontFile> best;
    for (const auto& folder : folders) {
        for (const FontFile& font : FontsIn(folder)) {
            if (!AnsiCodePage::EqualIgnoringCase(font.family, family))
                continue;
            if (!best || StyleDistance(font, weight, italic) < StyleDistance(*best, weight, italic))
                best = font;
        }
        if (best)
            return best;  // a family installed in an earlier folder hides the later ones
    }
    return best;
}

}  // namespace

std::optional<FontFile> FontCatalogue::Find(std::string_view faceName, int weight, bool italic) {
    // FW_DONTCARE (0) and anything out of range ask for the regular weight.
    if (weight <= 0 || weight > 1000)
        weight = kRegularWeight;
    const auto folders = FontFolders();
    std::lock_guard lock(catalogueLock);
    if (!faceName.empty()) {
        if (auto font = FindFamily(folders, faceName, weight, italic))
            return font;
    }
    return FindFamily(folders, kFallbackFamily, weight, italic);
}

}  // namespace tovex::platform::gdi
