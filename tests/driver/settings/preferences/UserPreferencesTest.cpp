// Named user preferences on the maker's driver: what a save writes under the user's key (one
// text per saved tag and window, ".Length" beside several elements), what a load takes back
// (each stored value on its own: a malformed, over-long or wrongly counted one is skipped and
// its neighbours kept), the names offered and the selection, and the buttons and the naming
// dialog of the settings dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "settings/preferences/PreferenceDialog.h"
#include "settings/preferences/PreferenceValues.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

// The maker's driver whose operation-panel write may fail, as on a scanner without the key.
class PreferenceDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    // The throw comes before the base call, so with the flag set the record never gets to the test
    // driver's own handling. With the flag clear the override only passes the record on.
    void WriteOperationPanel(OperationPanelRecord* record) override {
        if (panelWriteFails) {
            throw PIX_ERR_PARAM;
        }
        TestMakerDriver::WriteOperationPanel(record);
    }
    // Off by default, so that opening, starting and saving run as usual. A test raises it just
    // before the step that has to meet the failure.
    bool panelWriteFails = false;
};

// Reaches stored preferences by two routes, through the driver's UserPreference tag and straight
// through the registry, so that a test can check what one side wrote with the other.
class UserPreferencesTest : public MakerDriverTest {
protected:
    // `frontWindows` above 1 makes the driver multi-window, and so its resolutions
    // window-indexed.
    PreferenceDriver& StartPreferences(LONG frontWindows = 1) {
        auto owned = std::make_unique<PreferenceDriver>(TestModel(), frontWindows);
        // The reference is taken before the pointer moves into `driver`. The move leaves the
        // object where it is, so the reference holds for as long as the fixture keeps this driver.
        PreferenceDriver& preferences = *owned;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return preferences;
    }
    // Each preference is a key of its own below the tag's path under HKEY_CURRENT_USER: "Mine"
    // gives that path followed by "\Mine". The path is asked of the driver, so one must have been
    // started.
    std::string KeyOf(const std::string& name) {
        return std::string(driver->UserPreference.GetRegistryKeyPath()) + "\\" + name;
    }
    // A value of a stored preference ("" and false when missing).
    bool ReadStored(const std::string& name, const std::string& value, std::string& text) {
        // Zeroed, so that a failed query for a missing value still leaves a terminated, empty
        // text. The longest text read here is the table 0 to 255: 658 digits and 255 blanks make
        // 913 characters, well within the buffer.
        char buffer[4096] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyOf(name).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            // Nothing was opened, so nothing is closed, and `text` stays as the caller passed it.
            return false;
        }
        const LSTATUS status = RegQueryValueExA(key, value.c_str(), nullptr, &type,
                                                reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        text = buffer;
        return status == ERROR_SUCCESS;
    }
    // Creates the key when it is missing and otherwise adds to it, so several calls build up one
    // preference without a Save. No ".Length" is written. A failed assertion leaves this helper
    // only, and the calling test goes on.
    void WriteStored(const std::string& name, const std::string& value, const std::string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyOf(name).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating null, which belongs to the data of a REG_SZ value.
        RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
    }
    // Stores the element count as a REG_DWORD beside the text, under the name that LengthName
    // derives from the value's name. The count is independent of the text, so a test can make the
    // two disagree.
    void WriteStoredCount(const std::string& name, const std::string& value, DWORD count) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyOf(name).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, Preferences::LengthName(value).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&count), sizeof count);
        RegCloseKey(key);
    }
    // The first saved, window-indexed RATIONAL tag (XResolution on a multi-window driver).
    SDKTagBaseC* WindowIndexedRational() {
        // The first match in the order of the tag list wins. Without one the result is null, which
        // the callers assert against before they use the tag.
        for (const auto& entry : driver->TagList()) {
            if (entry.tag->IsPerWindow() && entry.tag->IsSaveable() &&
                entry.tag->GetType() == SDKTagTypeRational) {
                return entry.tag;
            }
        }
        return nullptr;
    }
    // The qualified SetLong skips virtual dispatch, so the rules of a derived tag do not run and
    // the values land as given. The length is set first so that every element exists before it is
    // written. A tag that is no SDKTagLongC makes the cast throw std::bad_cast.
    static void SetRawLongs(SDKTagBaseC& tag, const std::vector<LONG>& values) {
        auto& longs = dynamic_cast<SDKTagLongC&>(tag);
        longs.SetLength(static_cast<LONG>(values.size()));
        for (size_t element = 0; element < values.size(); ++element) {
            longs.SDKTagLongC::SetLong(static_cast<LONG>(element), values[element]);
        }
    }
    // The counterpart of SetRawLongs: it reads past any override of GetLong, so a test sees the
    // stored elements and not an answer worked out from them.
    static std::vector<LONG> RawLongs(SDKTagBaseC& tag) {
        auto& longs = dynamic_cast<SDKTagLongC&>(tag);
        std::vector<LONG> values;
        for (LONG element = 0; element < longs.GetLength(); ++element) {
            values.push_back(longs.SDKTagLongC::GetLong(element));
        }
        return values;
    }
};

