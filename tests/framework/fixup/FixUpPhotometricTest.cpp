// The photometric fix-up: which windows are inverted, which tag value follows, and the inversion.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpPhotometric.h"

namespace {

TEST(FixUpPhotometric, DecisionByImageTags) {
    const struct {
        LONG compression, photometric, samplesPerPixel;
        bool invert;
        LONG result;
        bool announce;
    } cases[] = {
        {1, 1, 1, true, 0, true},    // black-is-zero bitonal or grey: inverted, announced
        {1, 0, 1, false, 0, false},  // already white-is-zero: untouched
        {1, 0, 3, true, 2, true},    // inverted colour becomes RGB
        {1, 2, 3, false, 2, true},   // RGB stays, still announced
        {6, 1, 1, false, 1, false},  // compressed data keeps its sense
        {4, 0, 1, false, 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.compression << "/" << test.photometric << "/" << test.samplesPerPixel);
        const auto decision =
            FixUpPhotometricDecide(test.compression, test.photometric, test.samplesPerPixel);
        EXPECT_EQ(decision.invert, test.invert);
        EXPECT_EQ(decision.photometric, test.result);
        EXPECT_EQ(decision.announce, test.announce);
    }
}

TEST(FixUpPhotometric, InvertsEveryByte) {
    std::vector<BYTE> data = {0x00, 0xFF, 0x0F, 0xA5};
    FixUpPhotometricInvert(data);
    EXPECT_EQ(data, (std::vector<BYTE>{0xFF, 0x00, 0xF0, 0x5A}));
}

}  // namespace
