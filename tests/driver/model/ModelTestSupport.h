// Shared by the model layer's tests: the Varkon Tovex's model class, opened and started the way
// an application does it, on the scripted still-image device ("STI - 0000") or on the simulated
// connection, with its parts open to the tests.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "MakerDriverTestSupport.h"
#include "VirtualScannerFake.h"
#include "model/SDK_VobC.h"

class TestVob : public SDK_VobC {
public:
    // The open (NewDriver) and the start (StartDriver, the device lock released) of an
    // application.
    void ApplicationOpen();
    void ApplicationStart();

    // While a territory is set, the scan area and the territory answer it (x, y, width,
    // length in units of the base resolution); else the model's own.
    void GetScanAreaPixels(ScanAreaPixels* area, LONG resolution, LONG flag) override;
    void ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area,
                                   LONG deskewMargin, bool back, LONG baseResolution,
                                   LONG resolution, LONG reserved) override;
    std::optional<std::array<LONG, 4>> m_Territory;
    LONG m_lTerritoryMargin = -1;  // the margin the last scripted territory was asked with
    // The scanner's identification reports the flatbed unit, so that both paper units are
    // offered; the recorded scanner reports none.
    bool IsFlatbedReported() override { return m_bFlatbedReported; }
    bool m_bFlatbedReported = false;
    // A window standing for the scan panel's (the prescan switch is offered only while it
    // exists); destroyed with the driver.
    ~TestVob() override;
    void ShowScanPanelWindow();
    HWND GetPanelWindowHandle() override;
    HWND m_hPanelWindow = nullptr;

    using SDK_DRIVERC::m_Caps;
    using SDK_DRIVERC::m_Commands;
    using SDK_DRIVERC::m_Lifecycle;
    using SDK_DRIVERC::m_Panel;
    using SDK_DRIVERC::m_SaveRestore;
    using SDK_DRIVERC::m_ScanArea;
    using SDK_DRIVERC::m_ScanFlow;
    using SDK_DRIVERC::m_ScanSupport;
    using SDK_VobC::m_VirtualScan;
    using SDK_VobC::m_Vob;
    using SDKDriverBaseC::m_Batch;
    using SDKDriverBaseC::m_Dialog;
    using SDKDriverBaseC::m_Scan;
};

class ModelTest : public DeviceCommandTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the model's driver object (not opened).
    TestVob& BuildVob();
    // Builds, opens and starts it on the connection in use; the commands of the start are not
    // counted among those VobSent gives.
    TestVob& StartVob();
    std::vector<tovex::test::RecordedCommand> VobSent() const;
    // Lays a built library where the driver loads its virtual scanner (SetUp lays the recording
    // fake, which passes every command back to the driver unless a test scripts an answer).
    static void LayVirtualScanner(const std::string& builtName);
    // The recording fake's state, the fake loaded by the test too (given back in TearDown).
    FakeVSState& FakeVS();
    // The recording fake's next answer, the commands it has seen, and forgetting them.
    void Script(FakeVSAnswer answer) {
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        fake.answers.push_back(std::move(answer));
    }
    std::vector<FakeVSCall> Calls() {
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        return fake.calls;
    }
    void ForgetCalls() {
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        fake.calls.clear();
    }

    std::unique_ptr<TestVob> vob;

private:
    size_t m_nVobStartCommands = 0;
    HMODULE m_hFake = nullptr;
};
