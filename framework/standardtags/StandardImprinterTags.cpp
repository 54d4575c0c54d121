// The imprinter's standard tags. Every text of a token is formatted by fixed formats with the
// values as arguments (a digit count is a field width, never part of a format), into buffers
// whose size the formats bound.
#include "standardtags/StandardImprinterTags.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Each row ties a list entry to one group bit, so a mask can leave out whole groups at once. The
// text before the bar must match a code that ExpandImprinterToken compares against, otherwise the
// entry can be picked but never expanded.
struct TokenEntry {
    const char* text;
    LONG group;
};

// The order here is the order of the list, and the first row whose group is not left out becomes
// the default entry. With nothing left out that is %C2%; with mask 8 it is %D2%.
constexpr TokenEntry kTokens[] = {
    {"%C2%|Counter - without leading zeroes: (#)", 8},
    {"%C3%|Counter - with leading zeroes: (000#)", 8},
    {"%C4%|Counter - with blanks: (   #)", 8},
    {"%D2%|Date - Numerical with separator: (MM-DD-YY)", 4},
    {"%D3%|Date - Long text: (Month DD, YYYY)", 4},
    {"%D4%|Date - Abbreviated with separator: (DD-Mon-YY)", 4},
    {"%D5%|Date - Numerical with separator: (YYYY-MM-DD)", 4},
    {"%D6%|Date - Abbreviated with separator: (YYYY-Mon-DD)", 4},
    {"%D7%|Date - Abbreviated without separator: (DD Mon YYYY)", 4},
    {"%D8%|Date - Numerical with separator: (MM-DD-YYYY)", 4},
    {"%D9%|Date - Numerical with separator: (M-D-YY)", 4},
    {"%T2%|Time - (H:MM:SS)", 2},
    {"%T3%|Time - (H:MM)", 2},
    {"%T4%|Time - (H:MM:SS PM)", 2},
    {"%T5%|Time - (H:MM PM)", 2},
    {"%T6%|Time - with 24 hours (H:MM:SS)", 2},
    {"%T7%|Time - with 24 hours (H:MM)", 2},
    {"%T8%|Time - with leading zeroes (HH:MM:SS)", 2},
    {"%T9%|Time - with leading zeroes (HH:MM)", 2},
    {"%T10%|Time - with leading zeroes (HH:MM:SS PM)", 2},
    {"%T11%|Time - with leading zeroes (HH:MM PM)", 2},
    {"%T12%|Time - with 24 hours with leading zeroes (HH:MM:SS)", 2},
    {"%T13%|Time - with 24 hours with leading zeroes (HH:MM)", 2},
};

// These English names are also the keys handed to the translate function. Short months are the
// first three letters of a name, so "Mar" is looked up separately from "March", while both forms
// of May use the same key.
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Formats with one of the fixed formats below (checked against its arguments).
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the full text would need, which can exceed the buffer. A 300
    // character result reports 300 although only 255 characters and the terminator were stored, so
    // the length is capped before the buffer is read. A negative result (a formatting error) gives
    // an empty string.
    return length > 0 ? std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                  sizeof buffer - 1))
                      : std::string();
}

// The fallback stands in for a missing tag or a null text, but not for an empty text. An empty
// date separator therefore stays empty, and 5 March 2024 prints as 030524 for %D2%.
std::string TextOf(SDKTagBaseC* tag, const char* fallback) {
    const char* text = tag != nullptr ? tag->GetAscii() : nullptr;
    return text != nullptr ? text : fallback;
}

}  // namespace

void SDKTagImprinterTextC::SetAscii(const char* text) {
    // Setting the switch below may lead back into this tag. The nested call returns at once, so
    // the outer call decides which text is stored.
    if (m_bSetting) {
        return;
    }
    m_bSetting = true;
    try {
        SDKTagBaseC* imprinter = Named(SDKNamedTag::Tag4204);
        const bool empty = text == nullptr || text[0] == '\0';
        // The switch is written before the text, so if setting it throws, the new text is not
        // stored.
        if (imprinter != nullptr && !empty) {
            imprinter->SetLong(0, 1);
        } else if (imprinter != nullptr && !FollowsSwitch()) {
            imprinter->SetLong(0, 0);
        }
        SDKTagAsciiC::SetAscii(text);
    } catch (...) {
        // The flag must be cleared on the failure path too; left set, it would make every later
        // SetAscii return without doing anything.
        m_bSetting = false;
        throw;
    }
    m_bSetting = false;
}

