// A driver's tags as the application reads and writes them through the tag and choice messages:
// the list of tags, each tag's type, value and choices as text, and a value set from the text a
// user typed (a whole number, a rational "n" or "n/d", or a text, as the tag's type says).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "IsisDriver.h"

class TagAccess {
public:
    // List choices show at most this many entries.
    static constexpr LONG ListedChoices = 16;

    explicit TagAccess(IsisDriver& driver) : m_Driver(driver) {}

    // Every tag the driver offers by number, in the driver's order.
    std::vector<WORD> AllTags();
    // 2 text, 4 long, 5 rational (1 and 3 are longs too).
    WORD Type(WORD tag);
    static const char* TypeName(WORD type);
    std::string ValueText(WORD tag);
    // The value of a whole-number tag; DriverError when the driver cannot give it.
    LONG LongValue(WORD tag) { return Long(PIX_TAG_GET_LONG, tag, 0); }
    // The text of a text tag, unquoted.
    std::string TextValue(WORD tag) { return Text(tag); }
    // "any value", "range 50 .. 600 step 1" or "list 0, 2, 3, 4".
    std::string ChoicesText(WORD tag);
    // The texts a text tag offers as a list, in the driver's order; nothing when its choice is
    // not a list of texts (any value, a range, a number tag).
    std::optional<std::vector<std::string>> TextChoices(WORD tag);
    // Sets the tag from a typed text; DriverError when the text does not fit the tag's type, lies
    // outside the tag's choices as the driver reports them (the message lists them), or the
    // driver refuses the value.
    void SetFromText(WORD tag, const std::string& text);

private:
    LONG Long(WORD message, WORD tag, WORD index);
    std::string Rational(WORD message, WORD tag, WORD index);
    std::string Text(WORD tag);
    std::string ChoiceText(WORD tag, WORD index);
    std::string UnquotedChoiceText(WORD tag, WORD index);
    std::string ChoiceValue(WORD tag, WORD type, WORD index);
    std::string Action(const char* what, WORD tag);
    // Whether the typed value is one of the tag's choices; true when the driver reports none.
    bool IsAChoice(WORD tag, WORD type, const std::string& text, const LONG rational[2]);

    IsisDriver& m_Driver;
};
