// Test members made with the driver's own member class over a recording behaviour: the
// behaviour's setters write down the Window value each store happens at (and can be told to
// fail at one window), and the member keeps one value per window when it is asked to. A test
// driver adds them after the driver's own 278 members, so that a test watches exactly which
// windows the window-wide rules reach.
#pragma once

#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"

// Positions of members whose row gives the forwarding to test: a per-window LONG, RATIONAL and
// ASCII member and a plain LONG member.
constexpr size_t PerWindowLongRow = 120;      // GammaGrayFront
constexpr size_t PerWindowRationalRow = 143;  // GammaFactorGrayFront
constexpr size_t PerWindowAsciiRow = 47;      // Dither
constexpr size_t PlainLongRow = 122;          // GammaGrayLength

template <size_t Position, class Base>
class RecordingBehaviourC : public DriverBehaviourC<Position, Base> {
public:
    // Window values of the stores, in order.
    std::vector<LONG> windows;
    // A store at this window fails with `failure` (before it stores); 0 and 0: never.
    LONG failAt = 0;
    LONG failure = 0;
    bool windowIndexed = true;
    bool enabled = true;

    bool IsEnabled() override { return enabled; }

    const char* const* GetIndexTags(LONG* count) override {
        static const char* const names[] = {"Window"};
        if (count != nullptr) {
            *count = windowIndexed ? 1 : 0;
        }
        return windowIndexed ? names : nullptr;
    }
    void SetLong(LONG element, LONG value) override {
        Record();
        Base::SetLong(element, value);
    }
    void SetRational(LONG element, const SDKRatC& value) override {
        Record();
        Base::SetRational(element, value);
    }
    void SetAscii(const char* text) override {
        Record();
        Base::SetAscii(text);
    }

private:
    void Record() {
        const LONG window = this->pDriver->Window.GetLong(0);
        windows.push_back(window);
        if (failure != 0 && window == failAt) {
            throw failure;
        }
    }
};

using RecordingLongTagC =
    DriverTagMemberC<PerWindowLongRow, RecordingBehaviourC<PerWindowLongRow, SDKTagLongC>>;
using RecordingRationalTagC =
    DriverTagMemberC<PerWindowRationalRow, RecordingBehaviourC<PerWindowRationalRow, SDKTagRatC>>;
using RecordingAsciiTagC =
    DriverTagMemberC<PerWindowAsciiRow, RecordingBehaviourC<PerWindowAsciiRow, SDKTagAsciiC>>;
using RecordingPlainTagC =
    DriverTagMemberC<PlainLongRow, RecordingBehaviourC<PlainLongRow, SDKTagLongC>>;

// The maker's driver with the recording members after its own. `indexed` false: the members
// keep one value for all windows.
class RecordingDriver : public TestMakerDriver {
public:
    RecordingDriver(std::vector<SDKCapabilityPair> pairs, LONG frontWindows, LONG backWindows,
                    bool indexed);

    RecordingLongTagC perWindowLong{this};
    RecordingRationalTagC perWindowRational{this};
    RecordingAsciiTagC perWindowAscii{this};
    RecordingPlainTagC plainLong{this};

    // Forgets what the members recorded.
    void ClearRecords();
    // Window moved by the test: an assignment, as the driver makes it.
    void SelectWindow(LONG window) { Window.SetLongAll(window); }
    // The stored LONG value of a member at a window (Window is moved there and back).
    LONG LongAt(SDKTagBaseC& tag, LONG window);
};

class RecordingDriverTest : public MakerDriverTest {
protected:
    void TearDown() override {
        recording.reset();
        MakerDriverTest::TearDown();
    }
    // Builds, opens and starts the recording driver with these window maxima, then forgets what
    // the start recorded.
    RecordingDriver& StartRecording(LONG frontWindows, LONG backWindows, bool indexed = true);

    std::unique_ptr<RecordingDriver> recording;
};
