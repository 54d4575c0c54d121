// Reading and writing the install step's manifest.
#include "InstallManifest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "InstallError.h"
#include "tovex/root.h"

namespace tovex::installer {

namespace {

constexpr const char* kFileName = "tovexinstall.manifest";
// Load compares the first line with this text exactly, so a manifest written under another first
// line is refused and its additions can no longer be uninstalled.
constexpr const char* kFirstLine = "tovexinstall-manifest 1";

// Reading and writing share these names, so they are part of the file format. A kind without a row
// here would be written as "?", which ParseRecord refuses at the next Load.
constexpr std::array<std::pair<RecordKind, const char*>, 4> kKindNames = {{
    {RecordKind::Folder, "folder"},
    {RecordKind::File, "file"},
    {RecordKind::Key, "key"},
    {RecordKind::Value, "value"},
}};

const char* NameOf(RecordKind kind) {
    for (const auto& [known, name] : kKindNames) {
        if (known == kind) {
            return name;
        }
    }
    return "?";
}

// Splits at each tab and keeps empty fields, so even an empty line gives one field and fields[0]
// is there for ParseRecord. A value line that ends in a tab gives four fields with the last one
// empty, which stands for the key's default value.
std::vector<std::string> FieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        // After the last tab the count is npos minus start, which substr cuts to the rest of the
        // line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// Windows names compare without case; the install step's names are ASCII.
bool SameName(const std::string& first, const std::string& second) {
    return std::equal(
        first.begin(), first.end(), second.begin(), second.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Each kind takes one exact number of fields: 2 for a folder or file, 3 for a key, 4 for a value.
// Another count, an unknown kind or an empty path gives false, and the record may then be partly
// filled, so the caller must drop it.
bool ParseRecord(const std::string& line, InstallRecord* record) {
    const std::vector<std::string> fields = FieldsOf(line);
    for (const auto& [kind, name] : kKindNames) {
        if (fields[0] != name) {
            continue;
        }
        record->kind = kind;
        if ((kind == RecordKind::Folder || kind == RecordKind::File) && fields.size() == 2) {
            record->path = fields[1];
            return !record->path.empty();
        }
        if (kind == RecordKind::Key && fields.size() == 3) {
            record->root = fields[1];
            record->path = fields[2];
            return !record->path.empty();
        }
        if (kind == RecordKind::Value && fields.size() == 4) {
            record->root = fields[1];
            record->path = fields[2];
            record->valueName = fields[3];
            return !record->path.empty();
        }
        return false;
    }
    return false;
}

std::string LineOf(const InstallRecord& record) {
    std::string line = NameOf(record.kind);
    if (record.kind == RecordKind::Key || record.kind == RecordKind::Value) {
        line += "\t" + record.root;
    }
    line += "\t" + record.path;
    if (record.kind == RecordKind::Value) {
        line += "\t" + record.valueName;
    }
    return line;
}

// The format has no escapes: a tab would shift the fields and a line break would split the record,
// so Add refuses such text before it reaches the file.
bool HasLineBreakOrTab(const std::string& text) {
    return text.find_first_of("\t\r\n") != std::string::npos;
}

}  // namespace

std::filesystem::path InstallManifest::Location() {
    return tovex::platform::RootFolder() / kFileName;
}

InstallManifest InstallManifest::Load() {
    InstallManifest manifest;
    const std::filesystem::path location = Location();
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as a manifest that
    // cannot be read instead of passing for an empty one.
    if (!std::filesystem::exists(std::filesystem::symlink_status(location, error))) {
        return manifest;
    }
    std::ifstream file(location, std::ios::binary);
    if (!file) {
        throw InstallError("cannot read the install manifest " + location.string());
    }
    std::string line;
    if (!std::getline(file, line) || line != kFirstLine) {
        throw InstallError("the install manifest " + location.string() +
                           " is not a manifest of tovexinstall");
    }
    // Counting starts at 2 because the first line is already read. A blank line is damage too,
    // since its single empty field names no kind.
    for (size_t number = 2; std::getline(file, line); ++number) {
        InstallRecord record;
        if (!ParseRecord(line, &record)) {
            throw InstallError("the install manifest " + location.string() +
                               " is damaged at line " + std::to_string(number));
        }
        manifest.m_records.push_back(record);
    }
    return manifest;
}

bool InstallManifest::Holds(const InstallRecord& record) const {
    return std::any_of(m_records.begin(), m_records.end(), [&](const InstallRecord& held) {
        return held.kind == record.kind && held.root == record.root &&
               SameName(held.path, record.path) && SameName(held.valueName, record.valueName);
    });
}

// Duplicates are not looked for here; a caller that wants one record for an item asks Holds first.
void InstallManifest::Add(const InstallRecord& record) {
    if (HasLineBreakOrTab(record.root) || HasLineBreakOrTab(record.path) ||
        HasLineBreakOrTab(record.valueName)) {
        throw InstallError("cannot record " + record.path + " in the install manifest");
    }
    m_records.push_back(record);
    Save();
}

void InstallManifest::RemoveLast() {
    if (!m_records.empty()) {
        m_records.pop_back();
        Save();
    }
}

// Written to a new file that then replaces the old one, so that the manifest is whole at any
// moment.
void InstallManifest::Save() const {
    const std::filesystem::path location = Location();
    std::error_code error;
    if (m_records.empty()) {
        // Removing a file that is not there sets no error, so an empty list can be saved when
        // nothing was written yet.
        std::filesystem::remove(location, error);
        if (error) {
            throw InstallError("cannot remove the install manifest " + location.string());
        }
        return;
    }
    std::ostringstream text;
    text << kFirstLine << '\n';
    for (const InstallRecord& record : m_records) {
        text << LineOf(record) << '\n';
    }
    const std::filesystem::path temporary = location.string() + ".new";
    std::filesystem::remove(temporary, error);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text.str();
        // Buffered text is pushed out before the check, so that a full disk is noticed while the
        // old manifest is still in place. The inner block then closes the file before it is
        // renamed.
        file.flush();
        if (!file) {
            throw InstallError("cannot write the install manifest " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, location, error);
    if (error) {
        throw InstallError("cannot write the install manifest " + location.string() + ": " +
                           error.message());
    }
}

}  // namespace tovex::installer