SDKChoicePtrC SDKTagImprinterExampleC::GetChoice() {
    // Filled with zeros, so the example reads as an empty string if the driver writes nothing. The
    // call passes only the pointer, so ImprinterTextSize must cover whatever the driver writes,
    // terminator included.
    std::vector<char> example(SDKDriverBaseC::ImprinterTextSize, '\0');
    Driver().GetImprinterExampleString(example.data());
    return new SDKChoiceOneAsciiC(example.data());
}

// Builds the entries from kTokens followed by the single characters, and returns at least one
// entry so that callers may use front(). Mask 0 gives 23 tokens and 255 characters, 278 entries;
// mask 9 (8 + 1) drops counters and characters and leaves the 20 date and time tokens.
std::vector<SDKAsciiChoiceItemC> SDKTagImprinterTokenListC::TokenEntries(LONG excluded) {
    std::vector<SDKAsciiChoiceItemC> entries;
    for (const TokenEntry& token : kTokens) {
        if ((excluded & token.group) == 0) {
            entries.emplace_back(token.text, token.group, 0);
        }
    }
    if ((excluded & 1) == 0) {
        // Code 0 is skipped because it would end the string and produce an empty entry.
        for (int code = 1; code < 256; ++code) {
            const char text[2] = {static_cast<char>(code), '\0'};
            entries.emplace_back(text, 1, 0);
        }
    }
    if (entries.empty()) {
        entries.emplace_back("", 0, 0);
    }
    return entries;
}

SDKChoicePtrC SDKTagImprinterTokenListC::GetChoice() {
    SDKTagBaseC* groupsLeftOut = ById(0x16F9);
    // The mask is ignored while the example flag is set, so any token can be selected during that
    // time whatever groups tag 0x16F9 leaves out.
    const LONG excluded =
        groupsLeftOut == nullptr || Driver().IsExampleFlag() ? 0 : groupsLeftOut->GetLong(0);
    std::vector<SDKAsciiChoiceItemC> entries = TokenEntries(excluded);
    // Copied before the vector is moved: the order in which the constructor's arguments are
    // evaluated is not fixed, so front() must not be called in the same expression as the move.
    const SDKAsciiChoiceItemC first = entries.front();
    return new SDKChoiceListAsciiC(std::move(entries), first, GetChoiceModifications());
}

SDKChoicePtrC SDKTagImprinterEntryViewC::GetChoice() {
    SDKTagBaseC* list = ById(m_wListTag);
    if (list == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    return list->GetChoice();
}

const char* SDKTagImprinterEntryViewC::GetAscii() {
    SDKTagBaseC* list = ById(m_wListTag);
    // TextOf returns a temporary string, so its characters cannot be returned directly; KeepText
    // supplies the pointer for the caller.
    return list != nullptr ? KeepText(TextKind::Shown, TextOf(list, "")) : SDKTagAsciiC::GetAscii();
}

void SDKTagImprinterEntryViewC::SetAscii(const char* text) {
    // The text goes through the base class first, and only then is the list searched. A text that
    // is no entry leaves the list unchanged, and GetAscii goes on showing the list's value.
    SDKTagAsciiC::SetAscii(text);
    SDKTagBaseC* list = ById(m_wListTag);
    if (list == nullptr || text == nullptr) {
        return;
    }
    SDKChoicePtrC choice = list->GetChoice();
    for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
        const char* entryText = choice->GetAscii(entry);
        if (entryText != nullptr && std::strcmp(entryText, text) == 0) {
            list->SetAscii(text);
            return;
        }
    }
}

std::string SDKTagImprinterPartViewC::PartOf(const char* entry, Part part) {
    const std::string text = entry != nullptr ? entry : "";
    const std::size_t bar = text.find('|');
    // The length test protects the single character entry "|", which contains a bar but is not a
    // pair; splitting it would give two empty parts.
    if (text.size() < 2 || bar == std::string::npos) {
        return text;
    }
    return part == Part::Token ? text.substr(0, bar) : text.substr(bar + 1);
}

