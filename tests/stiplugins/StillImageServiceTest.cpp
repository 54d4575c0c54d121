// The still-image service: an installed device is listed only while a port answers its
// identity, with its description, internal name and port; a created device is the device
// object made through COM, initialised with the port name; malformed registrations, unknown
// names and missing objects fail cleanly; the device lock is exclusive.
#include "StillImageTestSupport.h"

#include <cstring>

#include "Installer.h"
#include "support/HelperProcess.h"
#include "sysinfoapi.h"
#include "memoryapi.h"
#include "winreg.h"

namespace {

// Install and PlugIn share this identity. MalformedRegistrationsAreSkipped repeats it as text,
// VID_1F3A&PID_3150, so the two must change together.
constexpr std::uint16_t kVendor = 0x1F3A;
constexpr std::uint16_t kProduct = 0x3150;

// Keeps registration and presence apart: Install writes the registration, PlugIn puts an identity
// on the port, and a device is listed when both agree. Tests can therefore take away one while the
// other stays.
class StillImageService : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_EQ(StiCreateInstanceW(nullptr, STI_VERSION, &service_, nullptr), S_OK);
    }
    void TearDown() override {
        // Runs even after a test that plugged nothing in or has already unplugged, so that no
        // device is left on the port for the next test.
        tovex::platform::UnplugUsbDevice(kPort);
        if (service_ != nullptr)
            service_->Release();
    }

    static std::string Install() {
        const std::optional<std::string> name = tovex::platform::InstallStillImageDevice(
            {"VARKON Tovex USB", kVendor, kProduct, CLSID_QorVOBUSBDevice});
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a string. On failure the caller gets an empty name.
        EXPECT_TRUE(name.has_value());
        return name.value_or("");
    }

    // A second call without an unplug between puts the new identity on the same port, which the
    // listing test relies on.
    static void PlugIn(std::uint16_t vendor = kVendor, std::uint16_t product = kProduct) {
        ASSERT_TRUE(tovex::platform::PlugInUsbDevice(
            kPort, std::make_shared<stitest::IdentityOnlyDevice>(vendor, product)));
    }

    // Holds copies of the text, so the results stay valid after the service's buffer is freed.
    struct Listed {
        std::string internalName, description, portName;
    };
    std::vector<Listed> List() {
        // Starts at 99 so that an empty list has to set it to 0. A count left untouched would send
        // the loop below through a null buffer.
        DWORD count = 99;
        void* buffer = nullptr;
        EXPECT_EQ(service_->GetDeviceList(0, 0, &count, &buffer), S_OK);
        std::vector<Listed> listed;
        auto* entries = static_cast<STI_DEVICE_INFORMATIONW*>(buffer);
        for (DWORD index = 0; index < count; ++index) {
            // Cuts each UTF-16 unit down to one char, which is right for the ASCII names used
            // here. A null pointer becomes a visible marker, so a comparison fails instead of the
            // test crashing.
            auto narrow = [](const WCHAR* text) {
                return text == nullptr
                           ? std::string("<null>")
                           : std::string(text, text + std::char_traits<char16_t>::length(text));
            };
            EXPECT_EQ(entries[index].dwSize, sizeof(STI_DEVICE_INFORMATIONW));
            listed.push_back({narrow(entries[index].szDeviceInternalName),
                              narrow(entries[index].pszDeviceDescription),
                              narrow(entries[index].pszPortName)});
        }
        if (buffer != nullptr) {
            // The caller frees the list with LocalFree, which returns null on success. The strings
            // have been copied by now.
            EXPECT_EQ(LocalFree(buffer), nullptr);
        }
        return listed;
    }

    // For a failing case the caller passes the expected code and checks that the result is null.
    // On success the caller owns the device.
    IStiDevice* Create(const std::string& internalName, HRESULT expected = S_OK) {
        std::u16string wide(internalName.begin(), internalName.end());
        IStiDevice* device = nullptr;
        EXPECT_EQ(service_->CreateDevice(wide.data(), STI_DEVICE_CREATE_BOTH, &device, nullptr),
                  expected);
        return device;
    }

    // The port number ends the port name: 7 gives usbscan7.
    static constexpr unsigned kPort = 7;
    IStillImageW* service_ = nullptr;
};

TEST_F(StillImageService, ListsAnInstalledDeviceWhileItsPortIsPresent) {
    const std::string name = Install();
    EXPECT_EQ(name, "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000");
    EXPECT_TRUE(List().empty()) << "nothing on a port yet";
    // The vendor is the right one and just the product differs, so a match on the vendor alone
    // would be caught here.
    PlugIn(kVendor, 0x1234);
    EXPECT_TRUE(List().empty()) << "another identity";
    PlugIn();
    const std::vector<Listed> listed = List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].internalName, name);
    EXPECT_EQ(listed[0].description, "VARKON Tovex USB");
    EXPECT_EQ(listed[0].portName, "\\\\.\\usbscan7");
    tovex::platform::UnplugUsbDevice(kPort);
    EXPECT_TRUE(List().empty());
}

