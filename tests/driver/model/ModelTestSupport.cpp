// Test support: the model class on the scripted still-image device.
#include "ModelTestSupport.h"

#include <stdexcept>

#include "SettingsFile.h"
#include "runtime/ModuleBaseName.h"
#include "support/Installation.h"
#include "tovex/process_testing.h"

namespace {

// How long a test's end waits for the monitor program to go, in real milliseconds.
constexpr DWORD MonitorEndWaitMs = 10000;

}  // namespace

// Runs before the base class's destructor. From then on a virtual call reaches the base's
// GetPanelWindowHandle, so the destroyed handle is not given out again.
TestVob::~TestVob() {
    if (m_hPanelWindow != nullptr) {
        DestroyWindow(m_hPanelWindow);
    }
}

// A second call keeps the first window. It is created without WS_VISIBLE, so the handle exists but
// nothing appears on the screen.
void TestVob::ShowScanPanelWindow() {
    if (m_hPanelWindow == nullptr) {
        m_hPanelWindow = CreateWindowExA(0, "Static", "scan panel", WS_POPUP, 0, 0, 100, 50,
                                         nullptr, nullptr, nullptr, nullptr);
    }
}

HWND TestVob::GetPanelWindowHandle() {
    return m_hPanelWindow != nullptr ? m_hPanelWindow : SDK_VobC::GetPanelWindowHandle();
}

void TestVob::ApplicationOpen() {
    NewDriver();
}

// As ZirAdar does it, the start's device lock is given back also when the start fails.
void TestVob::ApplicationStart() {
    try {
        StartDriver();
    } catch (...) {
        // TakeDeferredUnlock tells whether the start left the lock to be given back, so the device
        // is unlocked only when it is due.
        if (TakeDeferredUnlock())
            UnlockDevice();
        // Rethrows the same exception, so a test still catches the driver's own LONG code.
        throw;
    }
    if (TakeDeferredUnlock())
        UnlockDevice();
}

// With a territory set the area is zeroed, leaving the scripted numbers as the only source of the
// scan's position and size.
void TestVob::GetScanAreaPixels(ScanAreaPixels* area, LONG resolution, LONG flag) {
    if (m_Territory)
        *area = {};
    else
        SDK_VobC::GetScanAreaPixels(area, resolution, flag);
}

void TestVob::ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels& area,
                                        LONG deskewMargin, bool back, LONG baseResolution,
                                        LONG resolution, LONG reserved) {
    if (!m_Territory) {
        SDK_VobC::ImageTerritoryPLUS_Margin(territory, area, deskewMargin, back, baseResolution,
                                            resolution, reserved);
        return;
    }
    // Noted only on the scripted path. A value still at -1 means that no scripted territory was
    // asked for.
    m_lTerritoryMargin = deskewMargin;
    *territory = {};
    territory->TrueImageXPositionPLUS = (*m_Territory)[0];
    territory->TrueImageYPositionPLUS = (*m_Territory)[1];
    territory->TrueImageWidthPLUS = (*m_Territory)[2];
    territory->TrueImageLengthPLUS = (*m_Territory)[3];
}

// The model name must be in the profile, under the module's own section, and the fake must be laid
// before a test builds its driver.
void ModelTest::SetUp() {
    DeviceCommandTest::SetUp();
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    ASSERT_TRUE(SDKWriteProfileString(section, "Model", "Varkon Tovex"));
    LayVirtualScanner("virtual_scanner_fake.dll");
}

// A failed assertion here only returns from this function, and the caller runs on.
void ModelTest::LayVirtualScanner(const std::string& builtName) {
    ASSERT_TRUE(tovex::test::InstallBuilt(builtName, SDK_VobC::VirtualScannerPath()));
}

// Loads the fake at the first use and keeps the handle until TearDown, so the state stays valid
// between calls even when the driver lets its own copy go.
FakeVSState& ModelTest::FakeVS() {
    if (m_hFake == nullptr)
        m_hFake = LoadLibraryA(SDK_VobC::VirtualScannerPath().c_str());
    EXPECT_NE(m_hFake, nullptr);
    auto state = reinterpret_cast<FakeVSState* (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_hFake, "VirtualScannerFakeState")));
    // Throws, because a function that returns a reference has nothing to give back and a fatal
    // gtest assertion cannot be used in it.
    if (state == nullptr)
        throw std::runtime_error("the recording virtual scanner is not laid");
    return *state();
}

// The driver goes first, since it still uses the virtual scanner, and only then is the test's hold
// on the library released.
void ModelTest::TearDown() {
    vob.reset();
    if (m_hFake != nullptr)
        FreeLibrary(m_hFake);
    m_hFake = nullptr;
    // The virtual scanner's end starts the monitor program again, as it does on a machine when
    // the driver closes; the test's monitor goes with the driver, before the machine.
    EXPECT_TRUE(tovex::platform::EndStartedPrograms(MonitorEndWaitMs));
    DeviceCommandTest::TearDown();
}

TestVob& ModelTest::BuildVob() {
    // The old driver is destroyed before the new one is constructed. The assignment alone would
    // construct the second while the first still lives.
    vob.reset();
    vob = std::make_unique<TestVob>();
    return *vob;
}

TestVob& ModelTest::StartVob() {
    BuildVob();
    vob->ApplicationOpen();
    vob->ApplicationStart();
    // Marks where the start's commands end, for VobSent to skip them.
    m_nVobStartCommands = device->Commands().size();
    return *vob;
}

std::vector<tovex::test::RecordedCommand> ModelTest::VobSent() const {
    std::vector<tovex::test::RecordedCommand> all = device->Commands();
    // The minimum keeps the range valid if the device's record has become shorter than the mark,
    // in which case the result is empty.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_nVobStartCommands, all.size())),
            all.end()};
}
