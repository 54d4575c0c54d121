// The panel item protocol: the item blocks the senders make of a setting (check box, value
// text, slider with range and automatic states, list with choices), the choice list's layout,
// and the loop that reads the panel's edited items back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/PanelChoiceList.h"
#include "PanelTestSupport.h"
#include "support/ParameterNames.h"

namespace {

// Checks both directions of the panel's item traffic against a recording library. In the sending
// tests a FakePanelTag describes a setting, one of the panel's Send calls makes an item block of
// it, and SentItem takes that block out of the library's record and empties the record for the
// next send. In the read-back tests the library gets a script of results, ReceiveAllSettings works
// through it, and RecordingPanel keeps what it was handed. The fixture builds a new panel for each
// test on driver_, whose translations give the French texts expected.
class PanelItems : public PanelMachine {
protected:
    void SetUp() override {
        PanelMachine::SetUp();
        testing_ = InstallPanelLibrary();
        ASSERT_NE(testing_, nullptr);
        driver_.translations["Auto"] = "Automatique";
        driver_.translations["Letter"] = "Lettre";
        panel_ = std::make_unique<RecordingPanel>(&driver_, "Tovex");
        // Drops whatever building the panel left in the record, so that SentItem's count of one
        // block refers to the test's own send.
        testing_->ClearRecord();
    }
    void TearDown() override {
        // The panel was built on &driver_, so it has to go before the base class takes its machine
        // down.
        panel_.reset();
        PanelMachine::TearDown();
    }

    // The one item block the library received since the last call.
    RecordedItem SentItem() {
        // Reading and clearing belong together: a second call without a send in between finds no
        // block and fails. The size check is an EXPECT because ASSERT cannot be used in a function
        // that returns a value; the empty RecordedItem then keeps notices[0] from being read out
        // of range.
        const auto notices = NoticesOf(testing_, kNoticeItemBlock);
        testing_->ClearRecord();
        EXPECT_EQ(notices.size(), 1u);
        return notices.empty() ? RecordedItem{} : notices[0].item;
    }