// Used where there is no sensible result without the list. GetAscii and SetAscii look the list up
// themselves and fall back to the tag's own value instead of throwing.
SDKTagBaseC& SDKTagImprinterPartViewC::List() const {
    SDKTagBaseC* list = ById(m_wListTag);
    if (list == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    return *list;
}

SDKChoicePtrC SDKTagImprinterPartViewC::GetChoice() {
    SDKChoicePtrC listChoice = List().GetChoice();
    std::vector<SDKAsciiChoiceItemC> parts;
    for (LONG entry = 0; entry < listChoice->GetCount(); ++entry) {
        // Each part keeps the position of its entry in the list, so part number n belongs to list
        // entry n. These numbers are positions, not the group bits the list itself carries.
        parts.emplace_back(PartOf(listChoice->GetAscii(entry), m_Part).c_str(), entry, entry);
    }
    // front() below needs at least one element, so an empty list is shown as one empty part.
    if (parts.empty()) {
        parts.emplace_back("", 0, 0);
    }
    const SDKAsciiChoiceItemC first = parts.front();
    return new SDKChoiceListAsciiC(std::move(parts), first, GetChoiceModifications());
}

const char* SDKTagImprinterPartViewC::GetAscii() {
    SDKTagBaseC* list = ById(m_wListTag);
    if (list == nullptr) {
        return SDKTagAsciiC::GetAscii();
    }
    return KeepText(TextKind::Shown, PartOf(list->GetAscii(), m_Part));
}

void SDKTagImprinterPartViewC::SetAscii(const char* text) {
    SDKTagBaseC* list = ById(m_wListTag);
    if (list == nullptr || text == nullptr) {
        SDKTagAsciiC::SetAscii(text);
        return;
    }
    SDKChoicePtrC choice = list->GetChoice();
    for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
        const char* entryText = choice->GetAscii(entry);
        // The first entry with a matching part wins, and a part that matches none changes nothing.
        // The whole entry is written to the list, so every view of that list follows: setting the
        // token "%D5%" makes the description view show "Date - Numerical with separator:
        // (YYYY-MM-DD)".
        if (PartOf(entryText, m_Part) == text) {
            list->SetAscii(entryText);
            return;
        }
    }
}

