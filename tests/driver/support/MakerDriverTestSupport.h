// Shared by the tests of the maker's driver class: a driver of that class with a capability
// table, model strings and window maxima of the test's choosing, opened and started the way an
// application does it (open, then start on the simulated connection), on a fresh machine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DriverErrorTexts.h"
#include "MakerInstallation.h"
#include "capabilities/SDKCapabilityTable.h"
#include "object/SDK_DRIVERC.h"

constexpr LONG CapabilityText = SDKCapabilityTextKeyBit;

// A plausible model: bitonal, 8-bit grey and 24-bit colour, Letter, A4 and Legal up to 8 1/2
// by 14 inches, 50 ... 600 dpi, the option word 11100 of a duplex feeder with a flatbed, and the
// orientation choices (13000).
// `overrides` come first, so that their keys win.
std::vector<SDKCapabilityPair> TestModel(std::vector<SDKCapabilityPair> overrides = {});

class TestMakerDriver : public SDK_DRIVERC {
public:
    // The pairs of capability section 150, and the window maxima the model allows.
    explicit TestMakerDriver(std::vector<SDKCapabilityPair> pairs, LONG frontWindows = 1,
                             LONG backWindows = 1);

    const SDKCapabilityPair* GetCapabilityTable() override { return m_Table.data(); }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }
    LONG WaitStartStep() override { return 0; }
    LONG PollPanelEvent(LONG) override { return 0; }
    LONG ReadPanelKeys() override { return 0; }
    // The common driver's opening, then the model's window maxima (as a model class does).
    void NewDriver() override;

    // The open (NewDriver) and the start (StartDriver, the device lock released) of an
    // application, and its close (EndDriver).
    void ApplicationOpen();
    void ApplicationStart();
    void ApplicationClose();

    // The driver's parts, open to the tests, which set up and check the state a step reads and
    // leaves.
    using SDK_DRIVERC::m_Caps;
    using SDK_DRIVERC::m_Commands;
    using SDK_DRIVERC::m_Device;
    using SDK_DRIVERC::m_Dialog;
    using SDK_DRIVERC::m_FilterJob;
    using SDK_DRIVERC::m_Libraries;
    using SDK_DRIVERC::m_Lifecycle;
    using SDK_DRIVERC::m_Messages;
    using SDK_DRIVERC::m_Panel;
    using SDK_DRIVERC::m_SaveRestore;
    using SDK_DRIVERC::m_ScanFlow;
    using SDK_DRIVERC::m_ScanSupport;

private:
    std::vector<SDKCapabilityPair> m_Table;
    LONG m_lFrontWindows;
    LONG m_lBackWindows;
};

// A fresh machine with the model "Test Scanner" configured on the simulated connection.
class MakerDriverTest : public MakerMachine {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the driver; Start also opens and starts it.
    TestMakerDriver& Build(std::vector<SDKCapabilityPair> pairs = TestModel(),
                           LONG frontWindows = 1, LONG backWindows = 1);
    TestMakerDriver& Start(std::vector<SDKCapabilityPair> pairs = TestModel(),
                           LONG frontWindows = 1, LONG backWindows = 1);

    // The driver's user preference "Mine", stored once a test (each save rewrites the whole
    // registry hive), then selected without loading it.
    void SelectPreference();
    bool PreferenceSelected() const;
    // A restore clears the selected preference only when it changes what `tag` reads; `other`
    // is a value the tag takes besides the one it reads now.
    void ExpectOnlyAChangingRestoreClears(SDKTagBaseC& tag, LONG other);

    std::unique_ptr<TestMakerDriver> driver;

private:
    std::vector<SDKDriverString> m_ModelStrings;
    bool m_bPreferenceSaved = false;
};

// Expects `operation` to fail with the ISIS code `expected`.
template <class Operation>
void ExpectIsisFailure(LONG expected, Operation operation) {
    try {
        operation();
        ADD_FAILURE() << "expected error " << expected;
    } catch (LONG code) {
        EXPECT_EQ(code, expected);
    }
}

// The values a tag's choice offers, in order.
std::vector<LONG> ChoiceValues(SDKTagBaseC& tag);