// Ramp(256) gives 0 to 255. No two elements are equal, so a lost or shifted entry shows in a
// comparison.
std::vector<LONG> Ramp(LONG count) {
    std::vector<LONG> values;
    for (LONG value = 0; value < count; ++value) {
        values.push_back(value);
    }
    return values;
}

TEST_F(UserPreferencesTest, TheValueTextsTakeEveryElementWhole) {
    // The lowest LONG is written as a difference because 2147483648 without its sign does not fit
    // a 32-bit literal.
    EXPECT_EQ(Preferences::FormatLongs({-2147483647 - 1, 2147483647, 0}),
              "-2147483648 2147483647 0");
    EXPECT_EQ(Preferences::FormatRationals({SDKRatC(-32768, 32767), SDKRatC(300, 1)}),
              "-32768/32767 300");
    std::vector<LONG> longs;
    // The second argument is the most elements to take: with 2, the 9 is left out and the parse
    // still succeeds.
    EXPECT_TRUE(Preferences::ParseLongs("-2147483648 7 9", 2, longs));
    EXPECT_EQ(longs, (std::vector<LONG>{-2147483647 - 1, 7}));
    // Fewer elements than asked for are no failure; the result is just shorter.
    EXPECT_TRUE(Preferences::ParseLongs("5", 3, longs));
    EXPECT_EQ(longs, (std::vector<LONG>{5}));
    // In turn: no text, an empty element between two blanks, a letter, one above the highest LONG,
    // a number with a letter behind it, and a leading blank. `longs` still holds 5 from the parse
    // before, so the empty result shows that a failure clears it; for "1 2a" the good first number
    // is dropped too.
    for (const char* bad : {"", "1  2", "x", "2147483648", "1 2a", " 1"}) {
        EXPECT_FALSE(Preferences::ParseLongs(bad, 4, longs)) << bad;
        EXPECT_TRUE(longs.empty()) << bad;
    }
    std::vector<SDKRatC> rationals;
    EXPECT_TRUE(Preferences::ParseRationals("-32768/32767 600/2", 2, rationals));
    ASSERT_EQ(rationals.size(), 2u);
    EXPECT_EQ(rationals[0].Numerator(), -32768);
    EXPECT_EQ(rationals[0].Denominator(), 32767);
    // 600/2 comes back reduced to 300/1, while -32768/32767 has no common factor and keeps both
    // parts.
    EXPECT_EQ(rationals[1].Numerator(), 300);
    EXPECT_EQ(rationals[1].Denominator(), 1);
    // A denominator of zero, a missing denominator, a missing numerator and a second slash.
    for (const char* bad : {"1/0", "1/", "/2", "1/2/3"}) {
        EXPECT_FALSE(Preferences::ParseRationals(bad, 1, rationals)) << bad;
    }
    // The value is passed as text for %d as well as for %s. A doubled percent sign is left doubled
    // and is not taken for the place to fill.
    EXPECT_EQ(Preferences::FillIn("Code %d.", "2"), "Code 2.");
    EXPECT_EQ(Preferences::FillIn("100%% %s", "x"), "100%% x");
}

