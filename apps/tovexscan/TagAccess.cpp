// Reading and writing tags through the tag and choice messages.
#include "TagAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TagNames.h"

namespace {

// These three go where a choice message takes a list index and ask for the low end, the high end
// and the step of a range instead of a list entry.
constexpr WORD FirstElement = 0xFFFF;
constexpr WORD LastElement = 0xFFFE;
constexpr WORD StepElement = 0xFFFD;
// The readers below test the flags in a fixed order: the any-value bit overrules the other two,
// and a range counts as one just when the list bit is clear, so a tag with both bits is handled as
// a list.
constexpr LONG AnyValueChoice = 0x80000;
constexpr LONG ListChoice = 0x40000;
constexpr LONG RangeChoice = 0x20000;
// Texts of the driver's choices come in a buffer of at least this size.
constexpr size_t ChoiceTextSize = 256;

// Puts the tag in the low 16 bits and an index or buffer size in the high 16: tag 0x011A with
// index 2 gives 0x0002011A. The cast to DWORD comes before the shift because a WORD would be
// promoted to a signed int, which cannot hold 0xFFFF shifted by 16.
LONG_PTR Packed(WORD tag, WORD high) {
    return static_cast<LONG_PTR>((static_cast<DWORD>(high) << 16) | tag);
}

// The fraction is shown as it is, not reduced: 300 over 1 gives "300", 600 over 2 gives "600/2".
std::string RationalText(LONG numerator, LONG denominator) {
    if (denominator == 1) {
        return std::to_string(numerator);
    }
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

// Base 0 lets the prefix choose the notation: "0x10" is 16, and a leading zero means octal, so
// "010" is 8. Values up to 4294967295 are accepted so that a full 32-bit pattern can be typed;
// 0xFFFFFFFF is stored as -1. On failure `value` is left as it was.
bool ParseLong(const std::string& text, LONG& value) {
    if (text.empty()) {
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed < -2147483648LL || parsed > 4294967295LL) {
        return false;
    }
    value = static_cast<LONG>(parsed);
    return true;
}

// Splits at the first slash, so "1/2/3" fails because "2/3" is not a whole number, and "/5" fails
// on its empty numerator. A negative denominator is accepted here; the comparison deals with its
// sign.
bool ParseRational(const std::string& text, LONG rational[2]) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        rational[1] = 1;
        return ParseLong(text, rational[0]);
    }
    return ParseLong(text.substr(0, slash), rational[0]) &&
           ParseLong(text.substr(slash + 1), rational[1]) && rational[1] != 0;
}

// Products of three 32-bit values need more than 64 bits.
__extension__ typedef __int128 Wide;

// a/b compared with c/d, denominators made positive: negative, zero or positive.
int CompareRationals(const LONG a[2], const LONG c[2]) {
    // Cross-multiplying compares without rounding: 301/2 against 150/1 becomes 301 against 300, so
    // the first is greater. Each side also takes the sign of its own denominator: 1/-2 against 0/1
    // becomes -1 against 0.
    const Wide left = static_cast<Wide>(a[0]) * (c[1] < 0 ? -c[1] : c[1]) * (a[1] < 0 ? -1 : 1);
    const Wide right = static_cast<Wide>(c[0]) * (a[1] < 0 ? -a[1] : a[1]) * (c[1] < 0 ? -1 : 1);
    return left < right ? -1 : left > right ? 1 : 0;
}

// Whether value - first is a whole number of steps; a step of 0 allows every value.
bool OnStep(const LONG value[2], const LONG first[2], const LONG step[2]) {
    // Leaving here also keeps a zero step out of the denominator below.
    if (step[0] == 0) {
        return true;
    }
    // (value - first) / step = (v0 f1 - f0 v1) s1 / (v1 f1 s0), in 128 bits so nothing overflows.
    const Wide numerator =
        (static_cast<Wide>(value[0]) * first[1] - static_cast<Wide>(first[0]) * value[1]) * step[1];
    // With first 50/1 and step 1/2, the value 101/2 gives 2 over 2, a whole step, while 201/4
    // gives 2 over 4 and is refused. A zero denominator in any of the fractions ends as false
    // instead of a division by zero.
    const Wide denominator = static_cast<Wide>(value[1]) * first[1] * step[0];
    return denominator != 0 && numerator % denominator == 0;
}

}  // namespace

