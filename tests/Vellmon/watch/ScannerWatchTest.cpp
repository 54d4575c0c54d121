// The scanner watch over the simulated scanner, the real wrapper and low-level driver, Drabnel.dll
// and the scanner's device object, on the test clock: attach shows the Ready picture, discards a
// press made before it and answers keys (the power key ignored); the cases that leave it
// unattached; release lets another client take the scanner.
#include "MonitorMachine.h"
#include "support/ScriptedStillImageDevice.h"
#include "tovex/wait_testing.h"
#include "watch/CScannerMonitor.h"

namespace {

using monitortest::MonitorMachine;

// Fixture for the watch tests: a simulated machine, a clock that advances by itself and one
// monitor built on demand. A test first arranges registrations, scanner and driver library, then
// calls Monitor(), so the monitor starts from the state under test.
class ScannerWatch : public MonitorMachine {
protected:
    void SetUp() override {
        MonitorMachine::SetUp();
        clock_.emplace();
    }
    // Tears down in the reverse order of creation: the monitor goes first, while the clock and the
    // simulated machine it works against still exist.
    void TearDown() override {
        monitor_.reset();
        clock_.reset();
        MonitorMachine::TearDown();
    }
    // Builds the monitor on the first call and returns the same one afterwards, so state such as
    // an attachment or a pending key carries over between calls. After monitor_.reset() the next
    // call builds a fresh one.
    vellmon::CScannerMonitor& Monitor() {
        if (!monitor_)
            monitor_ = std::make_unique<vellmon::CScannerMonitor>(monitortest::kFolder,
                                                                  GetModuleHandleA(nullptr));
        return *monitor_;
    }
    // Lets the driver's key polling see a press.
    static void LetKeysBePolled() { Sleep(200); }

