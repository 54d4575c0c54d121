// The unit, panel, prescan, error, product, key, icon and job settings on the maker's driver:
// what each offers with the model's panel and job features, what it reads from the driver and
// the scanner (and its fallback when they fail), what a set changes, and which sets clear the
// selected user preference or tell the scan panel.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisTagNumbers.h"
#include "MakerDriverTestSupport.h"
#include "commands/PanelCommands.h"
#include "support/ParameterNames.h"

namespace {

// The maker's driver with the model's panel and job features of the test's choosing, and the
// scanner's panel, job and key answers scripted.
class PeripheryDriver : public TestMakerDriver {
public:
    PeripheryDriver() : TestMakerDriver(TestModel()) {}
    // The base set-up runs first, so what `features` changes in the model's capabilities is laid
    // over the base's values. An empty function is skipped and leaves the test model as it is.
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        if (features) {
            features(*this);
        }
    }
    // Records the pair and does not call the base, so tests can compare the exact messages and
    // their order. Tests clear the list first when earlier steps may have sent something.
    void SendSettingsToPanel(LONG tag, LONG code) override { panelSends.emplace_back(tag, code); }
    HWND GetPanelWindowHandle() override { return panelWindow; }
    // A nonzero `failure` is thrown as a plain LONG, the form in which these tests script a
    // failing scanner. The other hooks that check `failure` do the same.
    LONG ReadPanelKeys() override {
        if (failure != 0) {
            throw failure;
        }
        return keys;
    }
    // The map's operator[] adds an empty entry for a job that has none. A job number absent from
    // `jobTitles` therefore shows that neither a read nor a write reached these hooks for it.
    std::string ReadJobData(LONG job) override {
        if (failure != 0) {
            throw failure;
        }
        return jobTitles[job];
    }
    void SendJobData(LONG job, const char* text) override {
        if (failure != 0) {
            throw failure;
        }
        jobTitles[job] = text;
    }
    void ReadOperationPanel(OperationPanelRecord* record) override {
        if (failure != 0) {
            throw failure;
        }
        *record = operationPanel;
    }
    // This hook does not check `failure`. When a set under a failure leaves `panelWrites`
    // unchanged, the set was stopped before it got here.
    void WriteOperationPanel(OperationPanelRecord* record) override {
        operationPanel = *record;
        ++panelWrites;
    }
    // Without a failure the answer is the base driver's own, so the tests see the state the driver
    // derives from its scan panel object and panel mode rather than a scripted number.
    LONG GetPanelState() override {
        if (failure != 0) {
            throw failure;
        }
        return TestMakerDriver::GetPanelState();
    }
    // The pointer refers to `statusText` itself and is good until that string is changed or the
    // driver is destroyed.
    const char* GetPanelStatusText() override {
        if (failure != 0) {
            throw failure;
        }
        return statusText.c_str();
    }
    // Keeps the state asked for and drops the second argument. The base is not called, so a
    // recorded state does not feed back into GetPanelState.
    void SetPanelState(LONG state, LONG) override { panelStates.push_back(state); }
    // Leaves `statusText` alone, so a test can tell a text handed to this hook from the text that
    // a read answers.
    LONG SetPanelStatusText(const char* text) override {
        statusSets.emplace_back(text);
        return 0;
    }

    // Must be set before ApplicationOpen for its changes to count in the open; the fixture's Open
    // takes care of that order.
    std::function<void(PeripheryDriver&)> features;
    HWND panelWindow = nullptr;
    // The code the scripted hooks throw; 0 means they succeed. It stays in force until a test sets
    // it back to 0.
    LONG failure = 0;
    LONG keys = 0;
    std::map<LONG, std::string> jobTitles;
    OperationPanelRecord operationPanel{};
    // Counts calls, so a write that stores the same record again is still noticed.
    int panelWrites = 0;
    std::string statusText;
    std::vector<std::string> statusSets;
    std::vector<LONG> panelStates;
    std::vector<std::pair<LONG, LONG>> panelSends;
};

