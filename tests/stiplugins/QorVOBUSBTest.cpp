// The scanner's still-image device object: its COM server entries (class and interface
// checks, the module count that lets it unload), aggregation, and the escapes that hand out
// the port name, answer the probe and refuse the SCSI command escape.
#include "StillImageTestSupport.h"

#include <cstring>

#include "libloaderapi.h"
#include "winreg.h"
#include "tovex/paths.h"

namespace {

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFunction = HRESULT (*)();

// Loads the library by its path and talks to it through its two exports, with no COM registration.
// After a test the module count must be back at zero, so a test has to release its factories and
// devices and undo its server locks before TearDown runs.
class DeviceObject : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        const std::string path =
            tovex::platform::WindowsPath(tovex::test::BuildFolder() / QorVOBUSBLibraryName);
        library_ = LoadLibraryA(path.c_str());
        ASSERT_NE(library_, nullptr);
        // The step through void (*)() keeps GCC's cast-function-type warning quiet, since GCC
        // treats that type as compatible with other function pointer types.
        getClassObject_ = reinterpret_cast<GetClassObjectFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, "DllGetClassObject")));
        canUnloadNow_ = reinterpret_cast<CanUnloadNowFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library_, "DllCanUnloadNow")));
        ASSERT_NE(getClassObject_, nullptr);
        ASSERT_NE(canUnloadNow_, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, so the library may not
        // have been loaded.
        if (library_ != nullptr) {
            // Asked before FreeLibrary, because the function pointer leads into the library that
            // is about to go.
            EXPECT_EQ(canUnloadNow_(), S_OK) << "an object or lock was left";
            FreeLibrary(library_);
        }
    }

    // The caller owns the returned reference. One that is not released makes the check in TearDown
    // fail.
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(getClassObject_(CLSID_QorVOBUSBDevice, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
                  S_OK);
        return factory;
    }

    // A device object initialised with a control that answers `portName`.
    IStiUSD* InitialisedDevice(stitest::RecordingControl& control) {
        // The caller owns the returned device. The control is a local of the test, so the device
        // must be released before the control goes out of scope; counting references cannot keep
        // it alive.
        IClassFactory* factory = Factory();
        IStiUSD* device = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IStiUSD, reinterpret_cast<void**>(&device)),
                  S_OK);
        factory->Release();
        // No DeviceData, no notification library: S_FALSE, and the object still works.
        EXPECT_EQ(device->Initialize(&control, STI_VERSION, nullptr), S_FALSE);
        // The control's whole method table is Windows': the object reaches only the methods it
        // names (the port name and the trace log), none of the others.
        EXPECT_FALSE(control.lines.empty());
        EXPECT_EQ(control.unserved, 0);
        return device;
    }

    HMODULE library_ = nullptr;
    GetClassObjectFunction getClassObject_ = nullptr;
    CanUnloadNowFunction canUnloadNow_ = nullptr;
};

TEST_F(DeviceObject, ClassObjectIsGivenForItsOwnClassOnly) {
    // A non-null start value lets the later null check show that a refused request clears the
    // pointer.
    void* object = reinterpret_cast<void*>(1);
    // IID_IUnknown stands here simply as an identifier that is not the device's class.
    EXPECT_EQ(getClassObject_(IID_IUnknown, IID_IClassFactory, &object), E_FAIL);
    EXPECT_EQ(getClassObject_(CLSID_QorVOBUSBDevice, IID_IClassFactory, nullptr), E_FAIL);
    // With the right class but an interface the factory lacks, the answer is E_NOINTERFACE, not
    // the E_FAIL of the two calls above.
    EXPECT_EQ(getClassObject_(CLSID_QorVOBUSBDevice, IID_IStiUSD, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    // The lock count goes 1, 2, 1, so one lock is left once the factory is released.
    factory->LockServer(TRUE);
    factory->LockServer(TRUE);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE) << "the server lock keeps it";
    // The lock belongs to the module, not to the factory that took it, so a second factory can
    // bring the count from 1 to 0.
    IClassFactory* again = Factory();
    again->LockServer(FALSE);
    again->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(DeviceObject, AggregationGivesTheInnerUnknownOnly) {
    IClassFactory* factory = Factory();
    // The control serves here as an outer object that counts its references. Its empty port name
    // does not matter because Initialize is not called.
    stitest::RecordingControl outer(u"");
    void* object = reinterpret_cast<void*>(1);
    // COM lets an aggregated object be created only through IUnknown, so asking for IStiUSD with
    // an outer object is refused.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IStiUSD, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);

    IUnknown* inner = nullptr;
    // This pointer is the object's own IUnknown, which does not forward to the outer object. It
    // controls the lifetime of the device.
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    IStiUSD* device = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IStiUSD, reinterpret_cast<void**>(&device)), S_OK);
    // The device's own IUnknown calls go to the outer object.
    const LONG before = outer.references;
    // The query has already added its reference to the outer count. From there the count goes to
    // before + 1, back to before, and then to before - 1 when the query's reference is dropped.
    device->AddRef();
    EXPECT_EQ(outer.references, before + 1);
    device->Release();
    device->Release();  // the query's reference, which went to the outer object
    EXPECT_EQ(outer.references, before - 1);
    EXPECT_EQ(canUnloadNow_(), S_FALSE) << "the device object is alive";
    // The device pointer has no reference left and must not be used again. Releasing the inner
    // unknown ends the object, which TearDown then confirms.
    inner->Release();
    factory->Release();
}

