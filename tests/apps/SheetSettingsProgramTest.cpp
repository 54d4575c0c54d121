// What a person sees of the counters, the feeder alignment and the detection switches through
// the host program on the maker's driver (model "Varkon Tovex" on the simulated connection):
// the numbered tags read and set by their ISIS numbers, and a value the driver does not offer
// refused with the choices it offers, nothing changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakerDriverMachine.h"

namespace {

class SheetSettingsProgram : public tovex::test::MakerDriverMachine {};

TEST_F(SheetSettingsProgram, CountersAlignmentAndSwitchesByNumber) {
    const auto read = Run({"get", "0x0725", "0x0726", "0x085F", "0x0735"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(read.output, "0x0725 = 0\n0x0726 = 0\n0x085F = 2\n0x0735 = 0\n");

    const auto set = Run({"set", "0x14C7=1", "0x0725=100"});
    ASSERT_EQ(set.exitCode, 0) << set.errors;
    EXPECT_NE(set.output.find("0x14C7 = 1"), std::string::npos) << set.output;
    EXPECT_NE(set.output.find("0x0725 = 100"), std::string::npos) << set.output;

    // The staple detection is not offered: only its 0.
    const auto refused = Run({"set", "0x0735=1"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.errors.find(
                  "cannot set DetectStaple (0x0735): 1 is not one of its choices (list 0)"),
              std::string::npos)
        << refused.errors;

    const auto listed = Run({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    for (const char* tag :
         {"0x0725 TagScannedPageCount", "0x0726 TagFeedCount", "0x085F FeederAlignment",
          "0x0733 DuplexOrientation", "0x14C6 DetectDoubleFeedThickness",
          "0x14C7 DetectDoubleFeedLength", "0x0734 DetectDoubleFeedUltrasonic",
          "0x0735 DetectStaple", "0x14D9 VerifyCount"}) {
        EXPECT_NE(listed.output.find(tag), std::string::npos) << tag << "\n" << listed.output;
    }
}

}  // namespace
