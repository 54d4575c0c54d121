// The tag and choice messages through ZirAdar on a started driver: values round-trip per
// element, defaults, types and lengths answer as the tags say, the tags can be enumerated, text
// values are cut to the caller's length, choices give their first, last and step elements, the
// application's choice modifications narrow them, values can be saved, restored and flushed,
// window 1 carries a value to window -1, and the affect lists are fixed. Indexes, lengths and
// pointers from the application are checked. Tag messages from the application queue set the
// driver's sticky tags and reach the next module, and a queued colour map becomes the palette.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LifeCycleTestSupport.h"
#include "messages/SDKMsgTagC.h"

namespace {

// The tests rely on this tag being the first entry of the driver's tag list, offering the choices
// -1, 0 and 1, and standing at 0 on a started driver.
constexpr WORD WindowTag = 1690;
constexpr WORD ScanTypeTag = 0x0514;
constexpr WORD XResolutionTag = 0x011A;
constexpr WORD PageSizeTag = 0x050E;
constexpr WORD BrightnessTag = 1282;
// The tests need a number that the driver has no tag for, here 0x4100. If a tag with that number
// were added, the missing-tag checks would no longer test that path.
constexpr WORD MissingTag = 0x0100 + 0x4000;

// The low word names the tag, and the high word carries an element index, a text length or a
// choice flag, depending on the message. Packed(1282, 5) gives 5 * 65536 + 1282 = 328962. The high
// word is widened to DWORD before the shift, since 0xFFFF shifted as a signed int would overflow.
// A bare tag passed as the parameter means the same as a high word of 0.
LONG_PTR Packed(WORD tag, WORD high) {
    return static_cast<LONG_PTR>((static_cast<DWORD>(high) << 16) | tag);
}

// The pointee's type is lost in the cast, so each caller must supply storage that fits the
// message: one LONG, two LONGs for a rational, a WORD, or a character buffer. The storage has to
// stay alive until Send returns.
template <class Value>
LONG_PTR Address(Value* value) {
    return reinterpret_cast<LONG_PTR>(value);
}

class TagMessages : public FreshMachine {
protected:
    void SetUp() override {
        // The override hides the base setup, so it has to be called explicitly.
        FreshMachine::SetUp();
        handle_ = OpenAndStart();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // handle_ without checking it.
        ASSERT_NE(handle_, nullptr);
    }
    LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
        return ZirAdar(handle_, message, parameter1, parameter2);
    }
    // The odd starting value shows up in a failed comparison when the driver wrote nothing. EXPECT
    // is used because googletest's ASSERT macros cannot appear in a function that returns a value.
    // With tag 0 the index picks an entry of the driver's tag list instead of an element of a
    // value.
    LONG GetLong(WORD tag, WORD index = 0) {
        LONG value = -12345;
        EXPECT_EQ(Send(PIX_TAG_GET_LONG, Packed(tag, index), Address(&value)), 0) << tag;
        return value;
    }
    // The driver fills two adjacent LONGs, numerator first.
    SDKRatC GetRational(WORD tag, WORD index = 0) {
        LONG value[2] = {};
        EXPECT_EQ(Send(PIX_TAG_GET_RATIONAL, Packed(tag, index), Address(value)), 0) << tag;
        return SDKRatC(value[0], value[1]);
    }
    // The last argument is the caller's buffer length for PIX_TAG_GET_ASCII but an element index
    // for PIX_CHOICE_GET_ASCII.
    std::string GetText(WORD message, WORD tag, WORD lengthOrIndex) {
        char text[SDKDriverBaseC::StringBufferSize];
        // Filling the buffer with '#' keeps a stray zero from passing for the driver's own
        // terminator or for an empty text.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(Send(message, Packed(tag, lengthOrIndex), Address(text)), 0) << tag;
        return text;
    }
    WORD GetWord(DWORD message, WORD tag, WORD index = 0) {
        // A 16-bit answer leaves the bytes after it alone.
        WORD words[2] = {0xAAAA, 0x5555};
        EXPECT_EQ(Send(message, Packed(tag, index), Address(words)), 0) << tag;
        // A small answer written as a 32-bit value would turn this guard word into 0.
        EXPECT_EQ(words[1], 0x5555);
        return words[0];
    }
    LONG ChoiceCount(WORD tag) { return GetWord(PIX_CHOICE_GET_COUNT, tag); }
    // Besides plain positions, the index takes three special values: 0xFFFF for the first choice,
    // 0xFFFE for the last, and 0xFFFD for the step, which only a range has.
    LONG ChoiceLong(WORD tag, WORD index) {
        LONG value = 0;
        EXPECT_EQ(Send(PIX_CHOICE_GET_LONG, Packed(tag, index), Address(&value)), 0);
        return value;
    }
    // Gives the tests the driver object behind the handle, for work that they do directly on it
    // and not through ZirAdar.
    LifeCycleTestDriver& Driver() { return DriverOf(handle_); }