bool TagAccess::IsAChoice(WORD tag, WORD type, const std::string& text, const LONG rational[2]) {
    LONG flags = 0;
    // A failed flags query is not an error here, unlike in ChoicesText: the value passes, and the
    // driver decides when the set message arrives.
    if (m_Driver.Send(PIX_CHOICE_GET_FLAGS, tag, reinterpret_cast<LONG_PTR>(&flags)) < 0 ||
        (flags & AnyValueChoice) != 0) {
        return true;
    }
    // One choice as a fraction (whole numbers over 1).
    const auto choice = [&](WORD index, LONG value[2]) {
        if (type == 5) {
            m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_RATIONAL, Packed(tag, index),
                                           reinterpret_cast<LONG_PTR>(value)),
                             Action("cannot read the choices of", tag));
        } else {
            value[0] = Long(PIX_CHOICE_GET_LONG, tag, index);
            value[1] = 1;
        }
    };
    if ((flags & RangeChoice) != 0 && (flags & ListChoice) == 0) {
        // A range of texts has no order to test against, so the driver is left to judge the value.
        if (type == 2) {
            return true;
        }
        LONG first[2] = {0, 1};
        LONG last[2] = {0, 1};
        LONG step[2] = {0, 1};
        choice(FirstElement, first);
        choice(LastElement, last);
        choice(StepElement, step);
        // Both ends belong to the range, and steps count from the first value, not from zero: in
        // 50 .. 600 step 100, 150 fits and 200 does not.
        return CompareRationals(rational, first) >= 0 && CompareRationals(rational, last) <= 0 &&
               OnStep(rational, first, step);
    }
    WORD count = 0;
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_COUNT, tag, reinterpret_cast<LONG_PTR>(&count)),
                     Action("cannot read the choices of", tag));
    // An empty list falls through to false, so no value is accepted for it.
    for (WORD index = 0; index < count; ++index) {
        if (type == 2) {
            // ChoiceText returns the choice in quotes, so the typed text gets them too. The match
            // is exact, including case.
            if (ChoiceText(tag, index) == "\"" + text + "\"") {
                return true;
            }
            continue;
        }
        LONG value[2] = {0, 1};
        choice(index, value);
        // Comparing as fractions lets a typed "600/2" match a choice of 300/1.
        if (CompareRationals(rational, value) == 0) {
            return true;
        }
    }
    return false;
}

// Builds the start of an error message, such as "cannot read XResolution (0x011A)", or with the
// number alone when the tag has no known name.
std::string TagAccess::Action(const char* what, WORD tag) {
    char number[16] = {};
    std::snprintf(number, sizeof number, "0x%04X", tag);
    const std::string name = TagNameOf(tag);
    return std::string(what) + " " + (name.empty() ? number : name + " (" + number + ")");
}

std::vector<WORD> TagAccess::AllTags() {
    LONG count = 0;
    // With tag 0 the length message answers the number of tags, and the long message below answers
    // the tag number at a given index.
    m_Driver.Require(m_Driver.Send(PIX_TAG_GET_LENGTH, 0, reinterpret_cast<LONG_PTR>(&count)),
                     "cannot count the driver's tags");
    std::vector<WORD> tags;
    // The index travels in 16 bits, so the loop stops at 0xFFFF; a larger one would wrap and list
    // the first tags again.
    for (LONG index = 0; index < count && index <= 0xFFFF; ++index) {
        LONG id = 0;
        m_Driver.Require(m_Driver.Send(PIX_TAG_GET_LONG, Packed(0, static_cast<WORD>(index)),
                                       reinterpret_cast<LONG_PTR>(&id)),
                         "cannot list the driver's tags");
        tags.push_back(static_cast<WORD>(id));
    }
    return tags;
}

