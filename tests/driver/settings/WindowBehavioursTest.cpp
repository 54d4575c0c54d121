// The behaviours of the scan-window members: Window offers -back .. front maximum when the model
// scans duplex or has several front windows (else only 0), keeps its number whatever the
// model's sides and shows no texts; the window counts offer 1 up to their maxima.
#include <gtest/gtest.h>

#include <string>

#include "MakerDriverTestSupport.h"
#include "logs/DriverLog.h"

namespace {

using WindowBehaviours = MakerDriverTest;
using Values = std::vector<LONG>;

// The options words differ only in bit 0x80: the duplex rows have it set (0xDCBD), the simplex
// rows do not (0xDC3D). front and back are the window maxima handed to Start, and windows is the
// exact list Window must offer, in order.
struct WindowCase {
    const char* description;
    LONG options;
    LONG front;
    LONG back;
    Values windows;
};

TEST_F(WindowBehaviours, WindowOffersTheWindowsOfTheMaxima) {
    // One window a side is the deciding case: simplex then offers only 0, while duplex offers -1,
    // 0, 1. A simplex model with three front windows still offers its back windows, so the range
    // is -2 to 3.
    const WindowCase cases[] = {
        {"duplex, one window a side", 0xDCBD, 1, 1, {-1, 0, 1}},
        {"simplex, one window a side", 0xDC3D, 1, 1, {0}},
        {"simplex, three front windows", 0xDC3D, 3, 2, {-2, -1, 0, 1, 2, 3}},
        {"duplex, two back windows", 0xDCBD, 1, 2, {-2, -1, 0, 1}},
    };
    for (const WindowCase& test : cases) {
        SCOPED_TRACE(test.description);
        TestMakerDriver& maker = Start(TestModel({{11100, test.options}}), test.front, test.back);
        EXPECT_EQ(ChoiceValues(maker.Window), test.windows);
        const Values fronts = ChoiceValues(maker.WindowCountFront);
        const Values backs = ChoiceValues(maker.WindowCountBack);
        EXPECT_EQ(fronts.size(), static_cast<size_t>(test.front));
        EXPECT_EQ(fronts.front(), 1);
        EXPECT_EQ(fronts.back(), test.front);
        // The back count is offered as a positive number although back windows are numbered below
        // zero: a maximum of 2 gives 2 as the last choice, not -2.
        EXPECT_EQ(backs.size(), static_cast<size_t>(test.back));
        EXPECT_EQ(backs.back(), test.back);
        EXPECT_EQ(maker.Window.GetTagID(), 0x069A);
        EXPECT_EQ(maker.FindTag(0x069A), &maker.Window);
        // Each row needs a driver started with its own model and maxima, so the current one is
        // closed and then destroyed. The maker reference is dead after the reset.
        maker.ApplicationClose();
        driver.reset();
    }
}

TEST_F(WindowBehaviours, AWindowBeyondTheMaximaReadsAsTheNearestEnd) {
    TestMakerDriver& maker = Start();
    // A number outside the offered range does not make the set fail. The default start offers -1
    // to 1, so 2 reads back as 1 and -9 as -1.
    maker.Window.SetLong(0, 2);
    EXPECT_EQ(maker.Window.GetLong(0), 1);
    maker.Window.SetLong(0, -9);
    EXPECT_EQ(maker.Window.GetLong(0), -1);
}

TEST_F(WindowBehaviours, TextsAndTwainNumbers) {
    TestMakerDriver& maker = Start(TestModel(), 3, 2);
    // Maxima of 3 and 2 give six entries: two back windows, window 0 and three front ones. The
    // text is a single blank, not an empty string.
    for (LONG entry = 0; entry < 6; ++entry) {
        EXPECT_STREQ(maker.Window.GetChoiceText(entry, 0), " ");
    }
    EXPECT_EQ(maker.Window.GetTwainInfo(), 0x8034);
    EXPECT_EQ(maker.WindowCountFront.GetTwainInfo(), 0x8049);
    EXPECT_EQ(maker.WindowCountBack.GetTwainInfo(), 0x804A);
}

TEST_F(WindowBehaviours, WindowCountSetsAreLogged) {
    TestMakerDriver& maker = Start(TestModel(), 3, 2);
    // Logging is on for the two sets alone, and is off again before the values are read back and
    // the file is opened.
    SetDriverLogSwitches(1, 0, false);
    maker.WindowCountFront.SetLong(0, 2);
    maker.WindowCountBack.SetLong(0, 2);
    SetDriverLogSwitches(0, 0, false);
    EXPECT_EQ(maker.WindowCountFront.GetLong(0), 2);
    EXPECT_EQ(maker.WindowCountBack.GetLong(0), 2);
    char temporary[MAX_PATH] = {};
    // The folder from GetTempPathA ends in a backslash, so the log's base name can be appended
    // directly.
    ASSERT_NE(GetTempPathA(sizeof temporary, temporary), 0u);
    const std::string log =
        ReadHostFile(Host(std::string(temporary) + kDriverLogBaseName + ".LOG"));
    EXPECT_NE(log.find("WindowCountFront.SetLong(2)"), std::string::npos) << log;
    EXPECT_NE(log.find("WindowCountBack.SetLong(2)"), std::string::npos);
}

}  // namespace
