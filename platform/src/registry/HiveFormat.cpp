// Reading and writing the text form of registry hives.
#include "registry/HiveFormat.h"

#include <charconv>
#include <optional>
#include <set>

#include "kernel/HexText.h"
#include "text/TextLines.h"
#include "winreg.h"

namespace tovex::platform {
namespace {

// The reader compares the whole line with this, so a different number at the end is reported as a
// wrong first line.
constexpr std::string_view kMagicLine = "TOVEX-REGISTRY-HIVE 1";
constexpr std::string_view kEndLine = "END";
constexpr std::string_view kNextSerialPrefix = "next-serial ";

// Takes an unsigned char so that bytes from 0x80 up compare as large numbers even where char is
// signed. Line breaks and bytes outside ASCII fail this test, and the escaping below relies on
// that to keep a key or value on one line.
bool IsPrintable(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F;
}

// --- Writing. ---

std::string EscapeKeyName(std::string_view name) {
    // The brackets are escaped because the reader ends a path at the first ']', and '%' because it
    // starts an escape: "a]b" becomes "a%5Db". A backslash is left as it is; in a path it
    // separates names.
    std::string out;
    for (char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if (!IsPrintable(byte) || character == '%' || character == '[' || character == ']') {
            out += '%';
            HexText::AppendByte(out, byte);
        } else {
            out += character;
        }
    }
    return out;
}

std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    for (char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '\\' || character == '"') {
            out += '\\';
            out += character;
        } else if (!IsPrintable(byte)) {
            // Exactly two hex digits follow, as HexByte reads them back, so a digit that comes
            // next in the text is not taken into the escape.
            out += "\\x";
            HexText::AppendByte(out, byte);
        } else {
            out += character;
        }
    }
    return out + "\"";
}

// The view borrows the vector's bytes and may hold NULs; the caller keeps length within
// data.size().
std::string_view AsText(const std::vector<BYTE>& data, std::size_t length) {
    return {reinterpret_cast<const char*>(data.data()), length};
}

std::string HexList(const std::vector<BYTE>& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i != 0)
            out += ',';
        HexText::AppendByte(out, data[i]);
    }
    return out;
}

// Writes the digits in reading order: the bytes 2A 01 00 00 become 0000012A. The width follows the
// data size, so leading zeros stay and LineCursor::Number can ask for an exact count.
std::string Number(const std::vector<BYTE>& data) {
    std::string out;
    for (std::size_t i = data.size(); i-- > 0;)  // little-endian: most significant byte last
        HexText::AppendByte(out, data[i]);
    return out;
}

// The strings of a well-formed REG_MULTI_SZ (non-empty strings, each ending with a NUL, and
// a final NUL), or nothing.
std::optional<std::vector<std::string_view>> MultiStrings(const std::vector<BYTE>& data) {
    // The shortest well-formed list is one character and two NULs. A list without strings is
    // therefore refused here, and FormatData writes it as hex.
    if (data.size() < 3 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)
        return std::nullopt;
    std::vector<std::string_view> strings;
    // Leaves out the last string's NUL and the final one, so the remaining NULs are separators:
    // "a\0b\0\0" gives the body "a\0b" and the strings "a" and "b". The views point into data and
    // must not outlive it.
    const auto body = AsText(data, data.size() - 2);
    std::size_t start = 0;
    for (;;) {
        const auto end = body.find('\0', start);
        auto piece = body.substr(start, end == std::string_view::npos ? end : end - start);
        // An empty piece comes from two NULs in a row or from an extra NUL at the end, as in
        // "a\0\0\0".
        if (piece.empty())
            return std::nullopt;
        strings.push_back(piece);
        if (end == std::string_view::npos)
            return strings;
        start = end + 1;
    }
}