class PeripheryTagsTest : public MakerDriverTest {
protected:
    // The driver goes before the window because it may still hold the window's handle in
    // `panelWindow` or in its dialog data. The base's own clean-up comes last.
    void TearDown() override {
        driver.reset();
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        MakerDriverTest::TearDown();
    }
    // Stores `features` before ApplicationOpen, since the open needs them. Ownership passes to
    // `driver`, which drops the driver of an earlier call, so a reference returned before must not
    // be used afterwards. With `start` false the driver is left opened but not started, for tests
    // of what tags answer at that stage.
    PeripheryDriver& Open(std::function<void(PeripheryDriver&)> features = {}, bool start = true) {
        auto owned = std::make_unique<PeripheryDriver>();
        PeripheryDriver& made = *owned;
        made.features = std::move(features);
        driver = std::move(owned);
        made.ApplicationOpen();
        if (start) {
            made.ApplicationStart();
        }
        return made;
    }
    // A window standing for the scan panel's.
    HWND PanelWindow() {
        // Created on first use and then reused, so repeated calls give the same handle. The style
        // lacks WS_VISIBLE, so nothing appears on the screen.
        if (window_ == nullptr) {
            window_ = CreateWindowExA(0, "Static", "scan panel", WS_POPUP, 0, 0, 100, 50, nullptr,
                                      nullptr, nullptr, nullptr);
        }
        return window_;
    }
    static LONG DefaultOf(SDKTagBaseC& tag) { return tag.GetChoice()->GetLongDefault(0); }
    // Asks for the texts by position in the choice, not by value: a panel type offering 1 and 2 is
    // asked for entries 0 and 1. The strings are copied, so the tag's own buffer need not outlast
    // the call.
    static std::vector<std::string> Texts(SDKTagBaseC& tag) {
        std::vector<std::string> texts;
        const LONG count = static_cast<LONG>(ChoiceValues(tag).size());
        for (LONG entry = 0; entry < count; ++entry) {
            texts.emplace_back(tag.GetChoiceText(entry, 0));
        }
        return texts;
    }

private:
    HWND window_ = nullptr;
};

// ---- What each offers with the model's panel features ----