WORD TagAccess::Type(WORD tag) {
    WORD type = 0;
    m_Driver.Require(m_Driver.Send(PIX_TAG_GET_TYPE, tag, reinterpret_cast<LONG_PTR>(&type)),
                     Action("cannot read the type of", tag));
    return type;
}

const char* TagAccess::TypeName(WORD type) {
    switch (type) {
        case 2:
            return "text";
        case 5:
            return "rational";
        default:
            return "long";
    }
}

// A pointer tag (YieldProc, ...) answers with a pointer-sized value, every other tag with 32
// bits: the answer always lands in a pointer-sized word, whose low 32 bits are the value.
LONG TagAccess::Long(WORD message, WORD tag, WORD index) {
    LONG_PTR value = 0;
    m_Driver.Require(m_Driver.Send(message, Packed(tag, index), reinterpret_cast<LONG_PTR>(&value)),
                     Action("cannot read", tag));
    return static_cast<LONG>(value);
}

std::string TagAccess::Rational(WORD message, WORD tag, WORD index) {
    LONG value[2] = {0, 1};
    m_Driver.Require(m_Driver.Send(message, Packed(tag, index), reinterpret_cast<LONG_PTR>(value)),
                     Action("cannot read", tag));
    return RationalText(value[0], value[1]);
}

// The text's length first, then the text in a buffer of that length.
std::string TagAccess::Text(WORD tag) {
    LONG length = 0;
    m_Driver.Require(m_Driver.Send(PIX_TAG_GET_LENGTH, tag, reinterpret_cast<LONG_PTR>(&length)),
                     Action("cannot read the length of", tag));
    // The size must fit the high word of the packed parameter, hence the upper limit. At least one
    // byte is kept so that the buffer has a last element to terminate.
    const WORD size = static_cast<WORD>(length < 1 ? 1 : length > 0xFFFF ? 0xFFFF : length);
    std::vector<char> text(size, '\0');
    m_Driver.Require(m_Driver.Send(PIX_TAG_GET_ASCII, Packed(tag, size),
                                   reinterpret_cast<LONG_PTR>(text.data())),
                     Action("cannot read", tag));
    // Ends the text inside the buffer even if the driver filled it to the last byte.
    text.back() = '\0';
    return text.data();
}

std::string TagAccess::ValueText(WORD tag) {
    const WORD type = Type(tag);
    if (type == 2) {
        return "\"" + Text(tag) + "\"";
    }
    if (type == 5) {
        return Rational(PIX_TAG_GET_RATIONAL, tag, 0);
    }
    return std::to_string(Long(PIX_TAG_GET_LONG, tag, 0));
}

std::string TagAccess::ChoiceText(WORD tag, WORD index) {
    return "\"" + UnquotedChoiceText(tag, index) + "\"";
}

std::string TagAccess::UnquotedChoiceText(WORD tag, WORD index) {
    WORD length = 0;
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_ASCII_LEN, Packed(tag, index),
                                   reinterpret_cast<LONG_PTR>(&length)),
                     Action("cannot read the choices of", tag));
    // This message carries the choice's index where the tag read carries the buffer size, so the
    // room must suffice beforehand: a reported length of 10 gives 257 bytes, one of 300 gives 301.
    std::vector<char> text(std::max<size_t>(length, ChoiceTextSize) + 1, '\0');
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_ASCII, Packed(tag, index),
                                   reinterpret_cast<LONG_PTR>(text.data())),
                     Action("cannot read the choices of", tag));
    text.back() = '\0';
    return text.data();
}

// The caller passes the type so that a whole listing reads it once. The index may also be one of
// the three range elements.
std::string TagAccess::ChoiceValue(WORD tag, WORD type, WORD index) {
    if (type == 2) {
        return ChoiceText(tag, index);
    }
    if (type == 5) {
        return Rational(PIX_CHOICE_GET_RATIONAL, tag, index);
    }
    return std::to_string(Long(PIX_CHOICE_GET_LONG, tag, index));
}

