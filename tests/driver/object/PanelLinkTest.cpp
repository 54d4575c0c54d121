// The driver's answers to the scan panel's caption call-back: a button's caption carries its
// mnemonic as "(Alt+X)" and fits the panel's buffer, and a driver that is not open and started
// answers -4519.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MakerDriverTestSupport.h"
#include "object/PanelButtonCaption.h"
#include "panel/QorPanelInterface.h"

namespace {

struct AltCaptionCase {
    const char* text;
    const char* expected;
};

class AltCaptions : public testing::TestWithParam<AltCaptionCase> {};

TEST_P(AltCaptions, MoveTheMnemonicIntoTheSuffix) {
    EXPECT_EQ(FormatAltCaption(GetParam().text, "(Alt+%s)"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Captions, AltCaptions,
                         testing::Values(AltCaptionCase{"Ba&tch Separation",
                                                        "Batch Separation (Alt+T)"},
                                         AltCaptionCase{"&Brightness :", "Brightness (Alt+B)"},
                                         AltCaptionCase{"Presca&n", "Prescan (Alt+N)"},
                                         AltCaptionCase{"Scan(&S)", "Scan (Alt+S)"},
                                         AltCaptionCase{"Scan (&S):", "Scan (Alt+S)"},
                                         AltCaptionCase{"Save && &Quit", "Save && Quit (Alt+Q)"},
                                         AltCaptionCase{"Start~button", "Start~button"},
                                         AltCaptionCase{"Ends with &", "Ends with &"}));

TEST(AltCaptionFormat, IsFilledByReplacementNeverAsAPrintfFormat) {
    EXPECT_EQ(FormatAltCaption("&Contrast", "%n%d(%s)"), "Contrast %n%d(C)");
}

class PanelLink : public MakerDriverTest {
protected:
    LONG Caption(WPARAM item, char* buffer) {
        return driver->m_PanelLink.ButtonCaption(nullptr, nullptr, item,
                                                 reinterpret_cast<LPARAM>(buffer));
    }
};

TEST_F(PanelLink, AStartedDriverGivesTheCaptionsOfItsButtons) {
    Start();
    char buffer[PanelCaptionBufferSize] = {};
    EXPECT_EQ(Caption(1002, buffer), 0);
    EXPECT_STREQ(buffer, "Batch Separation (Alt+T)");
    EXPECT_EQ(Caption(1006, buffer), 0);
    EXPECT_STREQ(buffer, "Scanning Side (Alt+S)");
    EXPECT_EQ(Caption(1003, buffer), PIX_ERR_SOFTWARE);
    EXPECT_EQ(Caption(1002, nullptr), PIX_ERR_PARAM);
    driver->ApplicationClose();
}

TEST_F(PanelLink, ADriverNotStartedHasNoCaptions) {
    Build().ApplicationOpen();
    char buffer[PanelCaptionBufferSize] = "unchanged";
    EXPECT_EQ(Caption(1000, buffer), kPanelResultNoPanel);
    EXPECT_STREQ(buffer, "unchanged");
    driver->ApplicationClose();
}

}  // namespace
