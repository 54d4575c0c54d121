// The wrapper KLDV3150.dll as its callers load it: its 43 exports by name and ordinal, each
// forwarded export passing its arguments and its result unchanged (against a recording
// stand-in of the real driver), the exports that answer 0, the load failing with
// ERROR_DLL_INIT_FAILED without the real driver or one of its required entries, and, against
// the simulated scanner through the real KLDV3150.dll.org, the power-off policy with the
// status key and the log lines written through qorinfolog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "KLDV3150Wrapper.h"
#include "QorInfoLogTesting.h"
#include "SimulatedScanner.h"
#include "support/BuildFolder.h"
#include "support/Installation.h"
#include "support/TemporaryMachine.h"
#include "protocol/MemoryBlocks.h"
#include "tovex/wait_testing.h"
#include "windows.h"

using namespace tovex::test;
namespace wrapper = kldv3150wrapper;

namespace {

// InstallLogLibrary creates this key under HKEY_LOCAL_MACHINE and adds a value named after the
// library's file that holds its full path. The policy's settings live elsewhere, under
// HKEY_CURRENT_USER in wrapper::kStatusKey.
constexpr const char* kSharedFilesKey = "SOFTWARE\\Varkon Electronics Inc.\\Shared Files";
constexpr const char* kSharedLogLibrary = "C:\\Shared\\qorinfolog.dll";
constexpr const char* kFixtureFolder = "C:\\Wrapper";
constexpr const char* kFixtureWrapper = "C:\\Wrapper\\KLDV3150.dll";
// The microcontroller's mailbox slot that switches the automatic power-off.
constexpr std::uint32_t kPowerOffSlot = 0x10014006;

// Gives each test its own temporary machine and clock and, on request, a simulated scanner and a
// loaded wrapper. Tests first install files and registry values, then call StartScanner if they
// need a device, then Load, because the wrapper binds its real driver while it loads. Bind, and
// the helpers built on it, need library_ to be set; Device and PowerSwitchRequests need scanner_.
class Wrapper : public ::testing::Test {
protected:
    // The order matters: TerminateDriver runs while the library is still mapped and the scanner
    // still exists, then the library is freed, and the device goes last. library_ keeps its old
    // value here, so a test that calls TearDown itself has to set it to nullptr; otherwise the
    // framework's own call after the test would use a handle already freed.
    void TearDown() override {
        if (library_ != nullptr) {
            Bind<kldv3150::NoArgumentProc>("TerminateDriver")();
            EXPECT_TRUE(FreeLibrary(library_));
        }
        scanner_.reset();
    }

    void StartScanner(const tovex::sim::ScannerSettings& settings = {}) {
        // The new scanner is built before the assignment destroys an old one, so a test that
        // starts several in a row ends each with TearDown first; two would otherwise exist for a
        // moment.
        scanner_ = std::make_unique<tovex::sim::SimulatedScanner>(settings);
        ASSERT_TRUE(scanner_->PlugIn(0));
    }
    tovex::sim::ScannerController& Device() { return scanner_->Controller(); }

    // qorinfolog.dll in the shared folder, named under the Shared Files key.
    static void InstallLogLibrary() {
        ASSERT_TRUE(InstallBuilt("qorinfolog.dll", kSharedLogLibrary));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedFilesKey, 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value counts the terminating null, hence the length plus one.
        RegSetValueExA(key, "qorinfolog.dll", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(kSharedLogLibrary),
                       static_cast<DWORD>(std::strlen(kSharedLogLibrary) + 1));
        RegCloseKey(key);
    }

    // A copy of the wrapper beside a stand-in of the real driver (none for an empty name).
    static void InstallFixture(const std::string& fixtureDriver) {
        ASSERT_TRUE(InstallBuilt("KLDV3150.dll", kFixtureWrapper));
        const auto folder = TemporaryMachine::MachineFolder(kFixtureFolder);
        if (!fixtureDriver.empty())
            std::filesystem::copy_file(
                std::filesystem::path(TOVEX_WRAPPER_FIXTURES) / fixtureDriver,
                folder / wrapper::kRealDriverName,
                std::filesystem::copy_options::overwrite_existing);
    }

