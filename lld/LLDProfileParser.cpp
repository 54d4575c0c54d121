// The profile text parser.
#include "LLDProfileParser.h"

#include <algorithm>
#include <limits>

namespace tovex::lld {
namespace {

// Turns a profile text into a list of sections in one forward pass. Parse looks at the first
// character after the blanks and hands over to the step for a section header, a key line, a
// comment or a stray continuation. The steps share the cursor position_, and a finished key goes
// into the section opened last in sections_. A step may stop in front of a comment or line end,
// which the loop then consumes. Lines that fit no form are dropped without an error, so callers
// get no failure result.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool IsCommentStart(char c) {
    return c == ';' || c == '/';
}

// A digit of the profile's numbers: 0-9 and A-F in either base.
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = LowerAscii(c);
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// Keeps a view of the text, not a copy, so the text must outlive the parser.
class ProfileParser {
public:
    explicit ProfileParser(std::string_view text) : text_(text) {}

    std::vector<ProfileSection> Parse() {
        while (!AtEnd()) {
            SkipBlanks();
            if (AtEnd())
                break;
            const char c = Peek();
            if (IsLineEnd(c)) {
                SkipLineEnd();
            } else if (IsCommentStart(c)) {
                SkipRestOfLine();
            } else if (c == '\\') {
                SkipContinuation();
            } else if (c == '[') {
                ParseSectionLine();
            } else {
                ParseKeyLine();
            }
        }
        // Moves the result out, so one parser serves one text; ParseProfile makes a new one for
        // each call.
        return std::move(sections_);
    }

private:
    bool AtEnd() const { return position_ >= text_.size(); }
    // Has no bounds check: AtEnd must be known to be false first.
    char Peek() const { return text_[position_]; }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek()))
            ++position_;
    }

    // Moves past the current line's end ("\r\n" counts as one).
    void SkipLineEnd() {
        if (AtEnd())
            return;
        const char c = Peek();
        ++position_;
        if (c == '\r' && !AtEnd() && Peek() == '\n')
            ++position_;
    }

    void SkipRestOfLine() {
        while (!AtEnd() && !IsLineEnd(Peek()))
            ++position_;
    }

    // At a "\": the rest of the line is skipped and the value goes on with the next line.
    void SkipContinuation() {
        SkipRestOfLine();
        SkipLineEnd();
    }

    // Blanks and continuations between the tokens of one value.
    void SkipBlanksAndContinuations() {
        for (;;) {
            SkipBlanks();
            if (AtEnd() || Peek() != '\\')
                return;
            SkipContinuation();
        }
    }

    void ParseSectionLine() {
        ++position_;  // "["
        const std::size_t start = position_;
        while (!AtEnd() && !IsLineEnd(Peek()) && Peek() != ']')
            ++position_;
        // The name is kept exactly as written between the brackets, inner blanks included. A
        // repeated name gives a second section instead of extending the first.
        if (!AtEnd() && Peek() == ']')
            sections_.push_back({std::string(text_.substr(start, position_ - start)), {}});
        SkipRestOfLine();
    }

    void ParseKeyLine() {
        const std::size_t start = position_;
        while (!AtEnd() && !IsLineEnd(Peek()) && !IsCommentStart(Peek()) && Peek() != '=')
            ++position_;
        if (AtEnd() || Peek() != '=') {
            SkipRestOfLine();  // no value: not a key
            return;
        }
        ProfileKey key;
        // Blanks in front of "=" stay part of the name, so the hexadecimal "x" has to stand
        // directly before the "=".
        key.name = std::string(text_.substr(start, position_ - start));
        ++position_;  // "="
        bool hexadecimal = false;
        if (!key.name.empty() && LowerAscii(key.name.back()) == 'x') {
            key.name.pop_back();
            hexadecimal = true;
        }
        SkipBlanksAndContinuations();
        // An empty value depends on the marker: "Name=" gives an empty text, while "Namex=" gives
        // a list holding one 0.
        const bool numeric =
            hexadecimal || (!AtEnd() && (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')));
        if (numeric) {
            key.numbers = ParseNumbers(hexadecimal ? 16 : 10);
        } else {
            key.isText = true;
            key.text = ParseText();
        }
        // Checked only after the value has been read, so that the continuation lines of a dropped
        // key are consumed with it and not taken for keys of their own.
        if (!key.name.empty() && !sections_.empty())
            sections_.back().keys.push_back(std::move(key));
    }

    std::vector<std::int32_t> ParseNumbers(int base) {
        std::vector<std::int32_t> numbers;
        for (;;) {
            SkipBlanksAndContinuations();
            // Runs at least once and again after each comma, so "10,,30" gives 10, 0, 30 and "5,"
            // gives 5, 0.
            numbers.push_back(ParseNumber(base));
            if (!SkipToNextEntry())
                return numbers;
        }
    }

    // An optional "-" and the digits that follow; out-of-range numbers saturate.
    std::int32_t ParseNumber(int base) {
        bool negative = false;
        if (!AtEnd() && Peek() == '-') {
            negative = true;
            ++position_;
        }
        // One above the largest int32, so that -2147483648 can still be reached; a positive result
        // is cut to 2147483647 at the end. Capping at every digit also keeps the 64-bit product
        // from overflowing, however long the number is.
        constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        std::int64_t value = 0;
        while (!AtEnd()) {
            // Letters count in base 10 too: "1A" becomes 1 * 10 + 10 = 20.
            const int digit = DigitValue(Peek());
            if (digit < 0)
                break;
            value = std::min(value * base + digit, kLimit);
            ++position_;
        }
        if (negative)
            return static_cast<std::int32_t>(-value);
        return static_cast<std::int32_t>(std::min(value, kLimit - 1));
    }

    // Skips what follows a number up to the next ",". True when another entry follows.
    bool SkipToNextEntry() {
        while (!AtEnd()) {
            const char c = Peek();
            if (c == ',') {
                ++position_;
                return true;
            }
            if (IsLineEnd(c) || IsCommentStart(c))
                return false;
            // A continuation does not replace the comma: "1,2 \" followed by a line "3,4" gives 1,
            // 2, 4, because the 3 still counts as text after the 2.
            if (c == '\\')
                SkipContinuation();
            else
                ++position_;
        }
        return false;
    }

    std::string ParseText() {
        std::string value;
        while (!AtEnd()) {
            const char c = Peek();
            if (IsLineEnd(c) || c == ';')
                break;
            if (c == '\\') {
                SkipContinuation();
                continue;
            }
            // A "/" is kept here, unlike in a list of numbers. Blanks that open a continued line
            // are kept as well; only those at the very end are removed.
            value.push_back(c);
            ++position_;
        }
        while (!value.empty() && IsBlank(value.back()))
            value.pop_back();
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::vector<ProfileSection> sections_;
};

}  // namespace

bool SameProfileName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes the length from a alone and would read
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// With duplicate keys the first one wins. The pointer leads into keys, so it is valid only as long
// as that vector is not changed.
const ProfileKey* ProfileSection::Find(std::string_view keyName) const {
    for (const ProfileKey& key : keys) {
        if (SameProfileName(key.name, keyName))
            return &key;
    }
    return nullptr;
}

std::vector<ProfileSection> ParseProfile(std::string_view text) {
    return ProfileParser(text).Parse();
}

}  // namespace tovex::lld
