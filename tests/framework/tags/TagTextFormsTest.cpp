// The text forms of tag values: a value shows as its choice entry's text where a list holds it,
// as a number otherwise (a masked bit field on its own, a rational as a whole number or a
// fraction), a text as itself (an any-value default translated); a typed text becomes the entry
// whose text it is, or a plain number, and anything else is refused with PIX_ERR_PARAM without
// changing the value. A masked write stays within its mask. Lengths show in inches (with binary
// fractions), centimetres or points.
#include "tags/TagTestSupport.h"

#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "tags/values/SDKChoiceAnyC.h"
#include "tags/values/SDKFormatRational.h"

namespace {

class TagText : public TagTest {
protected:
    void TearDown() override {
        RegisterTranslations();
        TagTest::TearDown();
    }
    // Makes `lines` ("English\ttranslation" each) the driver's translations; none without.
    void RegisterTranslations(const std::string& lines = {}) {
        const std::string file = std::string(driver.GetModuleBaseNameText()) + ".loc";
        char folder[MAX_PATH + 1] = {};
        GetWindowsDirectoryA(folder, MAX_PATH);
        const std::string path = std::string(folder) + "\\" + file;
        if (lines.empty()) {
            DeleteFileA(path.c_str());
        } else {
            HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
            CloseHandle(handle);
        }
        IsisRuntime::RegisterLocalisationFile(file.c_str());
    }

    // A LONG tag holding `value` whose choice `makeChoice` builds (any value when null).
    using ChoiceMaker = decltype(FixtureLongTag::behaviour.makeChoice);
    FixtureLongTag& LongTag(LONG value, ChoiceMaker makeChoice) {
        longTag.behaviour.makeChoice = std::move(makeChoice);
        Adopt(longTag);
        longTag.SetLong(0, value);
        return longTag;
    }