    PIXHANDLE handle_ = nullptr;
};

TEST_F(TagMessages, ValuesRoundTrip) {
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BrightnessTag, 200), 0);
    EXPECT_EQ(GetLong(BrightnessTag), 200);
    struct Case {
        LONG numerator;
        LONG denominator;
        SDKRatC stored;
    };
    // Rationals come back reduced: 600/2 as 300/1 and 4/8 as 1/2. A zero denominator is not
    // refused but becomes 1, so 6/0 is read back as 6/1.
    for (const Case& entry : {Case{600, 2, {300, 1}}, Case{6, 0, {6, 1}}, Case{4, 8, {1, 2}}}) {
        LONG value[2] = {entry.numerator, entry.denominator};
        ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, 283, Address(value)), 0);
        const SDKRatC stored = GetRational(283);
        EXPECT_EQ(stored.Numerator(), entry.stored.Numerator());
        EXPECT_EQ(stored.Denominator(), entry.stored.Denominator());
    }
    ASSERT_EQ(Send(PIX_TAG_SET_ASCII, PageSizeTag, Address("A4")), 0);
    EXPECT_EQ(GetText(PIX_TAG_GET_ASCII, PageSizeTag, 64), "A4");
}

TEST_F(TagMessages, DefaultsTypesAndLengths) {
    LONG value = 0;
    ASSERT_EQ(Send(PIX_TAG_GET_LONG_DEF, BrightnessTag, Address(&value)), 0);
    EXPECT_EQ(value, 128);
    LONG rational[2] = {};
    ASSERT_EQ(Send(PIX_TAG_GET_RATIONAL_DEF, XResolutionTag, Address(rational)), 0);
    EXPECT_EQ(SDKRatC(rational[0], rational[1]), SDKRatC(300, 1));
    EXPECT_EQ(GetWord(PIX_TAG_GET_TYPE, BrightnessTag), SDKTagTypeLong);
    EXPECT_EQ(GetWord(PIX_TAG_GET_TYPE, XResolutionTag), SDKTagTypeRational);
    EXPECT_EQ(GetWord(PIX_TAG_GET_TYPE, PageSizeTag), SDKTagTypeAscii);
    ASSERT_EQ(Send(PIX_TAG_GET_LENGTH, BrightnessTag, Address(&value)), 0);
    EXPECT_EQ(value, 1);
    // A text's length counts its terminator.
    ASSERT_EQ(Send(PIX_TAG_GET_LENGTH, PageSizeTag, Address(&value)), 0);
    // "Letter" has six characters, and the terminator makes seven.
    EXPECT_EQ(value, 7);
    ASSERT_EQ(Send(PIX_TAG_GET_LENGTH_DEF, PageSizeTag, Address(&value)), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(GetText(PIX_TAG_GET_ASCII_DEF, PageSizeTag, 64), "Letter");
    // Starting from -1 proves that the 0 expected below was written by the driver and is not left
    // over from the variable.
    value = -1;
    ASSERT_EQ(Send(PIX_TAG_GET_TWAIN_INFO, BrightnessTag, Address(&value)), 0);
    EXPECT_EQ(value, 0);
    // The default comes back on request.
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BrightnessTag, 10), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_DEFAULT, BrightnessTag, 0), 0);
    EXPECT_EQ(GetLong(BrightnessTag), 128);
}

