// KLDV3150.dll.org as its callers load it: every export by name and by ordinal, the library's
// file version and the version check, the exports of later work failing as they say, refused
// arguments, failed transfers reported as failures, keys, display and power, and pages read
// through the scan road's exports, all against a simulated scanner on the auto-advancing
// platform clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "ChartPages.h"
#include "ControlLines.h"
#include "KLDV3150.h"
#include "LLDProfile.h"
#include "LLDRecords.h"
#include "LLDStatus.h"
#include "SimulatedScanner.h"
#include "engine/CLLDScanner.h"
#include "protocol/ControllerProtocol.h"
#include "protocol/ControllerRegisters.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"
#include "windows.h"

using namespace tovex::test;
namespace lld = tovex::lld;
namespace protocol = tovex::protocol;

// Runs each test against the loaded library rather than linked code: SetUp plugs a simulated
// scanner into port 0 and loads the library, and Bind looks the exports up by name. No engine
// exists until a test calls Connect, which leaves tests free to change the scanner's identity
// first or to try the exports without one.
class KLDV3150Exports : public ::testing::Test {
protected:
    // If loading fails, googletest skips the test body but still runs TearDown, which is why
    // TearDown checks the handle.
    void SetUp() override {
        scanner_ = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner_->PlugIn(0));
        Load(kldv3150::kLibraryName);
    }
    // The order matters: the library is told to finish and unloaded first, and the scanner is
    // destroyed last, so the engine's key-polling thread never outlives the device it polls. The
    // handle is null after a failed load, or when a test has unloaded the library itself.
    void TearDown() override {
        if (library_ != nullptr) {
            Bind<kldv3150::NoArgumentProc>("TerminateDriver")();
            FreeLibrary(library_);
        }
        scanner_.reset();
    }
    // Also takes a full path, which the profile test uses to load its own copy. A failed ASSERT
    // here returns from Load alone, not from the function that called it.
    void Load(const std::string& name) {
        library_ = LoadLibraryA(name.c_str());
        ASSERT_NE(library_, nullptr) << GetLastError();
    }
    // Looks in whichever library is loaded now, so a pointer bound before a FreeLibrary must not
    // be called after it; bind again after each Load.
    template <class Proc>
    Proc Bind(const char* name) {
        FARPROC address = GetProcAddress(library_, name);
        // ASSERT cannot be used in a function that returns a value, so a missing export is
        // recorded here as a non-fatal failure and the caller gets a null pointer.
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void*>(address));
    }
    // Most exports need this first, because FindScannerEx is the call that gives the library its
    // engine. A test that expects the connection to fail calls FindScannerEx itself.
    void Connect() {
        ASSERT_EQ(Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan0"), 1);
    }
    // Fetches the status left by the last export. It must be asked right after the call under
    // test, before another export can replace it. It works before Connect too. The 0xEE start
    // value keeps an answer that was never written from passing as a real status.
    std::uint8_t Status() {
        BYTE status = 0xEE;
        EXPECT_EQ(Bind<kldv3150::RecordProc>("GetScannerStatus")(&status), 1);
        return status;
    }
    tovex::sim::ScannerController& Device() { return scanner_->Controller(); }

    // Members are destroyed in reverse order, so the temporary machine outlasts the clock and the
    // scanner that are declared after it.
    TemporaryMachine machine_;
    tovex::platform::AutoAdvancingClock clock_;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
    HMODULE library_ = nullptr;
};

// The library's 47 exports as its callers know them: entry i is ordinal i + 1.
constexpr const char* kExportsByOrdinal[] = {
    "GetScanParameter",
    "SetSwStopButton",
    "SwitchSolenoid",
    "DoCalibration",
    "DuplexReadScan",
    "FindScannerEx",
    "GetADFMode",
    "GetAGData",
    "GetCalibrationStatus",
    "GetCarriagePosition",
    "GetDataStatus",
    "GetScannerAbilityEx",
    "GetScannerStatus",
    "GetSensorStatus",
    "GetShadingData",
    "GetTPUMode",
    "GetUsbPowerOnStatus",
    "InitialButton",
    "InitializeDriver",
    "InitializeScanner",
    "MoveCarriage",
    "MoveCarriageEx",
    "ReadDRAM",
    "ReadPushButton",
    "ReadRegister",
    "ReadScan",
    "ResetScannerParameter",
    "SetAGData",
    "SetBitmapData",
    "SetFirstGamma",
    "SetLCDBackLight",
    "SetMaskingTable",
    "SetPowerControl",
    "SetScanParameter",
    "SetSecondGamma",
    "SetShadingData",
    "SetTPUMode",
    "SetUsbPowerOnStatus",
    "SpecialFuntionAPI",
    "StartScan",
    "StartScanEx",
    "StopScan",
    "StopScanEx",
    "TerminateDriver",
    "TestScanner",
    "WriteDRAM",
    "WriteRegister",
};

TEST_F(KLDV3150Exports, EveryExportResolvesByNameAndByItsOrdinal) {
    for (std::size_t i = 0; i < std::size(kExportsByOrdinal); ++i) {
        const std::string name(kExportsByOrdinal[i]);
        const FARPROC byName = GetProcAddress(library_, name.c_str());
        // MAKEINTRESOURCEA puts the number in the low word of the name pointer, which is how
        // GetProcAddress tells an ordinal from a string. Entry 0 is therefore asked for as ordinal
        // 1.
        const FARPROC byOrdinal = GetProcAddress(library_, MAKEINTRESOURCEA(i + 1));
        EXPECT_NE(byName, nullptr) << name;
        // Two null addresses would compare equal, so this check means something only together with
        // the null check above it.
        EXPECT_EQ(byOrdinal, byName) << name << " at " << i + 1;
    }
    // These three pairs are written out as plain numbers, so a mistake in the table's i + 1
    // arithmetic cannot hide in both sides of the comparison.
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(4)),
              GetProcAddress(library_, "DoCalibration"));
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(6)),
              GetProcAddress(library_, "FindScannerEx"));
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(46)),
              GetProcAddress(library_, "WriteDRAM"));
    // One past the 47 entries: an export added to the library without a row in the table would be
    // noticed here.
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(48)), nullptr);
}

