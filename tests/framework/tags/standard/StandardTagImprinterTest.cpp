// The imprinter: each token's expansion (counter digits clamped to 0-9, dates, 12- and 24-hour
// times), the token list and its groups left out, the token view that keeps only tokens, the
// example text (codes found, rejected codes stepped over, the counter numbered and put back),
// and the example's bounds: a work text of 8,191 characters, codes of 1,023, and an expansion
// that brings its own code back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandardTagTestSupport.h"
#include "TestDriverImageTags.h"
#include "standardtags/StandardImprinterTags.h"

namespace {

// A text tag of any value.
class PlainTextTagC : public SDKTagAsciiC {
public:
    // Keeps the name as a pointer and not as a copy, so the text has to outlive the tag; the names
    // passed in this document are string literals.
    PlainTextTagC(SDKDriverBaseC* driver, WORD id, const char* name)
        : SDKTagAsciiC(driver), m_wId(id), m_pName(name) {
        // Registering here puts the tag in the driver's list, the same list that ForgetTag takes
        // tags out of.
        driver->AddTag(this);
    }
    WORD GetTagID() override { return m_wId; }
    const char* GetName() override { return m_pName; }
    SDKChoicePtrC GetChoice() override { return new SDKChoiceAnyAsciiC(this, "", 1); }
    const char* UserGetAscii() override { return GetAscii(); }
    void UserSetAscii(const char* text) override { SetAscii(text); }

private:
    WORD m_wId;
    const char* m_pName;
};

// Adds registration to the test range tag. The range of minus to plus one million is wide enough
// for the counter, digit count, switch and group mask to share one class.
class RegisteredLongTagC : public TestLongRangeTagC {
public:
    RegisteredLongTagC(SDKDriverBaseC* driver, WORD id, const char* name, LONG value)
        : TestLongRangeTagC(driver, id, name, -1000000, 1000000, value) {
        driver->AddTag(this);
    }
};

class ImprinterDriver : public StandardTagDriver {
public:
    // The body runs after the member tags below are constructed, so the text tag already exists
    // when it is to be forgotten. Forgetting takes it off the list only; the member itself lives
    // on.
    explicit ImprinterDriver(bool withText = true) : StandardTagDriver(TestModel()) {
        if (!withText) {
            ForgetTag(&text);
        }
    }
    // Matches by address, so another tag with the same ID or name stays registered.
    void ForgetTag(SDKTagBaseC* tag) {
        std::erase_if(m_TagRegistry.m_TagList,
                      [tag](const TagListEntry& entry) { return entry.tag == tag; });
    }
    bool ExampleFlag() const { return IsExampleFlag(); }
    std::string Example() {
        // The buffer is filled with a nonzero byte, so a terminator found afterwards must have
        // been written by the call and was not there from the start.
        std::vector<char> buffer(ImprinterTextSize, '\x55');
        GetImprinterExampleString(buffer.data());
        EXPECT_NE(std::find(buffer.begin(), buffer.end(), '\0'), buffer.end());
        return buffer.data();
    }

    SDKTagMemberC<SDKTagImprinterTextC> text{this, "ImprinterText"};
    SDKTagMemberC<SDKTagImprinterTokenListC> tokenList{this, "ImprinterTokens"};
    SDKTagMemberC<SDKTagImprinterTokenC> token{this, "ImprinterToken"};
    SDKTagMemberC<SDKTagImprinterExpansionC> expansion{this, "ImprinterExpansion"};
    RegisteredLongTagC imprinterOn{this, 0x106C, "Imprinter", 0};
    RegisteredLongTagC counterNumber{this, 0x16F2, "ImprinterCounterNumber", 7};
    // With 41 here and 4 digits below, "%C3%" gives "0041" while "%C2%" and "#" give "41" in the
    // example. The counter number above starts at 7, a different value, so a test can tell whether
    // the example put it back.
    RegisteredLongTagC counter{this, 0x0584, "ImprinterCounter", 41};
    RegisteredLongTagC digits{this, 0x152C, "ImprinterDigits", 4};
    // A bit mask of groups: 0 leaves nothing out, 7 leaves only the counters and 15 leaves no
    // token at all.
    RegisteredLongTagC groupsLeftOut{this, 0x16F9, "ImprinterGroupsLeftOut", 0};
    PlainTextTagC timeSeparator{this, 0x16FA, "ImprinterTimeSeparator"};
};

class StandardImprinterTags : public StandardTagTest {
protected:
    // Strings and settings are in place before the driver is constructed and opened. The fixture
    // owns the driver, so the returned reference is good until the fixture replaces or destroys
    // it.
    ImprinterDriver& StartImprinter(bool withText = true) {
        SDKSetDriverStrings(modelStrings.data());
        WriteSetting(DriverSection().c_str(), "Model", ModelName);
        WriteSetting(DriverSection().c_str(), "Connection", "None");
        auto* imprinter = new ImprinterDriver(withText);
        driver.reset(imprinter);
        imprinter->OpenAndStart();
        imprinter->imprinterOn.SetLong(0, 1);
        // The time separator tag is constructed without a text, so it gets one here; a test that
        // needs another sets it afterwards.
        imprinter->timeSeparator.SetAscii(":");
        return *imprinter;
    }
};

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    // Value initialization leaves the weekday and the milliseconds at zero.
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

}  // namespace