    // Type and size are left to the caller so that a test can also store a value of the wrong
    // type. The size is in bytes and, for text, includes the terminating null.
    static void SetStatusValue(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, wrapper::kStatusKey, 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    static void SetPowerOffTime(DWORD minutes) {
        SetStatusValue(wrapper::kPowerOffTimeValue, REG_DWORD, &minutes, sizeof minutes);
    }
    // Reads back what the policy wrote. A missing key, a missing value, a value of another type or
    // one too long for a DWORD all give nullopt, so a stored 0 (not supported) can't be confused
    // with nothing written.
    static std::optional<DWORD> PowerOffTimeSupported() {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, wrapper::kStatusKey, 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return std::nullopt;
        const LONG result = RegQueryValueExA(key, wrapper::kPowerOffTimeSupportedValue, nullptr,
                                             &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_DWORD)
            return std::nullopt;
        return value;
    }

    void Load(const char* name = wrapper::kLibraryName) {
        library_ = LoadLibraryA(name);
        ASSERT_NE(library_, nullptr) << GetLastError();
    }
    template <class Proc>
    Proc Bind(const char* name) {
        // A missing export is reported with EXPECT, because ASSERT can't be used in a function
        // that returns a value, and the null pointer is then returned. The cast goes through void
        // (*)(), the function type that GCC's check of function pointer casts accepts for every
        // target.
        const FARPROC address = GetProcAddress(library_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
    }
    // Connects and initialises the scanner through the wrapper.
    void InitializeScanner() {
        ASSERT_EQ(Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan0"), 1);
        ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeDriver")(), 1);
        ASSERT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 1);
    }
    int ReadPushButton() {
        BYTE info[16] = {};
        return Bind<kldv3150::RecordProc>("ReadPushButton")(info);
    }

    static std::vector<QorInfoLogLine> LogLines() {
        // GetModuleHandleA finds the library only if something has already loaded it and takes no
        // reference, so asking for the lines neither loads qorinfolog nor keeps it loaded.
        QorInfoLogTesting* testing = QorInfoLogTesting::Of(GetModuleHandleA("qorinfolog.dll"));
        return testing != nullptr ? testing->Lines() : std::vector<QorInfoLogLine>{};
    }
    static std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (const QorInfoLogLine& line : LogLines())
            texts.push_back(line.text);
        return texts;
    }
    // Compares whole lines, so "Lot6" is not satisfied by "Enable Lot6".
    static bool Logged(const std::string& text) {
        const auto texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The power-off switch requests the scanner's microcontroller saw (slot 0x10014006: 1, 0x88
    // on, 1, 0 off), in order.
    std::vector<bool> PowerSwitchRequests() {
        std::vector<bool> requests;
        const auto traffic = Device().Traffic();
        // Starts at 1 because each candidate is judged together with the transfer before it. For
        // example, a set-up request naming slot 0x10014006 followed by the bytes 1, 0x88 adds
        // true; followed by 1, 0 it adds false.
        for (std::size_t i = 1; i < traffic.size(); ++i) {
            const tovex::sim::Transfer& transfer = traffic[i];
            if (transfer.kind != tovex::sim::TransferKind::BulkOut || transfer.data.size() != 2 ||
                transfer.data[0] != 1)
                continue;
            // The memory request before it names the slot.
            const tovex::sim::Transfer& request = traffic[i - 1];
            // The length is checked before decoding because the span below has a fixed extent and
            // must not be built over fewer bytes. It also drops pairs where the earlier transfer
            // isn't a memory request.
            if (request.data.size() != tovex::protocol::kMemoryTransferSetUpBytes)
                continue;
            const auto setUp = tovex::protocol::DecodeMemoryTransferSetUp(
                std::span<const std::uint8_t, tovex::protocol::kMemoryTransferSetUpBytes>(
                    request.data.data(), tovex::protocol::kMemoryTransferSetUpBytes));
            // Two-byte writes to other slots can begin with 1 as well; only the address tells them
            // from the power-off switch.
            if (setUp.address == kPowerOffSlot)
                requests.push_back(transfer.data[1] == 0x88);
        }
        return requests;
    }

    // Declared first and so destroyed last: members go in reverse order, and the clock and any
    // remaining scanner end before the temporary machine does.
    TemporaryMachine machine_;
    tovex::platform::AutoAdvancingClock clock_;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner_;
    // Null means there is nothing for TearDown to terminate or unload.
    HMODULE library_ = nullptr;
};

// The wrapper's 43 exports by ordinal, as its callers know them.
constexpr std::pair<int, std::string_view> kExportsByOrdinal[] = {
    {1, "FindScannerEx"},
    {2, "InitializeDriver"},
    {3, "TerminateDriver"},
    {4, "InitializeScanner"},
    {5, "GetADFMode"},
    {6, "GetScannerAbilityEx"},
    {7, "GetTPUMode"},
    {8, "SetTPUMode"},
    {9, "ResetScannerParameter"},
    {10, "SetScanParameter"},
    {11, "GetScanParameter"},
    {12, "DoCalibration"},
    {13, "StartScan"},
    {14, "ReadScan"},
    {15, "StopScan"},
    {16, "GetDataStatus"},
    {17, "GetScannerStatus"},
    {18, "GetCalibrationStatus"},
    {19, "GetShadingData"},
    {20, "SetShadingData"},
    {21, "SetAGData"},
    {22, "GetAGData"},
    {23, "TestScanner"},
    {24, "InitialButton"},
    {25, "ReadPushButton"},
    {26, "SetFirstGamma"},
    {27, "SetSecondGamma"},
    {28, "SetMaskingTable"},
    {29, "GetCarriagePosition"},
    {30, "StartScanEx"},
    {31, "StopScanEx"},
    {32, "SetBitmapData"},
    {33, "SendLogInUserInfo"},
    {34, "SetLCDBackLight"},
    {35, "DuplexReadScan"},
    {36, "GetSensorStatus"},
    {37, "SwitchSolenoid"},
    {38, "GetUsbPowerOnStatus"},
    {39, "SetUsbPowerOnStatus"},
    {40, "SetSwStopButton"},
    {41, "SetPowerOffTime"},
    {100, "GetServiceParameter"},
    {101, "SetServiceParameter"},
};

TEST_F(Wrapper, ExportsAreFoundByNameAndOrdinalAndTheRestAnswerZero) {
    Load();
    for (const auto& [ordinal, name] : kExportsByOrdinal) {
        const std::string text(name);
        const FARPROC byName = GetProcAddress(library_, text.c_str());
        EXPECT_NE(byName, nullptr) << text;
        // MAKEINTRESOURCEA passes the number in place of a name, so this looks the export up by
        // ordinal. Equal addresses show that the name and the ordinal lead to the same entry;
        // comparing with byName alone would not notice both being null, which the check above
        // covers.
        EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(ordinal)), byName) << ordinal;
    }
    // The real driver's own entries that the wrapper does not offer.
    for (const char* name : {"MoveCarriage", "MoveCarriageEx", "ReadRegister", "WriteRegister",
                             "ReadDRAM", "WriteDRAM", "SpecialFuntionAPI", "SetPowerControl"})
        EXPECT_EQ(GetProcAddress(library_, name), nullptr) << name;
    // 41, 100 and 101 are one routine.
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(100)),
              GetProcAddress(library_, MAKEINTRESOURCEA(41)));
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(101)),
              GetProcAddress(library_, MAKEINTRESOURCEA(41)));

    BYTE record[64];
    // A fill that is neither zero nor a likely result, so that a write by any of the calls below
    // lowers the final count of 64.
    std::fill(std::begin(record), std::end(record), 0xA5);
    using OneArgument = int(WINAPI*)(void*);
    using SixArguments = int(WINAPI*)(void*, int, int, int, int, int);
    for (const char* name : {"SetAGData", "GetAGData"})
        EXPECT_EQ(Bind<int(WINAPI*)(BYTE*)>(name)(record), 0) << name;
    // On 32-bit Windows a WINAPI function removes its own arguments from the stack, so each group
    // is called through a type with the right number of them: one here, six for the shading data,
    // two for SendLogInUserInfo. The last three names share one routine and therefore one
    // signature.
    for (const char* name : {"SetMaskingTable", "GetCarriagePosition", "SetPowerOffTime",
                             "GetServiceParameter", "SetServiceParameter"})
        EXPECT_EQ(Bind<OneArgument>(name)(record), 0) << name;
    for (const char* name : {"GetShadingData", "SetShadingData"})
        EXPECT_EQ(Bind<SixArguments>(name)(record, 1, 2, 3, 4, 5), 0) << name;
    EXPECT_EQ(Bind<int(WINAPI*)(void*, int)>("SendLogInUserInfo")(record, 8), 0);
    EXPECT_EQ(std::count(std::begin(record), std::end(record), 0xA5), 64);  // nothing written
}