TEST_F(KLDV3150Exports, TheLibraryCarriesFileVersion0080) {
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(library_, path, MAX_PATH), 0u);
    // Starts at 1 so that the later check for 0 proves the call wrote it.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, handle, size, block.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The returned pointer points into `block`, so the block has to stay alive and unchanged while
    // `info` is read.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info->dwFileVersionMS, 0u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00080000u);
    // The record holds no string table, so asking for one must fail. `info` is not used again
    // after this call.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", reinterpret_cast<LPVOID*>(&info),
                                &length));
    // The same by the loaded module's bare name; nothing for a file without a record.
    EXPECT_EQ(GetFileVersionInfoSizeA(kldv3150::kLibraryName, &handle), size);
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\no\\such.dll", &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(KLDV3150Exports, InitializeDriverAcceptsTheBuiltInProfilesVersion) {
    // Clears message boxes recorded earlier, so that the empty list at the end speaks for this
    // InitializeDriver call alone.
    tovex::platform::ResetUserInterface();
    Connect();
    EXPECT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
    EXPECT_TRUE(tovex::platform::MessageBoxesShown().empty());
}

// Shows that the version check reads the profile beside the library: the same binary that passes
// with its built-in profile is refused once a file names another version. The path has to be asked
// for before the library is unloaded, since the module handle is needed for it.
TEST_F(KLDV3150Exports, ProfileOfAnotherVersionIsRefused) {
    // A copy of the library with a profile beside it that names version 79.
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(library_, path, MAX_PATH), 0u);
    const auto original = tovex::platform::HostPath(path);
    ASSERT_TRUE(original);
    Bind<kldv3150::NoArgumentProc>("TerminateDriver")();
    FreeLibrary(library_);
    // Cleared at once, so that if an assertion ends the test before the copy is loaded, TearDown
    // does not free the old handle a second time.
    library_ = nullptr;
    const auto folder = TemporaryMachine::MachineFolder("C:\\lld");
    std::filesystem::copy_file(*original, folder / "KLDV3150.dll.org");
    std::string profile(lld::BuiltInProfileText());
    // "Version=0080" is 12 characters long and its replacement is too, so the rest of the text
    // keeps its place. If the built-in profile stopped containing that text, find would return
    // npos and replace would throw instead of leaving the version unchanged.
    profile.replace(profile.find("Version=0080"), 12, "Version=0079");
    // The temporary stream is closed at the end of this statement, so the whole profile is on disk
    // before the library is loaded.
    std::ofstream(folder / "KLDV3150.dll.ini") << profile;
    Load("C:\\lld\\KLDV3150.dll.org");

    tovex::platform::ResetUserInterface();
    Connect();
    EXPECT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 0);
    EXPECT_EQ(Status(), lld::LLD_VERSION_MISMATCH);
    const auto boxes = tovex::platform::MessageBoxesShown();
    // Fatal, because the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Version Error");
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(KLDV3150Exports, WrongIdentityClosesTheDevice) {
    // Changed after the scanner is plugged in but before FindScannerEx, the call that looks at the
    // identity.
    Device().SetIdentity(tovex::platform::UsbDeviceIdentity{0x1234, 0x5678, 0x0100, 0x0409});
    EXPECT_EQ(Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan0"), 0);
    BYTE value = 0;
    EXPECT_EQ(Bind<kldv3150::RegisterProc>("ReadRegister")(0x41, &value), 0);
    // A different status from the one given when FindScannerEx was never called, which is
    // LLD_INVALID_PARAMETER: here the read gets as far as the device access and fails there.
    EXPECT_EQ(Status(), lld::LLD_REGISTER_READ_FAILED);
}

// The calibration exports reach the engine: a feeder source is refused with 7, level 3 with
// no scan parameters set and a missing answer byte with 151; with no shading file the status
// asks for a calibration.
TEST_F(KLDV3150Exports, CalibrationExportsAnswerThroughTheEngine) {
    Connect();
    const auto doCalibration = Bind<int(WINAPI*)(BYTE, BYTE, WORD)>("DoCalibration");
    const auto calibrationStatus = Bind<kldv3150::RecordProc>("GetCalibrationStatus");
    // Two things are wrong with this call, the source and the missing scan parameters, so it also
    // fixes the order of the checks: the source is judged first. The next call differs only in its
    // source and so meets the second check.
    EXPECT_EQ(doCalibration(2, 3, 300), 0);
    EXPECT_EQ(Status(), lld::LLD_CALIBRATION_SOURCE_REFUSED);
    EXPECT_EQ(doCalibration(0, 3, 300), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    EXPECT_EQ(calibrationStatus(nullptr), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    BYTE answer = 0xEE;
    EXPECT_EQ(calibrationStatus(&answer), 1);
    EXPECT_EQ(answer, lld::kCalibrationNeeded);
}

// Every case must fail on its arguments with the same status, with an engine connected so that a
// missing engine cannot be the reason.
TEST_F(KLDV3150Exports, MissingRecordsAndOutOfRangeArgumentsAreRefused) {
    Connect();
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    // The lambdas bind their export when the loop below runs them, not while the table is built.
    // Each passes acceptable values apart from the one its name points at: for example,
    // MoveCarriageEx gets 0 as its second argument, while the failed-transfer test shows that 200
    // in that place is let through.
    const Case cases[] = {
        {"GetScannerAbilityEx",
         [&] { return Bind<kldv3150::RecordProc>("GetScannerAbilityEx")(nullptr); }},
        {"GetScanParameter",
         [&] { return Bind<kldv3150::RecordProc>("GetScanParameter")(nullptr); }},
        {"ReadPushButton", [&] { return Bind<kldv3150::RecordProc>("ReadPushButton")(nullptr); }},
        {"GetADFMode", [&] { return Bind<kldv3150::RecordProc>("GetADFMode")(nullptr); }},
        {"SetTPUMode", [&] { return Bind<kldv3150::RecordProc>("SetTPUMode")(nullptr); }},
        {"GetTPUMode", [&] { return Bind<kldv3150::RecordProc>("GetTPUMode")(nullptr); }},
        {"SetBitmapData",
         [&] { return Bind<kldv3150::SetBitmapDataProc>("SetBitmapData")(nullptr, 1285); }},
        {"GetSensorStatus", [&] { return Bind<kldv3150::RecordProc>("GetSensorStatus")(nullptr); }},
        {"SetSecondGamma null",
         [&] { return Bind<kldv3150::SetSecondGammaProc>("SetSecondGamma")(nullptr, 0, 0); }},
        {"SetSecondGamma channel 5",
         [&] {
             // A full table of 65536 entries, so that the channel number is the reason for the
             // refusal and not the data.
             std::vector<WORD> table(65536);
             return Bind<kldv3150::SetSecondGammaProc>("SetSecondGamma")(table.data(), 5, 0);
         }},
        {"ReadRegister 256",
         [&] {
             // 256 is one more than a byte can number, so it must be refused rather than wrap
             // round to register 0.
             BYTE value = 0;
             return Bind<kldv3150::RegisterProc>("ReadRegister")(256, &value);
         }},
        {"WriteRegister null",
         [&] { return Bind<kldv3150::RegisterProc>("WriteRegister")(1, nullptr); }},
        {"StopScanEx null", [&] { return Bind<kldv3150::RecordProc>("StopScanEx")(nullptr); }},
        {"MoveCarriageEx gamma 0",
         [&] { return Bind<kldv3150::MoveCarriageExProc>("MoveCarriageEx")(100, 0, 200, 3000); }},
        {"MoveCarriage too far", [&] { return Bind<kldv3150::IntProc>("MoveCarriage")(40000000); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER) << c.name;
    }
}

// Connect is left out on purpose. Status still answers, which shows that the status is kept apart
// from the engine.
TEST_F(KLDV3150Exports, EngineExportsBeforeAnyEngineAreRefused) {
    BYTE value = 0;
    EXPECT_EQ(Bind<kldv3150::RegisterProc>("ReadRegister")(0x41, &value), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    EXPECT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 0);
}

// Each block arms one fault, makes one call and reads the status. The key polls running alongside
// are control-in transfers, so they cannot use up a failure armed for the next control-out
// transfer.
TEST_F(KLDV3150Exports, FailedTransfersAreReportedAsFailures) {
    Connect();
    BYTE value = 0x5A;
    Device().CorruptRegisterMarker(1);
    EXPECT_EQ(Bind<kldv3150::RegisterProc>("ReadRegister")(0x41, &value), 0);
    EXPECT_EQ(Status(), lld::LLD_REGISTER_READ_FAILED);
    // The caller's byte keeps its old value when the read fails.
    EXPECT_EQ(value, 0x5A);

    Device().FailNext(tovex::sim::TransferKind::ControlOut, 1);
    value = 0x12;
    EXPECT_EQ(Bind<kldv3150::RegisterProc>("WriteRegister")(0x30, &value), 0);
    // A failed write reports the same status as a failed read; the library has no separate code
    // for it here.
    EXPECT_EQ(Status(), lld::LLD_REGISTER_READ_FAILED);
    // The fault was armed for a single transfer, so the same call now succeeds: a failure must not
    // leave the engine or the port unusable.
    EXPECT_EQ(Bind<kldv3150::RegisterProc>("WriteRegister")(0x30, &value), 1);
    EXPECT_EQ(Device().MainRegister(0x30), 0x12);

    Device().FailNext(tovex::sim::TransferKind::ControlOut, 1);
    EXPECT_EQ(Bind<kldv3150::IntProc>("MoveCarriage")(1200), 0);
    EXPECT_EQ(Status(), lld::LLD_REGISTER_READ_FAILED);

    Device().FailNext(tovex::sim::TransferKind::ControlOut, 1);
    const auto exMove = Bind<kldv3150::MoveCarriageExProc>("MoveCarriageEx");
    EXPECT_EQ(exMove(1200, 200, 200, 3000), 0);
    EXPECT_EQ(Status(), lld::LLD_REGISTER_READ_FAILED);

    std::vector<WORD> table(65536);
    // A straight ramp, entry i holding i, so the table itself gives no reason for refusal. The
    // same table is accepted once the fault is used up.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<WORD>(i);
    Device().FailNext(tovex::sim::TransferKind::ControlOut, 1);
    EXPECT_EQ(Bind<kldv3150::SetSecondGammaProc>("SetSecondGamma")(table.data(), 0, 0), 0);
    EXPECT_EQ(Status(), lld::LLD_REGISTER_READ_FAILED);
    EXPECT_EQ(Bind<kldv3150::SetSecondGammaProc>("SetSecondGamma")(table.data(), 0, 0), 1);
}

// A million units is an allowed distance, unlike the 40000000 refused as an invalid parameter
// elsewhere, so this failure comes from waiting for the motor. The wait passes on the
// auto-advancing clock and does not hold up the test run.
TEST_F(KLDV3150Exports, MoveWhoseMotorRunsOnFailsWith150) {
    Connect();
    BYTE feederMotor = 0x02;
    ASSERT_EQ(Bind<kldv3150::RegisterProc>("WriteRegister")(0xA6, &feederMotor), 1);
    // A million units on the feeder motor take far longer than 20 s.
    EXPECT_EQ(Bind<kldv3150::IntProc>("MoveCarriage")(1000000), 0);
    EXPECT_EQ(Status(), lld::LLD_MOTOR_RUNNING);
}

TEST_F(KLDV3150Exports, KeyPressesAreTakenOnceInOrder) {
    Connect();
    const auto read = Bind<kldv3150::RecordProc>("ReadPushButton");
    BYTE info[16];
    // Filled with 0xEE so that the all-zero record for "no key" is seen to be written in full, all
    // 16 bytes.
    std::fill(std::begin(info), std::end(info), 0xEE);
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(Bytes(info, info + 16), Bytes(16, 0));

    ASSERT_TRUE(Device().PressKey(5));
    // The key polls are 50 ms apart, so 200 ms leaves room for several of them to notice the press
    // before it is read.
    Sleep(200);
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(info[0], 0x80);
    EXPECT_EQ(info[1], 0);
    EXPECT_EQ(info[2], 0x20);
    // Reading takes the press away: the second read gives the empty record again.
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(Bytes(info, info + 16), Bytes(16, 0));

    // A press that comes while one is pending is lost.
    ASSERT_TRUE(Device().PressKey(3));
    Sleep(200);
    ASSERT_TRUE(Device().PressKey(5));
    Sleep(200);
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(info[1], 0x40);
    EXPECT_EQ(info[2], 0);
    // Gives the polling time to deliver key 5 late, if it had been queued. The empty record that
    // follows shows it was dropped.
    Sleep(200);
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(info[0], 0);

    // The switch is held for 200 ms and released before the read, so the read reports what a poll
    // kept and not the present state of the switch.
    Device().SetStopSwitch(true);
    Sleep(200);
    Device().SetStopSwitch(false);
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(info[0], 0x80);
    EXPECT_EQ(info[2], 0x10);
}

// While an export waits on the scanner (here a move of the carriage), the keys are polled once
// every 50 ms of it: a press during the move is there when the move returns, and the polls are
// neither doubled nor missed while the polling thread rests. Polling goes on after the call.
TEST_F(KLDV3150Exports, KeysArePolledEvery50MsWhileAnExportWaits) {
    Connect();
    const auto read = Bind<kldv3150::RecordProc>("ReadPushButton");
    BYTE info[16] = {};
    // Takes any press already pending, because a pending one would make the press during the move
    // get lost.
    ASSERT_EQ(read(info), 1);
    // A thread of the platform's presses key 5 a set time into the move.
    struct Press {
        // Shared by two threads without a lock: the presser writes `pressed`, and the test reads
        // it only after waiting for that thread to end.
        tovex::sim::ScannerController* device;
        bool pressed = false;
    } press{&Device()};
    // Captures nothing, as a lambda must to convert to the plain function pointer CreateThread
    // takes; what it needs arrives through the context pointer.
    const auto pressLater = [](LPVOID context) -> DWORD {
        Sleep(300);
        auto* p = static_cast<Press*>(context);
        p->pressed = p->device->PressKey(5);
        return 0;
    };
    // The count of polls below starts from here, so the traffic of connecting and of the first
    // read must be gone.
    Device().ClearTraffic();
    HANDLE presser = CreateThread(nullptr, 0, pressLater, &press, 0, nullptr);
    ASSERT_NE(presser, nullptr);
    const DWORD start = GetTickCount();
    ASSERT_EQ(Bind<kldv3150::IntProc>("MoveCarriage")(6000), 1);
    const DWORD took = GetTickCount() - start;
    ASSERT_EQ(WaitForSingleObject(presser, 60000), WAIT_OBJECT_0);
    CloseHandle(presser);
    ASSERT_TRUE(press.pressed);
    // The press comes about 300 ms in, so the move has to last well beyond that. 600 ms also gives
    // about 12 polls, enough to tell one poll per 50 ms from half or twice as many.
    ASSERT_GE(took, 600u) << "the move is too short to show the polling";
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(info[0], 0x80);
    EXPECT_EQ(info[2], 0x20);
    const auto traffic = Device().Traffic();
    // A poll reads both the input byte and the key-event register. Counting only the register
    // reads gives one for each poll.
    const auto polls = std::count_if(traffic.begin(), traffic.end(), [](const auto& transfer) {
        return transfer.IsControlIn(protocol::kRequestReadRegister) &&
               transfer.index == protocol::kUsbKeyEvent;
    });
    // The margins allow for where the polls fall at either end of the move and for those made
    // around it. A move of 600 ms may show 11 to 14 polls; doubled polling would give about 24.
    EXPECT_GE(polls, static_cast<std::ptrdiff_t>(took / 50) - 1) << took << " ms";
    EXPECT_LE(polls, static_cast<std::ptrdiff_t>(took / 50) + 2) << took << " ms";

    ASSERT_TRUE(Device().PressKey(3));
    Sleep(200);
    ASSERT_EQ(read(info), 1);
    EXPECT_EQ(info[1], 0x40);
}

TEST_F(KLDV3150Exports, DisplayBackLightAndPowerSettings) {
    Connect();
    std::vector<BYTE> picture(lld::LLDBitmapData::kSize, 0);
    picture[0] = picture[1] = 1;
    picture[4] = 0xA0;
    picture[5] = 0xC0;  // the two top-left dots
    EXPECT_EQ(Bind<kldv3150::SetBitmapDataProc>("SetBitmapData")(picture.data(), 1285), 1);
    EXPECT_TRUE(Device().Display().IsDark(0, 0));
    EXPECT_TRUE(Device().Display().IsDark(1, 0));
    // The count shows that the other non-zero bytes of the picture were not drawn as dots.
    EXPECT_EQ(Device().Display().DarkDots(), 2u);

    EXPECT_EQ(Bind<kldv3150::IntProc>("SetLCDBackLight")(0), 1);
    EXPECT_FALSE(Device().MicrocontrollerState().backLight);
    EXPECT_EQ(Bind<kldv3150::IntProc>("SetUsbPowerOnStatus")(1), 1);
    BYTE on = 0;
    EXPECT_EQ(Bind<kldv3150::RecordProc>("GetUsbPowerOnStatus")(&on), 1);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(Bind<kldv3150::IntProc>("SetPowerControl")(1), 1);
    EXPECT_TRUE(Device().MicrocontrollerState().autoPowerOff);

    const auto getScanParameter = Bind<kldv3150::RecordProc>("GetScanParameter");
    BYTE scanParam[lld::LLDScanParam::kSize];
    // The library changes a single bit of this record. The fill 0x5A has bit 0 clear, so setting
    // that bit in byte 34 gives 0x5B, and the byte before it must keep 0x5A.
    std::fill(std::begin(scanParam), std::end(scanParam), 0x5A);
    EXPECT_EQ(getScanParameter(scanParam), 1);
    EXPECT_EQ(scanParam[34], 0x5B);
    EXPECT_EQ(scanParam[33], 0x5A);
    // The buffer is not filled again: byte 34 still holds 0x5B, so the 0x5A expected next means
    // the library clears the bit and does not merely leave it unset.
    Device().SetAutoPowerOffSupported(false);
    EXPECT_EQ(getScanParameter(scanParam), 1);
    EXPECT_EQ(scanParam[34], 0x5A);
    Device().ShortenNext(tovex::sim::TransferKind::BulkIn, 1);
    // Whatever the failing call prints is caught and dropped, to keep it out of the test's output.
    // The capture has to be ended by GetCapturedStdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(getScanParameter(scanParam), 0);
    testing::internal::GetCapturedStdout();
}

TEST_F(KLDV3150Exports, InitializeScannerParksAndLampAndStandbyWork) {
    Connect();
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    EXPECT_NEAR(Device().CarriagePosition(), 1280, 1);
    const auto test = Bind<kldv3150::TestScannerProc>("TestScanner");
    // Op 6 answers with the lamp's state: 1 here, 0 after op 1 has switched the lamp off. Its 0 is
    // therefore an answer and not a failure.
    EXPECT_EQ(test(6, 0, 0, 0), 1);
    EXPECT_EQ(test(1, 0, 0, 0), 1);
    EXPECT_FALSE(Device().LampOn());
    EXPECT_EQ(test(6, 0, 0, 0), 0);
    EXPECT_EQ(test(1, 1, 0, 0), 1);
    EXPECT_TRUE(Device().LampOn());
    EXPECT_EQ(test(4, 0, 0, 0), 1);
    TemporaryMachine::MachineFolder("C:\\work");
    // Op 32 keeps the stand-by time in a file under the current folder, so the current folder must
    // be one of the temporary machine's.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    EXPECT_EQ(test(32, 0, 1, 100), 1);
    // The low four bits hold the minutes divided by 4, and 100 minutes is held to an hour: 60 / 4
    // = 15. Without that limit 100 / 4 = 25 would not fit, and its low four bits would read 9.
    EXPECT_EQ(Device().MainRegister(0x03) & 0x0F, 15);

    BYTE sensors = 0;
    ASSERT_EQ(Bind<kldv3150::RecordProc>("GetSensorStatus")(&sensors), 1);
    // The comparison is exact, so no other bit may be set. kDocumentSet is on although no sheet
    // has been loaded, so it must not be taken as a sign of paper.
    EXPECT_EQ(sensors, lld::sensor_byte::kNoSheetAtSensorB | lld::sensor_byte::kDocumentSet |
                           lld::sensor_byte::kNoSheetAtSensorA);
    BYTE ability[lld::LLDAbility::kSize];
    std::fill(std::begin(ability), std::end(ability), 0x7E);
    ASSERT_EQ(Bind<kldv3150::RecordProc>("GetScannerAbilityEx")(ability), 1);
    const auto fields = lld::LLDAbility::Read(ability);
    EXPECT_EQ(fields.vendor, "VARKON");
    EXPECT_EQ(ability[106], 0x7E);  // a field the library leaves alone
    EXPECT_EQ(fields.libraryVersion, "0.0.8.0");
    EXPECT_EQ(fields.interfaceName, "USB2.0");
    EXPECT_EQ(fields.flatbedLength, 14032);
}

namespace {

// The stand-by file in the current folder: the minutes as 4 little-endian bytes.
std::filesystem::path KeptStandbyFile() {
    // Matches the library's file only while the current folder is C:\work, which each test using
    // it has to set first.
    return TemporaryMachine::MachineFolder("C:\\work\\temp") / "VKX6620C.shd";
}

// Tries to read five bytes although four are wanted, so that a file that is too long is turned
// down as well as one that is short. A missing file reads no bytes and also gives nullopt.
std::optional<std::uint32_t> KeptStandbyFileMinutes() {
    std::ifstream in(KeptStandbyFile(), std::ios::binary);
    unsigned char bytes[5] = {};
    in.read(reinterpret_cast<char*>(bytes), 5);
    if (in.gcount() != 4)
        return std::nullopt;
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

// Replaces the file whole. The stream is a temporary and closes at the end of the statement, so
// the library sees all the bytes on its next read.
void PutStandbyFile(const std::string& bytes) {
    std::ofstream(KeptStandbyFile(), std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// Covers two sources for the time that a reset puts back: first the minutes set through sub-code
// 1, then, once sub-code 0 has been used, whatever the file holds at the moment of the reset. A
// paper jam during InitializeScanner is the way to cause a reset.
TEST_F(KLDV3150Exports, TheKeptStandbyTimeOutlivesResetsUntilTheFileIsAskedFor) {
    TemporaryMachine::MachineFolder("C:\\work");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    Connect();
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    const auto test = Bind<kldv3150::TestScannerProc>("TestScanner");
    const auto initialize = Bind<kldv3150::NoArgumentProc>("InitializeScanner");
    ASSERT_EQ(test(32, 0, 1, 30), 1);
    // A jam found at the initialisation resets the scanner: the kept 30 minutes stay.
    Device().SetPaperJam(true);
    // The result is not checked, since the jam is meant to be met here; the status on the next
    // line proves it was.
    initialize();
    EXPECT_EQ(Status(), lld::LLD_PAPER_JAM);
    Device().SetPaperJam(false);
    EXPECT_EQ(KeptStandbyFileMinutes(), 30u);
    // The division drops the remainder: 30 / 4 gives 7.
    EXPECT_EQ(Device().MainRegister(0x03) & 0x0F, 7);
    EXPECT_EQ(Device().MainRegister(0x03) & 0x80, 0x80);

    // Sub-code 0 applies the file's minutes, and so does every later reset.
    PutStandbyFile(std::string("\x14\0\0\0", 4));
    // The file now says 0x14, or 20 minutes, so the register must show 20 / 4 = 5.
    ASSERT_EQ(test(32, 0, 0, 0), 1);
    EXPECT_EQ(Device().MainRegister(0x03) & 0x0F, 5);
    // Only the file is changed, to 0x28 or 40 minutes, and op 32 is not called again. The 10 found
    // in the register after the jam must therefore have been read from the file by the reset.
    PutStandbyFile(std::string("\x28\0\0\0", 4));
    Device().SetPaperJam(true);
    initialize();
    Device().SetPaperJam(false);
    EXPECT_EQ(Device().MainRegister(0x03) & 0x0F, 10);
    EXPECT_EQ(KeptStandbyFileMinutes(), 40u);

    // A file that cannot be a stand-by time reads as the default and is written anew whole.
    const struct {
        // Each row breaks the format in its own way: no file, a length other than 4 bytes, or a
        // proper length with 61 minutes, one more than the hour allowed.
        const char* what;
        std::optional<std::string> bytes;
    } bad[] = {{"missing", std::nullopt},
               {"empty", std::string()},
               {"short", std::string("\x08\0", 2)},
               {"beyond an hour", std::string("\x3D\0\0\0", 4)},
               {"not a number", std::string("ten minutes")}};
    for (const auto& c : bad) {
        // Removed first so that the "missing" row really has no file and no row sees what the one
        // before it left. Removing a file that is not there is no error.
        std::filesystem::remove(KeptStandbyFile());
        if (c.bytes)
            PutStandbyFile(*c.bytes);
        EXPECT_EQ(test(32, 0, 0, 0), 1) << c.what;
        EXPECT_EQ(Device().MainRegister(0x03) & 0x0F, lld::CLLDScanner::kDefaultStandbyMinutes / 4)
            << c.what;
        EXPECT_EQ(KeptStandbyFileMinutes(), std::uint32_t{lld::CLLDScanner::kDefaultStandbyMinutes})
            << c.what;
        // No half-finished companion file may be left beside the rewritten one.
        EXPECT_FALSE(std::filesystem::exists(KeptStandbyFile().string() + ".new")) << c.what;
    }
}

TEST_F(KLDV3150Exports, ABusinessCardSetUpOnAnEmptyFeederSaysNoDocumentOnce) {
    Connect();
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    lld::LLDScanParam param;
    param.xResolution = param.yResolution = 300;
    param.width = 2000;
    param.length = 2000;
    // Source 5 is the business card and source 1, used further down, the sheet feeder; both are
    // set up here with no sheet loaded.
    param.source = 5;
    param.bitsPerPixel = 8;
    BYTE record[lld::LLDScanParam::kSize] = {};
    param.Write(record);
    ASSERT_EQ(Bind<kldv3150::RecordProc>("SetScanParameter")(record), 1);
    const auto feeder = Bind<kldv3150::RecordProc>("GetADFMode");
    // 0xEE in byte 1 marks "no answer": the call returns 1 either way, so only a changed byte
    // shows whether the missing document was reported.
    BYTE adf[lld::LLDAdfParam::kSize] = {0, 0xEE, 0, 0};
    ASSERT_EQ(feeder(adf), 1);
    EXPECT_EQ(adf[1], lld::LLDAdfParam::ADF_NO_DOCUMENT);
    adf[1] = 0xEE;
    ASSERT_EQ(feeder(adf), 1);
    // The second question after the same set-up leaves the byte alone. The report is used up by
    // the first.
    EXPECT_EQ(adf[1], 0xEE);
    // Another set-up answers once again; a sheet-feeder set-up answers every time.
    ASSERT_EQ(Bind<kldv3150::RecordProc>("SetScanParameter")(record), 1);
    adf[1] = 0xEE;
    ASSERT_EQ(feeder(adf), 1);
    EXPECT_EQ(adf[1], lld::LLDAdfParam::ADF_NO_DOCUMENT);
    param.source = 1;
    param.Write(record);
    ASSERT_EQ(Bind<kldv3150::RecordProc>("SetScanParameter")(record), 1);
    for (int i = 0; i < 2; ++i) {
        adf[1] = 0xEE;
        ASSERT_EQ(feeder(adf), 1);
        EXPECT_EQ(adf[1], lld::LLDAdfParam::ADF_NO_DOCUMENT);
    }
}

// GetADFMode's byte 0 says whether the feeder is connected: register 0xA8 bit 0, which the
// simulator's `feeder off` clears.
TEST_F(KLDV3150Exports, TheFeederConnectionIsByte0OfGetADFMode) {
    Connect();
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    const auto feeder = Bind<kldv3150::RecordProc>("GetADFMode");
    tovex::sim::ControlDesk desk(Device());
    // Goes back to connected at the end, so that an answer remembered from the first call or stuck
    // after the second would fail.
    for (const bool connected : {true, false, true}) {
        SCOPED_TRACE(connected);
        // The command must be accepted, or a misspelt one would leave the feeder as it was and the
        // test would check nothing.
        ASSERT_TRUE(desk.Obey(connected ? "feeder on" : "feeder off").accepted);
        BYTE adf[lld::LLDAdfParam::kSize] = {0xEE, 0, 0, 0};
        ASSERT_EQ(feeder(adf), 1);
        EXPECT_EQ(adf[lld::LLDAdfParam::kDocumentSetOffset], connected ? 1 : 0);
    }
}

TEST_F(KLDV3150Exports, ARefusedSetUpLeavesTheOneInForce) {
    Connect();
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
    ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    lld::LLDScanParam param;
    param.xResolution = param.yResolution = 150;
    param.width = 1200;
    param.length = 300;
    param.bitsPerPixel = 24;
    BYTE record[lld::LLDScanParam::kSize] = {};
    param.Write(record);
    ASSERT_EQ(Bind<kldv3150::RecordProc>("SetScanParameter")(record), 1);
    const auto dataStatus = Bind<kldv3150::RecordProc>("GetDataStatus");
    BYTE good[lld::LLDDataStatus::kSize] = {};
    // Taken before the refused call, as the record that must come back unchanged afterwards.
    ASSERT_EQ(dataStatus(good), 1);
    // A length past the window's end (14032 units) is refused with 151.
    param.length = 14033;
    param.Write(record);
    EXPECT_EQ(Bind<kldv3150::RecordProc>("SetScanParameter")(record), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    BYTE after[lld::LLDDataStatus::kSize] = {};
    ASSERT_EQ(dataStatus(after), 1);
    EXPECT_TRUE(std::equal(std::begin(good), std::end(good), std::begin(after)));
    // Sizes are in units of 1/1200 inch: 1200 units at 150 dpi are 150 pixels of 3 bytes, or 450
    // bytes a line, and 300 * 150 / 1200 = 37.5 is cut to 37 lines.
    EXPECT_EQ(lld::LLDDataStatus::Read(after).bytesPerLine, 150u * 3);
    EXPECT_EQ(lld::LLDDataStatus::Read(after).lines, 37u);
}

// --- The scan road through the exports, as the virtual scanner calls it ---

class KLDV3150ScanRoad : public KLDV3150Exports {
protected:
    // The base SetUp must come first, since Connect needs the loaded library. InitializeDriver and
    // InitializeScanner follow, so each test starts with a scanner ready for its scan parameters.
    void SetUp() override {
        KLDV3150Exports::SetUp();
        Connect();
        ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
        ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    }
    // Sets the parameters, starts the scan and then asks for the size of the data, in that order.
    // The scan is running when this returns, so the test has to end it with StopScanEx. Failures
    // are non-fatal here because the function returns a value.
    lld::LLDDataStatus SetUpScan(unsigned source, unsigned bits, unsigned dpi, std::uint16_t width,
                                 std::uint16_t length) {
        lld::LLDScanParam param;
        param.xResolution = param.yResolution = static_cast<std::uint16_t>(dpi);
        param.width = width;
        param.length = length;
        param.source = static_cast<std::uint8_t>(source);
        param.bitsPerPixel = static_cast<std::uint8_t>(bits);
        BYTE record[lld::LLDScanParam::kSize] = {};
        param.Write(record);
        EXPECT_EQ(Bind<kldv3150::RecordProc>("SetScanParameter")(record), 1);
        // The status is a byte and would print as a character, hence the conversion to int.
        EXPECT_EQ(Bind<kldv3150::RecordProc>("StartScanEx")(direction_), 1) << int(Status());
        BYTE status[lld::LLDDataStatus::kSize] = {};
        EXPECT_EQ(Bind<kldv3150::RecordProc>("GetDataStatus")(status), 1);
        return lld::LLDDataStatus::Read(status);
    }
    // Both bytes zero is the pair that starting and stopping accept; the test of the direction
    // bytes shows a 1 being refused.
    BYTE direction_[2] = {0, 0};
};

TEST_F(KLDV3150ScanRoad, FlatbedPageMatchesTheChart) {
    const lld::LLDDataStatus size = SetUpScan(0, 24, 150, 1200, 300);
    ASSERT_EQ(size.bytesPerLine, 150u * 3);
    ASSERT_EQ(size.lines, 37u);
    // Without a valid total the buffer is empty and the checks below fail, rather than the test
    // reading into memory of a guessed size. Here it is 450 * 37 = 16650 bytes, the whole page in
    // one read.
    Bytes page(size.TotalBytes().value_or(0));
    ASSERT_EQ(Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan")(0, page.data(),
                                                              static_cast<int>(page.size())),
              1);
    // The end of the sheet comes with a successful read: the return value is 1 and the status
    // alone says that these were the last lines.
    EXPECT_EQ(Status(), lld::LLD_END_OF_SHEET);
    EXPECT_EQ(Bind<kldv3150::RecordProc>("StopScanEx")(direction_), 1);
    const tovex::sim::TestChart chart(1, tovex::sim::TestChart::Side::Front);
    const Bytes want = RenderExpected(chart, 24, 150, 150, 0, 0, 150, 37);
    // Compared inside EXPECT_TRUE so that a mismatch reports the first differing byte instead of
    // printing both pages.
    EXPECT_TRUE(page == want) << FirstDifference(page, want, size.bytesPerLine);
}

TEST_F(KLDV3150ScanRoad, DuplexPageGivesFrontAndBackUntil112) {
    Device().LoadSheet(tovex::sim::Sheet::Chart(5, 1300, 900));
    // The sheet is 1300 units wide but only 1200 are scanned, so a line must stop short of the
    // paper's edge.
    const lld::LLDDataStatus size = SetUpScan(3, 8, 150, 1200, 900);
    // In duplex the reported line covers both sides, 300 bytes here, while DuplexReadScan takes
    // the length of one side.
    const std::uint32_t side = size.bytesPerLine / 2;
    ASSERT_EQ(side, 150u);
    const auto read = Bind<int(WINAPI*)(int, BYTE*, int, BYTE*)>("DuplexReadScan");
    Bytes front;
    Bytes back;
    Bytes frontLine(side);
    Bytes backLine(side);
    std::vector<int> results;
    // The limit stops the loop if the end of the sheet is never reported. A good run takes 117
    // reads: 107 that fill both lines, 5 for the front alone and 5 for the back alone.
    while (results.size() < 1000) {
        const int result = read(0, frontLine.data(), static_cast<int>(side), backLine.data());
        ASSERT_NE(result, 0) << int(Status());
        results.push_back(result);
        // A result of 2 means that only the back line was filled and 3 that only the front line
        // was. The other buffer then still holds an older line, which must not be added again.
        if (result != 2)
            front.insert(front.end(), frontLine.begin(), frontLine.end());
        if (result != 3)
            back.insert(back.end(), backLine.begin(), backLine.end());
        // Looked at after the lines are stored, because the read that reports the end also
        // delivers data.
        if (Status() == lld::LLD_END_OF_SHEET)
            break;
    }
    // The front lead (40 units in grey at 150 dpi: 5 lines) is held back on each side.
    EXPECT_EQ(std::count(results.begin(), results.end(), 2), 5);
    EXPECT_EQ(std::count(results.begin(), results.end(), 3), 5);
    // After the end a read still succeeds with 112 and writes nothing, through either reader.
    Bytes afterFront(side, 0x5A);
    Bytes afterBack(side, 0x5A);
    EXPECT_EQ(read(0, afterFront.data(), static_cast<int>(side), afterBack.data()), 1);
    EXPECT_EQ(Status(), lld::LLD_END_OF_SHEET);
    Bytes afterLine(size.bytesPerLine, 0x5A);
    EXPECT_EQ(Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan")(0, afterLine.data(),
                                                              static_cast<int>(afterLine.size())),
              1);
    EXPECT_EQ(Status(), lld::LLD_END_OF_SHEET);
    // Each buffer must still hold nothing but its 0x5A fill, so a count equal to its size proves
    // that no byte was written.
    for (const Bytes* untouched : {&afterFront, &afterBack, &afterLine})
        EXPECT_EQ(std::count(untouched->begin(), untouched->end(), 0x5A),
                  static_cast<std::ptrdiff_t>(untouched->size()));
    EXPECT_EQ(Bind<kldv3150::RecordProc>("StopScanEx")(direction_), 1);
    const tovex::sim::TestChart frontChart(5, tovex::sim::TestChart::Side::Front);
    const tovex::sim::TestChart backChart(5, tovex::sim::TestChart::Side::Back);
    // 112.5 is cut to 112 lines a side, which is 107 shared reads plus 5 of its own. That this
    // equals the end-of-sheet status 112 is a coincidence.
    const std::uint32_t lines = 900 * 150 / 1200;
    const Bytes wantFront = RenderExpected(frontChart, 8, 150, 150, 0, 0, 150, lines);
    const Bytes wantBack = RenderExpected(backChart, 8, 150, 150, 0, 0, 150, lines);
    EXPECT_TRUE(front == wantFront) << FirstDifference(front, wantFront, side);
    EXPECT_TRUE(back == wantBack) << FirstDifference(back, wantBack, side);
}

TEST_F(KLDV3150ScanRoad, DirectionBytesAndAStopWithNothingRunning) {
    // The start is tried with the first byte set and the stop with the second, so each call shows
    // that one wrong byte is enough for a refusal.
    BYTE wrongStart[2] = {1, 0};
    EXPECT_EQ(Bind<kldv3150::RecordProc>("StartScanEx")(wrongStart), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    BYTE wrongStop[2] = {0, 1};
    EXPECT_EQ(Bind<kldv3150::RecordProc>("StopScanEx")(wrongStop), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    // Leaves only what happens from the stop onwards to be checked. Stopping with no scan running
    // succeeds without a command to the device.
    Device().ClearTraffic();
    EXPECT_EQ(Bind<kldv3150::RecordProc>("StopScanEx")(direction_), 1);
    // Nothing but the key polling, which runs on its own thread at any time, reaches the device:
    // a poll reads the input byte and the USB key-event register.
    for (const tovex::sim::Transfer& transfer : Device().Traffic())
        EXPECT_TRUE(transfer.IsControlIn(protocol::kRequestReadInput) ||
                    (transfer.IsControlIn(protocol::kRequestReadRegister) &&
                     transfer.index == protocol::kUsbKeyEvent))
            << transfer.Describe();
    // Reading without a scan, or with a length that is no line, is refused.
    Bytes line(64);
    EXPECT_EQ(Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan")(0, line.data(), 64), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    // A grey line is now 150 bytes, so neither -1 nor 64 can be a length of whole lines, and the
    // refusal no longer comes from the lack of a scan.
    SetUpScan(0, 8, 150, 1200, 300);
    EXPECT_EQ(Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan")(0, line.data(), -1), 0);
    EXPECT_EQ(Bind<int(WINAPI*)(int, BYTE*, int)>("ReadScan")(0, line.data(), 64), 0);
    EXPECT_EQ(Status(), lld::LLD_INVALID_PARAMETER);
    // The refused reads have not ended the scan, so it still has to be stopped.
    EXPECT_EQ(Bind<kldv3150::RecordProc>("StopScanEx")(direction_), 1);
}