TEST_F(TagMessages, EnumerationListsEveryNumberedTagInOrder) {
    std::vector<WORD> expected;
    for (const SDKDriverBaseC::TagListEntry& entry : Driver().TagList()) {
        // Entries with id 0 have no number to report, so the enumeration must leave them out.
        if (entry.id != 0) {
            expected.push_back(entry.id);
        }
    }
    LONG count = 0;
    // Tag 0 addresses the tag list itself: its length is the number of numbered tags, and reading
    // element n gives the nth tag's id.
    ASSERT_EQ(Send(PIX_TAG_GET_LENGTH, 0, Address(&count)), 0);
    ASSERT_EQ(count, static_cast<LONG>(expected.size()));
    // Without a lower bound, two empty lists would compare equal and the test would prove nothing.
    ASSERT_GT(count, 10);
    std::vector<WORD> listed;
    for (LONG index = 0; index < count; ++index) {
        listed.push_back(static_cast<WORD>(GetLong(0, static_cast<WORD>(index))));
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.front(), WindowTag);
    LONG beyond = 0;
    // Valid indexes run from 0 to count - 1, so count is the first one that must fail.
    EXPECT_EQ(CodeOf(Send(PIX_TAG_GET_LONG, Packed(0, static_cast<WORD>(count)), Address(&beyond))),
              PIX_ERR_PARAM);
}

TEST_F(TagMessages, TextsAreCutToTheCallersLength) {
    struct Case {
        WORD length;
        const char* text;
    };
    // The length includes the terminator: 6 leaves room for five characters, "Lette", 7 holds the
    // whole of "Letter", and 1 leaves only the terminator. A length beyond the text changes
    // nothing.
    for (const Case& entry :
         {Case{1, ""}, Case{2, "L"}, Case{6, "Lette"}, Case{7, "Letter"}, Case{200, "Letter"}}) {
        SCOPED_TRACE(entry.length);
        EXPECT_EQ(GetText(PIX_TAG_GET_ASCII, PageSizeTag, entry.length), entry.text);
    }
}