// Picks the readable form only where reading it back gives the same bytes; otherwise the value
// falls through to hex with its type number. A REG_SZ of 41 42 00 becomes sz:"AB", while 41 42
// without its NUL becomes hex(1):41,42.
std::string FormatData(const RegistryValue& value) {
    const auto& data = value.data;
    const bool terminated = !data.empty() && data.back() == 0;
    switch (value.type) {
        case REG_SZ:
            // Just the last NUL is dropped, since ParseText adds one back. Earlier NULs stay in
            // the text as \x00.
            if (terminated)
                return "sz:" + QuoteText(AsText(data, data.size() - 1));
            break;
        case REG_EXPAND_SZ:
            if (terminated)
                return "expand_sz:" + QuoteText(AsText(data, data.size() - 1));
            break;
        case REG_MULTI_SZ:
            if (auto strings = MultiStrings(data)) {
                std::string out = "multi_sz:";
                for (std::size_t i = 0; i < strings->size(); ++i)
                    out += (i != 0 ? "," : "") + QuoteText((*strings)[i]);
                return out;
            }
            break;
        case REG_DWORD:
            if (data.size() == 4)
                return "dword:" + Number(data);
            break;
        case REG_QWORD:
            if (data.size() == 8)
                return "qword:" + Number(data);
            break;
        case REG_BINARY:
            return "binary:" + HexList(data);
        default:
            break;
    }
    return "hex(" + std::to_string(value.type) + "):" + HexList(data);
}

// Writes a key, its values, then its subkeys depth first, each under its full path, so a value
// belongs to the nearest key line above it. The path passed in is already escaped and must not be
// escaped again.
void FormatKey(std::string& out, const RegistryKey& key, const std::string& path, bool isRoot) {
    out += "[" + path + "]";
    // The root is written as "[]" without a serial; the reader takes the empty path for the root
    // and would ignore a serial there.
    if (!isRoot)
        out += " #" + std::to_string(key.Serial());
    out += "\n";
    for (const auto& value : key.Values()) {
        // An unnamed value is written as @, without quotes, so a value really named "@" stays
        // distinct: it is written in quotes.
        out += value.name.empty() ? std::string("@") : QuoteText(value.name);
        out += "=" + FormatData(value) + "\n";
    }
    for (const auto& [folded, child] : key.Subkeys()) {
        // Children of the root get no leading backslash, because SplitKeyPath would read one as an
        // empty name and refuse the path.
        const auto childPath = (isRoot ? "" : path + "\\") + EscapeKeyName(child->Name());
        FormatKey(out, *child, childPath, false);
    }
}

// --- Reading. ---

// A cursor over one line.
class LineCursor {
public:
    // The cursor holds a view, so the line's text must outlive it.
    explicit LineCursor(std::string_view text) : rest_(text) {}

    bool AtEnd() const { return rest_.empty(); }

    // Moves past the expected text only on a full match. On a mismatch the cursor stays put, which
    // lets callers try one alternative after another.
    bool Take(std::string_view expected) {
        if (rest_.substr(0, expected.size()) != expected)
            return false;
        rest_.remove_prefix(expected.size());
        return true;
    }

    // Needs at least one character left; callers check AtEnd first.
    char Next() {
        const char character = rest_.front();
        rest_.remove_prefix(1);
        return character;
    }