    QorPanelTesting* testing_ = nullptr;
    std::unique_ptr<RecordingPanel> panel_;
};

TEST_F(PanelItems, CheckItemIsCheckedWhenTheValueMatches) {
    FakePanelTag tag(kPanelTagLong, "ScanSide", 2);
    // The fifth argument, 2, is the value this box stands for. The tag holds 2 as well, so the
    // item's value becomes 1; the 77 comes back untouched as caller data.
    EXPECT_EQ(panel_->SendCheckItem(tag, 1009, kItemFlagsUpdate, 77, 2, TRUE), 0);
    RecordedItem item = SentItem();
    EXPECT_EQ(item.size, sizeof(PanelItemBlock));
    EXPECT_EQ(item.itemId, 1009u);
    EXPECT_EQ(item.flags, kItemFlagsUpdate);
    EXPECT_EQ(item.value, 1);
    EXPECT_EQ(item.enabled, 1u);
    EXPECT_EQ(item.callerData, 77u);
    EXPECT_FALSE(item.hasText);
    EXPECT_FALSE(item.hasExtension);

    // Two things change at once: the setting is unavailable, which gives enabled 0 despite the
    // TRUE, and the box now stands for 1 while the tag still holds 2, which gives value 0.
    tag.available = false;
    panel_->SendCheckItem(tag, 1010, kItemFlagsUpdate, 0, 1, TRUE);
    item = SentItem();
    EXPECT_EQ(item.value, 0);
    EXPECT_EQ(item.enabled, 0u);
    // Enabled only when asked for.
    tag.available = true;
    panel_->SendCheckItem(tag, 1010, kItemFlagsUpdate, 0, 2, FALSE);
    EXPECT_EQ(SentItem().enabled, 0u);
}

TEST_F(PanelItems, SendersRefuseTypesTheyDoNotServeAndSendNothing) {
    FakePanelTag text(kPanelTagAscii, "PageSize", 0);
    FakePanelTag other(7, "Gamma", 0);
    // A refused type comes back as the return value, where 0 means the item was sent. The check
    // box refuses text settings, which the value, range and list senders accept in the tests
    // below; type 7 is refused by those three.
    EXPECT_EQ(panel_->SendCheckItem(text, 1009, kItemFlagsAll, 0, 1, TRUE), kPanelTagAscii);
    EXPECT_EQ(panel_->SendValueItem(other, 1007, kItemFlagsAll, 0, TRUE), 7);
    EXPECT_EQ(panel_->SendRangeItem(other, 1004, kItemFlagsAll, 0, TRUE), 7);
    EXPECT_EQ(panel_->SendListItem(other, 1006, kItemFlagsAll, 0, TRUE), 7);
    EXPECT_TRUE(NoticesOf(testing_, kNoticeItemBlock).empty());
}

struct ValueCase {
    const char* title;
    LONG type;
    const char* name;
    DWORD flags;
    bool hasText;
    const char* text;
};

TEST_F(PanelItems, ValueItemTextDependsOnTheSetting) {
    const ValueCase cases[] = {
        {"text setting, translated", kPanelTagAscii, "PageSize", kItemFlagsUpdate, true, "Lettre"},
        {"brightness, value text", kPanelTagLong, "brightnessfront", kItemFlagsUpdate, true, "50"},
        {"contrast, value text", kPanelTagLong, "Contrast", kItemFlagsUpdate, true, "50"},
        {"other number, first choice", kPanelTagLong, "XResolution", kItemFlagsUpdate, true,
         "first"},
        {"rational, first choice", kPanelTagRational, "Width", kItemFlagsUpdate, true, "first"},
        {"value alone, no text", kPanelTagAscii, "PageSize", kItemValueOnly, false, ""},
    };
    // The number is 50 but the choices are 1 and 2, so "first" is expected for XResolution
    // although no choice matches. The lower-case brightnessfront has to be recognised as a
    // brightness setting too, or it would also give "first".
    for (const auto& valueCase : cases) {
        FakePanelTag tag(valueCase.type, valueCase.name, 50);
        tag.text = "Letter";
        tag.valueText = "50";
        tag.choices = {{"first", 1}, {"second", 2}};
        EXPECT_EQ(panel_->SendValueItem(tag, 1007, valueCase.flags, 0, TRUE), 0) << valueCase.title;
        const RecordedItem item = SentItem();
        // The number stays 0 even where the tag holds 50: a value item shows its setting through
        // the text.
        EXPECT_EQ(item.value, 0) << valueCase.title;
        EXPECT_EQ(item.hasText, valueCase.hasText) << valueCase.title;
        EXPECT_EQ(item.text, valueCase.text) << valueCase.title;
        EXPECT_FALSE(item.hasExtension) << valueCase.title;
    }
}

struct RangeCase {
    const char* title;
    LONG type;
    const char* name;
    LONG value;
    bool available;
    DWORD flags;
    // Expected:
    LONG sentValue;
    DWORD enabled;
    bool hasText;
    const char* text;
    DWORD hasRange;
    LONG minimum;
    LONG maximum;
};

// The tag's own range is -10..255 in all rows. Plain brightness and contrast expect the minimum
// raised to 1, while the disabled manual ones take their maximum from the driver's properties: 200
// from 4000 and 150 from 4100. A usable manual setting keeps -10..255 and shows its first choice,
// "dark". With kItemValueOnly neither text nor range is filled in.
const RangeCase kRangeCases[] = {
    {"automatic brightness", kPanelTagLong, "Brightness", -3, true, kItemFlagsAll, -3, 0, true,
     "Automatique", 1, 1, 255},
    {"manual brightness value", kPanelTagLong, "BrightnessEx", 80, true, kItemFlagsAll, 80, 1, true,
     "80 %", 1, 1, 255},
    {"contrast the model lacks for grey", kPanelTagLong, "Contrast", 5, true, kItemFlagsAll, 0, 0,
     true, "Automatique", 1, 1, 255},
    {"contrast the model has for colour", kPanelTagLong, "ContrastBack", 5, true, kItemFlagsUpdate,
     5, 1, true, "5 %", 1, 1, 255},
    {"disabled manual brightness", kPanelTagLong, "BrightnessManual", 40, false, kItemFlagsAll, 40,
     0, false, "", 1, 1, 200},
    {"disabled manual contrast", kPanelTagLong, "ContrastManualFront", 30, false, kItemFlagsAll, 30,
     0, false, "", 1, 1, 150},
    {"usable manual brightness", kPanelTagLong, "BrightnessManual", 40, true, kItemFlagsAll, 40, 1,
     true, "dark", 1, -10, 255},
    {"other number", kPanelTagLong, "Threshold", 128, true, kItemFlagsAll, 128, 1, true, "dark", 1,
     -10, 255},
    {"rational", kPanelTagRational, "Gamma", 2, true, kItemFlagsAll, 2, 1, true, "dark", 1, -10,
     255},
    {"text setting", kPanelTagAscii, "PageSize", 0, true, kItemFlagsAll, 0, 1, true, "Lettre", 1,
     -10, 255},
    {"automatic brightness, value alone", kPanelTagLong, "Brightness", -3, true, kItemValueOnly, -3,
     0, false, "", 0, 0, 0},
    {"brightness, value alone", kPanelTagLong, "Brightness", 60, true, kItemValueOnly, 60, 1, false,
     "", 0, 0, 0},
    {"no range asked for", kPanelTagLong, "Brightness", 60, true, kItemValueAndText, 60, 1, true,
     "60 %", 0, 0, 0},
};

class RangeItems : public PanelItems, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeItems, SliderCarriesItsValueTextStateAndRange) {
    const RangeCase& range = GetParam();
    // ContrastBack runs with image type 2 and the other rows with 1. That is why the same value 5
    // is sent as 5 and enabled for ContrastBack, but as 0, disabled and "Automatique" for
    // Contrast.
    driver_.imageType = range.name == std::string("ContrastBack") ? 2 : 1;
    driver_.properties = {{1102, 0}, {1202, 1}, {4000, 200}, {4100, 150}};
    FakePanelTag tag(range.type, range.name, range.value);
    tag.available = range.available;
    tag.text = "Letter";
    tag.valueText = std::to_string(range.value) + " %";
    tag.choices = {{"dark", 0}, {"light", 1}};
    tag.rangeMinimum = -10;
    tag.rangeMaximum = 255;