TEST_F(TagMessages, BadIndexesLengthsAndPointersAreRefused) {
    LONG value = 0;
    LONG rational[2] = {};
    char text[8] = {};
    struct Case {
        const char* what;
        DWORD message;
        LONG_PTR parameter1;
        LONG_PTR parameter2;
    };
    // The indexes follow from the sizes of the lists. The scan type has four choices and the page
    // size three, so 4 and 3 are the first positions beyond them. 0xFFFD is refused on a list,
    // although it gives the step of a range. In the two modify cases the high word is a valid
    // flag, 1 or 4, so the null pointer is what gets refused.
    const Case cases[] = {
        {"element beyond the value set", PIX_TAG_GET_LONG, Packed(BrightnessTag, 5),
         Address(&value)},
        {"element beyond on a set", PIX_TAG_SET_LONG, Packed(BrightnessTag, 3), 7},
        {"rational element beyond", PIX_TAG_GET_RATIONAL, Packed(283, 2), Address(rational)},
        {"no place for the value", PIX_TAG_GET_LONG, BrightnessTag, 0},
        {"no place for the rational", PIX_TAG_GET_RATIONAL, 283, 0},
        {"no rational to set", PIX_TAG_SET_RATIONAL, 283, 0},
        {"no text to set", PIX_TAG_SET_ASCII, PageSizeTag, 0},
        {"no place for the text", PIX_TAG_GET_ASCII, Packed(PageSizeTag, 8), 0},
        {"no place for the type", PIX_TAG_GET_TYPE, BrightnessTag, 0},
        {"choice element beyond the list", PIX_CHOICE_GET_LONG, Packed(ScanTypeTag, 4),
         Address(&value)},
        {"step of a list", PIX_CHOICE_GET_LONG, Packed(ScanTypeTag, 0xFFFD), Address(&value)},
        {"choice text beyond the list", PIX_CHOICE_GET_ASCII, Packed(PageSizeTag, 3),
         Address(text)},
        {"no rational to exclude", PIX_CHOICE_MODIFY_RATIONAL, Packed(XResolutionTag, 1), 0},
        {"no text to exclude", PIX_CHOICE_MODIFY_ASCII, Packed(PageSizeTag, 4), 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(CodeOf(Send(entry.message, entry.parameter1, entry.parameter2)), PIX_ERR_PARAM);
    }
    // The refused set of element 3 must not have touched the value, which still has its default.
    EXPECT_EQ(GetLong(BrightnessTag), 128);
}

TEST_F(TagMessages, MissingTagsFailToReadAndPassTheirSetsOn) {
    LinkRecordingModule(handle_);
    // 5 is neither success nor one of the driver's own answers expected here, so seeing it shows
    // that the result came from the next module.
    RecordingModule::answer = 5;
    LONG value = 0;
    for (DWORD message : {PIX_TAG_GET_LONG, PIX_TAG_GET_RATIONAL, PIX_TAG_GET_TYPE,
                          PIX_CHOICE_GET_COUNT, PIX_TAG_SAVE_VALUE, PIX_CHOICE_MODIFY_LONG}) {
        SCOPED_TRACE(message);
        EXPECT_EQ(CodeOf(Send(message, MissingTag, Address(&value))), PIX_ERR_NOTAG);
    }
    // A set for a tag the driver does not have is no error: the next module answers it.
    EXPECT_EQ(Send(PIX_TAG_SET_LONG, MissingTag, 9), 5);
    // A null text is refused with PIX_ERR_PARAM for a tag the driver has, but for a missing tag
    // the set is passed on before that matters.
    EXPECT_EQ(Send(PIX_TAG_SET_ASCII, MissingTag, 0), 5);
    // Asking for the default of a missing tag answers 0 and not 5, so it stays with the driver.
    EXPECT_EQ(Send(PIX_TAG_SET_DEFAULT, MissingTag, 0), 0);
    // Just the two sets were forwarded. The failed reads, the save, the choice change and the
    // default request left no call.
    ASSERT_EQ(RecordingModule::calls.size(), 2u);
    EXPECT_EQ(RecordingModule::calls[0].message, PIX_TAG_SET_LONG);
    EXPECT_EQ(RecordingModule::calls[0].parameter2, 9);
}

TEST_F(TagMessages, ChoicesGiveFirstLastAndStep) {
    struct Case {
        WORD tag;
        LONG count;
        LONG flags;
        LONG first;
        LONG last;
        WORD index;
        LONG atIndex;
    };
    // The range from 50 to 600 in steps of 1 has 600 - 50 + 1 = 551 choices, and its index 0xFFFD
    // asks for that step. The scan type list is 0, 2, 3, 4, so position 2 holds 3 although the
    // last choice is 4.
    const Case cases[] = {
        {ScanTypeTag, 4, SDKChoiceFlagList, 0, 4, 2, 3},
        {XResolutionTag, 551, SDKChoiceFlagRange, 50, 600, 0xFFFD, 1},
        {WindowTag, 3, SDKChoiceFlagList, -1, 1, 1, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.tag);
        EXPECT_EQ(ChoiceCount(entry.tag), entry.count);
        LONG flags = 0;
        ASSERT_EQ(Send(PIX_CHOICE_GET_FLAGS, entry.tag, Address(&flags)), 0);
        EXPECT_EQ(flags, entry.flags);
        EXPECT_EQ(ChoiceLong(entry.tag, 0xFFFF), entry.first);
        EXPECT_EQ(ChoiceLong(entry.tag, 0xFFFE), entry.last);
        EXPECT_EQ(ChoiceLong(entry.tag, entry.index), entry.atIndex);
    }
    LONG rational[2] = {};
    ASSERT_EQ(Send(PIX_CHOICE_GET_RATIONAL, Packed(XResolutionTag, 0xFFFE), Address(rational)), 0);
    EXPECT_EQ(SDKRatC(rational[0], rational[1]), SDKRatC(600, 1));
    EXPECT_EQ(GetText(PIX_CHOICE_GET_ASCII, PageSizeTag, 1), "A4");
    EXPECT_EQ(GetText(PIX_CHOICE_GET_ASCII, PageSizeTag, 0xFFFE), "Legal");
    // Element 0 is "Letter", and its length counts the terminator as the tag's own length does.
    EXPECT_EQ(GetWord(PIX_CHOICE_GET_ASCII_LEN, PageSizeTag, 0), 7);
}

TEST_F(TagMessages, ChoiceModificationNarrowsTheChoices) {
    // The flag travels in the high word, where reads carry an index. Every modification here must
    // answer 0, including those that have no effect, so the counts checked afterwards are what
    // show whether it worked.
    auto modify = [&](DWORD message, WORD tag, WORD flag, LONG_PTR value) {
        EXPECT_EQ(Send(message, Packed(tag, flag), value), 0);
    };
    modify(PIX_CHOICE_MODIFY_LONG, ScanTypeTag, 1, 3);  // exclude 3
    ASSERT_EQ(ChoiceCount(ScanTypeTag), 3);
    // Later choices move up when one is excluded: 0, 2, 3, 4 becomes 0, 2, 4, and position 2 now
    // gives 4.
    EXPECT_EQ(ChoiceLong(ScanTypeTag, 2), 4);
    // 2 is still among the choices, so an unchanged count of 3 shows that neither the text on a
    // long tag nor the unknown flag 9 removed it.
    modify(PIX_CHOICE_MODIFY_ASCII, ScanTypeTag, 1, Address("2"));  // a text on a long tag
    modify(PIX_CHOICE_MODIFY_LONG, ScanTypeTag, 9, 2);              // no such flag
    EXPECT_EQ(ChoiceCount(ScanTypeTag), 3);
    modify(PIX_CHOICE_MODIFY_LONG, ScanTypeTag, 3, 0);  // clear excluded
    EXPECT_EQ(ChoiceCount(ScanTypeTag), 4);
    modify(PIX_CHOICE_MODIFY_LONG, ScanTypeTag, 4, 2);  // allow only 2
    EXPECT_EQ(ChoiceCount(ScanTypeTag), 1);
    EXPECT_EQ(ChoiceLong(ScanTypeTag, 0), 2);
    modify(PIX_CHOICE_MODIFY_LONG, ScanTypeTag, 6, 0);  // clear allowed
    EXPECT_EQ(ChoiceCount(ScanTypeTag), 4);

    // Excluding "A4" from Letter, A4, Legal moves "Legal" to position 1.
    modify(PIX_CHOICE_MODIFY_ASCII, PageSizeTag, 1, Address("A4"));
    EXPECT_EQ(ChoiceCount(PageSizeTag), 2);
    EXPECT_EQ(GetText(PIX_CHOICE_GET_ASCII, PageSizeTag, 1), "Legal");
    LONG allowed[2] = {300, 1};
    // Allowing a single value reduces the range of 551 resolutions to one choice.
    modify(PIX_CHOICE_MODIFY_RATIONAL, XResolutionTag, 4, Address(allowed));
    EXPECT_EQ(ChoiceCount(XResolutionTag), 1);
}

TEST_F(TagMessages, SaveRestoreAndFlush) {
    ASSERT_EQ(Send(PIX_TAG_SAVE_VALUE, BrightnessTag, 0), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BrightnessTag, 50), 0);
    // A restore uses up the saved value, which is why a second one straight after it fails.
    ASSERT_EQ(Send(PIX_TAG_RESTORE_VALUE, BrightnessTag, 0), 0);
    EXPECT_EQ(GetLong(BrightnessTag), 128);
    // Nothing saved: one tag fails, every tag passes over the failures.
    EXPECT_EQ(CodeOf(Send(PIX_TAG_RESTORE_VALUE, BrightnessTag, 0)), PIX_ERR_PARAM);
    EXPECT_EQ(Send(PIX_TAG_RESTORE_VALUE, 0, 0), 0);

    // Tag 0 makes save and restore work on all tags at once, so two tags of different kinds are
    // changed and both must come back.
    ASSERT_EQ(Send(PIX_TAG_SAVE_VALUE, 0, 0), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BrightnessTag, 50), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, ScanTypeTag, 3), 0);
    ASSERT_EQ(Send(PIX_TAG_RESTORE_VALUE, 0, 0), 0);
    EXPECT_EQ(GetLong(BrightnessTag), 128);
    EXPECT_EQ(GetLong(ScanTypeTag), 0);

    ASSERT_EQ(Send(PIX_TAG_SAVE_VALUE, BrightnessTag, 0), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, BrightnessTag, 60), 0);
    // Flush discards the saved copy and keeps the current value: 60 stays, and there is nothing
    // left to restore.
    ASSERT_EQ(Send(PIX_TAG_FLUSH_VALUE, BrightnessTag, 0), 0);
    EXPECT_EQ(GetLong(BrightnessTag), 60);
    EXPECT_EQ(CodeOf(Send(PIX_TAG_RESTORE_VALUE, BrightnessTag, 0)), PIX_ERR_PARAM);
}