// A save writes a text per saved tag, under the window names for a window-indexed tag; a load
// takes LONG, RATIONAL and text values back, a 256-entry table included, and selects the name.
TEST_F(UserPreferencesTest, ASavedPreferenceLoadsBack) {
    PreferenceDriver& preferences = StartPreferences(2);
    SDKTagBaseC* resolution = WindowIndexedRational();
    ASSERT_NE(resolution, nullptr);
    SetRawLongs(preferences.GammaGrayFront, Ramp(256));
    preferences.ScanAhead.SetLong(0, 1);
    // Read back and not assumed to be 1, so the later comparison holds against what the tag really
    // answered at the save.
    const LONG scanAhead = preferences.ScanAhead.GetLong(0);
    const SDKRatC savedResolution = resolution->GetRational(0);
    const std::string pageSize = preferences.PageSize.GetAscii();
    ASSERT_EQ(preferences.UserPreference.Save("Mine"), 0);

    std::string text;
    ASSERT_TRUE(ReadStored("Mine", "GammaGrayFront", text));
    EXPECT_EQ(text, Preferences::FormatLongs(Ramp(256)));
    for (const char* window : {"(-1)", "(0)", "(1)"}) {
        EXPECT_TRUE(ReadStored("Mine", std::string(resolution->GetName()) + window, text))
            << window;
    }
    // The bare name must be absent: a window-indexed tag is stored under its window names alone.
    EXPECT_FALSE(ReadStored("Mine", resolution->GetName(), text));
    EXPECT_TRUE(ReadStored("Mine", "UserPreference", text));

    // Both settings are moved away from the saved state, so only the load can bring them back. The
    // table shrinks to one element, and the load therefore has to restore the length 256 as well
    // as the entries.
    SetRawLongs(preferences.GammaGrayFront, {7});
    preferences.ScanAhead.SetLong(0, scanAhead == 0 ? 1 : 0);
    // Setting the name on the tag is what loads the preference; there is no separate call to Load.
    preferences.UserPreference.SetAscii("Mine");
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "Mine");
    EXPECT_EQ(RawLongs(preferences.GammaGrayFront), Ramp(256));
    EXPECT_EQ(preferences.ScanAhead.GetLong(0), scanAhead);
    EXPECT_EQ(resolution->GetRational(0), savedResolution);
    EXPECT_EQ(std::string(preferences.PageSize.GetAscii()), pageSize);
    EXPECT_EQ(preferences.WindowCountFront.GetLong(0), 1);
    EXPECT_EQ(preferences.WindowCountBack.GetLong(0), 1);
}

struct StoredCase {
    const char* title;
    const char* text;
    // Wider than the stored DWORD, so that -1 can mean "none" while 0xFFFFFFFF is still a count
    // that can be written.
    long long count;  // -1: no ".Length"
    std::vector<LONG> expected;
};

