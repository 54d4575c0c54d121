// Error texts: plain and packed codes, the extended-text rule, the bounded composition of the
// text, and the error box that shows nothing for a success code.
#include <cstring>
#include <string>

#include "driverbase/ErrorReporting.h"
#include "FrameworkTestSupport.h"
#include "tovex/ui_testing.h"

namespace {

using ErrorText = FreshRoot;

TEST_F(ErrorText, PlainAndPackedCodesGiveTheIsisCode) {
    FixtureDriver driver;
    const struct {
        SDKDriverBaseC* driver;
        DWORD code;
        LONG result;
        const char* text;
    } cases[] = {
        {nullptr, 0xFFFFEE6Cu, -4500, "Not enough memory. (-4500)"},
        {&driver, 0xFFFFEE6Cu, -4500, "Not enough memory. (-4500)"},
        // Packed: the run-time has no extended text for 0xFF800005, so none is shown.
        {&driver, 0xEE6C0005u, -4500, "Not enough memory. (-4500)"},
        {nullptr, 0xEECF0007u, -4401, "No page was found in the feeder. (-4401)"},
    };
    for (const auto& c : cases) {
        char text[256] = {};
        EXPECT_EQ(SDKGetErrorText(c.driver, static_cast<LONG>(c.code), text, sizeof text, 0),
                  c.result);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(ErrorText, SuccessCodesWriteNothing) {
    char text[16] = "kept";
    EXPECT_EQ(SDKGetErrorText(nullptr, 0, text, sizeof text, 0), 0);
    EXPECT_EQ(SDKGetErrorText(nullptr, 25, text, sizeof text, 0), 0);
    EXPECT_STREQ(text, "kept");
}

TEST_F(ErrorText, TheComposedTextStaysInsideTheBuffer) {
    char text[24];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(SDKGetErrorText(nullptr, -4619, text, 10, 0), -4619);
    EXPECT_EQ(std::strlen(text), 9u);
    EXPECT_EQ(text[10], '#');
}

TEST_F(ErrorText, ErrorBoxShowsTheTextOnlyForFailures) {
    tovex::platform::ResetUserInterface();
    EXPECT_EQ(SDKShowError(nullptr, 0), 0);
    EXPECT_TRUE(tovex::platform::MessageBoxesShown().empty());
    EXPECT_EQ(SDKShowError(nullptr, PIX_ERR_CANCEL), PIX_ERR_CANCEL);
    const auto boxes = tovex::platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Scanner Error");
    EXPECT_EQ(boxes[0].text, "User cancelled operation. (-4526)");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

}  // namespace
