// The Tovex's business-card chute over the recording virtual scanner: the page size it selects
// or gives back (one table), a custom size at the small limit, the basic tab's status, the
// PageSize request's check, the start-page panel read and the scan panel's poll request with
// its guards.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "DriverLogCapture.h"
#include "IsisDefinitions.h"
#include "ModelTestSupport.h"
#include "model/OperationPanel.h"
#include "settings/pagesizes/PageSizeStore.h"
#include "support/ParameterNames.h"

namespace {

// Runs a driver whose chute sensor is replaced by plain fields, and checks what the chute's state
// does to the page size, the status and the panel reads. A test sets `chuteOpen` or
// `chuteFailure`, makes the driver act, then reads the settings back and compares `chuteReads`
// with an earlier count. Panel replies are queued with `Script` before the call that consumes
// them, and panel reads are counted from the fake virtual scanner's recorded calls. The order of
// open and start matters, since two tests check the driver between them.
constexpr const char* A4 = "A4 - 210 x 297 mm";
constexpr const char* Card = "Business Card (Europe and US) - 51 x 89 mm";

// The model with the chute's state scripted.
class ChuteVob : public TestVob {
public:
    // The count goes up before the throw, so a failing read is counted as well; the tests rely on
    // this to show that the chute was asked. Zero in `chuteFailure` means no failure, any other
    // value is thrown as a LONG.
    bool CheckBizChuteOpened() override {
        ++chuteReads;
        if (chuteFailure != 0)
            throw chuteFailure;
        return chuteOpen;
    }
    bool chuteOpen = false;
    LONG chuteFailure = 0;
    int chuteReads = 0;
    using SDK_DRIVERC::m_Lifecycle;
};

class BizChute : public ModelTest {
protected:
    // The poll timer is one instance shared by the whole process, so it is cleared before and
    // after each test to keep one test's setting from reaching the next.
    void SetUp() override {
        ModelTest::SetUp();
        PanelPollTimer::Instance().Set(nullptr);
    }
    void TearDown() override {
        PanelPollTimer::Instance().Set(nullptr);
        ModelTest::TearDown();
    }
    // The fixture's `vob` owns the driver, so the reference stays good only while `vob` holds it.
    // Tests that need the state between open and start build the driver themselves.
    ChuteVob& Started() {
        auto built = std::make_unique<ChuteVob>();
        ChuteVob& chute = *built;
        vob = std::move(built);
        chute.ApplicationOpen();
        chute.ApplicationStart();
        return chute;
    }
    // Counts the recorded READ(10) commands with 0x84 in byte 2. The length is tested first, so
    // shorter blocks are never indexed, and the lock is held for the whole walk over the list.
    size_t PanelReads() {
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        size_t count = 0;
        for (const FakeVSCall& call : fake.calls)
            count += call.cdb.size() == 10 && call.cdb[0] == 0x28 && call.cdb[2] == 0x84;
        return count;
    }
};

struct ChuteCase {
    const char* title;
    bool open;
    LONG autoSize;
    LONG feederFlatbed;
    const char* before;
    const char* after;  // null: the default page size
    // 2 after a check that found the chute open, 3 after one that found it closed.
    LONG status;
};

class ChutePageSizes : public BizChute, public ::testing::WithParamInterface<ChuteCase> {};

TEST_P(ChutePageSizes, TheChuteSelectsOrGivesBackTheSmallSize) {
    const ChuteCase& entry = GetParam();
    ChuteVob& driver = Started();
    driver.PageSize.SetAscii(entry.before);
    ASSERT_STREQ(driver.PageSize.GetAscii(), entry.before);
    driver.TagAutoSize.SetLong(0, entry.autoSize);
    // Set before the feeder setting is written. The assertion after that write stops the case if
    // the value was not kept, as the flatbed row would otherwise run with another source than its
    // title says.
    driver.m_bFlatbedReported = true;
    driver.FeederFlatbed.SetLong(0, entry.feederFlatbed);
    ASSERT_EQ(driver.FeederFlatbed.GetLong(0), entry.feederFlatbed);
    driver.chuteOpen = entry.open;
    driver.CheckBizChute();
    const std::string expected =
        entry.after != nullptr ? entry.after : driver.DefaultPageSize.GetAscii();
    EXPECT_EQ(std::string(driver.PageSize.GetAscii()), expected);
    EXPECT_EQ(driver.BizChuteStatus.GetLong(0), entry.status);
    EXPECT_EQ(driver.IsBizChuteOpen(), entry.open);
}

// The status follows the chute in each row, even where the size is left alone. Automatic size
// keeps A4 with the chute open, and the flatbed alone (16) keeps the card with it closed; only a
// closed chute with the card on another source goes back to the default size.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChutePageSizes,
    ::testing::Values(ChuteCase{"open with A4", true, 0, 0, A4, Card, 2},
                      ChuteCase{"open with the card already", true, 0, 0, Card, Card, 2},
                      ChuteCase{"open with automatic size", true, 1, 0, A4, A4, 2},
                      ChuteCase{"closed with the card", false, 0, 0, Card, nullptr, 3},
                      ChuteCase{"closed with the card on the flatbed alone", false, 0, 16, Card,
                                Card, 3},
                      ChuteCase{"closed with A4", false, 0, 0, A4, A4, 3}),
    tovex::test::TitleName());