// GoogleTest finds this overload through the argument's type and uses it to show the parameter by
// its title.
void PrintTo(const StoredCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// What a load makes of one stored value of a table that holds 1 2 3 before; its neighbour
// (ScanAhead, stored as 1) is taken in every case.
const StoredCase kStoredCases[] = {
    {"length missing takes one element", "9 8", -1, {9}},
    {"fewer numbers than the length change only those", "9 8", 4, {9, 8, 3, 0}},
    {"the whole range of a LONG", "-2147483648 2147483647", 2, {-2147483647 - 1, 2147483647}},
    {"a non-numeric element skips the value", "9 x 7", 3, {1, 2, 3}},
    {"two blanks skip the value", "9  7", 3, {1, 2, 3}},
    {"a number beyond 32 bits skips the value", "99999999999", 1, {1, 2, 3}},
    {"a length of 0 skips the value", "9", 0, {1, 2, 3}},
    {"a length beyond a gamma table skips the value", "9", 257, {1, 2, 3}},
    {"a text longer than its elements skips the value",
     "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
     -1,
     {1, 2, 3}},
    {"a length beyond 32 bits signed skips the value", "9", 0xFFFFFFFF, {1, 2, 3}},
};

class StoredValues : public UserPreferencesTest,
                     public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValues, EachValueIsTakenWholeOrSkippedAlone) {
    const StoredCase& test = GetParam();
    PreferenceDriver& preferences = StartPreferences();
    // These three elements are what a skipped value must leave behind. With "9 8" and a length of
    // 4, the table grows to four, the first two become 9 and 8, the third keeps its 3 and the new
    // fourth reads 0.
    SetRawLongs(preferences.GammaGrayFront, {1, 2, 3});
    // The opposite of the stored 1, so the last check proves that the neighbour was loaded.
    preferences.ScanAhead.SetLong(0, 0);
    WriteStored("Typed", "ScanAhead", "1");
    WriteStored("Typed", "GammaGrayFront", test.text);
    if (test.count >= 0) {
        WriteStoredCount("Typed", "GammaGrayFront", static_cast<DWORD>(test.count));
    }
    // A skipped value is no failure of the load, which answers 0 for the bad rows too.
    EXPECT_EQ(preferences.UserPreference.Load("Typed"), 0);
    std::vector<LONG> expected = test.expected;
    EXPECT_EQ(RawLongs(preferences.GammaGrayFront), expected);
    EXPECT_EQ(preferences.ScanAhead.GetLong(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredValues, ::testing::ValuesIn(kStoredCases),
                         tovex::test::TitleName());

// A window-indexed value is read for the windows -1 and 1 only; a rational beyond the old
// 12-character element text comes back whole.
TEST_F(UserPreferencesTest, WindowNamesAndLongRationals) {
    PreferenceDriver& preferences = StartPreferences(2);
    SDKTagBaseC* resolution = WindowIndexedRational();
    ASSERT_NE(resolution, nullptr);
    const std::string name = resolution->GetName();
    WriteStored("Sides", name + "(-1)", "-32768/32767");
    // A decoy: it differs from the values of the two sides, so it would show if the load took
    // window 0.
    WriteStored("Sides", name + "(0)", "1234");
    WriteStored("Sides", name + "(1)", "-32768/32767");
    ASSERT_EQ(preferences.UserPreference.Load("Sides"), 0);
    auto& rational = dynamic_cast<SDKTagRatC&>(*resolution);
    for (LONG window : {-1, 1}) {
        // The Window tag chooses which window's value the next read answers. Both calls are
        // qualified, so no override takes part in the choice or in the reading.
        preferences.Window.SDKTagLongC::SetLong(0, window);
        const SDKRatC value = rational.SDKTagRatC::GetRational(0);
        EXPECT_EQ(value.Numerator(), -32768) << window;
        EXPECT_EQ(value.Denominator(), 32767) << window;
    }
    preferences.Window.SDKTagLongC::SetLong(0, 0);
    EXPECT_NE(rational.SDKTagRatC::GetRational(0), SDKRatC(1234));
}

TEST_F(UserPreferencesTest, NamesTheRegistryOffersAndTheRulesOfANewName) {
    PreferenceDriver& preferences = StartPreferences();
    UserPreferenceC& preference = preferences.UserPreference;
    SDKChoicePtrC empty = preference.GetChoice();
    ASSERT_TRUE(empty);
    // With nothing stored the choice still has one entry, so stored names begin at index 1.
    EXPECT_EQ(empty->GetCount(), 1);
    WriteStored("Short", "ScanAhead", "0");
    // One character above the 32 that a name may have. The key exists but is not offered, which
    // leaves two entries: the first one and "Short".
    WriteStored(std::string(33, 'n'), "ScanAhead", "0");
    // Both keys were written past the driver, so the names have to be read again before the choice
    // can show them.
    preference.LoadChoiceItems();
    SDKChoicePtrC names = preference.GetChoice();
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_STREQ(names->GetAscii(1), "Short");
    EXPECT_STREQ(preference.GetChoiceText(1, 0), "Short");
    // Index 2 lies past the last entry, and the answer is an empty text.
    EXPECT_STREQ(preference.GetChoiceText(2, 0), "");
    // Names the dialog refuses are neither loaded nor saved nor deleted.
    for (const char* bad : {"a\\b", "..\\PageSize", "", "123456789012345678901234567890123"}) {
        // A backslash would turn one name into a path of several key levels. The last name has 33
        // characters.
        EXPECT_EQ(preference.Load(bad), ERROR_INVALID_NAME) << bad;
        EXPECT_EQ(preference.Save(bad), ERROR_INVALID_NAME) << bad;
        EXPECT_EQ(preference.Delete(bad), ERROR_INVALID_NAME) << bad;
    }
    EXPECT_EQ(preference.Load(nullptr), ERROR_INVALID_NAME);
    // Setting the tag returns no code, so the refusal shows in the stored selection, which is read
    // past the override.
    preferences.UserPreference.SetAscii("a\\b");
    EXPECT_STREQ(preferences.UserPreference.SDKTagAsciiC::GetAscii(), "");
}

// A name whose key is gone: code 2, the selection cleared and nothing changed.
TEST_F(UserPreferencesTest, ARemovedPreferenceClearsTheSelection) {
    PreferenceDriver& preferences = StartPreferences();
    UserPreferenceC& preference = preferences.UserPreference;
    ASSERT_EQ(preference.Save("Gone"), 0);
    preferences.UserPreference.SetAscii("Gone");
    ASSERT_STREQ(preferences.UserPreference.GetAscii(), "Gone");
    // Deleted behind the driver's back, while the driver still has the name selected.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, KeyOf("Gone").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(preference.Load("Gone"), ERROR_FILE_NOT_FOUND);
    // Set before the failing selection, so that the check at the end can tell whether the attempt
    // touched the setting.
    preferences.ScanAhead.SetLong(0, 1);
    preferences.UserPreference.SetAscii("Gone");
    EXPECT_STREQ(preferences.UserPreference.SDKTagAsciiC::GetAscii(), "");
    EXPECT_EQ(preferences.ScanAhead.GetLong(0), 1);
}

// A changed setting clears the selection; the same value set or restored keeps it.
TEST_F(UserPreferencesTest, OnlyAChangeClearsTheSelection) {
    PreferenceDriver& preferences = StartPreferences();
    ASSERT_EQ(preferences.UserPreference.Save("Mine"), 0);
    preferences.UserPreference.SetAscii("Mine");
    // Three operations that touch the tag without altering its value: a save, a restore, and a set
    // of what it already holds.
    preferences.DocumentPlace.SaveValue();
    preferences.DocumentPlace.RestoreValue();
    preferences.DocumentPlace.SetLong(0, preferences.DocumentPlace.GetLong(0));
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "Mine");
    EXPECT_EQ(preferences.UserPreferenceEnabled.IsEnabled(), true);
    // Picks a value that is sure to differ: 4 becomes 3, and anything else becomes 4.
    preferences.ScanType.SetLong(0, preferences.ScanType.GetLong(0) == 4 ? 3 : 4);
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "");
    EXPECT_EQ(preferences.UserPreferenceEnabled.IsEnabled(), false);
}

