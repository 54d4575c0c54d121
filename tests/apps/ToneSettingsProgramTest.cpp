// What a person sees of the image format and the brightness through the host program on the
// maker's driver (model "Varkon Tovex" on the simulated connection): the components a mode
// gives, the photometric the application is told (the scanner's own goes to the scan side
// only), and a brightness the image type does not offer refused with the range it offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakerDriverMachine.h"

namespace {

class ToneSettingsProgram : public tovex::test::MakerDriverMachine {};

TEST_F(ToneSettingsProgram, AModeGivesItsComponents) {
    const auto colour =
        Run({"--mode", "colour", "get", "SamplesPerPixel", "BitsPerSample", "PhotoMetric"});
    ASSERT_EQ(colour.exitCode, 0) << colour.errors;
    EXPECT_EQ(colour.output, "SamplesPerPixel = 3\nBitsPerSample = 8\nPhotoMetric = 2\n");

    const auto grey =
        Run({"--mode", "grey", "get", "SamplesPerPixel", "BitsPerSample", "PhotoMetric"});
    ASSERT_EQ(grey.exitCode, 0) << grey.errors;
    EXPECT_EQ(grey.output, "SamplesPerPixel = 1\nBitsPerSample = 8\nPhotoMetric = 0\n");
}

// Grey offers no automatic brightness: -3 is refused with what is offered.
TEST_F(ToneSettingsProgram, GreyRefusesAutomaticBrightness) {
    const auto refused = Run({"--mode", "grey", "set", "Brightness=-3"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find("-3 is not one of its choices (range -2 .. 255 step 1)"),
              std::string::npos)
        << refused.errors;

    // On this model the automatic brightness of a bitonal image is its text enhancement, so the
    // application then reads the text enhancement's brightness.
    const auto taken = Run({"--mode", "bitonal", "--set", "Brightness=-3", "get",
                            "FilterTextEnhancedEx", "Brightness"});
    ASSERT_EQ(taken.exitCode, 0) << taken.errors;
    EXPECT_EQ(taken.output, "FilterTextEnhancedEx = 1\nBrightness = 128\n");
}

// Under a custom gamma the manual brightness is withheld: a set is refused with the one choice.
TEST_F(ToneSettingsProgram, ACustomGammaRefusesAManualBrightness) {
    const auto refused = Run({"--mode", "grey", "--set", "0x050F=1", "set", "Brightness=100"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find("100 is not one of its choices (list 128)"), std::string::npos)
        << refused.errors;
    // A bitonal image keeps its automatic brightness.
    const auto bitonal = Run({"--mode", "bitonal", "--set", "0x050F=1", "set", "Brightness=100"});
    EXPECT_NE(bitonal.exitCode, 0);
    EXPECT_NE(bitonal.errors.find("100 is not one of its choices (list -3)"), std::string::npos)
        << bitonal.errors;
}

// The combined scan mode is listed with this model's six values, as numbers.
TEST_F(ToneSettingsProgram, TheListShowsTheCombinedScanModesChoices) {
    const auto listed = Run({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    const size_t line = listed.output.find("ModeEx");
    ASSERT_NE(line, std::string::npos) << listed.output;
    const std::string entry = listed.output.substr(line, listed.output.find('\n', line) - line);
    EXPECT_NE(entry.find("1114112      choices: list 1114112, 1114128, 1118208, 1122304, "
                         "1572864, 3670016"),
              std::string::npos)
        << entry;
}

}  // namespace
