// The resolutions a driver offers through its XResolution and YResolution settings: both ask the
// driver's resolution choice, so the Tovex's seven resolutions reach the tags, a driver class
// without its own list offers its capability table's group, the vertical resolution always
// offers the horizontal one's choice (the log telling a model whose vertical resolution does not
// follow the horizontal one), and the application's exclusions of XResolution apply to both.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "SettingsFile.h"
#include "runtime/ModuleBaseName.h"
#include "support/ParameterNames.h"

namespace {

// A choice in words: "list 100 150 ... default 300" or "range 50..600 step 1 default 300".
std::string Described(SDKTagBaseC& tag) {
    SDKChoicePtrC choice = tag.GetChoice();
    const auto whole = [](const SDKRatC& value) { return std::to_string(value.ToLong()); };
    std::string text;
    if (choice->IsRange() && (choice->GetFlags() & SDKChoiceFlagRange) != 0) {
        text = "range " + whole(choice->GetRational(-1)) + ".." + whole(choice->GetRational(-2)) +
               " step " + whole(choice->GetRational(-3));
    } else {
        text = "list";
        for (LONG entry = 0; entry < choice->GetCount(); ++entry)
            text += " " + whole(choice->GetRational(entry));
    }
    return text + " default " + whole(choice->GetRationalDefault(0));
}

enum class Driver { Model, TestDriver };

struct ChoiceCase {
    const char* title;
    Driver driver;
    std::vector<SDKCapabilityPair> overrides;  // the test driver's table before TestModel's
    std::optional<LONG> excluded;              // a resolution the application excludes
    const char* offered;                       // by both tags
    bool assertionLogged;
};

void PrintTo(const ChoiceCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ResolutionChoices : public ModelTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The test driver's groups: X 50..600 (default 300) unless a case narrows the first group; the
// vertical kind 0 (its own group 50..600) unless a case makes it 2 (follows the horizontal).
constexpr SDKCapabilityPair FollowsHorizontal[] = {{8000, 2}, {9000, 2}, {10000, 2}};

const std::vector<ChoiceCase> ChoiceCases = {
    {"the model offers its seven resolutions",
     Driver::Model,
     {},
     std::nullopt,
     "list 100 150 200 240 300 400 600 default 300",
     false},
    {"the model without what the application excludes",
     Driver::Model,
     {},
     200,
     "list 100 150 240 300 400 600 default 300",
     false},
    {"the test driver offers its table's group",
     Driver::TestDriver,
     {std::begin(FollowsHorizontal), std::end(FollowsHorizontal)},
     std::nullopt,
     "range 50..600 step 1 default 300",
     false},
    {"the test driver's narrower group reaches both tags",
     Driver::TestDriver,
     {{5000, 0}, {5001, 75}, {5002, 400}, {5003, 1}, {5004, 200}, {8000, 2}, {9000, 2}, {10000, 2}},
     std::nullopt,
     "range 75..400 step 1 default 200",
     false},
    {"a vertical group of its own is logged and the horizontal offered",
     Driver::TestDriver,
     {{5000, 0},
      {5001, 75},
      {5002, 400},
      {5003, 1},
      {5004, 200},
      {8000, 0},
      {8001, 100},
      {8002, 300},
      {8003, 1},
      {8004, 100}},
     std::nullopt,
     "range 75..400 step 1 default 200",
     true},
};

TEST_P(ResolutionChoices, BothTagsOfferTheDriversResolutionChoice) {
    const ChoiceCase& entry = GetParam();
    SDK_DRIVERC* started = nullptr;
    if (entry.driver == Driver::Model) {
        started = &StartVob();
    } else {
        // The maker's test model on the simulated connection.
        char section[MAX_PATH + 1] = {};
        SDKGetModuleBaseName(section, sizeof section);
        ASSERT_TRUE(SDKWriteProfileString(section, "Model", "Test Scanner"));
        UseConnection("None");
        started = &Start(TestModel(entry.overrides));
    }
    if (entry.excluded)
        started->XResolution.AddExcludedChoice(SDKRatC(*entry.excluded, 1));
    TraceOn();
    EXPECT_EQ(Described(started->XResolution), entry.offered);
    EXPECT_EQ(Described(started->YResolution), entry.offered);
    EXPECT_EQ(LogLinesWith("assertion failed: YResolution").size(),
              entry.assertionLogged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolutionChoices, ::testing::ValuesIn(ChoiceCases),
                         tovex::test::TitleName());

}  // namespace
