// The meanings of the low-level driver's status bytes: each status of the table once, with its
// words beside the number, and a status the table does not hold said to be unknown.
#include <gtest/gtest.h>

#include <set>

#include "LLDStatusText.h"

namespace {

namespace lld = tovex::lld;

TEST(LLDStatusText, EachStatusHasItsMeaningBesideTheNumber) {
    std::set<std::uint8_t> seen;
    for (const lld::LLDStatusMeaning& meaning : lld::kLLDStatusMeanings) {
        EXPECT_TRUE(seen.insert(meaning.status).second) << int{meaning.status};
        EXPECT_NE(std::string(meaning.text), "");
    }
    const struct {
        std::uint8_t status;
        const char* text;
    } cases[] = {
        {lld::LLD_PAPER_JAM, "103 (paper jam)"},
        {lld::LLD_NO_IMAGE_DATA, "173 (no image data came in time)"},
        {lld::LLD_CARRIAGE_HOME_FAILED,
         "179 (the carriage did not reach or leave its home position)"},
        {lld::FB_NO_ERROR, "0 (no error)"},
        {200, "200 (unknown)"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(lld::LLDStatusText(test.status), test.text);
    }
}

}  // namespace