TEST(ImprinterTokens, Expansions) {
    // The digit count keeps the last digits of the counter: 12345 with 3 digits gives 345. Counts
    // below 0 are held to 0, which prints "0", and counts above 9 to 9, so 2000000001 loses its
    // leading 2. "%C3%" pads with zeros and "%C4%" with spaces. Hour 0 reads 12 AM on the 12-hour
    // clock and 00 on the 24-hour one.
    const struct {
        const char* token;
        SYSTEMTIME time;
        LONG counter, digits;
        const char* dateSeparator;
        const char* expected;
    } cases[] = {
        {"%C3%", At(2026, 3, 7, 0, 5, 9), 12345, 3, "-", "345"},
        {"%C3%", At(2026, 3, 7, 0, 5, 9), 12345, 0, "-", "0"},
        {"%C3%", At(2026, 3, 7, 0, 5, 9), 41, 6, "-", "000041"},
        {"%C4%", At(2026, 3, 7, 0, 5, 9), 7, 3, "-", "  7"},
        {"#", At(2026, 3, 7, 0, 5, 9), 12345, 4, "-", "2345"},
        // More than nine digits are held to nine, so no format is built from the count.
        {"%C3%", At(2026, 3, 7, 0, 5, 9), 2000000001, 40, "-", "000000001"},
        {"%C2%", At(2026, 3, 7, 0, 5, 9), 99, -3, "-", "0"},
        {"%T4%", At(2026, 3, 7, 0, 5, 9), 0, 0, "-", "12:05:09 AM"},
        {"%T12%", At(2026, 3, 7, 0, 5, 9), 0, 0, "-", "00:05:09"},
        {"%T5%", At(2026, 3, 7, 13, 5, 9), 0, 0, "-", "1:05 PM"},
        {"%T6%", At(2026, 3, 7, 13, 5, 9), 0, 0, "-", "13:05:09"},
        {"%D2%", At(2026, 3, 7, 0, 5, 9), 0, 0, "/", "03/07/26"},
        {"%D3%", At(2026, 3, 7, 0, 5, 9), 0, 0, "-", "March 07, 2026"},
        {"%D4%", At(2026, 3, 7, 0, 5, 9), 0, 0, "-", "07-Mar-26"},
        {"%D9%", At(2026, 3, 7, 0, 5, 9), 0, 0, ".", "3.7.26"},
    };
    for (const auto& test : cases) {
        ImprinterFields fields;
        fields.time = test.time;
        fields.counter = test.counter;
        fields.digits = test.digits;
        // Only the date separator is set per case; the colons in the expected times come from the
        // default in ImprinterFields.
        fields.dateSeparator = test.dateSeparator;
        std::string text;
        EXPECT_TRUE(ExpandImprinterToken(test.token, fields, text)) << test.token;
        EXPECT_EQ(text, test.expected) << test.token << " " << test.digits;
    }
    // An unknown token returns false and must leave the output as it was, hence the text put in
    // beforehand.
    std::string text = "before";
    EXPECT_FALSE(ExpandImprinterToken("%X9%", ImprinterFields{}, text));
    EXPECT_EQ(text, "before");
}

TEST(ImprinterTokens, GroupsLeftOut) {
    EXPECT_EQ(SDKTagImprinterTokenListC::TokenEntries(0).size(), 278u);
    const auto none = SDKTagImprinterTokenListC::TokenEntries(15);
    // Even with all four groups left out one empty entry remains, so the choice still has
    // something to select.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_STREQ(static_cast<const char*>(none[0].text), "");
    const auto counters = SDKTagImprinterTokenListC::TokenEntries(7);
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_STREQ(static_cast<const char*>(counters[1].text),
                 "%C3%|Counter - with leading zeroes: (000#)");
    // The entry's value equals the mask bit of its group: 8 is the one bit missing from the mask
    // 7.
    EXPECT_EQ(counters[1].value, 8);
    EXPECT_EQ(
        SDKTagImprinterPartViewC::PartOf("%C3%|Counter", SDKTagImprinterPartViewC::Part::Token),
        "%C3%");
    EXPECT_EQ(SDKTagImprinterPartViewC::PartOf("%C3%|Counter",
                                               SDKTagImprinterPartViewC::Part::Description),
              "Counter");
    // A bar in first place is no separator, so the token part is the bar itself and not an empty
    // text.
    EXPECT_EQ(SDKTagImprinterPartViewC::PartOf("|", SDKTagImprinterPartViewC::Part::Token), "|");
}