    // A quoted text with its escapes resolved.
    std::optional<std::string> QuotedText() {
        if (!Take("\""))
            return std::nullopt;
        // A failure below leaves the cursor partway through the text, so callers give up on the
        // line instead of trying another form.
        std::string text;
        while (!AtEnd()) {
            const char character = Next();
            if (character == '"')
                return text;
            if (character != '\\') {
                text += character;
            } else if (Take("\\")) {
                text += '\\';
            } else if (Take("\"")) {
                text += '"';
            } else if (Take("x")) {
                auto byte = HexByte();
                if (!byte)
                    return std::nullopt;
                text += static_cast<char>(*byte);
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

    // Consumes two digits or nothing. The size check comes first, because both are read by index.
    std::optional<unsigned char> HexByte() {
        if (rest_.size() < 2)
            return std::nullopt;
        const int high = HexText::DigitValue(rest_[0]);
        const int low = HexText::DigitValue(rest_[1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        rest_.remove_prefix(2);
        return static_cast<unsigned char>(high * 16 + low);
    }

    // Comma-separated hex bytes up to the end of the line (nothing is an empty list).
    std::optional<std::vector<BYTE>> HexList() {
        std::vector<BYTE> bytes;
        while (!AtEnd()) {
            // The comma is required before every byte but the first. A trailing comma, as in
            // "01,", is consumed here and then fails for want of a byte.
            if (!bytes.empty() && !Take(","))
                return std::nullopt;
            auto byte = HexByte();
            if (!byte)
                return std::nullopt;
            bytes.push_back(*byte);
        }
        return bytes;
    }

    // A little-endian number of exactly `size` bytes written as 2 × size hex digits.
    std::optional<std::vector<BYTE>> Number(std::size_t size) {
        std::vector<BYTE> bytes(size);
        // The first digit pair is the most significant byte and goes to the highest index:
        // 0000012A gives 2A 01 00 00. Extra digits are left for the caller's AtEnd check to
        // refuse.
        for (std::size_t i = size; i-- > 0;) {
            auto byte = HexByte();
            if (!byte)
                return std::nullopt;
            bytes[i] = *byte;
        }
        return bytes;
    }

    // Reads the leading digits and stops at the first other character, leaving it for the caller.
    // A sign, no digits, or a number beyond 64 bits gives nothing.
    std::optional<std::uint64_t> Decimal() {
        std::uint64_t number = 0;
        auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), number);
        if (error != std::errc() || end == rest_.data())
            return std::nullopt;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return number;
    }

private:
    std::string_view rest_;
};

// Appends the NULs that the quoted form leaves out.
std::vector<BYTE> Bytes(std::string_view text, std::size_t terminators) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), terminators, 0);
    return bytes;
}

// The inverse of MultiStrings: "a","b" gives 61 00 62 00 and then the closing 00. At least one
// quoted string is required.
std::optional<std::vector<BYTE>> ParseMultiStrings(LineCursor& cursor) {
    std::vector<BYTE> bytes;
    do {
        auto text = cursor.QuotedText();
        if (!text)
            return std::nullopt;
        auto piece = Bytes(*text, 1);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    } while (cursor.Take(","));
    bytes.push_back(0);
    return bytes;
}

std::optional<std::vector<BYTE>> ParseText(LineCursor& cursor) {
    auto text = cursor.QuotedText();
    if (!text)
        return std::nullopt;
    return Bytes(*text, 1);
}

// The type and data after "name=", or nothing when they are not understood.
std::optional<RegistryValue> ParseData(LineCursor& cursor) {
    // Take compares from the cursor on, so "sz:" cannot match inside "expand_sz:". When no tag
    // matches, data stays unset and the value is refused below.
    RegistryValue value;
    std::optional<std::vector<BYTE>> data;
    if (cursor.Take("sz:")) {
        value.type = REG_SZ;
        data = ParseText(cursor);
    } else if (cursor.Take("expand_sz:")) {
        value.type = REG_EXPAND_SZ;
        data = ParseText(cursor);
    } else if (cursor.Take("multi_sz:")) {
        value.type = REG_MULTI_SZ;
        data = ParseMultiStrings(cursor);
    } else if (cursor.Take("dword:")) {
        value.type = REG_DWORD;
        data = cursor.Number(4);
    } else if (cursor.Take("qword:")) {
        value.type = REG_QWORD;
        data = cursor.Number(8);
    } else if (cursor.Take("binary:")) {
        value.type = REG_BINARY;
        data = cursor.HexList();
    } else if (cursor.Take("hex(")) {
        auto type = cursor.Decimal();
        // Checked before the cast, which would otherwise cut a larger number to 32 bits and give
        // the value another type.
        if (!type || *type > 0xFFFFFFFFu || !cursor.Take("):"))
            return std::nullopt;
        value.type = static_cast<DWORD>(*type);
        data = cursor.HexList();
    }
    // Text left after good data refuses the whole value, so a damaged line is not taken in part.
    if (!data || !cursor.AtEnd())
        return std::nullopt;
    value.data = std::move(*data);
    return value;
}

// A '%' must be followed by two hex digits. The result can hold a backslash or a NUL (from %5C or
// %00), which SplitKeyPath checks for afterwards.
std::optional<std::string> UnescapeKeyName(std::string_view text) {
    std::string name;
    LineCursor cursor(text);
    while (!cursor.AtEnd()) {
        const char character = cursor.Next();
        if (character != '%') {
            name += character;
            continue;
        }
        auto byte = cursor.HexByte();
        if (!byte)
            return std::nullopt;
        name += static_cast<char>(*byte);
    }
    return name;
}