std::string TagAccess::ChoicesText(WORD tag) {
    const WORD type = Type(tag);
    LONG flags = 0;
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_FLAGS, tag, reinterpret_cast<LONG_PTR>(&flags)),
                     Action("cannot read the choices of", tag));
    if ((flags & AnyValueChoice) != 0) {
        return "any value";
    }
    if ((flags & RangeChoice) != 0 && (flags & ListChoice) == 0) {
        return "range " + ChoiceValue(tag, type, FirstElement) + " .. " +
               ChoiceValue(tag, type, LastElement) + " step " + ChoiceValue(tag, type, StepElement);
    }
    WORD count = 0;
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_COUNT, tag, reinterpret_cast<LONG_PTR>(&count)),
                     Action("cannot read the choices of", tag));
    std::string text = "list";
    // The cap limits the messages sent as well as the text. A list of 20 shows 16 entries and then
    // ", ... (20 in all)"; one of exactly 16 has no such ending.
    for (WORD index = 0; index < count && index < ListedChoices; ++index) {
        text += (index == 0 ? " " : ", ") + ChoiceValue(tag, type, index);
    }
    if (count > ListedChoices) {
        text += ", ... (" + std::to_string(count) + " in all)";
    }
    return text;
}

std::optional<std::vector<std::string>> TagAccess::TextChoices(WORD tag) {
    if (Type(tag) != 2) {
        return std::nullopt;
    }
    LONG flags = 0;
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_FLAGS, tag, reinterpret_cast<LONG_PTR>(&flags)),
                     Action("cannot read the choices of", tag));
    // A tag that offers both a list and a range still answers its list. An empty list gives an
    // empty vector, which differs from the nullopt returned here.
    if ((flags & ListChoice) == 0 || (flags & AnyValueChoice) != 0) {
        return std::nullopt;
    }
    WORD count = 0;
    m_Driver.Require(m_Driver.Send(PIX_CHOICE_GET_COUNT, tag, reinterpret_cast<LONG_PTR>(&count)),
                     Action("cannot read the choices of", tag));
    std::vector<std::string> texts;
    for (WORD index = 0; index < count; ++index) {
        texts.push_back(UnquotedChoiceText(tag, index));
    }
    return texts;
}

// Checks run from the cheapest to the driver's own: address tags are refused before any message is
// sent, then the text is parsed by type, then held against the choices, and just then is the value
// sent. A failure in an earlier step leaves the tag unchanged.
void TagAccess::SetFromText(WORD tag, const std::string& text) {
    if (IsAddressTag(tag)) {
        throw DriverError(Action("cannot set", tag) +
                          ": its value is the address of a call-back in the program");
    }
    const WORD type = Type(tag);
    // A whole number fills the numerator and keeps the denominator 1, so IsAChoice can treat it as
    // a fraction. For a text tag the pair stays 0/1 and is not looked at.
    LONG rational[2] = {0, 1};
    if (type == 5) {
        if (!ParseRational(text, rational)) {
            throw DriverError(Action("cannot set", tag) + ": \"" + text +
                              "\" is not a number or a fraction n/d");
        }
    } else if (type != 2 && !ParseLong(text, rational[0])) {
        throw DriverError(Action("cannot set", tag) + ": \"" + text + "\" is not a number");
    }
    if (!IsAChoice(tag, type, text, rational)) {
        throw DriverError(Action("cannot set", tag) + ": " + text + " is not one of its choices (" +
                          ChoicesText(tag) + ")");
    }
    LONG result = 0;
    // Text and rational go by address, a whole number in the parameter itself.
    if (type == 2) {
        result = m_Driver.Send(PIX_TAG_SET_ASCII, tag, reinterpret_cast<LONG_PTR>(text.c_str()));
    } else if (type == 5) {
        result = m_Driver.Send(PIX_TAG_SET_RATIONAL, tag, reinterpret_cast<LONG_PTR>(rational));
    } else {
        result = m_Driver.Send(PIX_TAG_SET_LONG, tag, rational[0]);
    }
    m_Driver.Require(result, Action("cannot set", tag));
}
