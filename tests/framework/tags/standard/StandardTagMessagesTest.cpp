// A driver holding the standard tags, as an application sees it through the tag and choice
// messages: every tag it enumerates answers its type, its value text, its choices and their
// texts; texts set through the messages select entries; and every saveable tag comes back from
// a settings file.
#include "tags/standard/StandardTagTestSupport.h"

namespace {

using StandardTagMessages = StandardTagTest;

// Puts the tag ID in the low word and a second argument in the high word: a position, an entry
// index or a buffer size, depending on the message. Packed(0x0514, 3) is 0x00030514. The cast to
// DWORD comes before the shift, so a high word of 0x8000 or more does not overflow a signed int.
LONG_PTR Packed(WORD tag, WORD high = 0) {
    return static_cast<LONG_PTR>((static_cast<DWORD>(high) << 16) | tag);
}

TEST_F(StandardTagMessages, EveryTagAnswersItsValueAndChoices) {
    StandardTagDriver& scanner = Start(TestModel({{11100, 0x3AD}, {4005, 1}, {13300, 1}}));
    LONG count = 0;
    ASSERT_EQ(
        scanner.HandleMessage(nullptr, PIX_TAG_GET_LENGTH, 0, reinterpret_cast<LONG_PTR>(&count)),
        0);
    // Without a lower bound the loop below could run over an empty list and pass without checking
    // anything.
    ASSERT_GT(count, 40);
    // With tag 0 the high word is a position in the driver's list, and the answer is the ID of the
    // tag found there. The later messages use that ID.
    for (LONG position = 0; position < count; ++position) {
        LONG id = 0;
        ASSERT_EQ(
            scanner.HandleMessage(nullptr, PIX_TAG_GET_LONG, Packed(0, static_cast<WORD>(position)),
                                  reinterpret_cast<LONG_PTR>(&id)),
            0);
        const WORD tag = static_cast<WORD>(id);
        // Puts the tag's name into each failure message, since the assertions are the same for all
        // tags.
        SCOPED_TRACE(scanner.FindTag(tag)->GetName());
        WORD type = 0;
        WORD choices = 0;
        char text[256] = {};
        EXPECT_EQ(scanner.HandleMessage(nullptr, PIX_TAG_GET_TYPE, Packed(tag),
                                        reinterpret_cast<LONG_PTR>(&type)),
                  0);
        EXPECT_TRUE(type == SDKTagTypeLong || type == SDKTagTypeRational ||
                    type == SDKTagTypeAscii);
        // For the value text the high word carries the size of the buffer, 256 here; for the
        // choice texts further down it carries the entry index.
        EXPECT_EQ(scanner.HandleMessage(nullptr, PIX_TAG_GET_ASCII, Packed(tag, sizeof text),
                                        reinterpret_cast<LONG_PTR>(text)),
                  0);
        LONG flags = 0;
        EXPECT_EQ(scanner.HandleMessage(nullptr, PIX_CHOICE_GET_FLAGS, Packed(tag),
                                        reinterpret_cast<LONG_PTR>(&flags)),
                  0);
        EXPECT_EQ(scanner.HandleMessage(nullptr, PIX_CHOICE_GET_COUNT, Packed(tag),
                                        reinterpret_cast<LONG_PTR>(&choices)),
                  0);
        // The 16-bit count of a range of 65536 values (the colour map's) reads 0.
        EXPECT_TRUE(choices >= 1 || flags == SDKChoiceFlagRange);
        // At most 20 entries are read, which keeps long ranges from slowing the test. A count that
        // wrapped to 0 skips the loop.
        for (WORD entry = 0; entry < std::min<WORD>(choices, 20); ++entry) {
            EXPECT_EQ(scanner.HandleMessage(nullptr, PIX_CHOICE_GET_ASCII, Packed(tag, entry),
                                            reinterpret_cast<LONG_PTR>(text)),
                      0);
            EXPECT_NE(text[0], '\0');
        }
    }
}

TEST_F(StandardTagMessages, ChoiceTextsAndTextSettingsSpeakTheTagsLanguage) {
    StandardTagDriver& scanner = Start(TestModel({{11100, 0x8D}, {4005, 1}}));
    char text[256] = {};
    // The expected texts are listed by entry index, which is not the tag's value: entry 3 of
    // 0x0514 is "Duplex", while the value 3 set further down is "Feeder".
    const struct {
        WORD tag;
        WORD entry;
        const char* text;
    } cases[] = {
        {0x0514, 0, "Automatic"},
        {0x0514, 3, "Duplex"},
        {0x069A, 0, "Back"},
        {0x0113, 1, "180-Degrees"},
        {0x050E, 1, "A4 - 210 x 297 mm"},
        {0x0502, 0, "Auto"},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(scanner.HandleMessage(nullptr, PIX_CHOICE_GET_ASCII, Packed(test.tag, test.entry),
                                        reinterpret_cast<LONG_PTR>(text)),
                  0);
        EXPECT_STREQ(text, test.text) << test.tag;
    }
    ASSERT_EQ(scanner.HandleMessage(nullptr, PIX_TAG_SET_ASCII, Packed(0x0514),
                                    reinterpret_cast<LONG_PTR>("Feeder")),
              0);
    EXPECT_EQ(scanner.scanType.GetLong(0), 3);
    // The text of the current value comes from the same wording as the choice entry checked above.
    ASSERT_EQ(scanner.HandleMessage(nullptr, PIX_TAG_GET_ASCII, Packed(0x0502, sizeof text),
                                    reinterpret_cast<LONG_PTR>(text)),
              0);
    EXPECT_STREQ(text, "Auto");
    // A text that is neither an entry nor a number is refused.
    EXPECT_EQ(IsisCodeOf(scanner.HandleMessage(nullptr, PIX_TAG_SET_ASCII, Packed(0x0514),
                                               reinterpret_cast<LONG_PTR>("Sideways"))),
              PIX_ERR_PARAM);
    // The refused text must not have touched the value that "Feeder" set.
    EXPECT_EQ(scanner.scanType.GetLong(0), 3);
}

TEST_F(StandardTagMessages, EverySaveableTagComesBackFromTheSettingsFile) {
    StandardTagDriver& scanner = Start(TestModel({{11100, 0x8D}, {4005, 1}}));
    // Only X is set; Y follows it, and the check after the restore covers both. The page size
    // comes before the image width because a new page size resets the scan area and would wipe out
    // the width.
    scanner.xResolution.SetRational(0, SDKRatC(200, 1));
    scanner.pageSize.SetAscii("A4 - 210 x 297 mm");
    scanner.imageWidthInch.SetRational(0, SDKRatC(5, 1));
    scanner.brightness.SetLong(0, 90);
    scanner.scanType.SetLong(0, 3);
    scanner.mode.SetLong(0, 0x108);
    scanner.units.SetLong(0, 2);
    ASSERT_EQ(scanner.HandleMessage(nullptr, PIX_TAG_SAVE_FILE, 0, 0), 0);
    // Moves the tags away from the saved values. The brightness of -3 shows that the defaults
    // really took effect, so the 90 read later can only come from the file.
    scanner.TagSetDefault(0);
    EXPECT_EQ(scanner.brightness.GetLong(0), -3);
    ASSERT_EQ(scanner.HandleMessage(nullptr, PIX_TAG_RESTORE_FILE, 0, 0), 0);
    EXPECT_EQ(scanner.xResolution.GetRational(0), SDKRatC(200, 1));
    EXPECT_EQ(scanner.yResolution.GetRational(0), SDKRatC(200, 1));
    EXPECT_STREQ(scanner.pageSize.GetAscii(), "A4 - 210 x 297 mm");
    EXPECT_EQ(scanner.imageWidthInch.GetRational(0), SDKRatC(5, 1));
    EXPECT_EQ(scanner.brightness.GetLong(0), 90);
    EXPECT_EQ(scanner.scanType.GetLong(0), 3);
    EXPECT_EQ(scanner.mode.GetLong(0), 0x108);
    EXPECT_EQ(scanner.units.GetLong(0), 2);
}

}  // namespace