    FixtureLongTag longTag{&driver, "Number"};
    FixtureRatTag rationalTag{&driver, "Fraction"};
    FixtureAsciiTag textTag{&driver, "Text"};
    const SDKLongC levels[3] = {10, 20, 30};
    const SDKAsciiChoiceItemC names[2] = {"Letter", "Legal"};
};

TEST_F(TagText, MaskedFieldsReadAndWriteWithinTheMask) {
    const struct {
        LONG stored;
        LONG mask;
        const char* field;
    } reads[] = {{0x1234, 0x00F0, "3"},
                 {0x1234, 0, "4660"},
                 {static_cast<LONG>(0xA0000000u), static_cast<LONG>(0xF0000000u), "10"}};
    for (const auto& test : reads) {
        LongTag(test.stored, nullptr);
        EXPECT_STREQ(longTag.GetValueText(0, test.mask), test.field) << test.mask;
    }
    const struct {
        LONG stored;
        const char* text;
        LONG result;
    } writes[] = {{0x1234, "5", 0x1534}, {0x0234, "21", 0x0534}, {0x0234, "-1", 0x0F34}};
    for (const auto& test : writes) {
        LongTag(test.stored, nullptr);
        longTag.SetValueTextEx(0x0F00, test.text, 0);
        EXPECT_EQ(longTag.GetLong(0), test.result) << test.text;
    }
}

TEST_F(TagText, ListValuesShowAsTheirEntriesAndOtherValuesAsNumbers) {
    LongTag(20, [this](auto& tag) {
        return new SDKChoiceListLongC(3, levels, 10, tag.GetChoiceModifications());
    });
    EXPECT_STREQ(longTag.GetValueText(0, 0), "20");
    EXPECT_STREQ(longTag.GetChoiceText(2, 0), "30");
    EXPECT_STREQ(longTag.GetChoiceText(2, 0x0F), "14");
    longTag.SetLong(0, 25);
    EXPECT_STREQ(longTag.GetValueText(0, 0), "25");
    ExpectIsisError(PIX_ERR_PARAM, [&] { longTag.GetChoiceText(3, 0); });
}

TEST_F(TagText, RangeValuesMapToTheirEntryWithoutEverDividingByZero) {
    const struct {
        SDKRatC step;
        LONG value;
        const char* text;
    } cases[] = {
        {SDKRatC(25, 1), 112, "100"}, {SDKRatC(25, 1), 600, "600"}, {SDKRatC(25, 1), 700, "700"},
        {SDKRatC(25, 1), 10, "10"},   {SDKRatC(0, 1), 113, "113"},  {SDKRatC(1, 2), 113, "113"},
    };
    for (const auto& test : cases) {
        LongTag(test.value, [&test](auto&) {
            return new SDKChoiceRangeC(50, 600, test.step, 300, 1, nullptr);
        });
        EXPECT_STREQ(longTag.GetValueText(0, 0), test.text) << test.value;
    }
}

TEST_F(TagText, RationalsShowAsWholeNumbersOrFractions) {
    Adopt(rationalTag);
    const struct {
        SDKRatC value;
        const char* text;
    } cases[] = {{SDKRatC(600, 2), "300"}, {SDKRatC(1, 3), "1/3"}, {SDKRatC(-7, 2), "-7/2"}};
    for (const auto& test : cases) {
        rationalTag.SetRational(0, test.value);
        EXPECT_STREQ(rationalTag.GetValueText(0, 0), test.text);
        // The mask of a rational is ignored.
        EXPECT_STREQ(rationalTag.GetValueText(0, 0xFF), test.text);
    }
}

TEST_F(TagText, TypedTextsBecomeEntriesOrNumbersAndBadTextsChangeNothing) {
    const struct {
        const char* text;
        LONG result;
    } accepted[] = {{"30", 30}, {" 17 ", 17}, {"-4", -4}, {"+8", 8}};
    LongTag(20, nullptr);
    for (const auto& test : accepted) {
        longTag.SetValueText(test.text, 0);
        EXPECT_EQ(longTag.GetLong(0), test.result) << test.text;
    }
    longTag.SetLong(0, 20);
    for (const char* rejected : {"abc", "12x", "", "1 2", "99999999999"}) {
        ExpectIsisError(PIX_ERR_PARAM, [&] { longTag.SetValueText(rejected, 0); });
        EXPECT_EQ(longTag.GetLong(0), 20) << rejected;
    }
    ExpectIsisError(PIX_ERR_PARAM, [&] { longTag.SetValueText(nullptr, 0); });

    Adopt(rationalTag);
    const struct {
        const char* text;
        SDKRatC result;
    } fractions[] = {{"3/4", SDKRatC(3, 4)},
                     {"-3/4", SDKRatC(-3, 4)},
                     {"600/2", SDKRatC(300, 1)},
                     {"5", SDKRatC(5, 1)}};
    for (const auto& test : fractions) {
        rationalTag.SetValueText(test.text, 0);
        EXPECT_EQ(rationalTag.GetRational(0), test.result) << test.text;
    }
    for (const char* rejected : {"1/x", "3/-4", "half"}) {
        ExpectIsisError(PIX_ERR_PARAM, [&] { rationalTag.SetValueText(rejected, 0); });
        EXPECT_EQ(rationalTag.GetRational(0), SDKRatC(5, 1)) << rejected;
    }
}

TEST_F(TagText, ManyEntriesAreFoundByTheirPosition) {
    // 1001 levels, every 5 from 0; the tag counts how many entry texts it is asked for.
    class LevelTag : public FixtureLongTag {
    public:
        using FixtureLongTag::FixtureLongTag;
        const char* GetChoiceText(LONG entry, LONG mask) override {
            choiceTexts++;
            return FixtureLongTag::GetChoiceText(entry, mask);
        }
        int choiceTexts = 0;
    } levelTag(&driver, "Level");
    levelTag.behaviour.makeChoice = [](auto&) {
        return new SDKChoiceRangeC(0, 5000, 5, 0, 1, nullptr);
    };
    Adopt(levelTag);
    levelTag.SetValueText("4995", 0);
    EXPECT_EQ(levelTag.GetLong(0), 4995);
    // The position gave the entry at once: the first, second and found entry's texts.
    EXPECT_EQ(levelTag.choiceTexts, 3);
}

TEST_F(TagText, TextsAndTheirTranslations) {
    RegisterTranslations("Letter\tBrief\r\nNone\tKeine\r\n");
    textTag.behaviour.makeChoice = [this](auto& tag) {
        return new SDKChoiceListAsciiC(2, names, names[0], tag.GetChoiceModifications());
    };
    Adopt(textTag);
    textTag.SetAscii("Letter");
    EXPECT_STREQ(textTag.GetValueText(0, 0), "Brief");
    EXPECT_STREQ(textTag.GetChoiceText(1, 0), "Legal");
    textTag.SetValueText("Legal", 0);
    EXPECT_STREQ(textTag.GetAscii(), "Legal");
    // The translated entry text selects the entry.
    textTag.SetValueText("Brief", 0);
    EXPECT_STREQ(textTag.GetAscii(), "Letter");
    // A text of no entry is stored as it is.
    textTag.SetValueText("Tabloid", 0);
    EXPECT_STREQ(textTag.GetValueText(0, 0), "Tabloid");

    // An any-value text shows its default translated, and the translation stores the default.
    FixtureAsciiTag anyText(&driver, "Any");
    anyText.behaviour.makeChoice = [](auto& tag) {
        return new SDKChoiceAnyAsciiC(&tag, "None", 1);
    };
    Adopt(anyText);
    anyText.SetAscii("None");
    EXPECT_STREQ(anyText.GetValueText(0, 0), "Keine");
    EXPECT_STREQ(anyText.GetChoiceText(0, 0), "Keine");
    anyText.SetValueText("Keine", 0);
    EXPECT_STREQ(anyText.GetAscii(), "None");
}

TEST_F(TagText, OtherTypesHaveNoTextForm) {
    class ShortTag : public FixtureLongTag {
    public:
        using FixtureLongTag::FixtureLongTag;
        LONG GetType() override { return SDKTagTypeShort; }
    } shortTag(&driver, "Short");
    Adopt(shortTag);
    shortTag.SetLong(0, 3);
    EXPECT_STREQ(shortTag.GetValueText(0, 0), "bad type");
    EXPECT_STREQ(shortTag.GetChoiceText(0, 0), "bad type");
    shortTag.SetValueText("9", 0);
    EXPECT_EQ(shortTag.GetLong(0), 3);
}

TEST(LengthText, FormatsInInchesCentimetresAndPoints) {
    const struct {
        SDKRatC length;
        LONG unit;
        const char* text;
    } cases[] = {
        {SDKRatC(3, 2), 1, "1 1/2\""},   {SDKRatC(1, 3), 1, "1/3\""},
        {SDKRatC(4, 3), 1, "1.33333\""}, {SDKRatC(2, 1), 1, "2\""},
        {SDKRatC(1, 1), 2, "2.54cm"},    {SDKRatC(1, 2), 3, "36pt"},
        {SDKRatC(17, 2), 1, "8 1/2\""},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SDKFormatRational(test.length, test.unit), test.text);
    }
    for (LONG unit : {0, 4, -1}) {
        ExpectIsisError(PIX_ERR_PARAM, [&] { SDKFormatRational(SDKRatC(1, 1), unit); });
    }
}

}  // namespace