// "Save..." is enabled while fewer than the most preferences are stored.
TEST_F(UserPreferencesTest, TheHundredthPreferenceDisablesSave) {
    PreferenceDriver& preferences = StartPreferences();
    UserPreferenceC& preference = preferences.UserPreference;
    EXPECT_EQ(preference.GetMaxCount(), 100);
    // Keys without values are enough, because the limit counts keys. P0 to P98 make 99, one below
    // the most.
    for (int index = 0; index < 99; ++index) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyOf("P" + std::to_string(index)).c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    preference.LoadChoiceItems();
    EXPECT_TRUE(preferences.AddUserPreferenceEnabled.IsEnabled());
    EXPECT_EQ(ChoiceValues(preferences.AddUserPreferenceEnabled), (std::vector<LONG>{0, 1}));
    // The hundredth. No LoadChoiceItems follows, so the save itself must bring the count and the
    // button up to date.
    ASSERT_EQ(preference.Save("Last"), 0);
    EXPECT_EQ(preference.GetStoredCount(), 100);
    EXPECT_FALSE(preferences.AddUserPreferenceEnabled.IsEnabled());
    EXPECT_EQ(ChoiceValues(preferences.AddUserPreferenceEnabled), (std::vector<LONG>{0}));
}

// The panel write of the not-separate key fails on a scanner without it: the preference
// loads all the same and the driver log keeps the code.
TEST_F(UserPreferencesTest, AFailingPanelWriteStillLoads) {
    PreferenceDriver& preferences = StartPreferences();
    DriverLogCapture log;
    ASSERT_EQ(preferences.UserPreference.Save("Mine"), 0);
    // Replaces the saved value, so that the preference differs from the 0 set next and a completed
    // load can be seen.
    WriteStored("Mine", "ScanAhead", "1");
    preferences.ScanAhead.SetLong(0, 0);
    // Raised only after the save, so the failure falls into the load that the next line starts.
    preferences.panelWriteFails = true;
    preferences.UserPreference.SetAscii("Mine");
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "Mine");
    EXPECT_EQ(preferences.ScanAhead.GetLong(0), 1);
    EXPECT_TRUE(log.HasLine("UserPreference: the panel record was not written (-4501)"))
        << log.Text();
}