    EXPECT_EQ(panel_->SendRangeItem(tag, 1004, range.flags, 0, TRUE), 0);
    const RecordedItem item = SentItem();
    EXPECT_EQ(item.value, range.sentValue);
    EXPECT_EQ(item.enabled, range.enabled);
    EXPECT_EQ(item.hasText, range.hasText);
    EXPECT_EQ(item.text, range.text);
    // The extension is expected even in rows that ask for no range; there dwHasRange, lMinimum and
    // lMaximum are 0 while dwSize stays 28.
    ASSERT_TRUE(item.hasExtension);
    EXPECT_EQ(item.range.dwSize, 28u);
    EXPECT_EQ(item.range.dwHasRange, range.hasRange);
    EXPECT_EQ(item.range.lMinimum, range.minimum);
    EXPECT_EQ(item.range.lMaximum, range.maximum);
}

// GoogleTest finds this overload through the namespace of RangeCase and uses it to show a failing
// parameter by its title instead of as raw bytes.
void PrintTo(const RangeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

INSTANTIATE_TEST_SUITE_P(Sliders, RangeItems, ::testing::ValuesIn(kRangeCases),
                         tovex::test::TitleName());

TEST_F(PanelItems, ListOfFiveChoicesIs348BytesWithTextsCutTo63) {
    const std::string longText(70, 'x');
    FakePanelTag tag(kPanelTagLong, "XResolution", 300);
    tag.choices = {{longText, 100}, {"150", 150}, {"200", 200}, {"300", 300}, {"600", 600}};
    // 348 is 8 + 5 * 68, where 68 is room for 63 characters, a terminator and a 4-byte LONG. The
    // 70-character text has to be cut to fit that, and the value 100 next to it must survive.
    EXPECT_EQ(PanelChoiceList(tag).Size(), 348u);

    EXPECT_EQ(panel_->SendListItem(tag, 1008, kItemFlagsAll, 5, TRUE), 0);
    const RecordedItem item = SentItem();
    EXPECT_EQ(item.value, 300);
    // For a number the value 300 already tells which choice is current, so no text goes along even
    // with kItemFlagsAll.
    EXPECT_FALSE(item.hasText);
    EXPECT_EQ(item.callerData, 5u);
    EXPECT_EQ(item.listCount, 5u);
    EXPECT_EQ(item.listMarker, 1u);
    const std::vector<std::pair<std::string, LONG>> expected = {
        {std::string(63, 'x'), 100}, {"150", 150}, {"200", 200}, {"300", 300}, {"600", 600}};
    EXPECT_EQ(item.choices, expected);
}

TEST_F(PanelItems, TextListCarriesIndexesAndTheTranslatedCurrentText) {
    FakePanelTag tag(kPanelTagAscii, "PageSize", 0);
    tag.text = "Letter";
    // The choices of a text setting all hold 0 here, so the 0, 1, 2 expected below can come only
    // from their positions. The list keeps "Letter" untranslated; the current text alone becomes
    // "Lettre", and the item's value stays 0 although "Letter" is at index 1.
    tag.choices = {{"A4", 0}, {"Letter", 0}, {"Legal", 0}};
    EXPECT_EQ(panel_->SendListItem(tag, 1007, kItemFlagsAll, 0, TRUE), 0);
    const RecordedItem item = SentItem();
    EXPECT_EQ(item.value, 0);
    EXPECT_EQ(item.text, "Lettre");
    const std::vector<std::pair<std::string, LONG>> expected = {
        {"A4", 0}, {"Letter", 1}, {"Legal", 2}};
    EXPECT_EQ(item.choices, expected);

    // Without the list bit, no list.
    EXPECT_EQ(panel_->SendListItem(tag, 1007, kItemValueAndText, 0, TRUE), 0);
    EXPECT_FALSE(SentItem().hasExtension);
}

TEST_F(PanelItems, ReadBackSkipsAppliesAndStopsAtTheEnd) {
    ASSERT_NE(panel_->CreatePanel(nullptr, 0), nullptr);
    testing_->ClearRecord();
    testing_->ScriptItems({{kPanelResultSkipItem, 0, 0, ""},
                           {0, 1006, 2, "Duplex"},
                           {kPanelResultNoMoreItems, 0, 0, ""}});
    EXPECT_EQ(panel_->ReceiveAllSettings(), 0);
    ASSERT_EQ(panel_->received.size(), 1u);
    EXPECT_EQ(panel_->received[0].dwItemId, 1006u);
    EXPECT_EQ(panel_->received[0].lValue, 2);
    EXPECT_EQ(panel_->receivedTexts[0], "Duplex");
    // One entry per item applied: the flag has to be up while the panel takes the item in, and
    // down again once the loop is over.
    EXPECT_EQ(panel_->receivingDuringReceive, std::vector<bool>{true});
    EXPECT_FALSE(panel_->IsReceivingSettings());
    std::vector<WPARAM> requests;
    for (const auto& notice : NoticesOf(testing_, kNoticeNextItem)) {
        requests.push_back(notice.wParam);
    }
    // The first request carries 0 and the later ones 1. There are three because the skipped item
    // and the end marker each cost a request as well.
    EXPECT_EQ(requests, (std::vector<WPARAM>{0, 1, 1}));
}

TEST_F(PanelItems, ReadBackStopsAtTheFirstErrorKeepingWhatWasApplied) {
    ASSERT_NE(panel_->CreatePanel(nullptr, 0), nullptr);
    testing_->ScriptItems({{0, 1004, 10, ""}, {-4500, 0, 0, ""}, {0, 1005, 20, ""}});
    // The library's error is handed on as the result, unlike the end marker, which becomes 0. Item
    // 1005 waits behind the error and must not be applied.
    EXPECT_EQ(panel_->ReceiveAllSettings(), -4500);
    ASSERT_EQ(panel_->received.size(), 1u);
    EXPECT_EQ(panel_->received[0].dwItemId, 1004u);
}

TEST_F(PanelItems, ReadBackClearsItsFlagWhenApplyingThrows) {
    ASSERT_NE(panel_->CreatePanel(nullptr, 0), nullptr);
    testing_->ScriptItems({{0, 1004, 10, ""}});
    // Makes applying the item throw a LONG out of the loop. The flag must be cleared on that way
    // out too, or the panel would go on reporting that it is receiving.
    panel_->receiveError = -4501;
    EXPECT_THROW(panel_->ReceiveAllSettings(), LONG);
    EXPECT_FALSE(panel_->IsReceivingSettings());
}

TEST_F(PanelItems, ReadBackNeedsAWindowAndReadBackFlags) {
    testing_->ScriptItems({{0, 1004, 10, ""}});
    // No window exists yet. The result is 0, the same as for a completed read-back, so the empty
    // notices at the end are what prove that nothing was asked for.
    EXPECT_EQ(panel_->ReceiveAllSettings(), 0);
    ASSERT_NE(panel_->CreatePanel(nullptr, 0), nullptr);
    // SetFlags is given one flag at a time, so each has to prevent the read-back by itself even
    // though the window now exists.
    for (DWORD flags : {kPanelNoReadBack, kPanelWithoutWindow}) {
        panel_->SetFlags(flags);
        EXPECT_EQ(panel_->ReceiveAllSettings(), 0);
    }
    EXPECT_TRUE(NoticesOf(testing_, kNoticeNextItem).empty());
    EXPECT_TRUE(panel_->received.empty());
}

}  // namespace
