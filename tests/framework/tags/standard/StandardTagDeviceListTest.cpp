// The device list and its neighbours: the list stays deferred (any text, no device touched)
// until the application asks for it, then walks the connections and probes each for the models
// the driver serves, falls back to every model and to "No Devices Found", holds at most 25
// entries of at most 127 characters, and keeps its selection in the settings file; Rescan walks
// again; the manual-feed time-out, the batch-separator texts and the fixed session tags.
#include "tags/standard/StandardTagTestSupport.h"

namespace {

using StandardDeviceList = StandardTagTest;

TEST_F(StandardDeviceList, DeferredUntilAskedThenListedFromOneWalk) {
    StandardTagDriver& scanner = Start(TestModel());
    EXPECT_TRUE(scanner.config1.IsDeferred());
    EXPECT_EQ(scanner.config1.GetChoice()->GetFlags(), SDKChoiceFlagAny);
    EXPECT_EQ(scanner.walks, 0);
    scanner.probes.clear();
    scanner.config1.LeaveDeferred();
    SDKChoicePtrC devices = scanner.config1.GetChoice();
    ASSERT_EQ(devices->GetFlags(), SDKChoiceFlagList);
    ASSERT_EQ(devices->GetCount(), 1);
    EXPECT_STREQ(devices->GetAscii(0), "Test Scanner on None");
    EXPECT_EQ(devices->FindAscii("Test Scanner on None", nullptr), 150);
    EXPECT_STREQ(scanner.config1.GetChoiceText(0, 0), "Test Scanner on None");
    scanner.config1.GetChoice();
    EXPECT_EQ(scanner.walks, 1);
    // A simulated connection is listed without a probe.
    EXPECT_TRUE(scanner.probes.empty());
    // Rescan makes the next request walk again; its own value stays 0.
    scanner.rescan.SetLong(0, 1);
    EXPECT_EQ(scanner.resets, 1);
    EXPECT_EQ(scanner.rescan.GetLong(0), 0);
    scanner.config1.GetChoice();
    EXPECT_EQ(scanner.walks, 2);
    scanner.rescan.SetLong(0, 0);
    scanner.config1.GetChoice();
    EXPECT_EQ(scanner.walks, 2);
}

TEST_F(StandardDeviceList, AnApplicationsRequestForTheListLeavesTheDeferredState) {
    StandardTagDriver& scanner = Start(TestModel());
    ASSERT_TRUE(scanner.config1.IsDeferred());
    WORD count = 0;
    ASSERT_EQ(scanner.HandleMessage(nullptr, PIX_CHOICE_GET_COUNT, SDKTagConfig_1C::TagId,
                                    reinterpret_cast<LONG_PTR>(&count)),
              0);
    EXPECT_FALSE(scanner.config1.IsDeferred());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(scanner.walks, 1);
}

TEST_F(StandardDeviceList, AFailedConfigurationCheckMakesTheListStale) {
    StandardTagDriver& scanner = Start(TestModel());
    scanner.config1.LeaveDeferred();
    scanner.config1.GetChoice();
    ASSERT_TRUE(scanner.config1.IsListed());
    // The configured scanner no longer answers: the check fails and the list is built anew.
    scanner.answers = [](LONG, const std::string&) { return false; };
    ExpectIsisFailure(-4536, [&] { scanner.CheckConfiguration(); });
    EXPECT_FALSE(scanner.config1.IsListed());
    EXPECT_FALSE(scanner.config1.IsDeferred());
}

TEST_F(StandardDeviceList, ProbesEachModelAndFallsBackToEveryModel) {
    static const char* const inquiry = "5343414E";
    modelStrings = {{150, ModelName}, {151, "Other Scanner"}, {0, nullptr}};
    StandardTagDriver& scanner = Start(TestModel({{12001 | CapabilityText, TextValue(inquiry)}}));
    scanner.probes.clear();
    scanner.connections = {"STI - 0001", "STI - 0002", "Network - office", "Citrix"};
    // Only "Other Scanner" answers, on the second device.
    scanner.answers = [](LONG model, const std::string& connection) {
        return model == 151 && connection == "STI - 0002";
    };
    scanner.config1.LeaveDeferred();
    const std::vector<std::string> entries = ChoiceTexts(scanner.config1);
    // The wanted model (ScannerID: "Test Scanner") answers on no device but is listed on the
    // unprobed connections; the second walk is not needed.
    EXPECT_EQ(entries, (std::vector<std::string>{"Test Scanner on Network - office",
                                                 "Test Scanner on Citrix"}));
    EXPECT_EQ(scanner.walks, 1);
    // Each device was probed for the wanted model with the bytes its section names.
    const std::vector<std::pair<LONG, std::string>> wantedProbes = {{150, inquiry}, {150, inquiry}};
    EXPECT_EQ(scanner.probes, wantedProbes);
    // Without unprobed connections the first walk finds nothing and the second lists every
    // model that answers.
    scanner.connections = {"STI - 0001", "STI - 0002"};
    scanner.config1.MakeStale();
    EXPECT_EQ(ChoiceTexts(scanner.config1),
              std::vector<std::string>{"Other Scanner on STI - 0002"});
    EXPECT_EQ(scanner.walks, 3);
    EXPECT_EQ(scanner.CapabilitySection(), 150);
    // Nothing anywhere: the one translated entry "No Devices Found".
    scanner.answers = [](LONG, const std::string&) { return false; };
    scanner.config1.MakeStale();
    EXPECT_EQ(ChoiceTexts(scanner.config1), std::vector<std::string>{"No Devices Found"});
    EXPECT_EQ(scanner.config1.GetChoice()->FindAscii("No Devices Found", nullptr), 0);
    EXPECT_FALSE(scanner.IsEnumerating());
}

TEST_F(StandardDeviceList, AFailingWalkPutsTheDriversFlagsBackAndWalksAgainNextTime) {
    StandardTagDriver& scanner = Start(TestModel());
    scanner.connections = {"STI - 0001"};
    scanner.answers = [](LONG, const std::string&) -> bool { throw LONG{-4437}; };
    const bool simulated = scanner.IsSimulated();
    const LONG model = scanner.CapabilitySection();
    scanner.config1.LeaveDeferred();
    ExpectIsisFailure(-4437, [&] { scanner.config1.GetChoice(); });
    EXPECT_EQ(scanner.IsSimulated(), simulated);
    EXPECT_EQ(scanner.CapabilitySection(), model);
    EXPECT_FALSE(scanner.IsEnumerating());
    EXPECT_FALSE(scanner.config1.IsListed());
    scanner.answers = nullptr;
    EXPECT_EQ(ChoiceTexts(scanner.config1), std::vector<std::string>{"Test Scanner on STI - 0001"});
}

TEST_F(StandardDeviceList, TheSelectedModelGivesTheDefaultPageSizesTheirList) {
    static const char* const card = "Card,3 1/2,2";
    modelStrings = {{150, ModelName}, {151, "Other Scanner"}, {0, nullptr}};
    StandardTagDriver& scanner = Start(TestModel(), {{3000 | CapabilityText, TextValue(card)},
                                                     {3001 | CapabilityText, TextValue(card)}});
    // Every model is listed (as while the driver asks for a configuration).
    scanner.config1.SetAllModels(true);
    scanner.config1.LeaveDeferred();
    EXPECT_EQ(ChoiceTexts(scanner.config1),
              (std::vector<std::string>{"Test Scanner on None", "Other Scanner on None"}));
    scanner.config1.SetAscii("Other Scanner on None");
    SDKChoicePtrC pageSizes = scanner.defaultPageSize.GetChoice();
    EXPECT_EQ(scanner.CapabilitySection(), 151);
    ASSERT_EQ(pageSizes->GetCount(), 2);
    EXPECT_STREQ(pageSizes->GetAscii(0), "Card");
    EXPECT_STREQ(pageSizes->GetAsciiDefault(), "Card");
    // A selection that names no listed device selects no model's section.
    scanner.config1.SetAscii("Unknown on None");
    EXPECT_EQ(scanner.defaultPageSize.GetChoice()->GetCount(), 2);
    EXPECT_EQ(scanner.CapabilitySection(), 0);
}

TEST_F(StandardDeviceList, String131NamesTheFirstModelWhen150IsMissing) {
    modelStrings = {{131, "Fallback Scanner"}, {0, nullptr}};
    WriteSetting(DriverSection().c_str(), "Model", "Fallback Scanner");
    StandardTagDriver scanner(TestModel());
    SDKSetDriverStrings(modelStrings.data());
    scanner.NewDriver();
    scanner.config1.LeaveDeferred();
    SDKChoicePtrC devices = scanner.config1.GetChoice();
    ASSERT_EQ(devices->GetCount(), 1);
    EXPECT_STREQ(devices->GetAscii(0), "Fallback Scanner on None");
    EXPECT_EQ(devices->FindAscii("Fallback Scanner on None", nullptr), 150);
}

TEST_F(StandardDeviceList, TheListHoldsAtMost25EntriesOfAtMost127Characters) {
    StandardTagDriver& scanner = Start(TestModel());
    scanner.connections.clear();
    for (int connection = 0; connection < 30; ++connection) {
        scanner.connections.push_back("Network - " + std::string(200, 'a') +
                                      std::to_string(connection));
    }
    scanner.config1.LeaveDeferred();
    SDKChoicePtrC devices = scanner.config1.GetChoice();
    ASSERT_EQ(devices->GetCount(), SDKTagConfig_1C::MaximumEntries);
    for (LONG entry = 0; entry < devices->GetCount(); ++entry) {
        EXPECT_EQ(std::strlen(devices->GetAscii(entry)), SDKTagConfig_1C::MaximumTextLength);
    }
}

TEST_F(StandardDeviceList, TheSelectionIsKeptInTheSettingsFile) {
    StandardTagDriver& scanner = Start(TestModel());
    const struct {
        const char* selection;
        const char* model;
        const char* connection;
    } cases[] = {
        {"Test Scanner on STI - 0002", "Test Scanner", "STI - 0002"},
        // Split at the last " on " that has text after it.
        {"Scanner on desk on STI - 0003", "Scanner on desk", "STI - 0003"},
        // Nothing after the only " on ": nothing is written.
        {"Broken on ", "Scanner on desk", "STI - 0003"},
        // No line of the settings file can be added through the selection.
        {"Bad\r\nModel=X on None\nX", "Bad  Model=X", "None X"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.selection);
        scanner.config1.SetAscii(test.selection);
        EXPECT_STREQ(scanner.config1.GetAscii(), test.selection);
        EXPECT_EQ(ReadSetting("Model"), test.model);
        EXPECT_EQ(ReadSetting("Connection"), test.connection);
    }
    scanner.config1.SetAscii("No Devices Found");
    EXPECT_EQ(ReadSetting("Connection"), "");
    // The default is the stored selection.
    WriteSetting(DriverSection().c_str(), "Model", "Test Scanner");
    WriteSetting(DriverSection().c_str(), "Connection", "None");
    scanner.config1.SetDefault();
    EXPECT_STREQ(scanner.config1.GetAscii(), "Test Scanner on None");
}

TEST_F(StandardDeviceList, WithoutAStoredSelectionTheDefaultIsOnlyTheSeparator) {
    StandardTagDriver scanner(TestModel());
    scanner.NewDriver();
    EXPECT_STREQ(scanner.config1.GetAscii(), " on ");
    EXPECT_EQ(ReadSetting("Model"), "<absent>");
}

TEST_F(StandardDeviceList, ManualTimeoutNeedsTheManualFeedOptions) {
    const struct {
        LONG options;
        WORD id;
        LONG lowest;
        LONG highest;
        LONG disabledValue;
    } cases[] = {
        {0x25, 0, 0, 0, 0},
        {0x11025, 0x06A6, 3, 60, 30},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        StandardTagDriver& scanner = Start(TestModel({{11100, test.options}}));
        EXPECT_EQ(scanner.manualTimeout.GetTagID(), test.id);
        SDKChoicePtrC choice = scanner.manualTimeout.SDKTagManualTimeoutC::GetChoice();
        EXPECT_EQ(choice->GetLong(0xFFFF), test.lowest);
        EXPECT_EQ(choice->GetLong(0xFFFE), test.highest);
        // This driver has no ManualFeed tag: the time-out stays disabled.
        EXPECT_FALSE(scanner.manualTimeout.IsEnabled());
        EXPECT_EQ(scanner.manualTimeout.GetLong(0), test.disabledValue);
    }
}

TEST_F(StandardDeviceList, BatchSeparatorModesHaveTexts) {
    StandardTagDriver& scanner = Start(TestModel());
    class AllModes : public SDKTagDetectJobSepC {
    public:
        SDKChoicePtrC GetChoice() override { return RangeOf(0, 7, 1, 0); }
    } modes;
    modes.SetDriver(&scanner);
    const std::vector<std::string> texts = ChoiceTexts(modes);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Off", "Scan Separator", "Eject Separator",
                         "Scan Separator & Stop Scanning", "Eject Separator & Stop Scanning",
                         "Eject on Scanning", "Eject on Scanning & Stop Scanning", "Bad Value"}));
    EXPECT_EQ(ChoiceValues(scanner.detectJobSep), std::vector<LONG>{0});
}

