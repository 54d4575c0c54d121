// Reading and changing the lines of an INI file.
#include "registry/ProfileFile.h"

#include "text/AnsiCodePage.h"
#include "text/TextLines.h"

namespace tovex::platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

bool IsBlank(std::string_view text) {
    return TrimBlanks(text).empty();
}

// Callers get names and values as C strings: a NUL byte ends what a line says. Read past it, a
// value would be counted longer than the text a caller sees, and a section listing would split
// at it into entries the file does not hold. The line stays whole in the file.
std::string_view WhatTheLineSays(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\0'));
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

ProfileFile::ProfileFile(std::string_view text) {
    const auto firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r'))
        lineBreak_ = "\n";  // keep the file's own line breaks; new files get Windows ones
    while (!text.empty())
        lines_.push_back(Classify(std::string(TextLines::TakeFirst(text))));
}

std::string ProfileFile::Text() const {
    std::string text;
    for (const auto& line : lines_)
        text += line.text + lineBreak_;
    return text;
}

ProfileFile::Line ProfileFile::Classify(std::string text) {
    Line line;
    const auto trimmed = TrimBlanks(WhatTheLineSays(text));
    if (!trimmed.empty() && trimmed.front() == '[') {
        line.kind = Kind::Section;
        const auto close = trimmed.find(']');
        line.name =
            TrimBlanks(trimmed.substr(1, close == std::string_view::npos ? close : close - 1));
    } else if (!trimmed.empty() && trimmed.front() == ';') {
        line.kind = Kind::Comment;
    } else if (const auto equals = trimmed.find('='); equals != std::string_view::npos) {
        line.kind = Kind::Entry;
        line.name = TrimBlanks(trimmed.substr(0, equals));
        line.value = TrimBlanks(trimmed.substr(equals + 1));
    }
    line.text = std::move(text);
    return line;
}

std::size_t ProfileFile::SectionEnd(std::size_t header) const {
    std::size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Section)
        ++end;
    return end;
}

std::vector<ProfileFile::Span> ProfileFile::Sections(std::string_view section) const {
    const auto name = TrimBlanks(section);
    std::vector<Span> spans;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section &&
            AnsiCodePage::EqualIgnoringCase(lines_[i].name, name))
            spans.push_back(Span{i, SectionEnd(i)});
    }
    return spans;
}

std::size_t ProfileFile::AppendPosition(const Span& span) const {
    std::size_t position = span.end;
    while (position > span.header + 1 && IsBlank(lines_[position - 1].text))
        --position;
    return position;
}

std::optional<std::string> ProfileFile::Value(std::string_view section,
                                              std::string_view key) const {
    const auto spans = Sections(section);
    if (spans.empty())
        return std::nullopt;
    const auto name = TrimBlanks(key);
    for (std::size_t i = spans.front().header + 1; i < spans.front().end; ++i) {
        if (lines_[i].kind == Kind::Entry && AnsiCodePage::EqualIgnoringCase(lines_[i].name, name))
            return lines_[i].value;
    }
    return std::nullopt;
}

std::vector<std::string> ProfileFile::SectionNames() const {
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        if (line.kind != Kind::Section)
            continue;
        bool seen = false;
        for (const auto& name : names)
            seen = seen || AnsiCodePage::EqualIgnoringCase(name, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> ProfileFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const auto spans = Sections(section);
    if (spans.empty())
        return names;
    for (std::size_t i = spans.front().header + 1; i < spans.front().end; ++i) {
        if (lines_[i].kind != Kind::Entry)
            continue;
        bool seen = false;
        for (const auto& name : names)
            seen = seen || AnsiCodePage::EqualIgnoringCase(name, lines_[i].name);
        if (!seen)
            names.push_back(lines_[i].name);
    }
    return names;
}

std::vector<std::string> ProfileFile::Entries(std::string_view section) const {
    std::vector<std::string> entries;
    const auto spans = Sections(section);
    if (spans.empty())
        return entries;
    for (std::size_t i = spans.front().header + 1; i < spans.front().end; ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Entry) {
            entries.push_back(line.name + "=" + line.value);
        } else if (line.kind == Kind::Other) {
            // A line without '=' is listed as it stands, as Windows lists it.
            const auto text = TrimBlanks(WhatTheLineSays(line.text));
            if (!text.empty())
                entries.emplace_back(text);
        }
    }
    return entries;
}

void ProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const auto name = TrimBlanks(key);
    const auto entry = [&](std::string_view keyName) {
        return std::string(keyName) + "=" + std::string(value);
    };
    const auto spans = Sections(section);
    if (spans.empty())
        return AppendSection(section, {entry(name)});
    const Span& span = spans.front();
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (lines_[i].kind == Kind::Entry &&
            AnsiCodePage::EqualIgnoringCase(lines_[i].name, name)) {
            lines_[i] = Classify(entry(lines_[i].name));  // the key keeps its spelling
            return;
        }
    }
    const auto position = AppendPosition(span);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position), Classify(entry(name)));
}

void ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    const auto spans = Sections(section);
    if (spans.empty())
        return;
    const auto name = TrimBlanks(key);
    for (std::size_t i = spans.front().end; i-- > spans.front().header + 1;) {
        if (lines_[i].kind == Kind::Entry && AnsiCodePage::EqualIgnoringCase(lines_[i].name, name))
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ProfileFile::DeleteSection(std::string_view section) {
    const auto spans = Sections(section);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
}

void ProfileFile::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
    auto spans = Sections(section);
    if (spans.empty())
        return AppendSection(section, lines);
    // Later sections of the same name go first, so the first one's place stays put.
    for (std::size_t i = spans.size(); i-- > 1;)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(spans[i].header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(spans[i].end));
    const Span& first = spans.front();
    const auto body = lines_.begin() + static_cast<std::ptrdiff_t>(first.header + 1);
    lines_.erase(body, lines_.begin() + static_cast<std::ptrdiff_t>(AppendPosition(first)));
    std::vector<Line> replacement;
    for (const auto& text : lines)
        replacement.push_back(Classify(text));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first.header + 1),
                  replacement.begin(), replacement.end());
}

void ProfileFile::AppendSection(std::string_view section, const std::vector<std::string>& lines) {
    lines_.push_back(Classify("[" + std::string(TrimBlanks(section)) + "]"));
    for (const auto& text : lines)
        lines_.push_back(Classify(text));
}

}  // namespace tovex::platform
