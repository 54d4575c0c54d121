// INI profile cases: values with spaces and quotes, defaults, truncation of values and of
// section and key lists, numbers, deleting keys and sections, and a missing file.
#include "Win32Cases.h"

namespace {

// A profile file of the given text in the cases' folder; its full name.
std::string ProfileWith(const char* name, const std::string& text) {
    // The name is appended as it stands, so CaseFolder's result has to end in a separator.
    const std::string file = CaseFolder() + name;
    // CREATE_ALWAYS empties a file left by an earlier case, so each one starts from exactly this
    // text.
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // The file was opened without sharing, so it must be closed before the profile functions can
    // open it.
    CloseHandle(handle);
    return file;
}

// Text shared by the reading cases. [First] and [first] are the same name to the profile
// functions, which ignore case, so Plain has two candidates.
const char* const kProfile =
    "[First]\r\n"
    "Plain=value\r\n"
    "  Spaced  =  with spaces  \r\n"
    "Quoted=\"in quotes\"\r\n"
    "HalfQuoted=\"open\r\n"
    "Number=  42abc\r\n"
    "Negative=-7\r\n"
    "Hex=0x10\r\n"
    "Empty=\r\n"
    "; a comment=no\r\n"
    "[Second]\r\n"
    "Key=two\r\n"
    "[first]\r\n"
    "Plain=duplicate section\r\n";

// Writes the profile anew, then reads one value with a buffer said to hold size characters. The
// length and the text are both reported, so a cut value shows in each.
std::string Read(const char* section, const char* key, const char* fallback, DWORD size) {
    const std::string file = ProfileWith("cases.ini", kProfile);
    // One character more than the API is told about, all filled with # so that untouched places
    // are not NUL.
    std::string buffer(size + 1, '#');
    SetLastError(0);
    const DWORD length =
        GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file.c_str());
    // The brackets make leading and trailing spaces visible.
    return Answer("length", length, "text", "[" + std::string(buffer.c_str()) + "]");
}

std::string PlainValue() {
    return Read("First", "Plain", "", 64);
}
// Both names differ in case from the file. The blanks around key and value are dropped, leaving
// "with spaces".
std::string SpacedValue() {
    return Read("first", "SPACED", "", 64);
}
// A matching pair of quotes around the value is removed on reading.
std::string QuotedValue() {
    return Read("First", "Quoted", "", 64);
}
// The opening quote has no partner, so it is not stripped and stays part of the value.
std::string HalfQuotedValue() {
    return Read("First", "HalfQuoted", "", 64);
}
// The key exists with nothing after its equals sign, so the answer is an empty text and not the
// fallback.
std::string EmptyValue() {
    return Read("First", "Empty", "fallback", 64);
}
// The comment line contains an equals sign, so a reader that overlooked the semicolon would answer
// "no" instead of the fallback.
std::string CommentIsNoKey() {
    return Read("First", "; a comment", "fallback", 64);
}
// The default is treated differently from a value in the file: its trailing blanks are stripped,
// its leading ones stay.
std::string MissingKeyDefault() {
    return Read("First", "Missing", "  fallback  ", 64);
}
std::string MissingSectionDefault() {
    return Read("Nowhere", "Plain", "fallback", 64);
}
// A null default counts as an empty string.
std::string NullDefault() {
    return Read("First", "Missing", nullptr, 64);
}
// Four characters include the NUL, so "value" is cut to "val" with length 3.
std::string TruncatedValue() {
    return Read("First", "Plain", "", 4);
}
// The default is cut by the same rule, to "fal".
std::string TruncatedDefault() {
    return Read("First", "Missing", "fallback", 4);
}

// A double-NUL list as "a|b|" up to the returned length.
std::string ListOf(const char* section, DWORD size) {
    const std::string file = ProfileWith("cases.ini", kProfile);
    std::string buffer(size + 1, '#');
    // A null key asks for all key names of the section, each ended by a NUL, with one more NUL
    // after the last.
    const DWORD length =
        GetPrivateProfileStringA(section, nullptr, "", buffer.data(), size, file.c_str());
    std::string list;
    // The returned length leaves out the final NUL; length + 1 takes it in, and the size test
    // keeps the loop within what the API was given.
    for (DWORD i = 0; i < length + 1 && i < size; ++i)
        list += buffer[i] == '\0' ? '|' : buffer[i];
    return Answer("length", length, "list", list);
}

std::string KeyNames() {
    return ListOf("Second", 64);
}
// A list that doesn't fit is cut to size - 2 characters and closed with two NULs: 12 leaves 10,
// which gives "Plain|Spac|".
std::string KeyNamesTruncated() {
    return ListOf("First", 12);
}