TEST_F(StillImageService, MalformedRegistrationsAreSkipped) {
    Install();
    HKEY key = nullptr;
    // Install has taken entry 0000, so this hand-written one stands beside it as 0001.
    const std::string second = std::string(tovex::platform::kStillImageClassKey) + "\\0001";
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, second.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char description[] = "Half written";
    RegSetValueExA(key, "DriverDesc", 0, REG_SZ, reinterpret_cast<const BYTE*>(description),
                   sizeof description);
    // The identity is that of the device plugged in below, so the entry cannot be left out for
    // want of a matching port. What sets it apart is its unreadable class.
    const char identity[] = "USB\\VID_1F3A&PID_3150";
    RegSetValueExA(key, "MatchingDeviceId", 0, REG_SZ, reinterpret_cast<const BYTE*>(identity),
                   sizeof identity);
    const char badClass[] = "{not a class}";
    RegSetValueExA(key, "USDClass", 0, REG_SZ, reinterpret_cast<const BYTE*>(badClass),
                   sizeof badClass);
    RegCloseKey(key);
    PlugIn();
    const std::vector<Listed> listed = List();
    // The good entry is still there, so a malformed neighbour neither ends the listing nor makes
    // it fail.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].description, "VARKON Tovex USB");
}

TEST_F(StillImageService, CreatedDeviceAnswersThroughItsDeviceObject) {
    // CreateDevice makes the object through COM, so its class must be registered first. Listing
    // does not need this, which is why the tests above leave it out.
    stitest::InstallDeviceObject();
    const std::string name = Install();
    PlugIn();
    IStiDevice* device = Create(name);
    ASSERT_NE(device, nullptr);
    char port[64] = {};
    DWORD returned = 0;
    EXPECT_EQ(device->Escape(0x8003, nullptr, 0, port, sizeof port, &returned), S_OK);
    EXPECT_STREQ(port, "\\\\.\\usbscan7");
    // The name has 12 characters, 4 before usbscan, 7 in it and the digit; the terminating null
    // makes 13.
    EXPECT_EQ(returned, 13u);
    EXPECT_EQ(device->Escape(1, nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
    STI_DEVICE_STATUS status{};
    status.StatusMask = STI_DEVSTATUS_ONLINE_STATE;
    EXPECT_EQ(device->GetStatus(&status), S_OK);
    EXPECT_EQ(status.dwOnlineState, STI_ONLINESTATE_OPERATIONAL);
    device->Release();
}

TEST_F(StillImageService, FailuresAreClear) {
    const std::string name = Install();
    PlugIn();
    // The device object's class is not registered.
    EXPECT_EQ(Create(name, REGDB_E_CLASSNOTREG), nullptr);
    // Registered, but its library is not there.
    ASSERT_EQ(
        tovex::platform::RegisterInProcessServer(CLSID_QorVOBUSBDevice, stitest::kInstalledObject),
        ERROR_SUCCESS);
    // The class is now found and loading its library is what fails. This has to follow the first
    // check, because the registration would hide the unregistered case.
    EXPECT_EQ(Create(name, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)), nullptr);
    // The name is well formed, but entry 0009 was not installed, so the name itself is refused.
    EXPECT_EQ(Create("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0009", STIERR_INVALID_DEVICE_NAME),
              nullptr);
    // Starts non-null to show that the failed call clears it.
    IStiDevice* device = reinterpret_cast<IStiDevice*>(1);
    EXPECT_EQ(service_->CreateDevice(nullptr, 3, &device, nullptr), STIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(device, nullptr);
    WCHAR launch[STI_MAX_INTERNAL_NAME_LENGTH];
    DWORD event = 0;
    WCHAR eventName[64];
    // No launch device has been set yet, so there is no event to report.
    EXPECT_EQ(service_->GetSTILaunchInformation(launch, &event, eventName), STIERR_NOEVENTS);
    tovex::platform::SetStillImageLaunchDevice(name);
    EXPECT_EQ(service_->GetSTILaunchInformation(launch, &event, eventName), S_OK);
    EXPECT_EQ(std::u16string(launch), std::u16string(name.begin(), name.end()));
    // Clears the launch device again, so that it does not outlast this test.
    tovex::platform::SetStillImageLaunchDevice(std::nullopt);
}

TEST_F(StillImageService, LockIsExclusive) {
    stitest::InstallDeviceObject();
    const std::string name = Install();
    PlugIn();
    IStiDevice* first = Create(name);
    // A second device under the same name is a separate object, yet it competes for the same lock.
    IStiDevice* second = Create(name);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->LockDevice(0), S_OK);
    // The argument is the longest wait in milliseconds. The holder does not let go within 20, so
    // the call gives up.
    EXPECT_EQ(second->LockDevice(20), STIERR_DEVICE_LOCKED);
    EXPECT_EQ(first->UnLockDevice(), S_OK);
    EXPECT_EQ(second->LockDevice(20), S_OK);
    second->Release();  // releasing a locked device frees its lock
    // A wait of 0 succeeds only if the lock is already free when Release returns.
    EXPECT_EQ(first->LockDevice(0), S_OK);
    first->Release();
}

}  // namespace