// Each forwarded export reaches the real driver's entry of the same name with its arguments
// and gives back its answer.
TEST_F(Wrapper, ForwardsEveryCallWithItsArgumentsAndResult) {
    InstallFixture("FixtureDriver.dll");
    Load(kFixtureWrapper);
    // The test never loads the driver itself; finding it here shows that loading the wrapper
    // brought it in. The handle holds no reference, so it is good only while the wrapper stays
    // loaded.
    HMODULE driver = GetModuleHandleA("C:\\Wrapper\\KLDV3150.dll.org");
    ASSERT_NE(driver, nullptr);
    const auto lastCall = reinterpret_cast<const char* (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver, "FixtureLastCall")));
    ASSERT_NE(lastCall, nullptr);

    BYTE a[40] = {};
    BYTE b[40] = {};
    WORD gamma[4] = {};
    char pa[32];
    char pb[32];
    std::snprintf(pa, sizeof pa, "%p", static_cast<void*>(a));
    std::snprintf(pb, sizeof pb, "%p", static_cast<void*>(b));
    char pg[32];
    std::snprintf(pg, sizeof pg, "%p", static_cast<void*>(gamma));
    const std::string A = pa;
    const std::string B = pb;

    struct Case {
        std::string expected;
        std::function<int()> call;
    };
    const std::vector<Case> cases = {
        {"FindScannerEx(\\\\.\\usbscan3)",
         [&] { return Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan3"); }},
        {"InitializeDriver()",
         [&] { return Bind<kldv3150::NoArgumentProc>("InitializeDriver")(); }},
        {"GetADFMode(" + A + ")", [&] { return Bind<kldv3150::RecordProc>("GetADFMode")(a); }},
        {"GetScannerAbilityEx(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetScannerAbilityEx")(a); }},
        {"GetTPUMode(" + A + ")", [&] { return Bind<kldv3150::RecordProc>("GetTPUMode")(a); }},
        {"SetTPUMode(" + A + ")", [&] { return Bind<kldv3150::RecordProc>("SetTPUMode")(a); }},
        {"ResetScannerParameter(5)",
         [&] { return Bind<kldv3150::IntProc>("ResetScannerParameter")(5); }},
        {"SetScanParameter(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("SetScanParameter")(a); }},
        {"GetScanParameter(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetScanParameter")(a); }},
        {"DoCalibration(4,3,600)",
         [&] { return Bind<decltype(&DoCalibration)>("DoCalibration")(4, 3, 600); }},
        {"StartScan()", [&] { return Bind<kldv3150::NoArgumentProc>("StartScan")(); }},
        {"ReadScan(1," + A + ",40)",
         [&] { return Bind<decltype(&ReadScan)>("ReadScan")(1, a, 40); }},
        {"StopScan()", [&] { return Bind<kldv3150::NoArgumentProc>("StopScan")(); }},
        {"GetDataStatus(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetDataStatus")(a); }},
        {"GetScannerStatus(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetScannerStatus")(a); }},
        {"GetCalibrationStatus(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetCalibrationStatus")(a); }},
        {"TestScanner(0,1,2,3)",
         [&] { return Bind<kldv3150::TestScannerProc>("TestScanner")(0, 1, 2, 3); }},
        {"InitialButton(9)", [&] { return Bind<kldv3150::IntProc>("InitialButton")(9); }},
        {"SetFirstGamma(" + A + ",2,3)",
         [&] { return Bind<decltype(&SetFirstGamma)>("SetFirstGamma")(a, 2, 3); }},
        {"SetSecondGamma(" + std::string(pg) + ",4,1)",
         [&] { return Bind<kldv3150::SetSecondGammaProc>("SetSecondGamma")(gamma, 4, 1); }},
        {"StartScanEx(" + A + ")", [&] { return Bind<kldv3150::RecordProc>("StartScanEx")(a); }},
        {"StopScanEx(" + A + ")", [&] { return Bind<kldv3150::RecordProc>("StopScanEx")(a); }},
        {"SetBitmapData(" + A + ",1285)",
         [&] { return Bind<kldv3150::SetBitmapDataProc>("SetBitmapData")(a, 1285); }},
        {"SetLCDBackLight(0)", [&] { return Bind<kldv3150::IntProc>("SetLCDBackLight")(0); }},
        {"DuplexReadScan(2," + A + ",40," + B + ")",
         [&] { return Bind<decltype(&DuplexReadScan)>("DuplexReadScan")(2, a, 40, b); }},
        {"GetSensorStatus(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetSensorStatus")(a); }},
        {"SwitchSolenoid(1)", [&] { return Bind<kldv3150::IntProc>("SwitchSolenoid")(1); }},
        {"GetUsbPowerOnStatus(" + A + ")",
         [&] { return Bind<kldv3150::RecordProc>("GetUsbPowerOnStatus")(a); }},
        {"SetUsbPowerOnStatus(1)",
         [&] { return Bind<kldv3150::IntProc>("SetUsbPowerOnStatus")(1); }},
        {"SetSwStopButton()", [&] { return Bind<kldv3150::NoArgumentProc>("SetSwStopButton")(); }},
        {"InitializeScanner()",
         [&] { return Bind<kldv3150::NoArgumentProc>("InitializeScanner")(); }},
        {"TerminateDriver()", [&] { return Bind<kldv3150::NoArgumentProc>("TerminateDriver")(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.call(), 7);
        // After InitializeScanner the power-off policy's call follows.
        const std::string expected =
            c.expected == "InitializeScanner()" ? "SetPowerControl(1)" : c.expected;
        EXPECT_EQ(std::string(lastCall()), expected);
    }
    // The key read comes after the power-off refresh, which has nothing to change.
    EXPECT_EQ(ReadPushButton(), 7);
    // The helper's buffer address isn't known here, so only the start of the text is compared:
    // rfind with position 0 matches nowhere but at the beginning.
    EXPECT_EQ(std::string(lastCall()).rfind("ReadPushButton(", 0), 0u) << lastCall();
}

