// The Tovex's jobs over the recording virtual scanner: the title record sent and read back (one
// table of title lengths), the job numbers refused before anything is sent, a failed read as
// the empty title, failed writes reported to the caller, and the current job changed in the
// panel record with every other byte kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "support/ParameterNames.h"

namespace {

class JobCommands : public ModelTest {
protected:
    TestVob& Started() {
        TestVob& started = StartVob();
        ForgetCalls();
        return started;
    }
    // The 32-byte job record holding `title` bytes from byte 3 on.
    static std::vector<BYTE> Record(const std::string& title) {
        std::vector<BYTE> record(32, 0);
        std::copy(title.begin(), title.end(), record.begin() + 3);
        return record;
    }
};

struct JobTitleCase {
    const char* title;
    std::string text;
    std::string field;  // the record's title bytes as sent (zero padded after them)
    std::string readBack;
};

const std::string k29 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012";  // 29 characters

class JobTitles : public JobCommands, public ::testing::WithParamInterface<JobTitleCase> {};

TEST_P(JobTitles, ATitleIsSentWithinItsFieldAndReadBackBounded) {
    const JobTitleCase& entry = GetParam();
    TestVob& driver = Started();
    driver.SendJobData(7, entry.text.c_str());
    std::vector<BYTE> sent;
    {
        const std::vector<FakeVSCall> calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].cdb, Bytes("2A 00 84 00 00 07 00 00 20 00"));
        sent = calls[0].written;
    }
    EXPECT_EQ(sent, Record(entry.field));
    // The scanner answers the record as it was sent: no terminator after 29 characters, and
    // nothing beyond the 32 bytes is read.
    Script({0, {}, sent});
    EXPECT_EQ(driver.ReadJobData(7), entry.readBack);
    const std::vector<FakeVSCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].cdb, Bytes("28 00 84 00 00 07 00 00 20 00"));
    EXPECT_EQ(calls[1].length, 32u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobTitles,
    ::testing::Values(JobTitleCase{"empty title", "", "", ""},
                      JobTitleCase{"short title", "Invoices", "Invoices", "Invoices"},
                      JobTitleCase{"28 characters with the terminator", k29.substr(0, 28),
                                   k29.substr(0, 28), k29.substr(0, 28)},
                      JobTitleCase{"29 characters without a terminator", k29, k29, k29},
                      JobTitleCase{"40 characters cut to 29", k29 + "abcdefghijk", k29, k29}),
    tovex::test::TitleName());

void PrintTo(const JobTitleCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

TEST_F(JobCommands, AJobOutsideOneToNinetyNineIsRefusedBeforeAnythingIsSent) {
    TestVob& driver = Started();
    for (const LONG job : {0L, -1L, 100L, 356L}) {
        SCOPED_TRACE(job);
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { driver.SendJobData(job, "x"); });
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { (void)driver.ReadJobData(job); });
        ExpectIsisFailure(PIX_ERR_PARAM, [&] { driver.SetCurrentJobNumber(job); });
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(JobCommands, AFailedReadIsTheEmptyTitleAndAFailedSendReachesTheCaller) {
    TestVob& driver = Started();
    Script({-4408, {}, {}});
    EXPECT_EQ(driver.ReadJobData(99), "");
    Script({-4408, {}, {}});
    ExpectIsisFailure(-4408, [&] { driver.SendJobData(99, "Letters"); });
    // A null title sends the record all zero.
    driver.SendJobData(1, nullptr);
    const std::vector<FakeVSCall> calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].written, Record(""));
}

TEST_F(JobCommands, TheCurrentJobIsThePanelRecordsJobByteAndSettingItKeepsTheRest) {
    TestVob& driver = Started();
    Script({0, {}, Bytes("00 05 01 2A 12 34 56 78")});
    EXPECT_EQ(driver.GetCurrentJobNumber(), 42);
    Script({0, {}, Bytes("00 05 01 2A 12 34 56 78")});
    driver.SetCurrentJobNumber(9);
    std::vector<FakeVSCall> calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].cdb, Bytes("2A 00 84 00 00 00 00 00 08 00"));
    EXPECT_EQ(calls[2].written, Bytes("00 05 01 09 12 34 56 78"));
    // A failing SEND of the panel record reaches the caller.
    Script({0, {}, Bytes("00 00 00 2A 00 00 00 00")});
    Script({-4408, {}, {}});
    ExpectIsisFailure(-4408, [&] { driver.SetCurrentJobNumber(3); });
}

}  // namespace
