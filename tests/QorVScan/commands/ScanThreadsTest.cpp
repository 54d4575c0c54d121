// The two scan threads: StartScanThreads empties both queues, starts the scan image thread
// under the trace name RUSKO at the highest normal priority and the edit image thread under
// MORAVIKE; a body that throws is caught, and each thread leaves without its name.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "commands/CQorVirtualScan.h"
#include "support/TemporaryMachine.h"
#include "trace/CQorTrace.h"

using tovex::test::MachineTest;

namespace {

class RecordingScan : public CQorVirtualScan {
public:
    std::string scanName;
    std::string editName;
    int scanPriority = 0;
    void ScanImageThread() override {
        scanName = CQorTrace::ThreadName();
        scanPriority = GetThreadPriority(GetCurrentThread());
    }
    void EditImageThread() override {
        editName = CQorTrace::ThreadName();
        throw std::runtime_error("edit failed");
    }
};

class ScanThreads : public MachineTest {};

}  // namespace

TEST_F(ScanThreads, StartUnderTheirNamesAfterEmptyingTheQueues) {
    RecordingScan scan;
    ASSERT_TRUE(scan.Init());
    ASSERT_TRUE(scan.ScanImageQueue().Push(new CQorMsg(QOR_MSG_IMAGE), 0));
    ASSERT_TRUE(scan.EditedImageQueue().Push(new CQorMsg(QOR_MSG_IMAGE), 0));
    ASSERT_TRUE(scan.StartScanThreads());
    scan.JoinScanThreads(60000);
    EXPECT_EQ(scan.scanName, "RUSKO");
    EXPECT_EQ(scan.editName, "MORAVIKE");
    EXPECT_EQ(scan.scanPriority, THREAD_PRIORITY_HIGHEST);
    CQorMsg* message = nullptr;
    EXPECT_FALSE(scan.ScanImageQueue().Pop(&message, 0));
    EXPECT_FALSE(scan.EditedImageQueue().Pop(&message, 0));
    // A second start after the first threads ended.
    ASSERT_TRUE(scan.StartScanThreads());
    scan.JoinScanThreads(60000);
}
