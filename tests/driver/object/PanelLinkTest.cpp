// The driver's answers to the scan panel's call-backs: a button's caption carries its mnemonic
// as "(Alt+X)" and fits the panel's buffer, and a driver that is not open and started answers
// -4519; a device change restarts only an open and started driver.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <dbt.h>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "object/panel/PanelButtonCaption.h"
#include "QorPanelInterface.h"

namespace {

// Checks the caption formatting twice: first FormatAltCaption alone, from a table of label and
// result, then through the panel link of a whole driver. The link tests take the driver through
// its states, since both ButtonCaption and DeviceChange depend on whether it has been started.
struct AltCaptionCase {
    const char* text;
    const char* expected;
};

class AltCaptions : public testing::TestWithParam<AltCaptionCase> {};

// The marked letter loses its ampersand, is made upper case and replaces %s in the suffix: "Ba&tch
// Separation" gives "Batch Separation (Alt+T)". A closing colon is dropped with the space before
// it, and a mnemonic already in parentheses is replaced rather than repeated. A doubled ampersand
// is literal and stays doubled; text without a mnemonic, or with a lone ampersand at its end,
// comes back unchanged.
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

// Only %s is replaced. Passed to printf, %n would write through an argument that does not exist,
// so the other specifiers must come out as plain text.
TEST(AltCaptionFormat, IsFilledByReplacementNeverAsAPrintfFormat) {
    EXPECT_EQ(FormatAltCaption("&Contrast", "%n%d(%s)"), "Contrast %n%d(C)");
}

class PanelLink : public MakerDriverTest {
protected:
    // Hands the buffer over as an LPARAM, the form the call-back takes, and returns its result
    // code.
    LONG Caption(WPARAM item, char* buffer) {
        return driver->m_Panel.m_PanelLink.ButtonCaption(nullptr, nullptr, item,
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
    // An item without a caption and a null buffer fail with different codes.
    EXPECT_EQ(Caption(1003, buffer), PIX_ERR_SOFTWARE);
    EXPECT_EQ(Caption(1002, nullptr), PIX_ERR_PARAM);
    driver->ApplicationClose();
}

TEST_F(PanelLink, ADriverNotStartedHasNoCaptions) {
    Build().ApplicationOpen();
    // The preset text shows that a refused call leaves the buffer alone.
    char buffer[PanelCaptionBufferSize] = "unchanged";
    EXPECT_EQ(Caption(1000, buffer), kPanelResultNoPanel);
    EXPECT_STREQ(buffer, "unchanged");
    driver->ApplicationClose();
}

// A driver that counts its restarts.
class RestartingDriver : public TestMakerDriver {
public:
    RestartingDriver() : TestMakerDriver(TestModel()) {}
    // Replaces the real restart, so the driver keeps its state between the events sent below.
    void RestartDriver() override { ++restarts; }
    int restarts = 0;
};

TEST_F(PanelLink, ADeviceChangeRestartsTheStartedDriverOnly) {
    auto made = std::make_unique<RestartingDriver>();
    // Taken before the move: the pointer changes owner but the object stays where it is, so the
    // reference remains valid.
    RestartingDriver& restarting = *made;
    driver = std::move(made);
    DriverLogCapture log;
    restarting.ApplicationOpen();
    restarting.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(restarting.restarts, 0);  // open, not started
    restarting.ApplicationStart();
    restarting.m_Panel.m_PanelLink.DeviceChange(nullptr, 0x8000, 0);  // another event
    EXPECT_EQ(restarting.restarts, 0);
    restarting.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(restarting.restarts, 1);
    EXPECT_TRUE(log.HasLine("DBT_DEVNODES_CHANGED"));
    restarting.ApplicationClose();
}

}  // namespace
