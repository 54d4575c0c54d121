// The Tovex's restart after a device change, over the recording virtual scanner and the
// scripted still-image device: a notice with the scanner present does nothing, one without it
// and one with it again restart once, and the low-level driver is restarted only after the
// command lock is left.
#include <gtest/gtest.h>

#include <dbt.h>

#include "DriverLogCapture.h"
#include "ModelTestSupport.h"
#include "tovex/module_testing.h"

namespace {

// The model with the depth of its command lock counted, and that depth recorded at each
// restart of the low-level driver.
class RestartVob : public TestVob {
public:
    void EnterScsiCommand() override {
        SDK_VobC::EnterScsiCommand();
        ++lockDepth;
    }
    void LeaveScsiCommand() override {
        --lockDepth;
        SDK_VobC::LeaveScsiCommand();
    }
    static void OnRestart(void* context) {
        auto* self = static_cast<RestartVob*>(context);
        self->depthsAtRestart.push_back(self->lockDepth);
    }
    using SDKDriverBaseC::m_Batch;
    int lockDepth = 0;
    std::vector<int> depthsAtRestart;
};

class DeviceRestart : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SDK_VobC::ResetConnectionCheck();
    }
    void TearDown() override {
        tovex::platform::SetSystemLibraryMissing("sti.dll", false);
        if (vob != nullptr) {
            FakeVSState& fake = FakeVS();
            std::lock_guard lock(fake.lock);
            fake.onRestart = nullptr;
        }
        SDK_VobC::ResetConnectionCheck();
        ModelTest::TearDown();
    }
    RestartVob& Started() {
        auto built = std::make_unique<RestartVob>();
        RestartVob& restarting = *built;
        vob = std::move(built);
        restarting.ApplicationOpen();
        restarting.ApplicationStart();
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        fake.onRestart = &RestartVob::OnRestart;
        fake.restartContext = &restarting;
        return restarting;
    }
    int Restarts() {
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        return fake.restarts;
    }
};

TEST_F(DeviceRestart, OnlyAScannerThatCameBackIsRestartedAndOutsideTheCommandLock) {
    RestartVob& driver = Started();
    DriverLogCapture log;
    // Present: nothing.
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(Restarts(), 0);
    EXPECT_FALSE(log.HasLine("RestartDriver connect start"));
    // Absent, then present: one restart, with the lock left before the low-level driver's.
    tovex::platform::SetSystemLibraryMissing("sti.dll", true);
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    EXPECT_TRUE(log.HasLine("RestartDriver disconnect"));
    EXPECT_EQ(Restarts(), 0);
    tovex::platform::SetSystemLibraryMissing("sti.dll", false);
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(Restarts(), 1);
    EXPECT_EQ(driver.depthsAtRestart, std::vector<int>{0});
    EXPECT_EQ(driver.lockDepth, 0);
    EXPECT_TRUE(log.HasLine("RestartDriver connect start"));
    EXPECT_TRUE(log.HasLine("ScsiPostExec end"));
    EXPECT_TRUE(log.HasLine("RestartDriver success"));
    // The re-opened device still takes commands.
    EXPECT_EQ(driver.TestUnitReady(), 0);
}

TEST_F(DeviceRestart, NothingRestartsWhileABatchRuns) {
    RestartVob& driver = Started();
    tovex::platform::SetSystemLibraryMissing("sti.dll", true);
    driver.RestartDriver();
    tovex::platform::SetSystemLibraryMissing("sti.dll", false);
    driver.m_Batch.m_bScanThreadRunning = true;
    driver.RestartDriver();
    driver.m_Batch.m_bScanThreadRunning = false;
    EXPECT_EQ(Restarts(), 0);
    driver.RestartDriver();
    EXPECT_EQ(Restarts(), 1);
}

// A notice that comes while a batch runs (the cable pulled as a sheet is fed) restarts nothing
// then, and is not lost: the next notice after the batch that finds the scanner restarts it,
// though no notice was ever seen without it.
TEST_F(DeviceRestart, ANoticeDuringABatchRestartsTheScannerAtTheNextNoticeAfterIt) {
    RestartVob& driver = Started();
    DriverLogCapture log;
    driver.m_Batch.m_bScanThreadRunning = true;
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    driver.m_Batch.m_bScanThreadRunning = false;
    EXPECT_EQ(Restarts(), 0);
    EXPECT_FALSE(log.HasLine("CheckScannerConnection"));
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    driver.m_Panel.m_PanelLink.DeviceChange(nullptr, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(Restarts(), 1);
    EXPECT_TRUE(log.HasLine("RestartDriver success"));
}

}  // namespace
