// The language list qorlang.lst in the maker's shared folder: [Languages] names each language
// id (written in decimal), the driver's own section and then [Common] allow a language by name
// (1) or refuse it (0). Without the file every language may be shown.
#include <cstdio>
#include <string>

#include "files/MakerFolder.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* LanguageListFile = "qorlang.lst";
constexpr DWORD NameSize = 256;

// The name [Languages] gives the id, or the id's decimal text when it names none.
std::string LanguageName(const std::string& file, WORD languageId) {
    char key[16] = {};
    std::snprintf(key, sizeof key, "%u", static_cast<unsigned>(languageId));
    char name[NameSize] = {};
    GetPrivateProfileStringA("Languages", key, key, name, sizeof name, file.c_str());
    return name;
}

}  // namespace

bool SDK_DRIVERC::IsLanguageSupported(WORD languageId) {
    char folder[MAX_PATH] = {};
    if (GetMakerFolder(folder, sizeof folder, kSharedFilesFolderKind, 0) != 0) {
        return true;
    }
    const std::string file = std::string(folder) + LanguageListFile;
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return true;
    }
    const std::string full = LanguageName(file, languageId);
    const std::string primary = LanguageName(file, static_cast<WORD>(languageId & 0x3FF));
    const char* section = GetModuleBaseNameText();
    const auto own = [&](const std::string& name) {
        return static_cast<INT>(GetPrivateProfileIntA(section, name.c_str(), -1, file.c_str()));
    };
    const INT ownFull = own(full);
    const INT ownPrimary = own(primary);
    if (ownFull == 1 || ownPrimary == 1) {
        return true;
    }
    if (ownFull == 0 || ownPrimary == 0) {
        return false;
    }
    return GetPrivateProfileIntA("Common", full.c_str(), 0, file.c_str()) == 1 ||
           GetPrivateProfileIntA("Common", primary.c_str(), 0, file.c_str()) == 1;
}