    // Optional so that its lifetime can be set by hand: it starts after the base SetUp and ends
    // before the base TearDown.
    std::optional<tovex::platform::AutoAdvancingClock> clock_;
    std::unique_ptr<vellmon::CScannerMonitor> monitor_;
};

TEST_F(ScannerWatch, AttachShowsTheReadyPictureOnTheDisplay) {
    Register();
    PlugInScanner();
    Monitor().attach();
    ASSERT_TRUE(Monitor().attached());
    EXPECT_TRUE(Monitor().binding()->m_driverInitialized);
    const tovex::sim::DisplayPicture display = Device().Display();
    const auto& rows = monitortest::ReadyPictureRows();
    for (unsigned y = 0; y < tovex::sim::DisplayPicture::kHeight; ++y) {
        // A '.' in the expected rows is a white picture dot, which must come out dark on the
        // display, so the comparison is inverted on purpose.
        for (unsigned x = 0; x < tovex::sim::DisplayPicture::kWidth; ++x)
            ASSERT_EQ(display.IsDark(x, y), rows[y][x] == '.') << x << "," << y;
    }
    EXPECT_TRUE(Logged("CScannerMonitor::connected() end connected!!"));
    EXPECT_TRUE(
        Logged("device_enum_proc(VARKON Tovex USB, "
               "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000)"));
    EXPECT_TRUE(Logged("OS is 64bit"));
}

TEST_F(ScannerWatch, KeysAnswerPressedExceptThePowerKey) {
    Register();
    PlugInScanner();
    Monitor().attach();
    ASSERT_TRUE(Monitor().attached());
    EXPECT_FALSE(Monitor().button_pressed()) << "nothing pressed";
    ASSERT_TRUE(Device().PressKey(5));  // the power key: bit 0x20 of byte 2
    // The press reaches the monitor only through the driver's polling. With a poll every 50 ms,
    // the 200 ms wait spans about four of them.
    LetKeysBePolled();
    EXPECT_FALSE(Monitor().button_pressed());
    EXPECT_TRUE(Logged("the power button is pressed."));
    ASSERT_TRUE(Device().PressKey(3));
    LetKeysBePolled();
    EXPECT_TRUE(Monitor().button_pressed());
    EXPECT_TRUE(Logged("the button except power button is pressed."));
    EXPECT_FALSE(Monitor().button_pressed()) << "a press counts once";
}

TEST_F(ScannerWatch, APressBeforeTheAttachIsNotCounted) {
    Register();
    PlugInScanner();
    ASSERT_TRUE(Device().PressKey(3));
    Monitor().attach();
    ASSERT_TRUE(Monitor().attached());
    // The wait comes after the attach so that the driver has had time to poll. Without it a false
    // answer could merely mean that the early press had not been seen yet.
    LetKeysBePolled();
    EXPECT_FALSE(Monitor().button_pressed());
}

// The monitor's key test costs the scanner's transport nothing of its own: while an attached
// monitor idles through its ticks, the only transfers are the low-level driver's own polls (the
// input byte and the key event register every 50 ms); the monitor's key reads make none, and
// nothing is sent to the display or the power settings again.
TEST_F(ScannerWatch, AnIdleMonitorAddsNoTrafficToTheKeyPolls) {
    Register();
    PlugInScanner();
    Monitor().attach();
    ASSERT_TRUE(Monitor().attached());
    // Lets the transfers of the attach itself die down before the record is cleared, so that only
    // idle traffic is counted below.
    Sleep(100);
    Device().ClearTraffic();
    for (int tick = 0; tick < 4; ++tick) {
        Sleep(500);
        EXPECT_FALSE(Monitor().button_pressed());
    }
    unsigned inputPolls = 0;
    unsigned keyPolls = 0;
    for (const tovex::sim::Transfer& transfer : Device().Traffic()) {
        const bool input = transfer.IsControlIn(tovex::protocol::kRequestReadInput) &&
                           transfer.index == tovex::protocol::kGeneralInputIndex;
        const bool key = transfer.IsControlIn(tovex::protocol::kRequestReadRegister) &&
                         transfer.index == tovex::protocol::kUsbKeyEvent;
        inputPolls += input ? 1 : 0;
        keyPolls += key ? 1 : 0;
        EXPECT_TRUE(input || key) << transfer.Describe();
    }
    // 2 s of polls every 50 ms, each reading the input byte and the key event register.
    EXPECT_GE(inputPolls, 39u);
    // Four ticks of 500 ms make 2000 ms, and 2000 / 50 gives 40 polls; one more or less is allowed
    // for where the window's edges fall between polls.
    EXPECT_LE(inputPolls, 41u);
    // Each poll makes both reads, so the counts must match; an extra key register read by the
    // monitor itself would upset the balance.
    EXPECT_EQ(keyPolls, inputPolls);
}

TEST_F(ScannerWatch, ReleaseLetsAnotherClientTakeTheScanner) {
    Register();
    PlugInScanner();
    Monitor().attach();
    ASSERT_TRUE(Monitor().attached());
    Monitor().release();
    EXPECT_FALSE(Monitor().attached());
    EXPECT_EQ(Monitor().binding(), nullptr);
    EXPECT_FALSE(Monitor().button_pressed());
    // A second binding in the same process stands for the other client. The monitor object still
    // exists here, so it is release() and not destruction that frees the scanner.
    vellmon::CLLDDll other(monitortest::kFolder);
    ASSERT_EQ(other.load(), 0u);
    EXPECT_EQ(other.FindScannerEx("\\\\.\\usbscan0"), 1);
    EXPECT_EQ(other.InitializeDriver(), 1);
    other.m_driverInitialized = true;
}

TEST_F(ScannerWatch, AScannerThatGoesIsReleasedAndOneThatComesBackAttached) {
    Register();
    PlugInScanner();
    Monitor().attach();
    ASSERT_TRUE(Monitor().attached());
    scanner_->Unplug();
    // The same attach() call serves both directions: with the scanner gone it drops the existing
    // binding, and after the replug it takes the scanner again.
    Monitor().attach();
    EXPECT_FALSE(Monitor().attached());
    EXPECT_EQ(Monitor().binding(), nullptr);
    EXPECT_TRUE(Logged("CScannerMonitor::connected() end NOT connected)"));
    ASSERT_TRUE(scanner_->Replug());
    Monitor().attach();
    EXPECT_TRUE(Monitor().attached());
}

TEST_F(ScannerWatch, WithoutAScannerTheWatchStaysUnattached) {
    Register();
    Monitor().attach();
    EXPECT_FALSE(Monitor().attached());
    EXPECT_TRUE(Logged("connected device is 0"));
    EXPECT_TRUE(Logged("CScannerMonitor::connected() end NOT connected)"));
}

TEST_F(ScannerWatch, ANameDifferingInCaseIsPresentButNotLookedUp) {
    Register("varkon TOVEX usb");
    PlugInScanner();
    EXPECT_TRUE(Monitor().connected());
    Monitor().attach();
    EXPECT_FALSE(Monitor().attached());
    // The binding is dereferenced here, so a failed attach must leave it non-null with the driver
    // uninitialized, unlike release(), after which binding() is null.
    EXPECT_FALSE(Monitor().binding()->m_driverInitialized);
}

TEST_F(ScannerWatch, ADeviceLockedElsewhereLeavesItUnattachedAfterFiveSeconds) {
    const std::string name = Register();
    PlugInScanner();
    IStillImageW* service = nullptr;
    ASSERT_EQ(StiCreateInstanceW(nullptr, STI_VERSION, &service, nullptr), S_OK);
    // Widens the name character by character, which is right only for plain ASCII names.
    std::u16string wide(name.begin(), name.end());
    IStiDevice* holder = nullptr;
    ASSERT_EQ(service->CreateDevice(wide.data(), STI_DEVICE_CREATE_BOTH, &holder, nullptr), S_OK);
    ASSERT_EQ(holder->LockDevice(0), S_OK);
    const ULONGLONG before = GetTickCount64();
    Monitor().attach();
    // Exact equality is possible because the wait runs on the test clock, which jumps ahead by the
    // timeout instead of following real time.
    EXPECT_EQ(GetTickCount64() - before, 5000u);
    EXPECT_FALSE(Monitor().attached());
    bool lockLogged = false;
    // Only the start of the entry is compared, so the test does not depend on which error code the
    // lock gives.
    for (const std::string& entry : LogEntries())
        lockLogged = lockLogged || entry.rfind("sd->LockDevice(5*1000) error 0x", 0) == 0;
    EXPECT_TRUE(lockLogged);
    holder->UnLockDevice();
    holder->Release();
    service->Release();
    Monitor().attach();
    EXPECT_TRUE(Monitor().attached()) << "once the lock is free";
}

TEST_F(ScannerWatch, OfTwoMatchingRegistrationsOnlyTheFirstIsAsked) {
    const std::string first = Register();
    Register();
    PlugInScanner();
    // The first device's lock held elsewhere: the watch does not go on to the second.
    IStillImageW* service = nullptr;
    ASSERT_EQ(StiCreateInstanceW(nullptr, STI_VERSION, &service, nullptr), S_OK);
    std::u16string wide(first.begin(), first.end());
    IStiDevice* holder = nullptr;
    ASSERT_EQ(service->CreateDevice(wide.data(), STI_DEVICE_CREATE_BOTH, &holder, nullptr), S_OK);
    ASSERT_EQ(holder->LockDevice(0), S_OK);
    Monitor().attach();
    EXPECT_FALSE(Monitor().attached());
    holder->UnLockDevice();
    holder->Release();
    service->Release();
}

TEST_F(ScannerWatch, ADriverLibraryWithoutOneEntryLeavesItUnattached) {
    Register();
    PlugInScanner();
    const auto folder = tovex::test::TemporaryMachine::MachineFolder(monitortest::kFolder);
    // The replacement takes the driver library's own file name and must be in place before the
    // first Monitor() call, which builds the monitor on this folder.
    std::filesystem::copy_file(
        std::filesystem::path(TOVEX_MONITOR_FIXTURES) / "DriverWithoutBackLight.dll",
        folder / "KLDV3150.dll", std::filesystem::copy_options::overwrite_existing);
    Monitor().attach();
    EXPECT_FALSE(Monitor().attached());
    EXPECT_FALSE(Monitor().binding()->m_driverInitialized);
    EXPECT_EQ(Device().PicturesShown(), 0u);
}

// A device object that answers the port-name escape as scripted: a failure, or a name that fills
// the whole buffer without a terminator (cut at the buffer's last byte, it names no port).
TEST_F(ScannerWatch, APortNameThatCannotBeHadLeavesItUnattached) {
    struct Answer {
        std::vector<BYTE> output;
        HRESULT result;
        const char* logged;
    };
    for (const Answer& answer : {Answer{{}, E_FAIL, "Escape error 0x80004005"},
                                 Answer{std::vector<BYTE>(128, 'x'), S_OK, nullptr}}) {
        SCOPED_TRACE(answer.logged != nullptr ? answer.logged : "unterminated name");
        tovex::test::ScriptedStillImageDevice device;
        device.AnswerPortName(answer.output, answer.result);
        Monitor().attach();
        EXPECT_TRUE(Logged("CScannerMonitor::connected() end connected!!"));
        EXPECT_FALSE(Monitor().attached());
        EXPECT_FALSE(Monitor().binding()->m_driverInitialized);
        if (answer.logged != nullptr) {
            EXPECT_TRUE(Logged(answer.logged));
        }
        // Each answer needs a fresh monitor, and this one has to go before the scripted device,
        // which ends with the loop pass.
        monitor_.reset();
    }
}

TEST(DisplayRecord, HoldsTheHeaderAndThePictureTopRowFirst) {
    vellmon::DisplayRecord record{};
    ASSERT_TRUE(vellmon::BuildDisplayRecord(GetModuleHandleA(nullptr), record));
    EXPECT_EQ(std::vector<BYTE>(record.begin(), record.begin() + 5),
              (std::vector<BYTE>{1, 1, 0, 0, 160}));
    const auto& rows = monitortest::ReadyPictureRows();
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            // After the 5 header bytes each row takes 40 bytes (320 dots / 8), leftmost dot in the
            // highest bit. For x = 10, y = 2 that is byte 5 + 80 + 1 = 86 with mask 0x80 >> 2 =
            // 0x20.
            const bool ink = (record[5 + y * 40 + x / 8] & (0x80 >> (x % 8))) != 0;
            // Columns 160 to 319 must be blank. The x < 160 test comes first, so the picture rows
            // are not read for that half.
            ASSERT_EQ(ink, x < 160 && rows[y][x] == '.') << x << "," << y;
        }
    }
}

TEST(DisplayRecord, AModuleWithoutThePictureGivesNoRecord) {
    vellmon::DisplayRecord record{};
    EXPECT_FALSE(vellmon::BuildDisplayRecord(GetModuleHandleA("kernel32.dll"), record));
}

TEST_F(ScannerWatch, APictureOfAnotherSizeIsNotSent) {
    const auto folder = tovex::test::TemporaryMachine::MachineFolder("C:\\Fixtures");
    std::filesystem::copy_file(
        std::filesystem::path(TOVEX_MONITOR_FIXTURES) / "DriverWithoutBackLight.dll",
        folder / "Small.dll");
    const HMODULE library = LoadLibraryA("C:\\Fixtures\\Small.dll");
    ASSERT_NE(library, nullptr);
    // Loading the bitmap directly shows that the resource exists, so the refusal below cannot come
    // from a missing picture as in the kernel32.dll case.
    const HBITMAP small = LoadBitmapA(library, MAKEINTRESOURCEA(129));
    ASSERT_NE(small, nullptr) << "a picture is there";
    DeleteObject(small);
    vellmon::DisplayRecord record{};
    EXPECT_FALSE(vellmon::BuildDisplayRecord(library, record));
    FreeLibrary(library);
}

}  // namespace