// The naming dialog's hooks on a window with the name field, as the dialog engine calls them.
class NamingDialogTest : public UserPreferencesTest {
protected:
    void SetUp() override {
        UserPreferencesTest::SetUp();
        // Queued answers and shown boxes are kept by the platform and not by this fixture. A test
        // that expects no box so far needs them reset first.
        tovex::platform::ResetUserInterface();
        dialog = CreateWindowExA(0, "Static", "naming", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        // For a child window the menu argument carries the control's identifier, here 1167. The
        // hooks are handed the dialog and not the field, so the field has to be found from there.
        field =
            CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 100, 20, dialog,
                            reinterpret_cast<HMENU>(static_cast<LONG_PTR>(1167)), nullptr, nullptr);
        ASSERT_NE(field, nullptr);
    }
    void TearDown() override {
        // Destroying the dialog destroys its child window too, so `field` needs no call of its
        // own.
        DestroyWindow(dialog);
        UserPreferencesTest::TearDown();
    }
    // Types the text and runs the exit hook as a confirmed dialog would. An answer of 0 lets the
    // dialog close; PIX_ERR_CANCEL keeps it open.
    LONG Exit(const char* typed) {
        SetWindowTextA(field, typed);
        return PREFERENCEDIALOG_exit(Handle(), reinterpret_cast<LONG_PTR>(dialog));
    }
    // Converted to SDKDriverBaseC before it becomes a number, because a number has no type and the
    // address could not be adjusted to the base afterwards. Call it once a driver has been
    // started.
    LONG_PTR Handle() {
        return reinterpret_cast<LONG_PTR>(static_cast<SDKDriverBaseC*>(driver.get()));
    }
    std::string LastBox() {
        const auto shown = tovex::platform::MessageBoxesShown();
        return shown.empty() ? "" : shown.back().text;
    }

    HWND dialog = nullptr;
    HWND field = nullptr;
};