// Works out every value a token might need, then picks the format by comparing the code. It
// returns false for a null or unknown token and leaves `text` as it was, which lets the caller
// keep an earlier expansion.
bool ExpandImprinterToken(const char* token, const ImprinterFields& fields, std::string& text) {
    if (token == nullptr) {
        return false;
    }
    const auto translate = [&](const char* english) {
        return fields.translate ? fields.translate(english) : std::string(english);
    };
    // A default ImprinterFields has month 0, which would index before the start of kMonths; the
    // clamp turns it into January.
    const int month = std::clamp<int>(fields.time.wMonth, 1, 12);
    const int day = fields.time.wDay;
    const int year = fields.time.wYear;
    const int shortYear = year % 100;
    const int hour = fields.time.wHour;
    // Hours 0 and 12 both become 12, and 15 becomes 3.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const int minute = fields.time.wMinute;
    const int second = fields.time.wSecond;
    const std::string fullMonth = translate(kMonths[month - 1]);
    const std::string shortMonth = translate(std::string(kMonths[month - 1], 3).c_str());
    const std::string noon = translate(hour >= 12 ? "PM" : "AM");
    const char* date = fields.dateSeparator.c_str();
    const char* clock = fields.timeSeparator.c_str();
    // A digit count of 0 reduces every counter to 0; more than 9 digits are not printed.
    const int digits = static_cast<int>(std::clamp<LONG>(fields.digits, 0, 9));
    // The counter is cut to its last `digits` digits by a remainder: 3 digits give modulus 1000,
    // so 12345 becomes 345. With 0 digits the modulus stays 1 and the remainder is 0.
    long long modulus = 1;
    for (int digit = 0; digit < digits; ++digit) {
        modulus *= 10;
    }
    const long long counter = fields.counter % modulus;
    const std::string name = token;
    // "#" is also one of the single character entries, so choosing that character prints the
    // counter. With counter 7 and 3 digits, %C2% gives "7", %C3% gives "007" and %C4% gives "  7".
    if (name == "#" || name == "%C2%") {
        text = Format("%lld", counter);
    } else if (name == "%C3%") {
        text = Format("%0*lld", digits, counter);
    } else if (name == "%C4%") {
        text = Format("%*lld", digits, counter);
    } else if (name == "%D2%") {
        // For 5 March 2024 with "-" as separator, %D2% gives 03-05-24, %D4% gives 05-Mar-24 and
        // %D9% gives 3-5-24.
        text = Format("%02d%s%02d%s%02d", month, date, day, date, shortYear);
    } else if (name == "%D3%") {
        text = Format("%s %02d, %04d", fullMonth.c_str(), day, year);
    } else if (name == "%D4%") {
        text = Format("%02d%s%s%s%02d", day, date, shortMonth.c_str(), date, shortYear);
    } else if (name == "%D5%") {
        text = Format("%04d%s%02d%s%02d", year, date, month, date, day);
    } else if (name == "%D6%") {
        text = Format("%04d%s%s%s%02d", year, date, shortMonth.c_str(), date, day);
    } else if (name == "%D7%") {
        text = Format("%02d %s %04d", day, shortMonth.c_str(), year);
    } else if (name == "%D8%") {
        text = Format("%02d%s%02d%s%04d", month, date, day, date, year);
    } else if (name == "%D9%") {
        text = Format("%d%s%d%s%02d", month, date, day, date, shortYear);
    } else if (name == "%T2%") {
        // The 12-hour tokens without AM or PM do not tell morning from afternoon: 03:04:09 and
        // 15:04:09 both print 3:04:09 here.
        text = Format("%d%s%02d%s%02d", hour12, clock, minute, clock, second);
    } else if (name == "%T3%") {
        text = Format("%d%s%02d", hour12, clock, minute);
    } else if (name == "%T4%") {
        text = Format("%d%s%02d%s%02d %s", hour12, clock, minute, clock, second, noon.c_str());
    } else if (name == "%T5%") {
        text = Format("%d%s%02d %s", hour12, clock, minute, noon.c_str());
    } else if (name == "%T6%") {
        text = Format("%d%s%02d%s%02d", hour, clock, minute, clock, second);
    } else if (name == "%T7%") {
        text = Format("%d%s%02d", hour, clock, minute);
    } else if (name == "%T8%") {
        text = Format("%02d%s%02d%s%02d", hour12, clock, minute, clock, second);
    } else if (name == "%T9%") {
        text = Format("%02d%s%02d", hour12, clock, minute);
    } else if (name == "%T10%") {
        text = Format("%02d%s%02d%s%02d %s", hour12, clock, minute, clock, second, noon.c_str());
    } else if (name == "%T11%") {
        text = Format("%02d%s%02d %s", hour12, clock, minute, noon.c_str());
    } else if (name == "%T12%") {
        text = Format("%02d%s%02d%s%02d", hour, clock, minute, clock, second);
    } else if (name == "%T13%") {
        text = Format("%02d%s%02d", hour, clock, minute);
    } else {
        return false;
    }
    return true;
}

const char* SDKTagImprinterExpansionC::GetAscii() {
    ImprinterFields fields;
    // The clock is read on every call, so two reads of the tag can differ even when no setting has
    // changed.
    GetLocalTime(&fields.time);
    fields.dateSeparator = TextOf(ById(0x16FB), "-");
    fields.timeSeparator = TextOf(ById(0x16FA), ":");
    SDKTagBaseC* counter = Named(SDKNamedTag::Tag1412);
    fields.counter = counter != nullptr ? counter->GetLong(0) : 0;
    SDKTagBaseC* digits = Named(SDKNamedTag::Tag5420);
    fields.digits = digits != nullptr ? digits->GetLong(0) : 0;
    fields.translate = [this](const char* english) { return Translate(english); };
    SDKTagBaseC* token = ById(0x16F6);
    const std::string code = TextOf(token, "");
    std::string expansion;
    // The result goes into a local string first, and m_Expansion changes only on success. Before
    // the first success it is empty.
    if (ExpandImprinterToken(code.c_str(), fields, expansion)) {
        m_Expansion = expansion;
    }
    return KeepText(TextKind::Value, m_Expansion);
}
