// restable: turns a compiled resource file (the .res that `windres -O res` writes from a
// module's resource script) into the C++ source of the module's TovexResourceTable
// (tovex/resources.h), so that the Linux build carries the same resources that the Windows
// build links into its file.
//
//     restable <input.res> <output.cpp>
//
// The .res file is a row of records, each a header (data size, header size, type, name,
// data version, memory flags, language, version, characteristics; type and name either
// 0xFFFF and a number or a UTF-16 text ended by a zero, each field aligned to 4 bytes) and its
// data, padded to 4 bytes. Every field is read within the file's bytes: a record that does not
// fit is refused. A module has one table: two resources of one type and name in one language
// are refused; in several languages the first is kept, with a warning.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Key {
    bool numbered = false;
    std::uint16_t number = 0;
    std::string text;  // Latin-1 of the UTF-16 text

    auto Tied() const { return std::tie(numbered, number, text); }
    bool operator<(const Key& other) const { return Tied() < other.Tied(); }
};

struct Resource {
    Key type;
    Key name;
    std::uint16_t language = 0;
    std::vector<unsigned char> data;
};

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    bool Has(std::size_t count) const { return count <= bytes_.size() - at_; }
    std::size_t At() const { return at_; }
    bool AtEnd() const { return at_ == bytes_.size(); }

    std::optional<std::uint16_t> Read16() {
        if (!Has(2))
            return std::nullopt;
        const auto value = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    std::optional<std::uint32_t> Read32() {
        const auto low = Read16();
        const auto high = Read16();
        if (!low || !high)
            return std::nullopt;
        return static_cast<std::uint32_t>(*low) | static_cast<std::uint32_t>(*high) << 16;
    }
    // 0xFFFF and a number, or a UTF-16 text ended by a zero (characters beyond Latin-1 refused).
    std::optional<Key> ReadKey() {
        const auto first = Read16();
        if (!first)
            return std::nullopt;
        Key key;
        if (*first == 0xFFFF) {
            const auto number = Read16();
            if (!number)
                return std::nullopt;
            key.numbered = true;
            key.number = *number;
            return key;
        }
        for (auto unit = first; *unit != 0; unit = Read16()) {
            if (*unit > 0xFF)
                return std::nullopt;
            key.text.push_back(static_cast<char>(*unit));
            if (!Has(2))
                return std::nullopt;  // no terminating zero within the bytes
        }
        return key;
    }
    bool Skip(std::size_t count) {
        if (!Has(count))
            return false;
        at_ += count;
        return true;
    }
    bool AlignTo4() { return Skip((4 - at_ % 4) % 4); }
    // The padding after a record's data, which the last record may lack.
    void SkipPadding() {
        if (!AlignTo4())
            at_ = bytes_.size();
    }
    std::vector<unsigned char> Take(std::size_t count) {
        std::vector<unsigned char> taken(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                         bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        at_ += count;
        return taken;
    }

private:
    const std::vector<unsigned char>& bytes_;
    std::size_t at_ = 0;
};

int Fail(const std::string& input, const std::string& message) {
    std::fprintf(stderr, "restable: %s: %s\n", input.c_str(), message.c_str());
    return 1;
}

std::string Describe(const Key& key) {
    return key.numbered ? std::to_string(key.number) : "\"" + key.text + "\"";
}

// A type or name as the table writes it: MAKEINTRESOURCEA(n) or a C string with every
// character that is not plain ASCII written as an escape.
std::string Source(const Key& key) {
    if (key.numbered)
        return "MAKEINTRESOURCEA(" + std::to_string(key.number) + ")";
    std::string text = "\"";
    for (const char c : key.text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
            text.push_back(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            text += escape;
        }
    }
    return text + "\"";
}

// The records of the file; nothing (with the reason in `why`) for a file that does not hold
// whole records.
std::optional<std::vector<Resource>> ReadRecords(const std::vector<unsigned char>& bytes,
                                                 std::string& why) {
    std::vector<Resource> resources;
    Reader reader(bytes);
    while (!reader.AtEnd()) {
        const std::size_t start = reader.At();
        const auto dataSize = reader.Read32();
        const auto headerSize = reader.Read32();
        if (!dataSize || !headerSize || *headerSize < 8 || !reader.Has(*headerSize - 8)) {
            why = "a record header at byte " + std::to_string(start) + " runs past the file's end";
            return std::nullopt;
        }
        Resource resource;
        const auto type = reader.ReadKey();
        const auto name = type ? reader.ReadKey() : std::nullopt;
        if (!type || !name || !reader.AlignTo4()) {
            why = "the type or name of the record at byte " + std::to_string(start) +
                  " is cut short or not Latin-1";
            return std::nullopt;
        }
        const auto dataVersion = reader.Read32();
        const auto memoryFlags = reader.Read16();
        const auto language = reader.Read16();
        const auto version = reader.Read32();
        const auto characteristics = reader.Read32();
        if (!dataVersion || !memoryFlags || !language || !version || !characteristics ||
            reader.At() - start != *headerSize) {
            why = "the record at byte " + std::to_string(start) +
                  " does not end where its header size says";
            return std::nullopt;
        }
        if (!reader.Has(*dataSize)) {
            why = "the data of the record at byte " + std::to_string(start) +
                  " runs past the file's end";
            return std::nullopt;
        }
        resource.type = *type;
        resource.name = *name;
        resource.language = *language;
        resource.data = reader.Take(*dataSize);
        reader.SkipPadding();
        // The file opens with an empty record (type and name 0) that marks it as 32-bit.
        if (resource.type.numbered && resource.type.number == 0 && resource.data.empty())
            continue;
        resources.push_back(std::move(resource));
    }
    return resources;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: restable <input.res> <output.cpp>\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::ifstream file(input, std::ios::binary);
    if (!file)
        return Fail(input, "cannot be read");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    std::string why;
    const auto records = ReadRecords(bytes, why);
    if (!records)
        return Fail(input, why);

    // One resource of a type and name: a second language is left out, a second of the same
    // language refused.
    std::vector<const Resource*> kept;
    std::set<std::pair<Key, Key>> seen;
    for (const Resource& resource : *records) {
        const auto key = std::make_pair(resource.type, resource.name);
        if (seen.count(key) != 0) {
            const Resource* first = nullptr;
            for (const Resource* earlier : kept)
                if (!(earlier->type < resource.type) && !(resource.type < earlier->type) &&
                    !(earlier->name < resource.name) && !(resource.name < earlier->name))
                    first = earlier;
            if (first != nullptr && first->language == resource.language)
                return Fail(input, "two resources of type " + Describe(resource.type) +
                                       " and name " + Describe(resource.name));
            std::fprintf(stderr,
                         "restable: %s: warning: resource of type %s and name %s in language "
                         "0x%04x left out; the first language is kept\n",
                         input.c_str(), Describe(resource.type).c_str(),
                         Describe(resource.name).c_str(), resource.language);
            continue;
        }
        seen.insert(key);
        kept.push_back(&resource);
    }

    std::ostringstream source;
    source << "// The module's resources, written by restable from "
           << std::filesystem::path(input).filename().string() << "; not to be edited.\n"
           << "#include \"tovex/resources.h\"\n#include \"winuser.h\"\n\nnamespace {\n";
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (kept[index]->data.empty())
            continue;
        source << "alignas(4) const BYTE kTovexResource" << index << "[] = {";
        for (std::size_t at = 0; at < kept[index]->data.size(); ++at)
            source << (at % 16 == 0 ? "\n    " : " ")
                   << static_cast<unsigned>(kept[index]->data[at]) << ",";
        source << "\n};\n";
    }
    source << "}  // namespace\n\nextern \"C\" const TovexResourceEntry TovexResourceTable[] = {\n";
    for (std::size_t index = 0; index < kept.size(); ++index) {
        source << "    {" << Source(kept[index]->type) << ", " << Source(kept[index]->name) << ", ";
        if (kept[index]->data.empty())
            source << "nullptr, 0},\n";
        else
            source << "kTovexResource" << index << ", sizeof kTovexResource" << index << "},\n";
    }
    source << "    {nullptr, nullptr, nullptr, 0},\n};\n";

    // Written under a temporary name and renamed, so that a failed write leaves no table that
    // the build would take for a good one.
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source.str();
        if (!out.flush())
            return Fail(output, "cannot be written");
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        return Fail(output, "cannot be written");
    }
    return 0;
}
