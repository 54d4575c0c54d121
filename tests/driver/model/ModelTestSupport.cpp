// Test support: the model class on the scripted still-image device.
#include "ModelTestSupport.h"

#include "SettingsFile.h"
#include "runtime/ModuleBaseName.h"

void TestVob::ApplicationOpen() {
    NewDriver();
}

// As ZirAdar does it, the start's device lock is given back also when the start fails.
void TestVob::ApplicationStart() {
    try {
        StartDriver();
    } catch (...) {
        if (TakeDeferredUnlock())
            UnlockDevice();
        throw;
    }
    if (TakeDeferredUnlock())
        UnlockDevice();
}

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
    m_lTerritoryMargin = deskewMargin;
    *territory = {};
    territory->TrueImageXPositionPLUS = (*m_Territory)[0];
    territory->TrueImageYPositionPLUS = (*m_Territory)[1];
    territory->TrueImageWidthPLUS = (*m_Territory)[2];
    territory->TrueImageLengthPLUS = (*m_Territory)[3];
}

void ModelTest::SetUp() {
    DeviceCommandTest::SetUp();
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    ASSERT_TRUE(SDKWriteProfileString(section, "Model", "Varkon Tovex"));
}

void ModelTest::TearDown() {
    vob.reset();
    DeviceCommandTest::TearDown();
}

TestVob& ModelTest::BuildVob() {
    vob.reset();
    vob = std::make_unique<TestVob>();
    return *vob;
}

TestVob& ModelTest::StartVob() {
    BuildVob();
    vob->ApplicationOpen();
    vob->ApplicationStart();
    m_nVobStartCommands = device->Commands().size();
    return *vob;
}

std::vector<tovex::test::RecordedCommand> ModelTest::VobSent() const {
    std::vector<tovex::test::RecordedCommand> all = device->Commands();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_nVobStartCommands, all.size())),
            all.end()};
}
