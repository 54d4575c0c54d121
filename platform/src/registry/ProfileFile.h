// The content of one INI file, as the profile functions read and change it.
//
// A line is a section header "[name]" (a missing ']' ends the name at the end of the line),
// a comment (first non-blank character ';'), an entry "key=value", or anything else, which is
// kept but is no key. Names and values are trimmed of blanks; names compare without regard
// to case. Entries before the first section belong to none. When a section or a key appears
// twice, the first one counts. Changes touch only the lines they must: every other line,
// comment and blank line stays as it was, in its place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovex::platform {

class ProfileFile {
public:
    explicit ProfileFile(std::string_view text);

    // The whole text, lines in their order, each ending with the file's line break.
    std::string Text() const;

    // The value of a key as written, trimmed (quotes kept); nothing when there is no such key.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Section names, each once, in file order.
    std::vector<std::string> SectionNames() const;
    // Key names of a section, each once, in file order.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // The lines of a section as "key=value", other lines (not comments, not blank) trimmed,
    // in file order.
    std::vector<std::string> Entries(std::string_view section) const;

    // Sets a key (the first of its name), adding the key or the section when missing.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every entry of that key in the section.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void DeleteSection(std::string_view section);
    // Puts `lines` in place of every line of the section, adding the section when missing.
    void ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

private:
    enum class Kind { Section, Comment, Entry, Other };
    struct Line {
        std::string text;
        Kind kind = Kind::Other;
        std::string name;   // section name or key, trimmed
        std::string value;  // entry value, trimmed
    };
    struct Span {
        std::size_t header;  // index of the "[section]" line
        std::size_t end;     // index after the section's last line
    };

    static Line Classify(std::string text);
    // Every section of that name, first first.
    std::vector<Span> Sections(std::string_view section) const;
    std::size_t SectionEnd(std::size_t header) const;
    // Where a new line goes at the end of a section: after its last non-blank line.
    std::size_t AppendPosition(const Span& span) const;
    void AppendSection(std::string_view section, const std::vector<std::string>& lines);

    std::vector<Line> lines_;
    std::string lineBreak_ = "\r\n";
};

// Trims the blanks (spaces, tabs, ...) at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace tovex::platform
