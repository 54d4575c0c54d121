// The one virtual scanner object: two first calls from two threads make one object, and after
// DestroyVirtualScanObject the next call makes a fresh one.
#include <gtest/gtest.h>

#include <atomic>

#include "commands/VirtualScanSingleton.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using tovex::platform::TestThread;
using tovex::test::MachineTest;

class Singleton : public MachineTest {};

TEST_F(Singleton, TwoFirstCallsFromTwoThreadsMakeOneObject) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> go{false};
        CQorVirtualScan* seen[2] = {};
        TestThread first([&] {
            while (!go.load()) {
            }
            seen[0] = qorvs::GetVirtualScan();
        });
        TestThread second([&] {
            while (!go.load()) {
            }
            seen[1] = qorvs::GetVirtualScan();
        });
        go.store(true);
        first.join();
        second.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        seen[0]->SetSimulationMode(5);
        EXPECT_EQ(qorvs::DestroyVirtualScanObject(), 1);
        EXPECT_EQ(qorvs::GetVirtualScan()->IsSimulationMode(), 0);  // a fresh object
        EXPECT_EQ(qorvs::DestroyVirtualScanObject(), 1);
    }
}
