// The fixture of the suites that run a layer (TestLLDLayer, a class of their own derived from it,
// or a model) over the recording library on a machine of their own: the set-up makes the clock,
// installs and loads the recording library and makes the layer (a suite's own set-up goes on with
// the layer's Init and its scripted answers); the tear-down ends the layer, and with it its control
// thread, before the library and the clock go, and closes the shared words the layer opened.
#pragma once

#include <memory>

#include "lld/CQorSharedState.h"
#include "lld/RecordingLLD.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

namespace qorvs_test {

// The time the layer's waits see: the auto-advancing clock of the stand-in, or real time for the
// suites that drive the layer without its control thread.
enum class LayerClock { AutoAdvancing, Real };

template <class Layer, LayerClock kClock = LayerClock::AutoAdvancing>
class LayerFixture : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        if constexpr (kClock == LayerClock::AutoAdvancing)
            clock_ = std::make_unique<tovex::platform::AutoAdvancingClock>();
        recorder_ = std::make_unique<RecordingLLD>();
        layer_ = std::make_unique<Layer>();
    }
    void TearDown() override {
        layer_.reset();
        recorder_.reset();
        clock_.reset();
        CloseSharedWords();
    }

    std::unique_ptr<tovex::platform::AutoAdvancingClock> clock_;
    std::unique_ptr<RecordingLLD> recorder_;
    std::unique_ptr<Layer> layer_;
};

}  // namespace qorvs_test