TEST_F(DeviceObject, PortNameEscapeReportsTheSizeAndRefusesASmallBuffer) {
    stitest::RecordingControl control(u"\\\\.\\usbscan12345");  // 16 characters
    IStiUSD* device = InitialisedDevice(control);
    char small[10] = {};
    DWORD returned = 0;
    EXPECT_EQ(device->Escape(0x8003, nullptr, 0, small, sizeof small, &returned),
              static_cast<HRESULT>(0x8007007A));
    // The 16 characters and the terminating null make 17. The size is reported even on refusal, so
    // a caller can allocate and ask again.
    EXPECT_EQ(returned, 17u);
    returned = 0;
    // A null buffer of size 0 is a size query and succeeds, unlike a real buffer that is too
    // small.
    EXPECT_EQ(device->Escape(0x8003, nullptr, 0, nullptr, 0, &returned), S_OK);
    EXPECT_EQ(returned, 17u);
    char name[128] = {};
    EXPECT_EQ(device->Escape(0x8003, nullptr, 0, name, sizeof name, &returned), S_OK);
    // The control gave the name as UTF-16; the escape returns it as narrow characters with a
    // terminating null.
    EXPECT_STREQ(name, "\\\\.\\usbscan12345");
    device->Release();
}

TEST_F(DeviceObject, ProbeAnswersOneAndTheCommandEscapeIsNotServed) {
    stitest::RecordingControl control(u"\\\\.\\usbscan0");
    IStiUSD* device = InitialisedDevice(control);
    DWORD answer = 0;
    DWORD returned = 0;
    EXPECT_EQ(device->Escape(2, nullptr, 0, &answer, sizeof answer, &returned), S_OK);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(returned, 4u);
    // Address 1 cannot be read, so success shows that the input pointer is not followed when its
    // length is 0.
    EXPECT_EQ(device->Escape(3, reinterpret_cast<void*>(1), 0, nullptr, 0, nullptr), S_OK);
    BYTE request[28] = {};
    BYTE reply[72];
    // A known fill makes a write to the reply visible; a zeroed buffer would hide written zeros.
    std::memset(reply, 0x62, sizeof reply);
    returned = 0;
    EXPECT_EQ(device->Escape(1, request, sizeof request, reply, sizeof reply, &returned),
              E_NOTIMPL);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(reply[0], 0x62) << "nothing is written";
    EXPECT_EQ(device->Escape(0x8000, nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
    // The lines are kept in call order, so the first comes from Initialize and the last from the
    // latest call that logged.
    EXPECT_EQ(control.lines.front(), u"Initialize");
    EXPECT_EQ(control.lines.back(), u"Escape CONTROL_TYPE_COMMAND");

    // No event without a notification library.
    STI_DEVICE_STATUS status{};
    status.StatusMask = STI_DEVSTATUS_ONLINE_STATE | STI_DEVSTATUS_EVENTS_STATE;
    EXPECT_EQ(device->GetStatus(&status), S_OK);
    EXPECT_EQ(status.dwOnlineState, STI_ONLINESTATE_OPERATIONAL);
    EXPECT_EQ(status.dwEventHandlingState, 0u);
    STINOTIFY notification{};
    // This is the Win32 code for no more items as an HRESULT, the same answer an emptied event
    // queue gives.
    EXPECT_EQ(device->GetNotificationData(&notification), static_cast<HRESULT>(0x80070103));
    device->Release();
    EXPECT_EQ(control.references, 1) << "the control interface is given back";
}

TEST_F(DeviceObject, InitializeNeedsAControlAndAPortName) {
    IClassFactory* factory = Factory();
    IStiUSD* device = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IStiUSD, reinterpret_cast<void**>(&device)),
              S_OK);
    factory->Release();
    EXPECT_EQ(device->Initialize(nullptr, STI_VERSION, nullptr), E_INVALIDARG);
    stitest::RecordingControl noPort(u"");
    // The same object is tried again, now with a control whose port name is empty.
    EXPECT_EQ(device->Initialize(&noPort, STI_VERSION, nullptr), E_FAIL);
    DWORD returned = 0;
    // After two failed starts there is no port name to measure, so the size query fails instead of
    // reporting 1 for an empty string.
    EXPECT_EQ(device->Escape(0x8003, nullptr, 0, nullptr, 0, &returned), E_FAIL);
    device->Release();
}

}  // namespace

