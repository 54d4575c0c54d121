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

    const auto taken = Run({"--mode", "bitonal", "set", "Brightness=-3"});
    ASSERT_EQ(taken.exitCode, 0) << taken.errors;
    EXPECT_NE(taken.output.find("= -3"), std::string::npos) << taken.output;
}

}  // namespace
