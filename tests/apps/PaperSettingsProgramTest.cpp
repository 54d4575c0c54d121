// What a person sees of the paper path, the blank-page skip and the unit, panel and job settings
// through the host program on the maker's driver (model "Varkon Tovex" on the simulated
// connection): the place and option that follow the scan type, values the driver does not offer
// (or offers only disabled) refused with the choices it offers and nothing changed, and the
// listing of the numbered tags with their values and choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakerDriverMachine.h"

namespace {

class PaperSettingsProgram : public tovex::test::MakerDriverMachine {};

TEST_F(PaperSettingsProgram, ThePlaceAndTheAutomaticOptionFollowTheScanType) {
    // One side or both, the feeder is the place; the automatic place's option is off while the
    // feeder is chosen. This model reports no flatbed, so the automatic place (0, offered
    // always) is stored but reads as the feeder, one-sided.
    struct Row {
        const char* set;
        const char* reads;
    };
    for (const Row row : {Row{"ScanType=0", "ScanType = 3"}, Row{"ScanType=3", "ScanType = 3"},
                          Row{"ScanType=4", "ScanType = 4"}}) {
        SCOPED_TRACE(row.set);
        const auto read = Run({"--set", row.set, "get", "ScanType", "0x0881", "0x0785"});
        ASSERT_EQ(read.exitCode, 0) << read.errors;
        EXPECT_EQ(read.output, std::string(row.reads) + "\n0x0881 = 2\n0x0785 = 0\n");
    }
}

TEST_F(PaperSettingsProgram, TheSensitivityLevelIsRefusedWhileBlankSkipIsOff) {
    const auto refused = Run({"set", "0x077D=60"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find("cannot set BlankSkipSliceNew (0x077D): 60 is not one of its "
                                  "choices (list 0)"),
              std::string::npos)
        << refused.errors;
    const auto read = Run({"get", "0x077D", "0x1540"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(read.output, "0x077D = 0\n0x1540 = 0\n");
}

TEST_F(PaperSettingsProgram, ManualFeedingIsRefusedWithTheChoicesOffered) {
    const auto before = Run({"get", "0x1061"});
    ASSERT_EQ(before.exitCode, 0) << before.errors;
    const auto refused = Run({"set", "0x1061=1"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find("cannot set 0x1061: 1 is not one of its choices (list 0, 2, 3)"),
              std::string::npos)
        << refused.errors;
    const auto after = Run({"get", "0x1061"});
    ASSERT_EQ(after.exitCode, 0) << after.errors;
    EXPECT_EQ(after.output, before.output);
}

TEST_F(PaperSettingsProgram, PanelAndJobSettingsByNumber) {
    // The prescan is offered only with the scan panel's window, which no program here has.
    const auto read = Run({"--set", "0x0865=12", "--set", "0x070E=2", "--set", "0x0128=2", "get",
                           "0x0865", "0x070E", "0x070F", "0x0128"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(read.output, "0x0865 = 12\n0x070E = 2\n0x070F = 0\n0x0128 = 2\n");
    const auto refused = Run({"set", "0x070F=1"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find("cannot set TagPreScan (0x070F): 1 is not one of its choices "
                                  "(list 0)"),
              std::string::npos)
        << refused.errors;
    const auto unit = Run({"set", "0x0128=3"});
    EXPECT_NE(unit.exitCode, 0);
    EXPECT_NE(unit.errors.find("3 is not one of its choices (list 0, 1, 2)"), std::string::npos)
        << unit.errors;
}

TEST_F(PaperSettingsProgram, ListShowsTheNumberedTagsWithTheirChoices) {
    const auto listed = Run({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    for (const char* tag : {"0x0514 ScanType",
                            "0x0881 TwainDocumentPlace",
                            "0x0785 FeederAutomaticOption",
                            "0x1061 -",
                            "0x077D BlankSkipSliceNew",
                            "0x1541 BlankSkipSlice",
                            "0x0128 Units",
                            "0x0718 OptionUnit",
                            "0x0848 LastError",
                            "0x070C PanelType",
                            "0x070D PanelMode",
                            "0x070E PrescanMode",
                            "0x070F TagPreScan",
                            "0x0719 ScannerProductInfo",
                            "0x071A ScannerButton",
                            "0x085D DriverIcon16",
                            "0x085E DriverIcon32",
                            "0x0865 JobNumber",
                            "0x0866 JobTitle",
                            "0x0867 CurrentJobNumber",
                            "0x0868 StartButtonColor",
                            "0x0869 PanelStatusText"}) {
        EXPECT_NE(listed.output.find(tag), std::string::npos) << tag << "\n" << listed.output;
    }
}

}  // namespace
