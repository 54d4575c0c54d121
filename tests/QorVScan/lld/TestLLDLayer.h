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

protected:
    std::string GetLLDPath() override { return RecordingLLD::kPath; }
    void RunScanBody() override { ++scanBodies; }
};

}  // namespace qorvs_test
