// Localisation files and the current driver context.
#include "RuntimeTexts.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <strings.h>

namespace RuntimeTexts {
namespace {

// Orders table names without regard to case, so a context "ABC" finds a table registered as "abc".
// The English keys inside a table use the ordinary order and must match exactly.
struct CaseInsensitiveLess {
    bool operator()(const std::string& left, const std::string& right) const {
        return strcasecmp(left.c_str(), right.c_str()) < 0;
    }
};

using Translations = std::map<std::string, std::string>;

// One lock guards all members. A table is not changed after RegisterFile has put it in `tables`,
// which is why a translation can be read later without the lock.
struct State {
    std::mutex lock;
    // Tables are kept for the life of the process: a translation handle stays valid.
    std::map<std::string, std::unique_ptr<Translations>, CaseInsensitiveLess> tables;
    // Tables replaced by a later registration: a translation handle stays valid.
    std::vector<std::unique_ptr<Translations>> retired;
    // Shared by the whole process, not kept per thread. Empty means that no driver context is set.
    std::string context;
};

State& Texts() {
    static State state;
    return state;
}

// Cuts at the first dot after the folder, not the last: "C:\drv\abc.de.loc" gives "abc".
std::string BaseNameOf(const std::string& fileName) {
    const size_t folderEnd = fileName.find_last_of("\\/:");
    std::string name = folderEnd == std::string::npos ? fileName : fileName.substr(folderEnd + 1);
    return name.substr(0, name.find('.'));
}

// The address of a function in this module identifies the module, so the folder is found whatever
// the library is called. The reference count is left unchanged, so there is nothing to release. An
// empty result means the folder is not known.
std::string FolderOfThisModule() {
    HMODULE module = nullptr;
    char path[MAX_PATH + 1] = {};
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&BaseNameOf), &module) ||
        GetModuleFileNameA(module, path, MAX_PATH) == 0) {
        return {};
    }
    std::string folder = path;
    const size_t end = folder.find_last_of("\\/");
    return end == std::string::npos ? std::string() : folder.substr(0, end);
}

std::string WindowsFolder() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    // When the buffer is too small, GetWindowsDirectoryA returns the size it needs, so a length of
    // MAX_PATH or more is not a usable path.
    return length > 0 && length < MAX_PATH ? std::string(folder) : std::string();
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        content.append(buffer, read);
    }
    CloseHandle(file);
    return true;
}

// "Yes", a tab and "Ja" becomes the key "Yes" with the value "Ja". Only the first tab separates,
// so further tabs belong to the translation. When a key occurs twice, emplace keeps the first
// entry. The last line needs no line end.
Translations Parse(const std::string& content) {
    Translations translations;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        // Files with Windows line ends would otherwise carry a carriage return at the end of each
        // translation.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t tab = line.find('\t');
        // A tab in first place would give an empty key, so such a line is skipped, as is a line
        // without a tab.
        if (!line.empty() && line[0] != ';' && tab != std::string::npos && tab > 0) {
            translations.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
        start = end + 1;
    }
    return translations;
}

bool LoadTable(const std::string& fileName, Translations& translations) {
    const bool bare = fileName.find_first_of("\\/:") == std::string::npos;
    std::string content;
    bool found = false;
    if (bare) {
        // The first folder that has the file wins; the two are not merged. An unknown folder is
        // skipped, because an empty one would turn the name into a path at the drive's root.
        for (const std::string& folder : {FolderOfThisModule(), WindowsFolder()}) {
            if (!folder.empty() && ReadWholeFile(folder + "\\" + fileName, content)) {
                found = true;
                break;
            }
        }
    } else {
        found = ReadWholeFile(fileName, content);
    }
    if (found) {
        translations = Parse(content);
    }
    return found;
}

}  // namespace

LONG RegisterFile(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0') {
        return -1;
    }
    // Every registration reads the file again, so that a changed file takes effect.
    const std::string name = BaseNameOf(fileName);
    auto table = std::make_unique<Translations>();
    // The file is read before the lock is taken, so lookups don't wait for the disk.
    const bool found = LoadTable(fileName, *table);
    State& state = Texts();
    std::lock_guard<std::mutex> guard(state.lock);
    auto& slot = state.tables[name];
    // The old table moves to `retired` instead of being destroyed, since callers may still hold
    // pointers into it. This also happens when the file was not found: an empty table takes its
    // place and the answer is -1.
    if (slot != nullptr) {
        state.retired.push_back(std::move(slot));
    }
    slot = std::move(table);
    return found ? 0 : -1;
}

// The name is stored as given and not passed through BaseNameOf, so it must come without folder
// and extension to match a registered table. Null clears the context.
LONG SetContext(const char* moduleBaseName) {
    State& state = Texts();
    std::lock_guard<std::mutex> guard(state.lock);
    state.context = moduleBaseName != nullptr ? moduleBaseName : "";
    return 0;
}

// The pointer leads into a table and stays valid after the lock is released, because map nodes
// don't move and tables are kept.
const std::string* LookUp(const char* english, LONG* length) {
    const std::string key = english != nullptr ? english : "";
    const std::string* translation = nullptr;
    State& state = Texts();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        const auto table = state.tables.find(state.context);
        if (table != state.tables.end() && !state.context.empty()) {
            const auto entry = table->second->find(key);
            if (entry != table->second->end()) {
                translation = &entry->second;
            }
        }
    }
    // The terminator is counted: "Hello" without a translation gives 6. A null text counts as
    // empty and gives 1.
    if (length != nullptr) {
        *length =
            static_cast<LONG>((translation != nullptr ? translation->size() : key.size()) + 1);
    }
    return translation;
}

}  // namespace RuntimeTexts