// With window 1 current, a per-window value set for the front is kept for window -1 as well;
// the Window tag is at 1 afterwards.
TEST_F(TagMessages, WindowOneCarriesItsValueToWindowMinusOne) {
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, WindowTag, -1), 0);
    LONG before[2] = {};
    ASSERT_EQ(Send(PIX_TAG_GET_RATIONAL, XResolutionTag, Address(before)), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, WindowTag, 1), 0);
    LONG value[2] = {150, 1};
    ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, XResolutionTag, Address(value)), 0);
    // Writing the value for window -1 as well must not leave that window selected.
    EXPECT_EQ(GetLong(WindowTag), 1);
    EXPECT_EQ(GetRational(XResolutionTag), SDKRatC(150, 1));
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, WindowTag, -1), 0);
    EXPECT_EQ(GetRational(XResolutionTag), SDKRatC(150, 1));
    // If window -1 had held 150 from the start, finding it there afterwards would prove nothing.
    EXPECT_NE(SDKRatC(before[0], before[1]), SDKRatC(150, 1));
}

// With both sides current (Window 0, as a driver starts), a per-window value reaches the front
// and the back windows, the ones a scan reads; reading at both sides reads the front. Before,
// such values landed in a value set of window 0 that no scan reads, so a resolution or page size
// an application set changed nothing on the page.
TEST_F(TagMessages, BothSidesCarryTheirValueToEveryWindowAScanReads) {
    ASSERT_EQ(GetLong(WindowTag), 0);
    LONG value[2] = {150, 1};
    ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, XResolutionTag, Address(value)), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_ASCII, PageSizeTag, Address("Legal")), 0);
    EXPECT_EQ(GetLong(WindowTag), 0);
    // Selecting 1 and -1 reads each side's own value. The final 0 checks the read with both sides
    // selected and leaves the driver as it started.
    for (LONG window : {1, -1, 0}) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        ASSERT_EQ(Send(PIX_TAG_SET_LONG, WindowTag, window), 0);
        EXPECT_EQ(GetRational(XResolutionTag), SDKRatC(150, 1));
        EXPECT_EQ(GetText(PIX_TAG_GET_ASCII, PageSizeTag, 64), "Legal");
    }
}

