// Standard tags of the imprinter: the text it prints on each page, the example of that text,
// the list of tokens (counter, date, time and single characters, "token|description"), views of
// a token list cut to the token or the description, the expansion of one token, and members
// that are only offered while the imprinter is on. The driver finds the tags it reads by
// number: 0x106C the imprinter switch, 0x0583 the text, 0x16F6 the token, 0x16F7 its
// expansion, 0x16F8 and 0x16F4 token lists, 0x16F9 groups left out, 0x16FB and 0x16FA the date
// and time separators, 0x0584 the counter, 0x152C its digit count.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "standardtags/SDKStandardTagC.h"

// What every imprinter member reads: whether the imprinter is on, and whether the driver makes
// its imprinter settings depend on that switch (HasImprinterSwitch).
template <class Typed>
class SDKImprinterMemberC : public SDKStandardTagC<Typed> {
public:
    using SDKStandardTagC<Typed>::SDKStandardTagC;

protected:
    bool ImprinterOn() const {
        SDKTagBaseC* imprinter = this->Named(SDKNamedTag::Tag4204);
        return imprinter != nullptr && imprinter->GetLong(0) != 0;
    }
    bool FollowsSwitch() const { return this->Driver().HasImprinterSwitch(); }
};

// Offered while the imprinter is on.
template <class Typed>
class SDKTagImprinterSwitchedC : public SDKImprinterMemberC<Typed> {
public:
    using SDKImprinterMemberC<Typed>::SDKImprinterMemberC;
    bool IsEnabled() override { return this->ImprinterOn(); }
};

// Offered always when the driver's imprinter settings do not follow the switch, else while the
// imprinter is on.
template <class Typed>
class SDKTagImprinterDependentC : public SDKImprinterMemberC<Typed> {
public:
    using SDKImprinterMemberC<Typed>::SDKImprinterMemberC;
    bool IsEnabled() override { return !this->FollowsSwitch() || this->ImprinterOn(); }
};

// The text the imprinter prints. Writing a text switches the imprinter on; writing an empty one
// switches it off unless the driver's settings follow the switch.
class SDKTagImprinterTextC : public SDKTagImprinterDependentC<SDKTagAsciiC> {
public:
    using SDKTagImprinterDependentC::SDKTagImprinterDependentC;
    WORD GetTagID() override { return 0x0583; }
    void SetAscii(const char* text) override;

private:
    bool m_bSetting = false;  // a nested SetAscii does nothing
};

// The example of the imprinter text with every token expanded, as its only choice.
class SDKTagImprinterExampleC : public SDKTagImprinterSwitchedC<SDKTagAsciiC> {
public:
    using SDKTagImprinterSwitchedC::SDKTagImprinterSwitchedC;
    SDKChoicePtrC GetChoice() override;
};

// The tokens, each "token|description" with its group as value (8 counter, 4 date, 2 time,
// 1 single character), less the groups tag 0x16F9 leaves out (none while the driver builds
// the example). One empty entry when every group is left out.
class SDKTagImprinterTokenListC : public SDKTagImprinterSwitchedC<SDKTagAsciiC> {
public:
    using SDKTagImprinterSwitchedC::SDKTagImprinterSwitchedC;
    WORD GetTagID() override { return 0x16F8; }
    SDKChoicePtrC GetChoice() override;
    // The entries for the groups left out by `excluded` (bits 8, 4, 2, 1).
    static std::vector<SDKAsciiChoiceItemC> TokenEntries(LONG excluded);
};

// Shows the token list of tag `listTag` as it is: its choice and value are the list's, and a
// text that is one of the list's entries is also set in the list. PIX_ERR_SOFTWARE for the
// choice of a driver without that list.
class SDKTagImprinterEntryViewC : public SDKTagImprinterSwitchedC<SDKTagAsciiC> {
public:
    explicit SDKTagImprinterEntryViewC(SDKDriverBaseC* driver = nullptr, WORD listTag = 0x16F4)
        : SDKTagImprinterSwitchedC(driver), m_wListTag(listTag) {}
    SDKChoicePtrC GetChoice() override;
    const char* GetAscii() override;
    void SetAscii(const char* text) override;

private:
    WORD m_wListTag;
};

// Shows one part of each entry of the token list of tag `listTag` ("token|description"): the
// token (before the bar) or the description (after it). Setting a part selects the entry with
// that part in the list. PIX_ERR_SOFTWARE for the choice of a driver without that list.
class SDKTagImprinterPartViewC : public SDKTagImprinterSwitchedC<SDKTagAsciiC> {
public:
    enum class Part { Token, Description };
    explicit SDKTagImprinterPartViewC(SDKDriverBaseC* driver = nullptr, Part part = Part::Token,
                                      WORD tagId = 0x16F6, WORD listTag = 0x16F8)
        : SDKTagImprinterSwitchedC(driver), m_Part(part), m_wTagId(tagId), m_wListTag(listTag) {}
    WORD GetTagID() override { return m_wTagId; }
    SDKChoicePtrC GetChoice() override;
    const char* GetAscii() override;
    void SetAscii(const char* text) override;
    // The part of an entry (the entry itself when it is shorter than two characters or holds
    // no bar).
    static std::string PartOf(const char* entry, Part part);

private:
    SDKTagBaseC& List() const;

    Part m_Part;
    WORD m_wTagId;
    WORD m_wListTag;
};

// The token view the example writes its codes into (0x16F6).
using SDKTagImprinterTokenC = SDKTagImprinterPartViewC;

// The description view of the token list 0x16F8; the driver's member class gives its number.
class SDKTagImprinterDescriptionC : public SDKTagImprinterPartViewC {
public:
    explicit SDKTagImprinterDescriptionC(SDKDriverBaseC* driver = nullptr)
        : SDKTagImprinterPartViewC(driver, Part::Description, 0) {}
};

// What the imprinter prints for one token at one moment. The digit count is held to 0 to 9 (0
// reduces every counter to 0); a token that is none of the imprinter's gives nothing.
struct ImprinterFields {
    SYSTEMTIME time{};
    LONG counter = 0;
    LONG digits = 0;
    std::string dateSeparator = "-";
    std::string timeSeparator = ":";
    // Month names and "AM"/"PM" as the user reads them (English without).
    std::function<std::string(const char*)> translate;
};
bool ExpandImprinterToken(const char* token, const ImprinterFields& fields, std::string& text);

// The expansion of the token in tag 0x16F6 now (0x16F7): the previous expansion again for a
// token that is none of the imprinter's.
class SDKTagImprinterExpansionC : public SDKTagImprinterSwitchedC<SDKTagAsciiC> {
public:
    using SDKTagImprinterSwitchedC::SDKTagImprinterSwitchedC;
    WORD GetTagID() override { return 0x16F7; }
    const char* GetAscii() override;

private:
    std::string m_Expansion;
};

// A LONG from 0 to 15, default 1.
class SDKTagImprinterRangeC : public SDKTagImprinterSwitchedC<SDKTagLongC> {
public:
    using SDKTagImprinterSwitchedC::SDKTagImprinterSwitchedC;
    SDKChoicePtrC GetChoice() override { return RangeOf(0, 15, 1, 1); }
};

// A LONG whose only value is 0.
class SDKTagImprinterZeroC : public SDKTagImprinterSwitchedC<SDKTagLongC> {
public:
    using SDKTagImprinterSwitchedC::SDKTagImprinterSwitchedC;
    SDKChoicePtrC GetChoice() override { return OneValue(0); }
};