// Reads the list of section names in the same form as ListOf reads key names. A size of 10 leaves
// 8 characters, "First|Se|".
std::string SectionNames(DWORD size) {
    const std::string file = ProfileWith("cases.ini", kProfile);
    std::string buffer(size + 1, '#');
    const DWORD length = GetPrivateProfileSectionNamesA(buffer.data(), size, file.c_str());
    std::string list;
    for (DWORD i = 0; i < length + 1 && i < size; ++i)
        list += buffer[i] == '\0' ? '|' : buffer[i];
    return Answer("length", length, "list", list);
}
std::string SectionNamesAll() {
    return SectionNames(64);
}
std::string SectionNamesTruncated() {
    return SectionNames(10);
}

std::string Numbers() {
    const std::string file = ProfileWith("cases.ini", kProfile);
    // Digits are read up to the first other character, so "  42abc" gives 42. A present value
    // without digits gives 0; only a missing key gives the default 5.
    return Answer("number", GetPrivateProfileIntA("First", "Number", 5, file.c_str()), "negative",
                  static_cast<int>(GetPrivateProfileIntA("First", "Negative", 5, file.c_str())),
                  "hex", GetPrivateProfileIntA("First", "Hex", 5, file.c_str()), "text",
                  GetPrivateProfileIntA("First", "Plain", 5, file.c_str()), "missing",
                  GetPrivateProfileIntA("First", "Missing", 5, file.c_str()));
}

// Follows one file through adding, deleting a key and deleting a section. The steps build on each
// other, so their order must stay.
std::string WriteAndDelete() {
    const std::string file = ProfileWith("write.ini", "[Keep]\r\nA=1\r\n");
    // The section New doesn't exist yet and is created along with the key.
    const BOOL added = WritePrivateProfileStringA("New", "Key", "  padded  ", file.c_str());
    char buffer[32] = {};
    GetPrivateProfileStringA("New", "Key", "", buffer, sizeof buffer, file.c_str());
    // Copied because the later reads reuse the buffer.
    const std::string written = buffer;
    // A null value deletes the key; the next read should then return "gone", length 4.
    const BOOL removed = WritePrivateProfileStringA("New", "Key", nullptr, file.c_str());
    const DWORD afterKey =
        GetPrivateProfileStringA("New", "Key", "gone", buffer, sizeof buffer, file.c_str());
    // A null key deletes the whole section with everything in it.
    const BOOL dropped = WritePrivateProfileStringA("Keep", nullptr, nullptr, file.c_str());
    const DWORD afterSection =
        GetPrivateProfileStringA("Keep", "A", "gone", buffer, sizeof buffer, file.c_str());
    return Answer("added", added, "written", "[" + written + "]", "removed", removed, "afterkey",
                  afterKey, "dropped", dropped, "aftersection", afterSection, "text", buffer);
}

std::string MissingFile() {
    const std::string file = CaseFolder() + "no-such-profile.ini";
    char buffer[32] = {};
    // Cleared first, so that an error read afterwards comes from this call.
    SetLastError(0);
    const DWORD length =
        GetPrivateProfileStringA("S", "K", "fallback", buffer, sizeof buffer, file.c_str());
    // Read at once, before building the answer can change it.
    const DWORD error = GetLastError();
    return Answer("length", length, "text", buffer, "error", error);
}

std::string WholeSection() {
    const std::string file = ProfileWith("cases.ini", kProfile);
    char buffer[64];
    const DWORD length = GetPrivateProfileSectionA("Second", buffer, sizeof buffer, file.c_str());
    std::string list;
    // The section comes back as "Key=two", its NUL and a closing NUL, nine bytes in all, so length
    // + 1 stays well inside the buffer.
    for (DWORD i = 0; i < length + 1; ++i)
        list += buffer[i] == '\0' ? '|' : buffer[i];
    return Answer("length", length, "list", list);
}

}  // namespace

// Pairs each case with its name. The order is free, since each case that needs a file writes it
// first.
std::vector<Win32Case> ProfileCases() {
    return {
        {"profile.plain_value", PlainValue},
        {"profile.spaced_value", SpacedValue},
        {"profile.quoted_value", QuotedValue},
        {"profile.half_quoted_value", HalfQuotedValue},
        {"profile.empty_value", EmptyValue},
        {"profile.comment_is_no_key", CommentIsNoKey},
        {"profile.missing_key_default", MissingKeyDefault},
        {"profile.missing_section_default", MissingSectionDefault},
        {"profile.null_default", NullDefault},
        {"profile.truncated_value", TruncatedValue},
        {"profile.truncated_default", TruncatedDefault},
        {"profile.key_names", KeyNames},
        {"profile.key_names_truncated", KeyNamesTruncated},
        {"profile.section_names", SectionNamesAll},
        {"profile.section_names_truncated", SectionNamesTruncated},
        {"profile.numbers", Numbers},
        {"profile.write_and_delete", WriteAndDelete},
        {"profile.missing_file", MissingFile},
        {"profile.whole_section", WholeSection},
    };
}
