// Tags in a settings file: every saveable tag writes one key per index combination ("Gamma(1)"
// for window 1), with "<key>.Length" before it when the tag has other than one element; a
// section saved by the driver replaces the section's old lines and restores every value, for
// every combination; a malformed value fails with PIX_ERR_PARAM and changes nothing; an
// application may save and restore through call-backs of its own, the system's profile
// functions among them.
#include "tags/TagTestSupport.h"

#include "SettingsFile.h"

namespace {

// Saves the values of four fixture tags to a settings file and reads them back, through the
// driver's own calls, its messages or a writer call-back that records each key in globals. The
// fixture gives the tags known values; a test saves them, overwrites them in memory or edits the
// file, then restores and compares. Besides the values, several tests check that Window is back at
// 0 and bulk setting is off, after failures too. The last test drives the section writer and
// reader directly, without a driver.
template <class Fixture>
class Saved : public Fixture {
public:
    using Fixture::Fixture;
    bool IsSaveable() override { return true; }
};

struct WrittenKey {
    std::string key;
    std::string value;
    bool operator==(const WrittenKey&) const = default;
};

// Globals, because the writer is passed as a plain function pointer and cannot capture the
// fixture.
std::vector<WrittenKey> writtenKeys;
std::vector<std::string> writtenSections;
BOOL writerResult = TRUE;

// A settings file of the test machine's drive C.
constexpr const char* SettingsPath = "C:\\settings.ini";

// Has the shape of WritePrivateProfileStringA, so the driver can call either. It copies the
// strings, which must not be null, and records the key before returning, so a refused key is still
// counted.
BOOL WINAPI RecordKey(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR) {
    writtenSections.emplace_back(section);
    writtenKeys.push_back({key, value});
    return writerResult;
}

class TagSettingsFile : public TagTest {
protected:
    // The globals outlive a test and are cleared here. Gamma's index name has to be set before
    // Adopt, because Initialize sizes the tag's values by its index tags.
    void SetUp() override {
        TagTest::SetUp();
        writtenKeys.clear();
        writtenSections.clear();
        writerResult = TRUE;
        gamma.behaviour.indexTagNames = {"Window"};
        // The order of this list is the order of registration, and the keys expected in the first
        // test follow it.
        for (SDKTagBaseC* tag :
             std::initializer_list<SDKTagBaseC*>{&gamma, &curve, &resolution, &name}) {
            Adopt(*tag);
            tag->SetDefault();
        }
        SetValues(10, 1, "Letter");
    }

    // Gamma is window value, window value + 10 ... for -1, 0, 1; Curve holds three elements.
    void SetValues(LONG first, LONG curveStart, const char* text) {
        for (LONG side : {-1, 0, 1}) {
            gamma.AtIndex(side) = first + 10 * (side + 1);
        }
        // The length comes first: SetLong refuses an element outside the current length with
        // PIX_ERR_PARAM.
        curve.SetLength(3);
        for (LONG element = 0; element < 3; ++element) {
            curve.SetLong(element, curveStart + element);
        }
        resolution.SetLength(2);
        resolution.SetRational(0, SDKRatC(300, 1));
        resolution.SetRational(1, SDKRatC(1, 3));
        name.SetAscii(text);
    }

    // Gives "<absent>" for a missing key, which keeps it apart from an empty value. Values beyond
    // 511 characters would be cut.
    std::string FileValue(const std::string& file, const char* section, const char* key) {
        char value[512] = {};
        GetPrivateProfileStringA(section, key, "<absent>", value, sizeof value, file.c_str());
        return value;
    }