// Reads a hive line by line; what it cannot understand it lists and leaves out.
class HiveReader {
public:
    ParsedHive Read(std::string_view text) {
        parsed_.root = std::make_unique<RegistryKey>("", 0);
        std::size_t number = 0;
        while (!text.empty())
            ReadLine(TextLines::TakeFirst(text), ++number);
        if (!sawEnd_)
            Problem(number + 1, "the file ends before its END line: it was cut short");
        GiveSerials();
        return std::move(parsed_);
    }

private:
    void Problem(std::size_t line, std::string reason) {
        parsed_.problems.push_back(HiveProblem{line, std::move(reason)});
    }

    void ReadLine(std::string_view line, std::size_t number) {
        // Blank lines and comments are skipped before the state checks, so they may stand ahead of
        // the first line and after END.
        if (line.empty() || line.front() == ';')
            return;
        if (sawEnd_)
            return Problem(number, "text after the END line");
        if (!sawMagic_) {
            // Set whether or not the line matches, so a wrong start is reported once. The line is
            // then still read as content, and the rest of the hive can be recovered.
            sawMagic_ = true;
            if (line == kMagicLine)
                return;
            Problem(number, "the file does not start with \"" + std::string(kMagicLine) + "\"");
        }
        if (line == kEndLine) {
            sawEnd_ = true;
        } else if (line.substr(0, kNextSerialPrefix.size()) == kNextSerialPrefix) {
            ReadNextSerial(line.substr(kNextSerialPrefix.size()), number);
        } else if (line.front() == '[') {
            ReadKeyLine(line, number);
        } else if (line.front() == '"' || line.front() == '@') {
            ReadValueLine(line, number);
        } else {
            Problem(number, "a line of unknown kind");
        }
    }

    void ReadNextSerial(std::string_view text, std::size_t number) {
        LineCursor cursor(text);
        auto serial = cursor.Decimal();
        if (!serial || !cursor.AtEnd())
            return Problem(number, "a damaged next-serial line");
        declaredNextSerial_ = *serial;
    }

    void ReadKeyLine(std::string_view line, std::size_t number) {
        // Without this, the values under a damaged key line would be added to the key before it.
        current_ = nullptr;  // until this line is understood, values have no key
        const auto close = line.find(']');
        if (close == std::string_view::npos)
            return Problem(number, "a key line without its closing ']'");
        auto path = SplitKeyPath(line.substr(1, close - 1));
        if (!path)
            return Problem(number, "a key line with a damaged key name");
        LineCursor rest(line.substr(close + 1));
        std::optional<std::uint64_t> serial;
        if (rest.Take(" #")) {
            serial = rest.Decimal();
            if (!serial)
                return Problem(number, "a key line with a damaged serial number");
        }
        if (!rest.AtEnd())
            return Problem(number, "a key line with text after its name");
        current_ = OpenKey(*path);
        // The insert comes last because it also records the serial. When two keys claim 7, the
        // first keeps it and the second stays at 0, which means no serial yet, until GiveSerials.
        // A repeated key line reopens the same key and does not change a serial it already has.
        if (serial && !path->empty() && current_->Serial() == 0 && *serial != 0 &&
            usedSerials_.insert(*serial).second)
            current_->AssignSerial(*serial);
    }

    // The names of a key path; nothing when a name is empty, too long, holds a backslash or a
    // NUL, or the path is deeper than a hive allows. No call can name a key with a NUL in it:
    // such a key would enumerate under a name that opens its parent, and walks of the tree
    // would not end.
    static std::optional<std::vector<std::string>> SplitKeyPath(std::string_view text) {
        std::vector<std::string> names;
        // "[]" names the root: an empty path is valid, though an empty name within a path is not.
        if (text.empty())
            return names;
        for (;;) {
            const auto end = text.find('\\');
            // The path is split before the escapes are resolved, so an escaped backslash lands
            // inside a name and is refused instead of adding a level. The length limit applies to
            // the resolved name.
            auto name = UnescapeKeyName(text.substr(0, end));
            if (!name || name->empty() || name->find('\\') != std::string::npos ||
                name->size() > kMaximumKeyNameLength || name->find('\0') != std::string::npos)
                return std::nullopt;
            names.push_back(std::move(*name));
            if (names.size() > kMaximumKeyDepth)
                return std::nullopt;
            if (end == std::string_view::npos)
                return names;
            // After a trailing backslash the text is empty, and the next round refuses the empty
            // name.
            text.remove_prefix(end + 1);
        }
    }

