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
    // Set: a scan start runs the layer's batch (the page readers) after counting it.
    bool runBatch = false;

    // The control thread calls this class's hooks: it ends before this part goes.
    ~TestLLDLayer() override { Terminate(); }

    void SetMaximumTransfer(DWORD bytes) { m_vsInfo.dwMaximumTransfer = bytes; }
    void ClearEnd() { m_bEnd.store(0); }

protected:
    std::string GetLLDPath() override { return RecordingLLD::kPath; }
    void RunScanBody() override {
        ++scanBodies;
        if (runBatch)
            CQorVSLLD::RunScanBody();
    }
    bool ChangeSetWindow(CQorWindowData&) override { return true; }
    bool Page32Hook(CQorMemoryBlock&) override { return !refusePages; }
    bool Page36Hook(CQorMemoryBlock&) override { return !refusePages; }
};

}  // namespace qorvs_test
