// Lexical resolution of Windows path names.
#include "paths/WindowsPathName.h"

#include "text/AnsiCodePage.h"
#include "fileapi.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// Turns Windows path text into a lower-case drive letter and a list of names, without looking at
// the disk. Resolve rejects empty, overlong, device and network texts, picks the drive and
// starting folder from the form of the text, and lets AppendNames apply the names one by one. Text
// joins the parts again, and Contains compares them name by name. Resolve checks names with
// IsValidName; the constructor and Child take names as given, so their callers must pass valid
// ones.
constexpr size_t kLongestName = 255;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsForbiddenCharacter(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20)
        return true;
    switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '?':
        case '*':
            return true;
        default:
            return false;
    }
}

bool IsDriveLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerDrive(char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Windows drops trailing dots and spaces from a name.
std::string_view TrimTrailingDotsAndSpaces(std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return name;
}

// Applies the names of `rest` to `components`; false with `error` set when one is bad.
bool AppendNames(std::string_view rest, std::vector<std::string>& components, DWORD& error) {
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::string_view piece = rest.substr(start, end - start);
        // Moved on before the tests below, because each continue relies on it. At the end of the
        // text it becomes size + 1, which ends the loop.
        start = end + 1;
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            // ".." at the drive's root is an error here and is not ignored: "C:\a\..\.." fails at
            // the second "..".
            if (components.empty()) {
                error = ERROR_ACCESS_DENIED;
                return false;
            }
            components.pop_back();
            continue;
        }
        // Trimmed only after the tests for "." and "..", which would otherwise become empty. A
        // piece such as "..." does become empty here and is refused as an invalid name.
        const std::string_view name = TrimTrailingDotsAndSpaces(piece);
        if (!WindowsPathName::IsValidName(name)) {
            // The length is that of the trimmed name, so dropped dots and spaces do not count
            // towards the 255.
            error = name.size() > kLongestName ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
            return false;
        }
        components.emplace_back(name);
    }
    return true;
}

}  // namespace

WindowsPathName::WindowsPathName(char drive, std::vector<std::string> components)
    : drive_(LowerDrive(drive)), components_(std::move(components)) {}

bool WindowsPathName::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kLongestName)
        return false;
    // Only a name made up entirely of dots and spaces fails here; "a.txt." is valid, and
    // AppendNames does the trimming.
    if (TrimTrailingDotsAndSpaces(name).empty())
        return false;
    for (char c : name) {
        if (IsSeparator(c) || IsForbiddenCharacter(c))
            return false;
    }
    return true;
}

bool WindowsPathName::IsDevicePath(std::string_view text) {
    return text.size() >= 4 && IsSeparator(text[0]) && IsSeparator(text[1]) &&
           (text[2] == '.' || text[2] == '?') && IsSeparator(text[3]);
}

std::optional<WindowsPathName> WindowsPathName::Resolve(std::string_view text,
                                                        const WindowsPathName& base, DWORD& error) {
    if (text.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    // MAX_PATH is 260 and includes the terminating null in Windows, so 259 characters is the
    // longest text accepted.
    if (text.size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return std::nullopt;
    }
    // Must come before the single-separator case below, which would otherwise read
    // "\\server\share" as a path from the current drive's root.
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        error = IsDevicePath(text) ? ERROR_INVALID_NAME : ERROR_BAD_NETPATH;
        return std::nullopt;
    }

    WindowsPathName result;
    std::string_view rest = text;
    if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == ':') {
        result.drive_ = LowerDrive(text[0]);
        rest = text.substr(2);
        // "D:name" is relative to the current folder only when that is on drive D.
        const bool driveRelative = rest.empty() || !IsSeparator(rest[0]);
        // With the base "C:\Work", "C:a" gives "C:\Work\a", while "D:a" gives "D:\a" because no
        // current folder is kept for other drives.
        if (driveRelative && result.drive_ == base.drive_)
            result.components_ = base.components_;
    } else if (IsSeparator(text[0])) {
        // "\a" keeps the base's drive but none of its folders.
        result.drive_ = base.drive_;
    } else {
        result = base;
    }

    if (!AppendNames(rest, result.components_, error))
        return std::nullopt;
    // Checked again because a short relative name joined to a long base can still reach the limit.
    if (result.Text().size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return std::nullopt;
    }
    return result;
}

WindowsPathName WindowsPathName::Parent() const {
    WindowsPathName parent = *this;
    if (!parent.components_.empty())
        parent.components_.pop_back();
    return parent;
}

WindowsPathName WindowsPathName::Child(std::string_view name) const {
    WindowsPathName child = *this;
    child.components_.emplace_back(name);
    return child;
}

std::string WindowsPathName::Text() const {
    std::string text;
    // drive_ is lower case, so subtracting the distance between the cases gives the capital: 'c'
    // becomes 'C'.
    text.push_back(static_cast<char>(drive_ - ('a' - 'A')));
    text += ":\\";
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i > 0)
            text.push_back('\\');
        text += components_[i];
    }
    return text;
}

bool WindowsPathName::Contains(const WindowsPathName& other) const {
    // A path with fewer names cannot lie beneath this one, and the test also keeps the loop's
    // index within the other list.
    if (other.drive_ != drive_ || other.components_.size() < components_.size())
        return false;
    for (size_t i = 0; i < components_.size(); ++i) {
        // Whole names are compared, so "C:\Win" does not contain "C:\Windows". A drive root has no
        // names to compare and contains every path on its drive.
        if (!AnsiCodePage::EqualIgnoringCase(components_[i], other.components_[i]))
            return false;
    }
    return true;
}

}  // namespace tovex::platform