TEST_F(StandardDeviceList, SessionTagsOfferTheModelsFacts) {
    Translate("Select Device", "Gerät wählen");
    StandardTagDriver& scanner = Start(TestModel({{11100, 0x25}, {11101, 120}}));
    const struct {
        SDKTagBaseC* tag;
        WORD id;
        bool saved;
        std::vector<LONG> values;
    } cases[] = {
        {&scanner.feeder, 0x0503, false, {0x210003}},
        {&scanner.maxPages, 0x0504, false, {120}},
        {&scanner.bufsize, 0x0507, false, {8192}},
        {&scanner.bell, 0x0508, false, {0}},
        {&scanner.maxTime, 0x0505, false, {10}},
        {&scanner.disableTimer, 0x1600, false, {0, 1}},
        {&scanner.extendedDialog, 0x0690, false, {0}},
        {&scanner.moreSettings, 0x0512, false, {1}},
        {&scanner.units, 0x0128, true, {0, 1, 2, 3}},
        {&scanner.snapCoords, 0, true, {0, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tag->GetName());
        EXPECT_EQ(test.tag->GetTagID(), test.id);
        EXPECT_EQ(test.tag->IsSaveable(), test.saved);
        EXPECT_EQ(ChoiceValues(*test.tag), test.values);
    }
    SDKChoicePtrC timeouts = scanner.nopageTimeout.GetChoice();
    EXPECT_EQ(timeouts->GetLong(0xFFFE), 32000);
    EXPECT_EQ(scanner.nopageTimeout.GetLong(0), 250);
    // The selection caption is translated on the tag's first choice and kept.
    EXPECT_STREQ(scanner.configurations.GetChoice()->GetAscii(0), "Gerät wählen");
    EXPECT_STREQ(scanner.configurations.GetAscii(), "Gerät wählen");
    // SnapCoords is offered while lengths are not shown in pixels.
    scanner.units.SetLong(0, 0);
    EXPECT_FALSE(scanner.snapCoords.IsEnabled());
    EXPECT_EQ(scanner.snapCoords.GetLong(0), 0);
}

}  // namespace
