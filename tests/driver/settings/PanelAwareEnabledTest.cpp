// The panel-aware enabled test of the members that have one: while the driver shows its scan
// panel, the panel's state (the low four bits) switches their controls off, kind A in the
// states 2, 4 and 8, kind B in the states 2 and 8; in every other state, and without a panel,
// the member's own enabled rule answers.
#include <gtest/gtest.h>

#include "MakerDriverTestSupport.h"
#include "PanelTestSupport.h"

namespace {

class PanelAwareEnabled : public MakerDriverTest {
protected:
    void TearDown() override {
        if (driver != nullptr) {
            driver->m_Panel.m_pQorPanel = nullptr;
        }
        panel_.reset();
        if (pinned_ != nullptr) {
            FreeLibrary(pinned_);
        }
        MakerDriverTest::TearDown();
    }

    // A panel window of the installed panel library stand-in; its test side.
    QorPanelTesting* ShowPanel(TestMakerDriver& maker) {
        const std::string path = InstallShared("qorpanel.dll", "qorpanel.dll");
        pinned_ = LoadLibraryA(path.c_str());
        panel_ = std::make_unique<RecordingPanel>(&panelDriver_, "Tovex");
        EXPECT_NE(panel_->CreatePanel(nullptr, 0), nullptr);
        maker.m_Panel.m_pQorPanel = panel_.get();
        return QorPanelTesting::Of(pinned_);
    }

    FakePanelDriver panelDriver_;
    std::unique_ptr<RecordingPanel> panel_;
    HMODULE pinned_ = nullptr;
};

struct StateCase {
    DWORD state;
    bool kindA;
    bool kindB;
};

TEST_F(PanelAwareEnabled, PanelStatesSwitchTheKindsOff) {
    const StateCase cases[] = {
        {0, true, true},     {1, true, true},      {2, false, false},
        {4, false, true},    {8, false, false},    {3, true, true},
        {0x14, false, true}, {0x22, false, false}, {0xF8, false, false},
    };
    TestMakerDriver& maker = Start();
    // XResolution has a test of kind A, ScanType one of kind B; both are enabled here, while
    // ContrastManual (kind B) is not.
    ASSERT_TRUE(maker.XResolution.IsEnabled());
    ASSERT_TRUE(maker.ScanType.IsEnabled());
    ASSERT_FALSE(maker.ContrastManual.IsEnabled());
    QorPanelTesting* testing = ShowPanel(maker);
    ASSERT_NE(testing, nullptr);
    for (const StateCase& test : cases) {
        SCOPED_TRACE(test.state);
        testing->SetStateBits(test.state);
        EXPECT_EQ(maker.XResolution.IsEnabledEx(), test.kindA);
        EXPECT_EQ(maker.ScanType.IsEnabledEx(), test.kindB);
        EXPECT_FALSE(maker.ContrastManual.IsEnabledEx());
        // The page sizes are of kind A.
        EXPECT_EQ(maker.PageSize.IsEnabledEx(), test.kindA);
        EXPECT_EQ(maker.PageSizeEx.IsEnabledEx(), test.kindA);
    }
}

TEST_F(PanelAwareEnabled, WithoutAPanelTheMembersOwnRuleAnswers) {
    TestMakerDriver& maker = Start();
    EXPECT_TRUE(maker.XResolution.IsEnabledEx());
    EXPECT_TRUE(maker.ScanType.IsEnabledEx());
    EXPECT_FALSE(maker.ContrastManual.IsEnabledEx());
    // A panel object without a window reports no state.
    panel_ = std::make_unique<RecordingPanel>(&panelDriver_, "Tovex");
    maker.m_Panel.m_pQorPanel = panel_.get();
    EXPECT_TRUE(maker.XResolution.IsEnabledEx());
    EXPECT_FALSE(maker.ContrastManual.IsEnabledEx());
}

}  // namespace