// GoogleTest finds this by the argument's type, so it must stay in the namespace of `ChuteCase`.
void PrintTo(const ChuteCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(BizChute, ASizeAtTheSmallLimitCountsAsSmallAndOneBeyondItDoesNot) {
    ChuteVob& driver = Started();
    // The pairs are tenths of a millimetre over 254, which gives inches: 550/254 is 55 mm and
    // 910/254 is 91 mm. The second size is 551/254, 55.1 mm, so a tenth of a millimetre in width
    // alone puts it past the limit.
    ASSERT_EQ(driver.PageSize.WriteCustomPageSize(
                  "At the limit", nullptr, PageSizes::PackRationalPair(550, 254),
                  PageSizes::PackRationalPair(910, 254), 1, 1, 0, -1),
              0);
    ASSERT_EQ(driver.PageSize.WriteCustomPageSize(
                  "Beyond the limit", nullptr, PageSizes::PackRationalPair(551, 254),
                  PageSizes::PackRationalPair(910, 254), 1, 1, 0, -1),
              0);
    const std::vector<std::string> small = driver.SmallPageSizes();
    EXPECT_NE(std::find(small.begin(), small.end(), "At the limit"), small.end());
    EXPECT_EQ(std::find(small.begin(), small.end(), "Beyond the limit"), small.end());
    EXPECT_NE(std::find(small.begin(), small.end(), Card), small.end());
    EXPECT_EQ(std::find(small.begin(), small.end(), A4), small.end());
    driver.PageSize.SetAscii("At the limit");
    driver.chuteOpen = true;
    // A size that already counts as small is kept, not replaced by the business card.
    driver.CheckBizChute();
    EXPECT_STREQ(driver.PageSize.GetAscii(), "At the limit");
    driver.PageSize.ResetCustomPageSizes();
}

TEST_F(BizChute, APageSizeRequestChecksTheChuteAndAnswersTheSizeWhenItCannot) {
    auto built = std::make_unique<ChuteVob>();
    ChuteVob& driver = *built;
    vob = std::move(built);
    driver.ApplicationOpen();
    char text[128] = {};
    const auto request = [&] {
        // The tag goes in the low word and the buffer's size in the high word.
        return driver.HandleMessage(nullptr, PIX_TAG_GET_ASCII,
                                    MAKELONG(IsisTag::PageSize, sizeof text),
                                    reinterpret_cast<LONG_PTR>(text));
    };
    // Before the start the chute is not asked (it would read as closed).
    driver.BeforePageSizeRequest();
    EXPECT_EQ(driver.chuteReads, 0);
    driver.ApplicationStart();
    driver.PageSize.SetAscii(A4);
    driver.chuteOpen = true;
    // An application asks the length first: the business card's, so that its text fits.
    LONG length = 0;
    EXPECT_EQ(driver.HandleMessage(nullptr, PIX_TAG_GET_LENGTH, IsisTag::PageSize,
                                   reinterpret_cast<LONG_PTR>(&length)),
              0);
    // The card's name takes 43 bytes with its terminator, A4's only 18, so a buffer sized for A4
    // could not hold the text the next request answers.
    EXPECT_EQ(length, static_cast<LONG>(std::strlen(Card)) + 1);
    EXPECT_EQ(request(), 0);
    EXPECT_STREQ(text, Card);
    EXPECT_EQ(driver.BizChuteStatus.GetLong(0), 2);
    driver.chuteFailure = -4408;
    // Closed as well as failing: had the read been taken as closed, the status would be 3 and the
    // card given back. Status 2 and the card show that a failed read changes nothing.
    driver.chuteOpen = false;
    EXPECT_EQ(request(), 0);
    EXPECT_STREQ(text, Card);
    EXPECT_EQ(driver.BizChuteStatus.GetLong(0), 2);
    // The basic tab's exit sets the status and leaves the size.
    driver.chuteFailure = 0;
    driver.OnBasicTabExit(30);
    EXPECT_EQ(driver.BizChuteStatus.GetLong(0), 3);
    EXPECT_STREQ(driver.PageSize.GetAscii(), Card);
}

TEST_F(BizChute, TheStartPagePanelReadKeepsThePanelAndSkipsOnlyItsOwnFailure) {
    ChuteVob& driver = Started();
    // Later counts are taken relative to this one, so reads made during the start do not matter.
    const int chuteReadsAtStart = driver.chuteReads;
    DriverLogCapture log;
    Script({0, {}, Bytes("00 05 01 2A 00 00 00 07")});
    driver.ScanReadPanel();
    EXPECT_EQ(driver.PanelInfo().MFKey, 1);
    EXPECT_EQ(driver.PanelInfo().NewFileKey, 1);
    EXPECT_EQ(driver.PanelInfo().PanelCounter, 7u);
    EXPECT_EQ(driver.chuteReads, chuteReadsAtStart + 1);
    EXPECT_TRUE(log.HasLine("ScanReadPanel End"));
    // A failing panel read is dropped and the copy kept; a failing chute read reaches the
    // caller.
    Script({-4408, {}, {}});
    driver.ScanReadPanel();
    EXPECT_EQ(driver.PanelInfo().PanelCounter, 7u);
    EXPECT_TRUE(log.HasLine("ScanReadPanel Error End (-4408)"));
    // The chute is still read after the panel read has failed.
    EXPECT_EQ(driver.chuteReads, chuteReadsAtStart + 2);
    driver.chuteFailure = -4408;
    ExpectIsisFailure(-4408, [&] { driver.ScanReadPanel(); });
}

TEST_F(BizChute, TheScanPanelsPollRequestIsGuarded) {
    auto built = std::make_unique<ChuteVob>();
    ChuteVob& driver = *built;
    vob = std::move(built);
    DriverPanelLink& link = driver.m_Panel.m_PanelLink;
    driver.ApplicationOpen();
    EXPECT_EQ(link.PollScannerPanel(nullptr, nullptr), -4519);
    EXPECT_EQ(driver.chuteReads, 0);
    driver.ApplicationStart();
    const int chuteReadsAtStart = driver.chuteReads;
    Script({0, {}, Bytes("00 00 00 00 00 00 00 00")});
    EXPECT_EQ(link.PollScannerPanel(nullptr, nullptr), 0);
    EXPECT_EQ(driver.chuteReads, chuteReadsAtStart + 1);
    EXPECT_EQ(PanelReads(), 1u);
    // A failure stays inside the call-back.
    driver.chuteFailure = -4408;
    // The chute read comes before the panel read, so this poll raises the chute count but sends no
    // panel command.
    EXPECT_EQ(link.PollScannerPanel(nullptr, nullptr), 0);
    driver.chuteFailure = 0;
    driver.m_Lifecycle.m_bTerminating = true;
    EXPECT_EQ(link.PollScannerPanel(nullptr, nullptr), 0);
    driver.m_Lifecycle.m_bTerminating = false;
    // Two more than at the start: the good poll and the failing one. The poll while terminating
    // returned 0 without asking the chute.
    EXPECT_EQ(driver.chuteReads, chuteReadsAtStart + 2);
    EXPECT_EQ(PanelReads(), 1u);
    // In scan-dialog mode an open driver dialog reads the panel itself; without one the poll
    // reads it.
    driver.m_Lifecycle.m_bScanDialogMode = true;
    driver.m_Dialog.m_lDialogNesting = 1;
    EXPECT_EQ(link.PollScannerPanel(nullptr, nullptr), 0);
    EXPECT_EQ(driver.chuteReads, chuteReadsAtStart + 2);
    driver.m_Dialog.m_lDialogNesting = 0;
    Script({0, {}, Bytes("00 00 00 00 00 00 00 00")});
    EXPECT_EQ(link.PollScannerPanel(nullptr, nullptr), 0);
    EXPECT_EQ(driver.chuteReads, chuteReadsAtStart + 3);
    driver.m_Lifecycle.m_bScanDialogMode = false;
}

}  // namespace