struct PanelCase {
    // Shown by PrintTo when a case fails.
    const char* title;
    std::array<bool, 3> typeFlags;  // no scan panel, type 1, type 2
    std::array<bool, 3> modeFlags;  // never, auto, always
    // The values expected in the choice, in the order the tag lists them.
    std::vector<LONG> types;
    LONG typeDefault;
    std::vector<LONG> modes;
    LONG modeDefault;
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter, so it
// has to stay in the same namespace as PanelCase.
void PrintTo(const PanelCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// A flag's position is the value it offers: types {false, true, true} give 1 and 2. With no type
// flagged, or with the first flag alone, the type is 0. The "no scan panel" row also shows that
// the mode shrinks to 0 although its flags allow auto. The default is 1 where 1 is offered; "type
// 2 alone" has modes 0 and 2 and falls to 2.
const PanelCase kPanelCases[] = {
    {"common driver", {false, true, false}, {true, true, true}, {1}, 1, {0, 1, 2}, 1},
    {"no scan panel (this model)", {true, false, false}, {true, true, false}, {0}, 0, {0}, 0},
    {"both types", {false, true, true}, {true, true, true}, {1, 2}, 1, {0, 1, 2}, 1},
    {"type 2 alone", {false, false, true}, {true, false, true}, {2}, 2, {0, 2}, 2},
    {"no type, never alone", {false, false, false}, {true, false, false}, {0}, 0, {0}, 0},
};

class PanelChoices : public PeripheryTagsTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelChoices, FollowTheModelsPanelFlags) {
    const PanelCase& test = GetParam();
    PeripheryDriver& d = Open([&](PeripheryDriver& made) {
        // The flags are changed while the driver is being opened, before the tags take their
        // defaults, so the stored values checked at the end follow the case too.
        made.m_Caps.m_bPanelTypeChoices = test.typeFlags;
        made.m_Caps.m_bPanelModeChoices = test.modeFlags;
    });
    EXPECT_EQ(ChoiceValues(d.PanelType), test.types);
    EXPECT_EQ(DefaultOf(d.PanelType), test.typeDefault);
    EXPECT_EQ(ChoiceValues(d.PanelMode), test.modes);
    EXPECT_EQ(DefaultOf(d.PanelMode), test.modeDefault);
    // The open gave both their defaults.
    EXPECT_EQ(d.PanelType.GetLong(0), test.typeDefault);
    EXPECT_EQ(d.PanelMode.GetLong(0), test.modeDefault);
}

INSTANTIATE_TEST_SUITE_P(Models, PanelChoices, ::testing::ValuesIn(kPanelCases),
                         tovex::test::TitleName());

TEST_F(PeripheryTagsTest, ChoiceTextsNameTheValuesAndUnknownOnes) {
    // Both real panel types are switched on so that the texts of 1 and 2 can be checked together.
    PeripheryDriver& d = Open([](PeripheryDriver& made) {
        made.m_Caps.m_bPanelTypeChoices = {false, true, true};
    });
    EXPECT_EQ(ChoiceValues(d.Units), (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(DefaultOf(d.Units), 1);
    EXPECT_EQ(Texts(d.Units), (std::vector<std::string>{"Pixels", "Inches", "Centimeters"}));
    EXPECT_EQ(Texts(d.PanelType), (std::vector<std::string>{"Normal", "Simple"}));
    EXPECT_EQ(Texts(d.PanelMode), (std::vector<std::string>{"Never show", "Auto", "Always show"}));
    EXPECT_EQ(ChoiceValues(d.PrescanMode), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(DefaultOf(d.PrescanMode), 1);
    EXPECT_EQ(Texts(d.PrescanMode), (std::vector<std::string>{"Off", "Auto", "Manual", "All"}));
}

// Saved: the unit, the preference, the panel's type and mode and the prescan; the other 15
// are not. Reached by name only: the last scanner error and the three preference tags.
TEST_F(PeripheryTagsTest, SavedAndNumberedAsTheTableSays) {
    PeripheryDriver& d = Open();
    // A number of 0 marks a tag that has no number of its own and is reached by name.
    struct Row {
        SDKTagBaseC* tag;
        WORD number;
        bool saved;
    };
    const Row rows[] = {
        {&d.Units, 0x0128, true},
        {&d.OptionUnit, 0x0718, false},
        {&d.UserPreference, 0, true},
        {&d.AddUserPreferenceEnabled, 0, false},
        {&d.UserPreferenceEnabled, 0, false},
        {&d.ModeEx, 0x0758, false},
        {&d.LastError, 0x0848, false},
        {&d.LastScannerError, 0, false},
        {&d.PanelType, 0x070C, true},
        {&d.PanelMode, 0x070D, true},
        {&d.PrescanMode, 0x070E, true},
        {&d.TagPreScan, 0x070F, true},
        {&d.ScannerProductInfo, 0x0719, false},
        {&d.ScannerButton, 0x071A, false},
        {&d.DriverIcon16, 0x085D, false},
        {&d.DriverIcon32, 0x085E, false},
        {&d.JobNumber, 0x0865, false},
        {&d.JobTitle, 0x0866, false},
        {&d.CurrentJobNumber, 0x0867, false},
        {&d.StartButtonColor, 0x0868, false},
        {&d.PanelStatusText, 0x0869, false},
    };
    // The trace puts the tag's name into a failure message, as the numbers alone would not tell
    // which row failed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag->GetName());
        EXPECT_EQ(row.tag->GetTagID(), row.number);
        EXPECT_EQ(row.tag->IsSaveable(), row.saved);
    }
}

// The bit 4 decides: 10 is 8 + 2 and leaves the mode enabled, while 0xE is 8 + 4 + 2 and switches
// it off, as 4 alone does. A disabled mode reads 0 even after a set of 2.
TEST_F(PeripheryTagsTest, PrescanModeIsOffWhileThePanelOptionsSaySo) {
    for (const auto& row :
         std::vector<std::pair<DWORD, bool>>{{0, true}, {10, true}, {4, false}, {0xE, false}}) {
        // A local copy for the lambda to capture by value, because the driver keeps the function
        // after this pass of the loop has ended.
        const DWORD options = row.first;
        SCOPED_TRACE(options);
        PeripheryDriver& d =
            Open([options](PeripheryDriver& made) { made.m_Caps.m_dwPanelOptions = options; });
        EXPECT_EQ(d.PrescanMode.IsEnabled(), row.second);
        d.PrescanMode.SetLong(0, 2);
        EXPECT_EQ(d.PrescanMode.GetLong(0), row.second ? 2 : 0);
    }
}

// ---- The prescan switch ----

TEST_F(PeripheryTagsTest, ThePrescanIsOfferedOnlyWithTheScanPanelsWindow) {
    PeripheryDriver& d = Open();
    EXPECT_FALSE(d.TagPreScan.IsEnabled());
    d.TagPreScan.SetLong(0, 1);
    EXPECT_EQ(d.TagPreScan.GetLong(0), 0);
    EXPECT_EQ(d.TagPreScan.UserGetLong(0), 0);
    // From here the driver reports a window for the scan panel, which is the condition that turns
    // the switch on.
    d.panelWindow = PanelWindow();
    EXPECT_TRUE(d.TagPreScan.IsEnabled());
    // Reading 0 now that the switch is enabled shows that the earlier set of 1 was dropped, not
    // held back until the window appeared.
    EXPECT_EQ(d.TagPreScan.GetLong(0), 0);
    d.TagPreScan.SetLong(0, 1);
    EXPECT_EQ(d.TagPreScan.GetLong(0), 1);
    // Without the window it reads 0 again.
    d.panelWindow = nullptr;
    EXPECT_EQ(d.TagPreScan.UserGetLong(0), 0);
}

// One row sets the prescan mode, checks what the switch then offers, lets the user set a value and
// checks what is read back. `set` and `reads` differ where the mode overrules the user.
struct PrescanCase {
    const char* title;
    LONG mode;
    std::vector<LONG> offered;
    LONG set;
    LONG reads;
};

void PrintTo(const PrescanCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

// The first and last rows are the overruled ones: mode 0 offers 0 alone and a set of 1 still reads
// 0, while mode 3 offers 1 alone and a set of 0 still reads 1.
const PrescanCase kPrescanCases[] = {
    {"off keeps it off", 0, {0}, 1, 0},
    {"auto takes 1", 1, {0, 1}, 1, 1},
    {"manual takes 1", 2, {0, 1}, 1, 1},
    {"manual takes 0", 2, {0, 1}, 0, 0},
    {"all reads 1 whatever is set", 3, {1}, 0, 1},
};

class PrescanSwitch : public PeripheryTagsTest,
                      public ::testing::WithParamInterface<PrescanCase> {};

TEST_P(PrescanSwitch, FollowsThePrescanMode) {
    const PrescanCase& test = GetParam();
    PeripheryDriver& d = Open();
    // The window has to be there before the switch is examined, or it would be disabled in every
    // mode.
    d.panelWindow = PanelWindow();
    d.PrescanMode.SetLong(0, test.mode);
    // The remaining checks mean nothing unless the mode was taken, so the test stops here if it
    // was not.
    ASSERT_EQ(d.PrescanMode.GetLong(0), test.mode);
    EXPECT_EQ(ChoiceValues(d.TagPreScan), test.offered);
    // Drops what the open and the mode's set may have sent, leaving the list to the switch's own
    // message.
    d.panelSends.clear();
    // The message goes out even when the value is overruled: in the "off" row a set of 1 reads 0
    // and the panel is still told once.
    d.TagPreScan.UserSetLong(0, test.set);
    EXPECT_EQ(d.TagPreScan.GetLong(0), test.reads);
    EXPECT_EQ(d.TagPreScan.UserGetLong(0), test.reads);
    // Every set tells the scan panel.
    EXPECT_EQ(d.panelSends, (std::vector<std::pair<LONG, LONG>>{{0x070F, 0x17}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, PrescanSwitch, ::testing::ValuesIn(kPrescanCases),
                         tovex::test::TitleName());

TEST_F(PeripheryTagsTest, SwitchingThePrescanOnResetsTheAutomaticOptionAndClearsTheSelection) {
    PeripheryDriver& d = Open();
    d.panelWindow = PanelWindow();
    // The qualified call runs the base class's SetLong directly, past any override in the option's
    // own class, so a plain 2 is stored for the switch to reset.
    d.FeederAutomaticOption.SDKTagLongC::SetLong(0, 2);
    SelectPreference();
    // The same value: nothing changes, the selection stays.
    d.TagPreScan.UserSetLong(0, 0);
    EXPECT_TRUE(PreferenceSelected());
    // StoredValue looks at what the option holds, so the check does not depend on how a normal
    // read of the option would answer.
    EXPECT_EQ(d.FeederAutomaticOption.StoredValue(0, 0), 2);
    d.TagPreScan.UserSetLong(0, 1);
    EXPECT_EQ(d.FeederAutomaticOption.StoredValue(0, 0), 0);
    EXPECT_FALSE(PreferenceSelected());
    // A restore clears the selection only when it changes the switch.
    d.TagPreScan.SaveValue();
    // The set just before cleared the selection, so it is made again. The saved value and the
    // current one are both 1 here, and the restore must leave the selection and the panel alone.
    SelectPreference();
    d.panelSends.clear();
    d.TagPreScan.RestoreValue();
    EXPECT_TRUE(PreferenceSelected());
    EXPECT_TRUE(d.panelSends.empty());
    d.TagPreScan.UserSetLong(0, 0);
    // Saves 0, after which the switch goes to 1, so the next restore is a real change from 1 to 0.
    d.TagPreScan.SaveValue();
    d.TagPreScan.UserSetLong(0, 1);
    // Selected only after the set of 1, because that change clears the selection itself and would
    // hide the effect of the restore.
    SelectPreference();
    d.panelSends.clear();
    d.TagPreScan.RestoreValue();
    EXPECT_EQ(d.TagPreScan.GetLong(0), 0);
    EXPECT_FALSE(PreferenceSelected());
    EXPECT_EQ(d.panelSends, (std::vector<std::pair<LONG, LONG>>{{0x070F, 0x17}}));
}

// Two messages are expected, one from the set and one from the restore; saving sends none. The
// restore sends its message though the mode is 2 before and after, unlike the prescan switch,
// which stays silent on an unchanged restore. Both carry 0x070F, the switch's number, not the
// mode's own 0x070E.
TEST_F(PeripheryTagsTest, APrescanModeSetOrRestoreTellsTheScanPanel) {
    PeripheryDriver& d = Open();
    d.panelSends.clear();
    d.PrescanMode.UserSetLong(0, 2);
    d.PrescanMode.SaveValue();
    d.PrescanMode.RestoreValue();
    EXPECT_EQ(d.panelSends, (std::vector<std::pair<LONG, LONG>>{{0x070F, 0x17}, {0x070F, 0x17}}));
}

// ---- The unit ----

TEST_F(PeripheryTagsTest, AUnitChangeClearsTheSelectedPreference) {
    PeripheryDriver& d = Open();
    // The next set relies on 1 being the current unit, since it checks that setting the same value
    // keeps the selection.
    ASSERT_EQ(d.Units.GetLong(0), 1);
    SelectPreference();
    d.Units.UserSetLong(0, 1);
    EXPECT_TRUE(PreferenceSelected());
    d.Units.UserSetLong(0, 2);
    EXPECT_EQ(d.Units.GetLong(0), 2);
    EXPECT_FALSE(PreferenceSelected());
    d.Units.SaveValue();
    d.Units.UserSetLong(0, 0);
    // The change from 2 to 0 has already cleared the selection. Selecting again makes the restore
    // to 2 answerable for clearing it.
    SelectPreference();
    d.Units.RestoreValue();
    EXPECT_EQ(d.Units.GetLong(0), 2);
    EXPECT_FALSE(PreferenceSelected());
}

// The driver is opened without being started, so the tag reads 0 although the model already holds
// 8. After the start it reads 8, for which the rotation unit is reported and the first unit is
// not. A user's set of 3 is ignored.
TEST_F(PeripheryTagsTest, TheOptionUnitsAreTheModelsOnceStartedAndNeverSet) {
    PeripheryDriver& opened =
        Open([](PeripheryDriver& made) { made.m_Caps.m_lOptionUnits = 8; }, false);
    EXPECT_EQ(opened.OptionUnit.GetLong(0), 0);
    opened.ApplicationStart();
    EXPECT_EQ(opened.OptionUnit.GetLong(0), 8);
    EXPECT_TRUE(opened.OptionUnit.HasRotationUnit());
    EXPECT_FALSE(opened.OptionUnit.HasFirstUnit());
    opened.OptionUnit.UserSetLong(0, 3);
    EXPECT_EQ(opened.OptionUnit.UserGetLong(0), 8);
}

// ---- Errors, product, keys and icons ----

TEST_F(PeripheryTagsTest, TheLastErrorsKeepTheirValue) {
    PeripheryDriver& d = Open();
    d.LastError.UserSetLong(0, -4523);
    d.LastScannerError.UserSetLong(0, -4464);
    EXPECT_EQ(d.LastError.UserGetLong(0), -4523);
    // The value is the same for another index: what was set through 0 is also read through 3.
    EXPECT_EQ(d.LastError.UserGetLong(3), -4523);
    EXPECT_EQ(d.LastScannerError.GetLong(0), -4464);
    // A null buffer is refused, and so is a length of 0 with a valid buffer below; both return
    // false instead of writing.
    EXPECT_FALSE(d.LastError.GetErrorText(nullptr, 64));
    char text[8] = {};
    EXPECT_FALSE(d.LastError.GetErrorText(text, 0));
}

TEST_F(PeripheryTagsTest, TheProductIsTheScannersVendorAndProductOnceStarted) {
    PeripheryDriver& opened = Open({}, false);
    EXPECT_STREQ(opened.ScannerProductInfo.GetAscii(), "");
    opened.ApplicationStart();
    // Room for 8 and 16 characters, the lengths of these two fields in a SCSI inquiry, plus the
    // terminating zero.
    char vendor[9] = {};
    char product[17] = {};
    opened.GetInquiryStrings(vendor, product, nullptr);
    // An empty vendor would make the comparison below pass without showing that the scanner's name
    // had been used.
    ASSERT_STRNE(vendor, "");
    EXPECT_EQ(std::string(opened.ScannerProductInfo.UserGetAscii()),
              std::string(vendor) + " " + product);
}

TEST_F(PeripheryTagsTest, TheKeysAreReadFromTheScannerAndAFailureReadsZero) {
    PeripheryDriver& d = Open();
    EXPECT_EQ(ChoiceValues(d.ScannerButton),
              (std::vector<LONG>{0, 1, 2, 3, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}));
    DriverLogCapture log;
    // The log line writes the keys as eight hexadecimal digits, so 0x10 appears as 00000010.
    d.keys = 0x10;
    EXPECT_EQ(d.ScannerButton.UserGetLong(0), 0x10);
    EXPECT_TRUE(log.HasLine("ScannerButtonC::GetLong return 00000010"));
    // The keys are still 0x10, so the 0 read next comes from the failure and not from an idle
    // scanner.
    d.failure = -4402;
    EXPECT_EQ(d.ScannerButton.UserGetLong(0), 0);
    // Without the model's keys the tag is off and reads its disabled value.
    PeripheryDriver& none =
        Open([](PeripheryDriver& made) { made.m_Caps.m_bScannerButton = false; });
    // A pressed key is scripted so that the 0 below can be put down to the disabled tag.
    none.keys = 4;
    EXPECT_FALSE(none.ScannerButton.IsEnabled());
    EXPECT_EQ(none.ScannerButton.GetLong(0), 0);
}

TEST_F(PeripheryTagsTest, TheDriverLibraryCarriesNoIcons) {
    PeripheryDriver& d = Open();
    EXPECT_EQ(ChoiceValues(d.DriverIcon16), (std::vector<LONG>{0}));
    EXPECT_EQ(ChoiceValues(d.DriverIcon32), (std::vector<LONG>{0}));
    EXPECT_EQ(d.DriverIcon16.GetLong(0), 0);
}

// ---- The panel's state and status text ----

TEST_F(PeripheryTagsTest, TheStartKeysColourIsThePanelState) {
    PeripheryDriver& d = Open();
    EXPECT_EQ(ChoiceValues(d.StartButtonColor), (std::vector<LONG>{1, 2}));
    // The open's scan panel object, in panel mode 1: state 1; 2 sets the panel state 4, and
    // neither the open's default setting nor another value sets any.
    EXPECT_TRUE(d.panelStates.empty());
    EXPECT_EQ(d.StartButtonColor.UserGetLong(0), 1);
    d.StartButtonColor.UserSetLong(0, 2);
    // 3 is not among the offered values and adds no state, which is why the list below holds a
    // single 4.
    d.StartButtonColor.UserSetLong(0, 3);
    EXPECT_EQ(d.panelStates, (std::vector<LONG>{4}));
    // Without the panel mode the state is 0 and a set changes nothing.
    d.PanelMode.SetLong(0, 0);
    EXPECT_EQ(d.StartButtonColor.UserGetLong(0), 0);
    d.StartButtonColor.UserSetLong(0, 1);
    EXPECT_EQ(d.panelStates, (std::vector<LONG>{4}));
    // The mode goes back to 1 first. With mode 0 the state would be 0 anyway and the failure would
    // not be what the last read tests.
    d.PanelMode.SetLong(0, 1);
    d.failure = -4402;
    EXPECT_EQ(d.StartButtonColor.UserGetLong(0), 0);
}

TEST_F(PeripheryTagsTest, TheStatusTextIsTheDriversAndASetGoesToItsHook) {
    PeripheryDriver& d = Open();
    d.statusText = "Scanning page 3";
    // Forgets any text the open may have set, so the list holds just this test's set.
    d.statusSets.clear();
    EXPECT_STREQ(d.PanelStatusText.UserGetAscii(), "Scanning page 3");
    d.PanelStatusText.UserSetAscii("Ready");
    EXPECT_EQ(d.statusSets, (std::vector<std::string>{"Ready"}));
    // The set went to the hook, which leaves `statusText` unchanged, so the old text shows that a
    // read asks the driver and does not return what was last set.
    EXPECT_STREQ(d.PanelStatusText.UserGetAscii(), "Scanning page 3");
    d.failure = -4402;
    EXPECT_STREQ(d.PanelStatusText.UserGetAscii(), "");
}

// ---- Jobs ----

TEST_F(PeripheryTagsTest, JobsOfferTheModelsRangeOrOnlyTheirDisabledValues) {
    PeripheryDriver& d = Open();
    // One hundred values correspond to the jobs 0 to 99.
    EXPECT_EQ(ChoiceValues(d.JobNumber).size(), 100U);
    EXPECT_EQ(DefaultOf(d.JobNumber), 0);
    EXPECT_EQ(ChoiceValues(d.CurrentJobNumber).size(), 100U);
    PeripheryDriver& none = Open([](PeripheryDriver& made) {
        // The leading false takes the jobs away and the closing 7 is the value read while
        // disabled. The range 0 to 99 is still filled in, yet the choices below shrink to 7.
        made.m_Caps.m_JobNumber = {false, 0, 99, 0, 7};
    });
    // Job 7 is given a title on purpose: the empty text below then comes from the disabled tag and
    // not from a missing title.
    none.jobTitles[7] = "Invoices";
    EXPECT_EQ(ChoiceValues(none.JobNumber), (std::vector<LONG>{7}));
    EXPECT_EQ(ChoiceValues(none.CurrentJobNumber), (std::vector<LONG>{7}));
    EXPECT_EQ(none.JobNumber.GetLong(0), 7);
    EXPECT_FALSE(none.JobTitle.IsEnabled());
    EXPECT_STREQ(none.JobTitle.GetAscii(), "");
}

TEST_F(PeripheryTagsTest, TheTitleIsTheScannersForJobNumberAndNothingForJobZero) {
    PeripheryDriver& d = Open();
    d.jobTitles[3] = "Invoices";
    ASSERT_EQ(d.JobNumber.GetLong(0), 0);
    EXPECT_STREQ(d.JobTitle.UserGetAscii(), "");
    d.JobTitle.UserSetAscii("Ignored");
    // No entry for job 0 means that neither the read nor the set above reached the scanner's job
    // hooks, as either would have created one.
    EXPECT_EQ(d.jobTitles.count(0), 0U);
    // JobNumber selects which job's title the tag reads and writes, so the same calls now go to
    // job 3.
    d.JobNumber.UserSetLong(0, 3);
    EXPECT_STREQ(d.JobTitle.UserGetAscii(), "Invoices");
    d.JobTitle.UserSetAscii("Orders");
    EXPECT_EQ(d.jobTitles[3], "Orders");
    // A failing scanner gives the empty text, and a failing write is logged and dropped.
    DriverLogCapture log;
    d.failure = -4402;
    EXPECT_STREQ(d.JobTitle.UserGetAscii(), "");
    d.JobTitle.UserSetAscii("Lost");
    EXPECT_TRUE(log.HasLine("JobTitle: the title of job 3 was not written (-4402)"));
    // With the scanner answering again the title is still "Orders": the failed write was neither
    // stored nor kept for a later try.
    d.failure = 0;
    EXPECT_STREQ(d.JobTitle.UserGetAscii(), "Orders");
}

TEST_F(PeripheryTagsTest, TheCurrentJobIsThePanelRecordsAndASetKeepsTheRestOfIt) {
    PeripheryDriver& opened = Open({}, false);
    // The record holds a job before the start, so the 0 read next shows that the tag does not
    // consult the panel yet. The set of 9 is dropped for the same reason.
    opened.operationPanel.JobNumber = 5;
    EXPECT_EQ(opened.CurrentJobNumber.UserGetLong(0), 0);
    opened.CurrentJobNumber.UserSetLong(0, 9);
    EXPECT_EQ(opened.panelWrites, 0);
    opened.ApplicationStart();
    EXPECT_EQ(opened.CurrentJobNumber.UserGetLong(0), 5);
    // A marker in another field. If a set wrote a fresh record instead of reading the present one
    // and changing the job in it, this 2 would be lost.
    opened.operationPanel.StartLED = 2;
    // Later writes are counted from here, so the test does not depend on whether the start writes
    // the panel.
    const int writes = opened.panelWrites;
    // Setting job 0 writes nothing, so the panel keeps its job 5.
    opened.CurrentJobNumber.UserSetLong(0, 0);
    EXPECT_EQ(opened.panelWrites, writes);
    opened.CurrentJobNumber.UserSetLong(0, 12);
    EXPECT_EQ(opened.panelWrites, writes + 1);
    EXPECT_EQ(opened.operationPanel.JobNumber, 12);
    EXPECT_EQ(opened.operationPanel.StartLED, 2);
    EXPECT_EQ(opened.CurrentJobNumber.UserGetLong(0), 12);
    // A failing read gives 0; a failing set writes nothing and goes no further.
    opened.failure = -4402;
    EXPECT_EQ(opened.CurrentJobNumber.UserGetLong(0), 0);
    // The scripted write would succeed even now, so the unchanged count shows that the failing
    // read of the record ends the set before any write.
    opened.CurrentJobNumber.UserSetLong(0, 20);
    EXPECT_EQ(opened.panelWrites, writes + 1);
}

// ---- The tag groups a driver dialog must not offer ----

TEST_F(PeripheryTagsTest, DisabledGroupsCountOnlyWhileADialogIsOpenWhichKeepsThem) {
    PeripheryDriver& d = Open();
    // Taken because no dialog is open yet; this is the group the later checks find withheld.
    d.DisableTags.SetLong(0, DisableTagsC::GroupResolution);
    EXPECT_EQ(d.DisableTags.GetLong(0), DisableTagsC::GroupResolution);
    // No dialog: every group is offered.
    for (LONG bit : {DisableTagsC::GroupScanMode, DisableTagsC::GroupResolution,
                     DisableTagsC::GroupColorEffect}) {
        EXPECT_TRUE(d.DisableTags.AllowsGroup(bit)) << bit;
    }
    // A dialog open: the set bit alone is withheld, and a set keeps the dialog's groups.
    d.m_Dialog.m_hDialogWindow = PanelWindow();
    // The dialog's window handle is what makes the stored bits count. Just the resolution bit was
    // set, so the groups on either side of it remain allowed.
    EXPECT_TRUE(d.DisableTags.AllowsGroup(DisableTagsC::GroupScanMode));
    EXPECT_FALSE(d.DisableTags.AllowsGroup(DisableTagsC::GroupResolution));
    EXPECT_TRUE(d.DisableTags.AllowsGroup(DisableTagsC::GroupColorEffect));
    // Both ways of setting are tried while the dialog is open, the user's and the plain one, and
    // neither replaces the stored group.
    d.DisableTags.UserSetLong(0, DisableTagsC::GroupColorEffect);
    d.DisableTags.SetLong(0, 0);
    EXPECT_EQ(d.DisableTags.GetLong(0), DisableTagsC::GroupResolution);
    // The dialog closed: sets are taken again.
    d.m_Dialog.m_hDialogWindow = nullptr;
    // The same set that was ignored a moment ago now takes effect, and it replaces the old group
    // instead of adding to it.
    d.DisableTags.UserSetLong(0, DisableTagsC::GroupColorEffect);
    EXPECT_EQ(d.DisableTags.GetLong(0), DisableTagsC::GroupColorEffect);
    EXPECT_EQ(d.DisableTags.GetTwainInfo(), 0x8064);
}

}  // namespace