    Saved<FixtureLongTag> gamma{&driver, "Gamma"};
    Saved<FixtureLongTag> curve{&driver, "Curve"};
    Saved<FixtureRatTag> resolution{&driver, "Resolution"};
    Saved<FixtureAsciiTag> name{&driver, "Name"};
};

TEST_F(TagSettingsFile, EveryTagWritesItsKeysInItsForm) {
    driver.TagSaveFileEx(reinterpret_cast<LONG_PTR>(&RecordKey), 0);
    // The comparison includes the order, so each ".Length" must come directly before its values.
    // The text has no length key, although GetLength of a text counts more than one.
    const std::vector<WrittenKey> expected = {
        {"Gamma(-1)", "10"},       {"Gamma(0)", "20"}, {"Gamma(1)", "30"},
        {"Curve.Length", "3"},     {"Curve", "1 2 3"}, {"Resolution.Length", "2"},
        {"Resolution", "300 1/3"}, {"Name", "Letter"},
    };
    EXPECT_EQ(writtenKeys, expected);
    // The section handed to an application's call-back is the driver's key name.
    char keyName[2 * MAX_PATH] = {};
    driver.GetDriverKeyName(keyName, sizeof keyName);
    EXPECT_EQ(writtenSections.front(), keyName);
    // The Window tag itself is not saved, and is back at its value.
    EXPECT_EQ(window.GetLong(0), 0);
    EXPECT_FALSE(driver.IsBulkSetting());
}

TEST_F(TagSettingsFile, SavingThenRestoringGivesEveryValueBack) {
    // With null for both section and file, saving and restoring must settle on the same place by
    // themselves.
    driver.TagSaveFile(nullptr, nullptr);
    // Every value now differs from the saved one (Gamma 70, 80, 90 and Curve 5, 6, 7), so a
    // restore that did nothing would be noticed.
    SetValues(70, 5, "Legal");
    driver.TagRestoreFile(nullptr, nullptr);
    for (LONG side : {-1, 0, 1}) {
        EXPECT_EQ(gamma.AtIndex(side).GetLong(0), 10 + 10 * (side + 1)) << side;
    }
    EXPECT_EQ(curve.GetLength(), 3);
    EXPECT_EQ(curve.GetLong(2), 3);
    EXPECT_EQ(resolution.GetRational(1), SDKRatC(1, 3));
    EXPECT_STREQ(name.GetAscii(), "Letter");
    EXPECT_FALSE(driver.IsBulkSetting());
}

TEST_F(TagSettingsFile, ASectionSavedAgainKeepsOnlyTheLinesOfTheLastSave) {
    const std::string file = SettingsPath;
    WritePrivateProfileStringA("Mine", "Stale", "1", file.c_str());
    WritePrivateProfileStringA("Other", "Kept", "1", file.c_str());
    driver.TagSaveFile("Mine", file.c_str());
    EXPECT_EQ(FileValue(file, "Mine", "Stale"), "<absent>");
    EXPECT_EQ(FileValue(file, "Mine", "Gamma(1)"), "30");
    EXPECT_EQ(FileValue(file, "Other", "Kept"), "1");
}

TEST_F(TagSettingsFile, MalformedValuesFailAndChangeNothing) {
    const std::string file = SettingsPath;
    const struct {
        const char* key;
        const char* value;
        // Runs after the failed restore, against the values set just before it: Curve 5, 6, 7 and
        // Gamma(1) = 70 + 10 * 2 = 90. In "1 x 3" the first number is good, so a 5 still in
        // element 0 shows that nothing is stored before the whole value has been read.
        std::function<bool()> unchanged;
    } cases[] = {
        {"Curve", "1 x 3", [&] { return curve.GetLength() == 3 && curve.GetLong(0) == 5; }},
        {"Curve.Length", "70000", [&] { return curve.GetLength() == 3 && curve.GetLong(0) == 5; }},
        {"Curve.Length", "many", [&] { return curve.GetLength() == 3; }},
        {"Resolution", "1/2 3/y", [&] { return resolution.GetRational(0) == SDKRatC(600, 1); }},
        {"Gamma(1)", "12abc", [&] { return gamma.AtIndex(1).GetLong(0) == 90; }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.key);
        // Saving again replaces the section, which removes the malformed key of the previous
        // round.
        driver.TagSaveFile("Mine", file.c_str());
        WritePrivateProfileStringA("Mine", test.key, test.value, file.c_str());
        SetValues(70, 5, "Legal");
        // 600 differs both from the 300 that SetValues writes and from the well-formed 1/2 at the
        // start of the malformed value.
        resolution.SetRational(0, SDKRatC(600, 1));
        ExpectIsisError(PIX_ERR_PARAM, [&] { driver.TagRestoreFile("Mine", file.c_str()); });
        EXPECT_TRUE(test.unchanged());
        EXPECT_EQ(window.GetLong(0), 0);
        EXPECT_FALSE(driver.IsBulkSetting());
    }
}

// Runs of blanks between values count as one separator, and a ".Length" of 0 keeps the tag's
// elements: a hand-edited file neither shifts the values nor empties the tag.
TEST_F(TagSettingsFile, BlankRunsSeparateOnceAndAZeroLengthKeepsTheElements) {
    const std::string file = SettingsPath;
    const struct {
        const char* length;
        const char* value;
        // Curve holds 5, 6, 7 before the restore. Length 0 with the value "4" replaces only the
        // first element and gives 4, 6, 7; length 2 cuts the tag to two.
        std::vector<LONG> expected;
    } cases[] = {
        {"3", " 7  8   9 ", {7, 8, 9}},
        {"0", "4", {4, 6, 7}},
        {"2", "4  5", {4, 5}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.value);
        driver.TagSaveFile("Mine", file.c_str());
        WritePrivateProfileStringA("Mine", "Curve.Length", test.length, file.c_str());
        WritePrivateProfileStringA("Mine", "Curve", test.value, file.c_str());
        SetValues(70, 5, "Legal");
        driver.TagRestoreFile("Mine", file.c_str());
        std::vector<LONG> read;
        for (LONG element = 0; element < curve.GetLength(); ++element) {
            read.push_back(curve.GetLong(element));
        }
        EXPECT_EQ(read, test.expected);
    }
}

TEST_F(TagSettingsFile, LongTextsAndLineBreaks) {
    const std::string file = SettingsPath;
    // Long enough that a 256-byte buffer on the way out or back would cut it.
    const std::string longText(300, 'x');
    name.SetAscii(longText.c_str());
    driver.TagSaveFile("Mine", file.c_str());
    name.SetAscii("short");
    driver.TagRestoreFile("Mine", file.c_str());
    EXPECT_EQ(std::string(name.GetAscii()), longText);
    // A line break in a text cannot add a key to the file.
    name.SetAscii("two\r\nGamma(1)=99");
    driver.TagSaveFile("Mine", file.c_str());
    // Written raw, the text's second line would be a Gamma(1) line of its own with 99.
    EXPECT_EQ(FileValue(file, "Mine", "Gamma(1)"), "30");
    // CR and LF each become one blank, hence two blanks; the line break itself is not kept.
    EXPECT_EQ(FileValue(file, "Mine", "Name"), "two  Gamma(1)=99");
}

TEST_F(TagSettingsFile, AFailingWriterOrTagStopsTheSaveAndWritesNothing) {
    // A result of this kind from the writer is an error code, and the save fails with that same
    // code.
    writerResult = -4512;
    ExpectIsisError(-4512,
                    [&] { driver.TagSaveFileEx(reinterpret_cast<LONG_PTR>(&RecordKey), 0); });
    EXPECT_EQ(writtenKeys.size(), 1u);
    EXPECT_FALSE(driver.IsBulkSetting());
    ExpectIsisError(PIX_ERR_PARAM, [&] { driver.TagSaveFileEx(0, 0); });

    const std::string file = SettingsPath;
    // Saving PerArea needs Area's choice to list the index values, so a throwing GetChoice makes
    // the save fail while it is collecting keys.
    class BrokenIndex : public FixtureLongTag {
    public:
        using FixtureLongTag::FixtureLongTag;
        SDKChoicePtrC GetChoice() override {
            if (broken) {
                // Has to arrive as a LONG, the only type ExpectIsisError catches.
                throw PIX_ERR_SOFTWARE;
            }
            return FixtureLongTag::GetChoice();
        }
        bool broken = false;
    } area(&driver, "Area");
    Saved<FixtureLongTag> perArea(&driver, "PerArea");
    perArea.behaviour.indexTagNames = {"Area"};
    Adopt(area);
    Adopt(perArea);
    // Set only after both tags are adopted, so that their set-up still sees a working choice.
    area.broken = true;
    ExpectIsisError(PIX_ERR_SOFTWARE, [&] { driver.TagSaveFile("Mine", file.c_str()); });
    // Gamma is registered before PerArea, yet its key is missing too: the file is not touched
    // until every key has been collected.
    EXPECT_EQ(FileValue(file, "Mine", "Gamma(1)"), "<absent>");
    area.broken = false;
    driver.TagSaveFile("Mine", file.c_str());
    EXPECT_EQ(FileValue(file, "Mine", "Name"), "Letter");
}

TEST_F(TagSettingsFile, ApplicationsSaveAndRestoreThroughTheSystemsProfileFunctions) {
    const std::string file = "C:\\application.ini";
    // The message carries the function and the file name handed on to it, but no section, so the
    // keys land under the driver's key name.
    ASSERT_EQ(driver.HandleMessage(nullptr, PIX_TAG_SAVE_FILEEX,
                                   reinterpret_cast<LONG_PTR>(&WritePrivateProfileStringA),
                                   reinterpret_cast<LONG_PTR>(file.c_str())),
              0);
    char keyName[2 * MAX_PATH] = {};
    driver.GetDriverKeyName(keyName, sizeof keyName);
    EXPECT_EQ(FileValue(file, keyName, "Curve"), "1 2 3");
    SetValues(70, 5, "Legal");
    ASSERT_EQ(driver.HandleMessage(nullptr, PIX_TAG_RESTORE_FILEEX,
                                   reinterpret_cast<LONG_PTR>(&GetPrivateProfileStringA),
                                   reinterpret_cast<LONG_PTR>(file.c_str())),
              0);
    EXPECT_EQ(curve.GetLong(0), 1);
    EXPECT_STREQ(name.GetAscii(), "Letter");
    // The plain messages take a section and a file.
    ASSERT_EQ(driver.HandleMessage(nullptr, PIX_TAG_SAVE_FILE, reinterpret_cast<LONG_PTR>("Saved"),
                                   reinterpret_cast<LONG_PTR>(file.c_str())),
              0);
    // Gamma(-1) was 70 before the restore, so 10 also shows that the restore reached the back
    // window.
    EXPECT_EQ(FileValue(file, "Saved", "Gamma(-1)"), "10");
}

using SettingsSection = FreshRoot;

TEST_F(SettingsSection, TheReaderFindsTheLastLineOfAKeyWithoutRegardToCase) {
    SDKProfileSectionWriterC writer;
    writer.Add("Key", "first");
    writer.Add("Other", "value");
    // Differs from the first key only in case. Both lines are written, and the lookup of "key"
    // must give this later one.
    writer.Add("KEY", "second");
    ASSERT_TRUE(writer.Write("Section", SettingsPath));
    SDKProfileSectionReaderC reader;
    reader.Load("Section", SettingsPath);
    // Room for three characters and the terminator: "second" is cut to "sec", and the result is
    // the 3 characters copied, not the full length of 6.
    char value[4] = {};
    EXPECT_EQ(reader.GetString("key", "none", value, sizeof value), 3u);
    EXPECT_STREQ(value, "sec");
    // Find tells a missing key by null, while GetString copies the default and returns its length,
    // 2 for "no".
    EXPECT_EQ(reader.Find("missing"), nullptr);
    EXPECT_EQ(reader.GetString("missing", "no", value, sizeof value), 2u);
    // Loading another section forgets the first.
    reader.Load("Nothing", SettingsPath);
    EXPECT_EQ(reader.Find("Key"), nullptr);
}

}  // namespace