TEST_F(NamingDialogTest, TheNameIsCheckedSavedAndSelectedWithoutALoad) {
    PreferenceDriver& preferences = StartPreferences();
    // Text put there beforehand, so the empty field after the start hook shows that the hook
    // cleared it.
    SetWindowTextA(field, "left over");
    EXPECT_EQ(PREFERENCEDIALOG_start(Handle(), reinterpret_cast<LONG_PTR>(dialog)), 0);
    char text[64] = {};
    GetWindowTextA(field, text, sizeof text);
    EXPECT_STREQ(text, "");

    for (const char* bad : {"", "   ", "a\\b"}) {
        EXPECT_EQ(Exit(bad), PIX_ERR_CANCEL) << bad;
        EXPECT_EQ(LastBox(), "Invalid name.");
    }
    // The blanks around the name are cut off before it is saved, and the name is selected as
    // "Office".
    EXPECT_EQ(Exit("  Office  "), 0);
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "Office");
    EXPECT_EQ(preferences.UserPreference.GetStoredCount(), 1);

    // A name differing in case asks; No keeps the dialog open, Yes replaces the stored one.
    tovex::platform::QueueMessageBoxAnswer(IDNO);
    // The answer is queued beforehand because the question is asked and answered inside this call.
    EXPECT_EQ(Exit("OFFICE"), PIX_ERR_CANCEL);
    EXPECT_EQ(LastBox(), "The 'OFFICE' setting already exists.\n\nDo you want to overwrite it?");
    tovex::platform::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Exit("OFFICE"), 0);
    SDKChoicePtrC names = preferences.UserPreference.GetChoice();
    // Still the first entry and one name: the overwrite replaced "Office" and took over the new
    // spelling instead of adding a second preference.
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_STREQ(names->GetAscii(1), "OFFICE");
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "OFFICE");
    EXPECT_EQ(PREFERENCEDIALOG_exitcancel(Handle(), reinterpret_cast<LONG_PTR>(dialog)), 0);
}

TEST_F(NamingDialogTest, DeleteAsksThenRemovesAndClears) {
    PreferenceDriver& preferences = StartPreferences();
    // With nothing stored the button does nothing.
    EXPECT_EQ(SDKDeletePreference(Handle(), reinterpret_cast<LONG_PTR>(field)), 0);
    EXPECT_TRUE(tovex::platform::MessageBoxesShown().empty());
    ASSERT_EQ(preferences.UserPreference.Save("Mine"), 0);
    preferences.UserPreference.SetAscii("Mine");

    tovex::platform::QueueMessageBoxAnswer(IDNO);
    // Declining is no error: the button answers 0, and both the stored preference and the
    // selection stay.
    EXPECT_EQ(SDKDeletePreference(Handle(), reinterpret_cast<LONG_PTR>(field)), 0);
    EXPECT_EQ(LastBox(), "Are you sure you want to delete 'Mine'?");
    EXPECT_EQ(preferences.UserPreference.GetStoredCount(), 1);
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "Mine");

    tovex::platform::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(SDKDeletePreference(Handle(), reinterpret_cast<LONG_PTR>(field)), 0);
    EXPECT_EQ(preferences.UserPreference.GetStoredCount(), 0);
    EXPECT_STREQ(preferences.UserPreference.SDKTagAsciiC::GetAscii(), "");
    // Not a driver object of the maker: nothing happens.
    EXPECT_EQ(SDKDeletePreference(0, 0), 0);
}

}  // namespace

namespace {

// "Save..." runs the naming dialog: the name typed and Enter save and select it; Escape saves
// nothing.
TEST_F(NamingDialogTest, SaveRunsTheNamingDialog) {
    PreferenceDriver& preferences = StartPreferences();
    // The input is queued first because the dialog runs inside SDKAddPreference, which returns
    // once it has closed.
    tovex::platform::QueueText("Desk");
    tovex::platform::QueueKey(VK_RETURN);
    EXPECT_EQ(SDKAddPreference(Handle(), reinterpret_cast<LONG_PTR>(field)), 0);
    EXPECT_EQ(preferences.UserPreference.GetStoredCount(), 1);
    EXPECT_STREQ(preferences.UserPreference.GetAscii(), "Desk");

    tovex::platform::QueueText("Other");
    tovex::platform::QueueKey(VK_ESCAPE);
    // Leaving with Escape answers 0 like a save does, so only the unchanged count tells that
    // "Other" was not stored.
    EXPECT_EQ(SDKAddPreference(Handle(), reinterpret_cast<LONG_PTR>(field)), 0);
    EXPECT_EQ(preferences.UserPreference.GetStoredCount(), 1);
    // A dialog that never took the queued input could also leave the count at 1, so the record of
    // the input script is checked as well.
    EXPECT_TRUE(tovex::platform::InputScriptFailures().empty());
    EXPECT_EQ(tovex::platform::EscapesAtScriptEnd(), 0);
}

}  // namespace
