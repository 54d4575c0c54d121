// What a person sees of the page sizes, the resolutions and the page-size tags through the host
// program on the maker's driver (model "Varkon Tovex" on the simulated connection): the sizes
// offered by name with automatic size detection beside them, the area a chosen size gives, the
// two resolutions kept equal and 1200 dpi refused, and the default size one run keeps in force
// in the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakerDriverMachine.h"

namespace {

class PageSizeSettingsProgram : public tovex::test::MakerDriverMachine {};

TEST_F(PageSizeSettingsProgram, ListShowsThePageSizesByName) {
    const auto listed = Run({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    for (const char* text :
         {"0x050E PageSize", "0x0849 PageSizeEx", "\"A4 - 210 x 297 mm\"",
          "\"Letter - 8.5 x 11 in\"", "\"Scanner's Maximum\"",
          "\"Business Card (Europe and US) - 51 x 89 mm\"",
          "\"Business Card (Japan) - 55 x 91 mm\"", "\"Auto-detection\"", "0x0713 BorderMode",
          "0x0727 TagSpreadSize", "0x0874 PageSizeLegal", "0x0875 PageSizeRotated"}) {
        EXPECT_NE(listed.output.find(text), std::string::npos) << text << "\n" << listed.output;
    }
}

TEST_F(PageSizeSettingsProgram, ASizeGivesTheAreaAtTheResolution) {
    const auto read =
        Run({"--set", "PageSize=A5 - 148 x 210 mm", "get", "ImageWidth", "ImageLength"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_NE(read.output.find("ImageWidth = 1748\nImageLength = 2480\n"), std::string::npos)
        << read.output;
}

TEST_F(PageSizeSettingsProgram, TheResolutionsStayEqualAnd1200IsRefused) {
    const auto set = Run({"--set", "XResolution=400", "get", "YResolution"});
    ASSERT_EQ(set.exitCode, 0) << set.errors;
    EXPECT_NE(set.output.find("YResolution = 400\n"), std::string::npos) << set.output;
    const auto refused = Run({"set", "YResolution=1200"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find(
                  "1200 is not one of its choices (list 100, 150, 200, 240, 300, 400, 600)"),
              std::string::npos)
        << refused.errors;
}

// The default page size is kept in the settings file: the size one run makes the default is the
// page size the next run starts with.
TEST_F(PageSizeSettingsProgram, TheDefaultSizeOfOneRunIsThePageSizeOfTheNext) {
    const auto set = Run({"set", "DefaultPageSize=Legal - 8.5 x 14 in"});
    ASSERT_EQ(set.exitCode, 0) << set.errors;
    const auto read = Run({"get", "PageSize", "PageSizeLegal", "DefaultPageSize"});
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_EQ(read.output,
              "PageSize = \"Legal - 8.5 x 14 in\"\nPageSizeLegal = 1\n"
              "DefaultPageSize = \"Legal - 8.5 x 14 in\"\n");
}

}  // namespace
