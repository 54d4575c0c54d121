// The low-level layer on the recording library: the wrapper's path is the recording library's,
// and the scan body a scan start runs is counted instead of scanning.
#pragma once

#include <atomic>
#include <string>

#include "lld/CQorSharedState.h"
#include "lld/CQorVSLLD.h"
#include "lld/RecordingLLD.h"

namespace qorvs_test {

class TestLLDLayer : public CQorVSLLD {
public:
    std::atomic<int> scanBodies{0};
    // The model's page hooks refuse while set; windows pass unchanged.
    bool refusePages = false;

    // The control thread calls this class's hooks: it ends before this part goes.
    ~TestLLDLayer() override { Terminate(); }

protected:
    std::string GetLLDPath() override { return RecordingLLD::kPath; }
    void RunScanBody() override { ++scanBodies; }
    bool ChangeSetWindow(CQorWindowData&) override { return true; }
    bool Page32Hook(CQorMemoryBlock&) override { return !refusePages; }
    bool Page36Hook(CQorMemoryBlock&) override { return !refusePages; }
};

}  // namespace qorvs_test