// A resolution or page size that changes sets the area back to the whole page in pixels at the
// new resolution; the same value again leaves an area the application chose alone.
TEST_F(TagMessages, TheAreaFollowsTheResolutionAndThePageSize) {
    constexpr WORD ImageWidthTag = 256;
    constexpr WORD ImageLengthTag = 257;
    // Letter is 8.5 by 11 in, so 300 dpi gives 2550 by 3300 pixels, and 150 dpi below gives half
    // of each.
    EXPECT_EQ(GetLong(ImageWidthTag), 2550);
    EXPECT_EQ(GetLong(ImageLengthTag), 3300);
    LONG low[2] = {150, 1};
    ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, XResolutionTag, Address(low)), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, 283, Address(low)), 0);
    EXPECT_EQ(GetLong(ImageWidthTag), 1275);
    EXPECT_EQ(GetLong(ImageLengthTag), 1650);
    ASSERT_EQ(Send(PIX_TAG_SET_ASCII, PageSizeTag, Address("A4")), 0);
    // A4 is 210 by 297 mm. At 150 dpi that is 1240.2 by 1753.9 pixels, and the fractions are
    // dropped, not rounded, so the length is 1753 and not 1754.
    EXPECT_EQ(GetLong(ImageWidthTag), 1240);
    EXPECT_EQ(GetLong(ImageLengthTag), 1753);
    ASSERT_EQ(Send(PIX_TAG_SET_LONG, ImageWidthTag, 400), 0);
    // These sets repeat the values already in force, so they must not replace the chosen width of
    // 400 with 1240.
    ASSERT_EQ(Send(PIX_TAG_SET_RATIONAL, XResolutionTag, Address(low)), 0);
    ASSERT_EQ(Send(PIX_TAG_SET_ASCII, PageSizeTag, Address("A4")), 0);
    EXPECT_EQ(GetLong(ImageWidthTag), 400);
    // The largest area, 8.5 by 14 in, at 150 dpi.
    EXPECT_EQ(ChoiceLong(ImageWidthTag, 0xFFFE), 1275);
    // The limit follows the resolution but not the current page size: A4 is set, yet the maximum
    // is 14 * 150 = 2100.
    EXPECT_EQ(ChoiceLong(ImageLengthTag, 0xFFFE), 2100);
}