namespace {

// The install step registers the scanner's device object and still-image device, so that the
// service lists the simulated scanner while it is plugged in and its object answers the port.
class InstalledScanner : public tovex::test::MachineTest {};

TEST_F(InstalledScanner, IsListedAndAnswersItsPort) {
    // One call does what the tests above do by hand, registering both the COM class and the
    // still-image device.
    const tovex::installer::InstallReport report =
        tovex::installer::Install(tovex::test::BuildFolder());
    ASSERT_TRUE(report.Succeeded()) << report.error;
    ASSERT_TRUE(tovex::platform::PlugInUsbDevice(
        2, std::make_shared<stitest::IdentityOnlyDevice>(0x1F3A, 0x3150)));
    IStillImageW* service = nullptr;
    ASSERT_EQ(StiCreateInstanceW(nullptr, STI_VERSION, &service, nullptr), S_OK);
    DWORD count = 0;
    void* buffer = nullptr;
    ASSERT_EQ(service->GetDeviceList(0, 0, &count, &buffer), S_OK);
    ASSERT_EQ(count, 1u);
    auto* entry = static_cast<STI_DEVICE_INFORMATIONW*>(buffer);
    EXPECT_EQ(std::u16string(entry->pszDeviceDescription), u"VARKON Tovex USB");
    IStiDevice* device = nullptr;
    // The name is passed straight from the list entry, so the buffer has to stay allocated until
    // after this call.
    ASSERT_EQ(service->CreateDevice(entry->szDeviceInternalName, STI_DEVICE_CREATE_BOTH, &device,
                                    nullptr),
              S_OK);
    char port[64] = {};
    // The returned size is optional: the name is still written when null is passed for it.
    EXPECT_EQ(device->Escape(0x8003, nullptr, 0, port, sizeof port, nullptr), S_OK);
    EXPECT_STREQ(port, "\\\\.\\usbscan2");
    // The device object started with the event library its installed parameters name.
    EXPECT_NE(GetModuleHandleA("StillImageEvents.dll"), nullptr);
    device->Release();
    LocalFree(buffer);
    service->Release();
    tovex::platform::UnplugUsbDevice(2);
}

}  // namespace

namespace {

// The lock is exclusive across processes: a second process's lock waits and fails while the
// holder lives, and succeeds once the holder has died.
class StillImageLockAcrossProcesses : public tovex::test::MachineTest {};

TEST_F(StillImageLockAcrossProcesses, ADeadHoldersLockIsReleased) {
    stitest::InstallDeviceObject();
    const std::string name = tovex::platform::InstallStillImageDevice(
                                 {"VARKON Tovex USB", 0x1F3A, 0x3150, CLSID_QorVOBUSBDevice})
                                 .value_or("");
    // Held in a local until the test ends, so the port stays served while the two processes
    // compete for the lock.
    auto server = tovex::platform::UsbDeviceServer::Start(
        9, std::make_shared<stitest::IdentityOnlyDevice>(0x1F3A, 0x3150));
    ASSERT_NE(server, nullptr);
    tovex::test::HelperProcess holder("sti_lock_holder", {name});
    // Waits until the helper reports that it has the lock. Without this, the test could take the
    // lock first.
    ASSERT_EQ(holder.ReadLine(), "locked");

    IStillImageW* service = nullptr;
    ASSERT_EQ(StiCreateInstanceW(nullptr, STI_VERSION, &service, nullptr), S_OK);
    std::u16string wide(name.begin(), name.end());
    IStiDevice* device = nullptr;
    ASSERT_EQ(service->CreateDevice(wide.data(), STI_DEVICE_CREATE_BOTH, &device, nullptr), S_OK);
    // Taken after the device is created, so that only the wait for the lock is measured.
    const DWORD before = GetTickCount();
    EXPECT_EQ(device->LockDevice(200), STIERR_DEVICE_LOCKED);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0xD0 gives
    // 0xE0, or 224.
    EXPECT_GE(GetTickCount() - before, 200u) << "it waited for the holder";

    // Killing the helper gives it no chance to unlock, and Wait makes sure it has ended before the
    // lock is tried again.
    holder.Kill();
    holder.Wait();
    // The 5000 milliseconds are an upper limit that leaves time for the dead holder's lock to come
    // free, not an expected delay.
    EXPECT_EQ(device->LockDevice(5000), S_OK);
    EXPECT_EQ(device->UnLockDevice(), S_OK);
    device->Release();
    service->Release();
}

}  // namespace