TEST_F(StandardImprinterTags, TheTokenViewKeepsOnlyTokens) {
    ImprinterDriver& imprinter = StartImprinter();
    // Setting the short token selects the whole entry in the list tag, which then reads as token,
    // bar and description.
    imprinter.token.SetAscii("%T12%");
    EXPECT_STREQ(imprinter.token.GetAscii(), "%T12%");
    EXPECT_STREQ(imprinter.tokenList.GetAscii(),
                 "%T12%|Time - with 24 hours with leading zeroes (HH:MM:SS)");
    // A token that matches no entry is ignored, and the earlier selection stays.
    imprinter.token.SetAscii("%Q%");
    EXPECT_STREQ(imprinter.token.GetAscii(), "%T12%");
    imprinter.groupsLeftOut.SetLong(0, 15);
    EXPECT_EQ(ChoiceTexts(imprinter.tokenList), std::vector<std::string>{""});
}

TEST_F(StandardImprinterTags, ExampleExpandsEveryCodeAndPutsTheTagsBack) {
    ImprinterDriver& imprinter = StartImprinter();
    // Building the example uses the token tag as well, so it gets a value here that must be back
    // after each case.
    imprinter.token.SetAscii("%D5%");
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Page %C2% of #", "Page 41 of 41"},
        {"50% off", "50% off"},
        // "%x%" is no token; its closing "%" and the opening one of "%C3%" are none either.
        {"%x%%C3%", "%x%0041"},
        {"no codes", "no codes"},
    };
    for (const auto& test : cases) {
        imprinter.text.SetAscii(test.text);
        EXPECT_EQ(imprinter.Example(), test.expected) << test.text;
        EXPECT_EQ(imprinter.counterNumber.GetLong(0), 7);
        EXPECT_STREQ(imprinter.token.GetAscii(), "%D5%");
        EXPECT_FALSE(imprinter.ExampleFlag());
    }
}

TEST_F(StandardImprinterTags, ExampleOffersEveryGroupWhateverIsLeftOut) {
    ImprinterDriver& imprinter = StartImprinter();
    imprinter.groupsLeftOut.SetLong(0, 15);
    imprinter.text.SetAscii("No. #");
    // The mask of 15 would leave only the empty entry, yet "#" is still expanded: the example does
    // not look at the groups left out.
    EXPECT_EQ(imprinter.Example(), "No. 41");
}

TEST_F(StandardImprinterTags, ExampleIsEmptyWithoutAnImprinterText) {
    ImprinterDriver& imprinter = StartImprinter(false);
    EXPECT_EQ(imprinter.Example(), "");
}

TEST_F(StandardImprinterTags, ExampleStaysWithinItsBuffers) {
    ImprinterDriver& imprinter = StartImprinter();
    // The text fills the buffer exactly, with one place for the terminator. Expanding "#" to "41"
    // makes it one character longer, so the last "a" has to go.
    const std::string longText = "#" + std::string(SDKDriverBaseC::ImprinterTextSize - 2, 'a');
    imprinter.text.SetAscii(longText.c_str());
    const std::string cut = imprinter.Example();
    EXPECT_EQ(cut.size(), SDKDriverBaseC::ImprinterTextSize - 1);
    EXPECT_EQ(cut.substr(0, 4), "41aa");

    // A code longer than the code buffer is cut, and a cut code is no token.
    const std::string longCode = "# %" + std::string(2000, 'x') + "%";
    imprinter.text.SetAscii(longCode.c_str());
    EXPECT_EQ(imprinter.Example(), "41" + longCode.substr(1));

    // A time separator that holds the token it separates: each expansion brings the code back.
    imprinter.timeSeparator.SetAscii("%T7%");
    imprinter.text.SetAscii("%T7%");
    // The size also shows that the expansion stops once the text is full, since this code would
    // otherwise be found again without end.
    EXPECT_EQ(imprinter.Example().size(), SDKDriverBaseC::ImprinterTextSize - 1);
}

TEST_F(StandardImprinterTags, ReplaceCodeAndGetNextCode) {
    ImprinterDriver& imprinter = StartImprinter();
    std::vector<char> text(SDKDriverBaseC::ImprinterTextSize, '\0');
    std::strcpy(text.data(), "a %C2% b %C2%");
    // Replaces the first occurrence only and returns the length of the inserted text, here 5; the
    // second "%C2%" stays. A code that does not occur returns 0 and changes nothing.
    EXPECT_EQ(imprinter.ReplaceCode(text.data(), "%C2%", "12345"), 5);
    EXPECT_STREQ(text.data(), "a 12345 b %C2%");
    EXPECT_EQ(imprinter.ReplaceCode(text.data(), "%T2%", "x"), 0);
    EXPECT_STREQ(text.data(), "a 12345 b %C2%");

    char code[SDKDriverBaseC::ImprinterCodeSize];
    const char* sample = "ab#c%d%";
    // The result points just past the code, so it can be passed in again to go on: "#" at index 2
    // gives 3, and from there "%d%" ends at 7, the end of the text.
    EXPECT_EQ(imprinter.GetNextCode(sample, code), sample + 3);
    EXPECT_STREQ(code, "#");
    EXPECT_EQ(imprinter.GetNextCode(sample + 3, code), sample + 7);
    EXPECT_STREQ(code, "%d%");
    // A single percent sign opens no code. Null as input gives null back, so a finished search can
    // be repeated without harm.
    EXPECT_EQ(imprinter.GetNextCode("only % one", code), nullptr);
    EXPECT_EQ(imprinter.GetNextCode(nullptr, code), nullptr);
}