TEST_F(TagMessages, AffectListsAreFixed) {
    struct Case {
        WORD tag;
        WORD count;
        std::vector<WORD> affected;
    };
    const Case cases[] = {
        {258, 2, {259, 262}},
        {259, 1, {262}},
        {277, 3, {258, 259, 262}},
        {BrightnessTag, 0, {}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.tag);
        EXPECT_EQ(GetWord(PIX_TAG_GET_AFFECT_COUNT, entry.tag), entry.count);
        for (WORD index = 0; index < entry.affected.size(); ++index) {
            EXPECT_EQ(GetWord(PIX_TAG_GET_AFFECT, entry.tag, index), entry.affected[index]);
        }
    }
    // An index beyond an empty affect list succeeds and answers 0, unlike an index beyond a tag's
    // values, which fails.
    EXPECT_EQ(GetWord(PIX_TAG_GET_AFFECT, BrightnessTag, 0), 0);
}

TEST_F(TagMessages, QueuedTagsSetStickyTagsAndReachTheNextModule) {
    LinkRecordingModule(handle_);
    Driver().ApplyTagLongMsg(new SDKMsgTagLongC(BrightnessTag, 99), true);
    EXPECT_EQ(GetLong(BrightnessTag), 99);
    Driver().ApplyTagRatMsg(new SDKMsgTagRatC(283, 1200, 4), true);
    // The queued 1200/4 is reduced to 300/1, as a rational set by message is.
    EXPECT_EQ(GetRational(283), SDKRatC(300, 1));
    Driver().ApplyTagAsciiMsg(new SDKMsgTagAsciiC(PageSizeTag, "Legal"), false);
    EXPECT_EQ(GetText(PIX_TAG_GET_ASCII, PageSizeTag, 64), "Legal");
    // The text message, applied with false, set the driver's tag without a call to the next
    // module.
    ASSERT_EQ(RecordingModule::calls.size(), 2u);
    EXPECT_EQ(RecordingModule::calls[0].message, PIX_TAG_SET_LONG);
    EXPECT_EQ(RecordingModule::calls[0].parameter1, BrightnessTag);
    EXPECT_EQ(RecordingModule::calls[0].parameter2, 99);
    EXPECT_EQ(RecordingModule::calls[1].message, PIX_TAG_SET_RATIONAL);

    // A refusal of the next module is thrown after the driver's own tag took the value.
    RecordingModule::answer = -4433;
    try {
        Driver().ApplyTagLongMsg(new SDKMsgTagLongC(BrightnessTag, 7), true);
        ADD_FAILURE() << "the next module's answer was not thrown";
    } catch (LONG code) {
        EXPECT_EQ(code, -4433);
    }
    EXPECT_EQ(GetLong(BrightnessTag), 7);
    // The scan loop's read of a tag that may be missing answers its fallback then.
    EXPECT_EQ(Driver().TagGetLongNE(BrightnessTag, 0, -1), 7);
    EXPECT_EQ(Driver().TagGetLongNE(MissingTag, 0, -1), -1);
}