// The key read a thread of the virtual scanner makes while the process exits, through the
// wrapper's export bound before the exit; the process ends with the read's answer.
namespace {
// Kept at namespace scope because an exit handler takes no arguments. It is filled after Load,
// before the exit begins.
kldv3150::RecordProc lateReadPushButton = nullptr;
void ReadKeysDuringTheExit() {
    BYTE info[16] = {};
    // _Exit ends the process at once with the read's answer as its code and runs no further
    // handlers. The -1 marks a pointer that was never bound and can't be taken for the expected 7.
    std::_Exit(lateReadPushButton != nullptr ? lateReadPushButton(info) : -1);
}
}  // namespace

// A process's exit runs the static destructors while its other threads still run: the virtual
// scanner's control thread reads the keys through the wrapper until the driver that opened it
// ends, which can come later in the same exit. The real driver stays bound until the wrapper's
// detach, so such a read still reaches it instead of a freed library. The exit handler is
// registered before the wrapper loads, so it runs after everything the wrapper's load
// registered, where the late read comes.
TEST_F(Wrapper, AKeyReadDuringTheProcessExitStillReachesTheRealDriver) {
    // In this style the child process runs the test again from its start up to the death test, so
    // the fixture set-up below is carried out in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InstallFixture("FixtureDriver.dll");
    EXPECT_EXIT(
        {
            std::atexit(&ReadKeysDuringTheExit);
            Load(kFixtureWrapper);
            lateReadPushButton = Bind<kldv3150::RecordProc>("ReadPushButton");
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(Wrapper, LoadFailsWithoutTheRealDriverOrOneOfItsRequiredEntries) {
    // Installed although these loads fail, so that the check for a leftover qorinfolog.dll means
    // something: the library is there to be loaded. The policy's log lines at the end of the test
    // need it too.
    InstallLogLibrary();
    struct Case {
        const char* driver;
        DWORD error;
    };
    const Case cases[] = {{"", ERROR_DLL_INIT_FAILED},
                          {"FixtureDriverNoReadScan.dll", ERROR_DLL_INIT_FAILED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // InstallFixture doesn't remove an older driver, so each case starts by deleting it.
        // Removing a file that doesn't exist is not an error, which covers the first pass.
        std::filesystem::remove(TemporaryMachine::MachineFolder(kFixtureFolder) /
                                wrapper::kRealDriverName);
        InstallFixture(c.driver);
        // Cleared so that a code left by the file operations can't pass for the load's own. It has
        // to be read straight after the load, before another call can change it.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(kFixtureWrapper), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        // Nothing of the failed load stays behind.
        EXPECT_EQ(GetModuleHandleA(kFixtureWrapper), nullptr);
        EXPECT_EQ(GetModuleHandleA("C:\\Wrapper\\KLDV3150.dll.org"), nullptr);
        EXPECT_EQ(GetModuleHandleA("qorinfolog.dll"), nullptr);
    }
    // With the optional SetPowerControl missing, the wrapper loads and the policy only logs.
    InstallFixture("FixtureDriverNoPowerControl.dll");
    Load(kFixtureWrapper);
    EXPECT_EQ(Bind<kldv3150::NoArgumentProc>("InitializeScanner")(), 7);
    EXPECT_TRUE(Logged("Lot6"));
    EXPECT_TRUE(Logged("Enable Lot6"));
    // The policy still records support as 1, the same value as when the switch is really sent.
    EXPECT_EQ(PowerOffTimeSupported(), 1u);
}

// Against the simulated scanner through the real driver: what InitializeScanner switches, what
// PowerOffTimeSupported says and the lines logged, by the user's PowerOffTime.
TEST_F(Wrapper, InitializeScannerAppliesTheUsersPowerOffTime) {
    struct Case {
        const char* name;
        std::optional<DWORD> minutes;  // nothing: absent
        bool asText;                   // written as REG_SZ: not a DWORD
        bool supported;
        std::vector<bool> switched;  // the power-off switch requests
        DWORD supportedValue;
        std::vector<std::string> lines;
    };
    // The "0" and "not a DWORD" rows differ only in the registry type: the DWORD 0 switches the
    // power-off off, while the text "0" is treated like an absent value and switches it on.
    // Without support in the device, no request is sent, whatever the minutes.
    const Case cases[] = {
        {"absent", std::nullopt, false, true, {true}, 1, {"Lot6", "Enable Lot6"}},
        {"0", 0, false, true, {false}, 1, {"Lot6", "Disable Lot6"}},
        {"not a DWORD", 0, true, true, {true}, 1, {"Lot6", "Enable Lot6"}},
        {"not supported", 240, false, false, {}, 0, {"Not support Lot6"}},
    };
    InstallLogLibrary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes both the user's time and the PowerOffTimeSupported result of the previous case,
        // which would otherwise still be there to read.
        RegDeleteTreeA(HKEY_CURRENT_USER, wrapper::kStatusKey);
        if (c.minutes && c.asText)
            SetStatusValue(wrapper::kPowerOffTimeValue, REG_SZ, "0", 2);
        else if (c.minutes)
            SetPowerOffTime(*c.minutes);
        tovex::sim::ScannerSettings settings;
        settings.microcontroller.autoPowerOffSupported = c.supported;
        // The device starts in the state opposite to the expected one, so the final state proves a
        // change. A row expecting {true} starts with the power-off off, the row expecting {false}
        // with it on; the unsupported row starts with it off.
        settings.microcontroller.autoPowerOff = !c.switched.empty() && !c.switched[0];
        StartScanner(settings);
        Load();
        InitializeScanner();
        EXPECT_EQ(PowerSwitchRequests(), c.switched);
        if (!c.switched.empty()) {
            EXPECT_EQ(Device().MicrocontrollerState().autoPowerOff, c.switched[0]);
        }
        EXPECT_EQ(PowerOffTimeSupported(), c.supportedValue);
        const auto texts = LogTexts();
        // Connecting has already logged its own lines, so the comparison starts after this one. It
        // must be found before start + 1 is formed, which would be invalid at the end of the list.
        // The remainder has to match exactly, with no extra lines.
        const auto start = std::find(texts.begin(), texts.end(), "InitializeScanner() start");
        ASSERT_NE(start, texts.end());
        EXPECT_EQ(std::vector<std::string>(start + 1, texts.end()), c.lines);
        // Ends this case's library and scanner so the next starts afresh. The handle is then
        // cleared, because the framework calls TearDown once more after the test.
        TearDown();
        library_ = nullptr;
    }
}

TEST_F(Wrapper, AChangedPowerOffTimeIsAppliedBeforeTheNextKeyRead) {
    InstallLogLibrary();
    // Set before the wrapper loads, so InitializeScanner applies 240 and the first key read finds
    // nothing new.
    SetPowerOffTime(240);
    StartScanner();
    Load();
    InitializeScanner();
    // Drops the switch request that InitializeScanner sent; it would otherwise be counted against
    // the key read.
    Device().ClearTraffic();
    EXPECT_EQ(ReadPushButton(), 1);
    EXPECT_TRUE(PowerSwitchRequests().empty());  // unchanged: nothing sent

    struct Step {
        DWORD minutes;
        std::vector<bool> switched;
        const char* line;
    };
    // Each step is compared with the one before. Going from 240 to 120 sends "on" again although
    // it is on already, so it is the changed number that counts, not a changed state. The repeated
    // 0 sends and logs nothing, and 60 switches back on.
    const Step steps[] = {{120, {true}, "Enable Lot6"},
                          {0, {false}, "Disable Lot6"},
                          {0, {}, nullptr},
                          {60, {true}, "Enable Lot6"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.minutes);
        SetPowerOffTime(step.minutes);
        // Log and traffic are both emptied so that the checks see this step's read alone. The
        // pointer is used without a null check, which relies on InstallLogLibrary having run
        // before Load.
        QorInfoLogTesting::Of(GetModuleHandleA("qorinfolog.dll"))->Clear();
        Device().ClearTraffic();
        EXPECT_EQ(ReadPushButton(), 1);
        EXPECT_EQ(PowerSwitchRequests(), step.switched);
        if (step.line != nullptr) {
            const std::vector<std::string> expected = {
                "!!!!!!!!!!!!!Lot6 setting has been changed!!!!!!!!!!!!!!", step.line};
            // The list must match in full, so the key read adds no line of its own, and the change
            // is announced before it is applied.
            EXPECT_EQ(LogTexts(), expected);
        } else {
            EXPECT_TRUE(LogTexts().empty());
        }
    }
}

TEST_F(Wrapper, LogLinesCarryTheirLevelsAndTheMainThreadsName) {
    InstallLogLibrary();
    StartScanner();
    Load();
    // The simulated scanner isn't at usbscan7, so this search answers 0 and produces the only
    // level 3 line of the sequence. InitializeScanner then finds usbscan0.
    EXPECT_EQ(Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan7"), 0);
    InitializeScanner();
    EXPECT_EQ(Bind<kldv3150::IntProc>("SetUsbPowerOnStatus")(1), 1);
    EXPECT_EQ(Bind<kldv3150::NoArgumentProc>("SetSwStopButton")(), 1);
    BYTE lamp[14] = {};
    EXPECT_EQ(Bind<kldv3150::RecordProc>("GetTPUMode")(lamp), 1);

    struct Expected {
        std::string text;
        DWORD level;
    };
    // The texts are compared character by character: the end line of SetUsbPowerOnStatus has no
    // parentheses, and a successful InitializeScanner is followed by the policy's lines rather
    // than an end line.
    const Expected expected[] = {
        {"FindScannerEx(\\\\.\\usbscan7) start", 1},
        {"FindScannerEx() end 0", 1},
        {"FindScannerEx() error", 3},
        {"FindScannerEx(\\\\.\\usbscan0) start", 1},
        {"FindScannerEx() end 1", 1},
        {"InitializeDriver() start", 1},
        {"InitializeDriver() end 1", 1},
        {"InitializeScanner() start", 1},
        {"Lot6", 1},
        {"Enable Lot6", 1},
        {"SetUsbPowerOnStatus() start", 1},
        {"SetUsbPowerOnStatus end 1", 1},
        {"SetSwStopButton() start", 1},
        {"SetSwStopButton() end 1", 1},
        {"GetTPUMode() start", 1},
        {"GetTPUMode() end 1", 1},
    };
    const auto lines = LogLines();
    // Has to stop the test when the counts differ, since the loop uses the same index for both
    // lists.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(lines[i].level, expected[i].level) << lines[i].text;
        EXPECT_EQ(lines[i].thread, "MAIN");
        EXPECT_EQ(lines[i].module, "KLDV3150.dll");
    }

    // A level switched off is asked first and not written.
    QorInfoLogTesting* testing = QorInfoLogTesting::Of(GetModuleHandleA("qorinfolog.dll"));
    testing->Clear();
    // Start and end lines are level 1 and the error line is level 3, so of the three lines a
    // failed FindScannerEx writes, only the last remains.
    testing->SetLevelEnabled(1, false);
    EXPECT_EQ(Bind<kldv3150::FindScannerExProc>("FindScannerEx")("\\\\.\\usbscan7"), 0);
    ASSERT_EQ(LogTexts(), std::vector<std::string>{"FindScannerEx() error"});
}

// Without qorinfolog (not installed, or a library of that name without its entries) nothing is
// logged and everything else works.
TEST_F(Wrapper, WithoutTheLoggingLibraryEverythingElseWorks) {
    for (const bool incomplete : {false, true}) {
        SCOPED_TRACE(incomplete ? "incomplete" : "not installed");
        if (incomplete) {
            // Creates the registry value as well as the file; the copy then replaces the file with
            // a library that loads under the expected name but isn't the logging library.
            InstallLogLibrary();
            std::filesystem::copy_file(
                std::filesystem::path(TOVEX_WRAPPER_FIXTURES) / "FixtureDriver.dll",
                TemporaryMachine::MachineFolder("C:\\Shared") / "qorinfolog.dll",
                std::filesystem::copy_options::overwrite_existing);
        }
        SetPowerOffTime(0);
        tovex::sim::ScannerSettings settings;
        // The device starts with the power-off on and the user's time is 0, so the policy's work
        // can be seen in the device's state, as there are no log lines to check.
        settings.microcontroller.autoPowerOff = true;
        StartScanner(settings);
        Load();
        // Holds in both passes: a library that was found but lacks the entries must not stay
        // loaded either.
        EXPECT_EQ(GetModuleHandleA("qorinfolog.dll"), nullptr);
        InitializeScanner();
        EXPECT_FALSE(Device().MicrocontrollerState().autoPowerOff);
        EXPECT_EQ(PowerOffTimeSupported(), 1u);
        TearDown();
        library_ = nullptr;
    }
}

}  // namespace
