// The preview, dialog and timer members on the maker's driver: the preview values follow
// PreviewSpeed and the image type, the fixed values read as their one value whatever is set,
// and MaxTime is each driver's own largest wait.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

using PreviewAndDialogTags = MakerDriverTest;

// The model's preview resolution, 100 dpi, for every image type.
std::vector<SDKCapabilityPair> PreviewModel() {
    return TestModel({{1007, 100}, {1107, 100}, {1207, 100}});
}

struct SpeedCase {
    const char* title;
    LONG speed;
    SDKRatC resolution;
    const char* text;
};

void PrintTo(const SpeedCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class PreviewSpeed : public PreviewAndDialogTags,
                     public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PreviewSpeed, SwitchesThePreviewValues) {
    const SpeedCase& test = GetParam();
    TestMakerDriver& d = Start(PreviewModel());
    d.PreviewSpeed.SetLong(0, test.speed);
    EXPECT_EQ(d.PreviewSpeed.GetLong(0), test.speed);
    EXPECT_EQ(d.PreviewResolution.GetRational(0), test.resolution);
    EXPECT_EQ(d.PreviewMode.GetLong(0), 0);
    EXPECT_STREQ(d.PreviewSpeed.GetChoiceText(test.speed, 0), test.text);
}

const SpeedCase kSpeedCases[] = {
    {"normal", 0, SDKRatC(0, 1), "Normal"},
    {"fast", 1, SDKRatC(100, 1), "Fast"},
};

INSTANTIATE_TEST_SUITE_P(Speeds, PreviewSpeed, ::testing::ValuesIn(kSpeedCases),
                         tovex::test::TitleName());

TEST_F(PreviewAndDialogTags, FixedValuesReadAsTheirOneValue) {
    TestMakerDriver& d = Start();
    const struct {
        SDKTagBaseC* tag;
        LONG value;
    } fixed[] = {{&d.Bufsize, 8192}, {&d.Bell, 0}, {&d.MaxTime, 10}};
    for (const auto& entry : fixed) {
        SCOPED_TRACE(entry.tag->GetName());
        entry.tag->SetLong(0, entry.value + 1);
        EXPECT_EQ(entry.tag->GetLong(0), entry.value);
        EXPECT_FALSE(entry.tag->IsSaveable());
    }
    EXPECT_EQ(ChoiceValues(d.UseOldAffects), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(d.UseOldAffects.GetChoice()->GetLongDefault(0), 1);
    EXPECT_TRUE(d.PreviewSpeed.IsSaveable());
    EXPECT_TRUE(d.PreviewMode.IsSaveable());
}

TEST_F(PreviewAndDialogTags, MaxTimeIsEachDriversOwnLargestWait) {
    TestMakerDriver& d = Start();
    EXPECT_EQ(d.MaxTime.GetLong(0), 10);
    // The model's wait (1500 on this model), read at every request: never the first driver's.
    d.m_Caps.m_lMaxTime = 1500;
    EXPECT_EQ(d.MaxTime.GetLong(0), 1500);
    EXPECT_EQ(ChoiceValues(d.MaxTime), (std::vector<LONG>{1500}));
}

}  // namespace
