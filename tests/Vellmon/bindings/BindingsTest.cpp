// The monitor's bindings: every entry required (the first missing one fails the load with the
// last error as an HRESULT, Drabnel.dll's logged by name), a second load answering 0, a folder
// too long for the path failing instead of loading from a cut path, and the driver terminated
// before its library goes when the binding is destroyed.
#include "MonitorMachine.h"
#include "bindings/Bindings.h"

namespace {

using monitortest::MonitorMachine;

constexpr char kFixtureFolder[] = "C:\\Fixtures";

void InstallFixture(const char* fixture, const char* asName) {
    const auto folder = tovex::test::TemporaryMachine::MachineFolder(kFixtureFolder);
    std::filesystem::copy_file(std::filesystem::path(TOVEX_MONITOR_FIXTURES) / fixture,
                               folder / asName, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(MonitorMachine, ADriverWithoutOneEntryFailsTheWholeBinding) {
    InstallFixture("DriverWithoutBackLight.dll", "KLDV3150.dll");
    vellmon::CLLDDll binding(kFixtureFolder);
    EXPECT_EQ(binding.load(), 0x8007007Fu);
}

TEST_F(MonitorMachine, ADrabnelWithoutOneEntryLogsItsName) {
    InstallFixture("DrabnelWithoutProbe.dll", "Drabnel.dll");
    vellmon::CDrabnelDll binding(kFixtureFolder);
    EXPECT_EQ(binding.load(), 0x8007007Fu);
    EXPECT_TRUE(Logged("GetProcAddress error proc_name is StiProbeDeviceID"));
    EXPECT_EQ(binding.StiProbeDeviceList, nullptr);
}

TEST_F(MonitorMachine, ALoadedBindingLoadsAgainWithoutBinding) {
    vellmon::CDrabnelDll binding(monitortest::kFolder);
    ASSERT_EQ(binding.load(), 0u);
    EXPECT_NE(binding.StiProbeDeviceList, nullptr);
    EXPECT_EQ(binding.load(), 0u);
    EXPECT_TRUE(binding.loaded());
}

TEST_F(MonitorMachine, AMissingLibraryGivesItsError) {
    vellmon::CLLDDll binding("C:\\Nowhere");
    EXPECT_EQ(binding.load(), 0x8007007Eu);  // ERROR_MOD_NOT_FOUND
    EXPECT_FALSE(binding.loaded());
}

TEST_F(MonitorMachine, AFolderTooLongForThePathFailsTheLoad) {
    // Drabnel.dll's folder is cut at 246 characters; the driver's path must fit 260.
    const std::string longFolder = "C:\\" + std::string(250, 'f');
    vellmon::CDrabnelDll drabnel(longFolder);
    EXPECT_EQ(drabnel.load(), 0x800700CEu);
    vellmon::CLLDDll driver(longFolder);
    EXPECT_EQ(driver.load(), 0x800700CEu);
    const std::string fitting = "C:\\" + std::string(243, 'f');
    vellmon::CDrabnelDll nearLimit(fitting);
    EXPECT_EQ(nearLimit.load(), 0x8007007Eu) << "a folder of 246 characters is looked in";
}

TEST_F(MonitorMachine, DestroyingTheBindingTerminatesAnInitialisedDriver) {
    PlugInScanner();
    // A load of the test's own keeps the library (and an engine left in it) after the binding.
    const std::string path = std::string(monitortest::kFolder) + "\\KLDV3150.dll";
    const HMODULE library = LoadLibraryA(path.c_str());
    ASSERT_NE(library, nullptr);
    const auto readKeys = reinterpret_cast<int(WINAPI*)(BYTE*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "ReadPushButton")));
    ASSERT_NE(readKeys, nullptr);
    BYTE report[16] = {};
    {
        vellmon::CLLDDll binding(monitortest::kFolder);
        ASSERT_EQ(binding.load(), 0u);
        ASSERT_EQ(binding.FindScannerEx("\\\\.\\usbscan0"), 1);
        ASSERT_EQ(binding.InitializeDriver(), 1);
        binding.m_driverInitialized = true;
        EXPECT_EQ(readKeys(report), 1) << "the engine runs";
    }
    EXPECT_EQ(readKeys(report), 0) << "the binding terminated the driver as it went";
    FreeLibrary(library);
}

}  // namespace