    // Creates missing parents on the way with serial 0, so a child's line may come before its
    // parent's. The returned pointer borrows from the tree that parsed_ owns.
    RegistryKey* OpenKey(const std::vector<std::string>& path) {
        RegistryKey* key = parsed_.root.get();
        for (const auto& name : path) {
            RegistryKey* child = key->FindChild(name);
            key = child != nullptr ? child : &key->AddChild(name, 0);
        }
        return key;
    }

    void ReadValueLine(std::string_view line, std::size_t number) {
        if (current_ == nullptr)
            return Problem(number, "a value line that belongs to no readable key line");
        LineCursor cursor(line);
        std::string name;
        if (!cursor.Take("@")) {
            auto quoted = cursor.QuotedText();
            if (!quoted)
                return Problem(number, "a value line with a damaged name");
            name = std::move(*quoted);
            if (name.size() > kMaximumValueNameLength)
                return Problem(number, "a value line with a name too long");
        }
        if (!cursor.Take("="))
            return Problem(number, "a value line without '=' after its name");
        auto value = ParseData(cursor);
        if (!value)
            return Problem(number, "a value line with damaged data");
        // The first value of a name wins; a later one is reported and dropped. "@" and a quoted
        // empty name count as the same name.
        if (current_->FindValue(name) != nullptr)
            return Problem(number, "a second value of the same name");
        current_->SetValue(name, value->type, std::move(value->data));
    }

    // Keys read without a usable serial number get new ones, above every serial in use.
    void GiveSerials() {
        // Starts at the larger of the declared number and the highest used serial plus one: with 5
        // declared and 3 and 9 in use, new keys start at 10. Whatever follows the last one given
        // becomes nextSerial.
        std::uint64_t next = declaredNextSerial_;
        if (!usedSerials_.empty())
            next = std::max(next, *usedSerials_.rbegin() + 1);
        GiveSerials(*parsed_.root, next);
        parsed_.nextSerial = next;
    }

    // Walks parents before children and counts on through the shared reference, so no two keys get
    // the same new number. The root itself keeps 0.
    static void GiveSerials(RegistryKey& key, std::uint64_t& next) {
        for (const auto& [folded, child] : key.Subkeys()) {
            if (child->Serial() == 0)
                child->AssignSerial(next++);
            GiveSerials(*child, next);
        }
    }

    ParsedHive parsed_;
    RegistryKey* current_ = nullptr;
    bool sawMagic_ = false;
    bool sawEnd_ = false;
    std::uint64_t declaredNextSerial_ = 1;
    std::set<std::uint64_t> usedSerials_;
};

}  // namespace

// Damage does not make this fail: the caller gets what could be read and must look at problems to
// learn whether anything was left out.
ParsedHive ParseHive(std::string_view text) {
    return HiveReader().Read(text);
}

std::string FormatHive(const RegistryKey& root, std::uint64_t nextSerial,
                       std::string_view hiveName) {
    // The END line goes last so that the reader can tell a whole file from one cut short. The
    // explanatory lines start with ';', which the reader skips; hiveName is written unescaped and
    // must not contain a line break.
    std::string out = std::string(kMagicLine) + "\n";
    out += "; " + std::string(hiveName) +
           ": the registry hive of this machine. Written whole at each change;\n"
           "; edit it only while no program uses the registry.\n";
    out += std::string(kNextSerialPrefix) + std::to_string(nextSerial) + "\n";
    FormatKey(out, root, "", true);
    out += std::string(kEndLine) + "\n";
    return out;
}

}  // namespace tovex::platform