namespace {

// The event library the device's DeviceData names: polled only when the status asks for
// events, its event handed out once, stopped by a null notification handle.
TEST_F(DeviceObject, EventsComeFromTheNotificationLibrary) {
    // Loading the fixture here gives the test the same module the device will load from that path,
    // so both see the same counters. The test's own reference also keeps it mapped until the end.
    HMODULE notify = LoadLibraryA(
        tovex::platform::WindowsPath(tovex::test::BuildFolder() / "NotifyFixture.dll").c_str());
    ASSERT_NE(notify, nullptr);
    auto raise = reinterpret_cast<void (*)()>(GetProcAddress(notify, "RaiseFixtureEvent"));
    auto polls = reinterpret_cast<int (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(notify, "FixturePolls")));
    auto terminations = reinterpret_cast<int (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(notify, "FixtureTerminations")));
    HKEY parameters = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TestDevice\\DeviceData", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &parameters, nullptr),
              ERROR_SUCCESS);
    const std::string path =
        tovex::platform::WindowsPath(tovex::test::BuildFolder() / "NotifyFixture.dll");
    // A REG_SZ value's size includes the terminating null, hence the 1 added to the path length.
    RegSetValueExA(parameters, "QueryNotification", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(parameters);
    // Initialize is given the parent key and finds the DeviceData subkey under it, so the parent
    // is opened in place of the key just closed.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TestDevice", 0, KEY_ALL_ACCESS, &parameters),
        ERROR_SUCCESS);

    IClassFactory* factory = Factory();
    IStiUSD* device = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IStiUSD, reinterpret_cast<void**>(&device)),
              S_OK);
    factory->Release();
    stitest::RecordingControl control(u"\\\\.\\usbscan0");
    EXPECT_EQ(device->Initialize(&control, STI_VERSION, parameters), S_OK);
    // Closed straight after Initialize, so the calls below also show that the device does not need
    // the caller's key any more.
    RegCloseKey(parameters);

    // Raised before the first status call, so an event is already waiting when the test checks
    // that no poll took place.
    raise();
    STI_DEVICE_STATUS status{};
    status.StatusMask = STI_DEVSTATUS_ONLINE_STATE;
    EXPECT_EQ(device->GetStatus(&status), S_OK);
    EXPECT_EQ(polls(), 0) << "no events asked for, no poll";
    status.StatusMask = STI_DEVSTATUS_EVENTS_STATE;
    EXPECT_EQ(device->GetStatus(&status), S_OK);
    EXPECT_EQ(polls(), 1);
    EXPECT_EQ(status.dwEventHandlingState & STI_EVENTHANDLING_PENDING, STI_EVENTHANDLING_PENDING);
    STINOTIFY notification{};
    EXPECT_EQ(device->GetNotificationData(&notification), S_OK);
    // The structure holds 4 bytes of size, 16 of GUID and 64 of data, 84 together.
    EXPECT_EQ(notification.dwSize, 84u);
    EXPECT_EQ(notification.guidNotificationCode.Data1, 0x0D0C5E2Au);
    EXPECT_EQ(device->GetNotificationData(&notification), static_cast<HRESULT>(0x80070103));

    // The count is read before Release, so the termination is due to the null handle and not to
    // the end of the device.
    EXPECT_EQ(device->SetNotificationHandle(nullptr), S_OK);
    EXPECT_EQ(terminations(), 1);
    device->Release();
    FreeLibrary(notify);
}

}  // namespace