TEST_F(TagMessages, QueuedColorMapBecomesThePalette) {
    // The tag is a local object that the driver is given only a pointer to. It starts at 6 and
    // offers the three scan depths that the palette is built from.
    TestListTagC scanBits(&Driver(), 5412, "ScanBitsPerPixel", {6, 12, 24}, 6);
    Driver().AddTag(&scanBits);
    scanBits.Initialize();
    scanBits.SetDefault();
    Driver().RefreshTagIds();
    LinkRecordingModule(handle_);
    struct Case {
        LONG bitsPerSample;
        LONG scanBits;
        size_t values;
        size_t whiteEntry;
    };
    // A palette has three planes, of 256 entries for 8 bits per sample and 16 for 1 bit, hence 768
    // and 48 values. White is the last colour of a cube: 4 * 4 * 4 - 1 = 63 for 6 scan bits, 6 * 6
    // * 6 - 1 = 215 for 12 and 24, and 2 * 2 * 2 - 1 = 7 for 1 bit per sample.
    for (const Case& entry :
         {Case{8, 6, 768, 63}, Case{8, 12, 768, 215}, Case{8, 24, 768, 215}, Case{1, 6, 48, 7}}) {
        SCOPED_TRACE(entry.scanBits);
        // Each round must see just its own two calls, first the length and then the values.
        RecordingModule::calls.clear();
        Driver().Tag("BitsPerSample")->SetLong(0, entry.bitsPerSample);
        scanBits.SetLong(0, entry.scanBits);
        Driver().ApplyTagLongMsg(new SDKMsgTagLongC(320, 0), false);
        ASSERT_EQ(RecordingModule::calls.size(), 2u);
        EXPECT_EQ(RecordingModule::calls[0].message, PIX_TAG_SET_LENGTH);
        EXPECT_EQ(RecordingModule::calls[0].parameter1, 320);
        EXPECT_EQ(static_cast<size_t>(RecordingModule::calls[0].parameter2), entry.values);
        // The reference points into the recorded calls, so it is good only until they are cleared
        // for the next round.
        const std::vector<WORD>& planes = RecordingModule::calls[1].values;
        ASSERT_EQ(planes.size(), entry.values);
        const size_t entries = entry.values / 3;
        for (size_t plane = 0; plane < 3; ++plane) {
            // The planes lie one after another, so with 256 entries white is at 63, 319 and 575 in
            // the first case. Entry 0 is black, and the entry after white is 0 because the rest of
            // the plane is unused.
            EXPECT_EQ(planes[plane * entries + entry.whiteEntry], 0xFFFF);
            EXPECT_EQ(planes[plane * entries + entry.whiteEntry + 1], 0);
            EXPECT_EQ(planes[plane * entries], 0);
        }
    }
    // The loop ended with 1 bit per sample and 6 scan bits, so the large cube has to be selected
    // again.
    Driver().Tag("BitsPerSample")->SetLong(0, 8);
    scanBits.SetLong(0, 24);
    RecordingModule::calls.clear();
    Driver().ApplyTagLongMsg(new SDKMsgTagLongC(320, 0), false);
    // The cube's first steps: blue 0x3333 at entry 1, green at entry 6, red at entry 36.
    const std::vector<WORD>& planes = RecordingModule::calls.at(1).values;
    // The planes start at 0 for red, 256 for green and 512 for blue. A colour's entry is 36 * red
    // + 6 * green + blue with levels 0 to 5, and one level is 0xFFFF / 5 = 0x3333.
    EXPECT_EQ(planes[512 + 1], 0x3333);
    EXPECT_EQ(planes[256 + 6], 0x3333);
    EXPECT_EQ(planes[36], 0x3333);
    // The driver outlives this test body, so it must drop its pointer before the local tag is
    // destroyed.
    Driver().ForgetTag(&scanBits);
}

}  // namespace
