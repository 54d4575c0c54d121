// The SCSI transport over a scripted ASPI library (wnaspi32.dll in the system folder): adapters
// counted and clamped to eight, the alignment their masks ask for, the walk naming the
// addresses that answer, time-outs sent once in whole seconds, target statuses mapped, INQUIRY
// lengths bounded, and a hung command the user gives up on keeping its block and data until
// ASPI ends it.
#include <filesystem>

#include "../fixtures/AspiFixture.h"
#include "FrameworkTestSupport.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "devicecommands/SDKSTIPassthroughC.h"
#include "devicecommands/SDKScsiC.h"
#include "runtime/IsisRuntime.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

// The tests drive SDKScsiC against a fixture library that SetUp copies to this path and loads. The
// script lives in that library: the helpers reach its exports through library_ to set adapters,
// targets and hung commands, while the transport sends its requests to the same installed file. A
// test therefore scripts first, then calls Initialize and Open, sends commands and finally reads
// the fixture's counters. Failures arrive as thrown LONG codes, which Thrown turns into values to
// compare.
constexpr char kInstalledAspi[] = "C:\\Windows\\System32\\wnaspi32.dll";

// Looks up one export and casts it to the wanted signature. The step through void (*)() keeps
// compilers from warning about a cast between unrelated function types. A missing export is
// reported under its name.
template <typename Entry>
Entry FixtureEntry(HMODULE module, const char* name) {
    auto entry =
        reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

class AspiTransport : public FreshRoot {
protected:
    // The order is fixed: the base class prepares the root, the library is copied into it, and
    // only then can it be loaded and scripted. Every test starts with one adapter.
    void SetUp() override {
        FreshRoot::SetUp();
        std::filesystem::copy_file(FixtureFile(),
                                   MachineFolder("C:\\Windows\\System32") / "wnaspi32.dll");
        library_ = LoadLibraryA(kInstalledAspi);
        ASSERT_NE(library_, nullptr);
        Reset(1);
    }
    void TearDown() override {
        tovex::platform::ResetUserInterface();
        // TearDown also runs when SetUp stopped at a failed assertion, in which case the handle
        // can still be null.
        if (library_ != nullptr)
            FreeLibrary(library_);
    }

    // The library installed: version 4.60 unless a suite installs the older one.
    virtual const char* FixtureFile() const { return TOVEX_ASPI_FIXTURE; }

    // The status is the library's answer to the support query; anything but the default is there
    // to make initialization fail.
    void Reset(BYTE adapters, BYTE status = SS_COMP) {
        FixtureEntry<AspiFixtureResetFunction>(library_, "AspiFixtureReset")(adapters, status);
    }
    void SetAdapter(BYTE adapter, AspiFixtureAdapter description) {
        FixtureEntry<AspiFixtureSetAdapterFunction>(library_, "AspiFixtureSetAdapter")(adapter,
                                                                                       description);
    }
    // Builds a 36-byte INQUIRY answer: the device type at 0, the additional length 31 (36 - 5) at
    // 4, the vendor padded to eight characters at 8 and the product at 16. A product is cut to 16
    // characters, and a shorter one is followed by NULs, not blanks.
    void AddTarget(BYTE adapter, BYTE target, const char* product, BYTE targetStatus = 0) {
        BYTE inquiry[36] = {6, 0, 2, 2, 31};
        std::memcpy(inquiry + 8, "VARKON  ", 8);
        std::memcpy(inquiry + 16, product, std::min<size_t>(std::strlen(product), 16));
        FixtureEntry<AspiFixtureAddTargetFunction>(library_, "AspiFixtureAddTarget")(
            adapter, target, 0, inquiry, targetStatus);
    }
    int Count(const char* entry) {
        return FixtureEntry<AspiFixtureCountFunction>(library_, entry)();
    }

    // Returns 0 when nothing was thrown. Only LONG is caught, so an exception of another type
    // still fails the test.
    static LONG Thrown(const std::function<void()>& action) {
        try {
            action();
        } catch (LONG code) {
            return code;
        }
        return 0;
    }

    HMODULE library_ = nullptr;
};

TEST_F(AspiTransport, AlignmentFollowsTheAdaptersMasks) {
    // A mask is one less than the alignment it asks for: 3 gives 4 and 15 gives 16, and the larger
    // request wins. Two zero masks give 16, and so does 0x200.
    const struct {
        WORD first, second;
        WORD alignment;
    } cases[] = {{0, 3, 4}, {0, 0, 16}, {15, 3, 16}, {0x200, 0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.second);
        Reset(2);
        SetAdapter(0, {7, c.first});
        SetAdapter(1, {7, c.second});
        SDKScsiC transport;
        transport.Initialize(0);
        EXPECT_TRUE(transport.IsAspiAvailable());
        EXPECT_EQ(transport.GetAlignment(), c.alignment);
    }
}

TEST_F(AspiTransport, MoreThanEightAdaptersAreClampedAndABadSupportAnswerLeavesItIdle) {
    Reset(12);
    {
        SDKScsiC transport;
        transport.Initialize(0);
        EXPECT_EQ(transport.GetAdapterCount(), 8);
    }
    Reset(1, SS_FAILED_INIT);
    SDKScsiC transport;
    transport.Initialize(0);
    EXPECT_FALSE(transport.IsAspiAvailable());
}

// Adapter 0 is left out of a name, so its target 3 is "SCSI 3", while target 5 on adapter 2 is
// "SCSI 2-5". The absent adapter 1 between them must not end the walk.
TEST_F(AspiTransport, WalkNamesTheAddressesThatAnswer) {
    Reset(3);
    SetAdapter(1, {0xFF, 0});  // absent
    AddTarget(0, 3, "Tovex A");
    AddTarget(2, 5, "Tovex B");
    SDKScsiC transport;
    transport.Initialize(0);
    transport.IterateBegin();
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    ASSERT_TRUE(transport.IterateNext(name, description));
    EXPECT_STREQ(name, "SCSI 3");
    EXPECT_STREQ(description, "006VARKON  Tovex A");  // type, vendor, product (ends at its NUL)
    ASSERT_TRUE(transport.IterateNext(name, description));
    EXPECT_STREQ(name, "SCSI 2-5");
    EXPECT_FALSE(transport.IterateNext(name, description));
    // The address before the walk is current again.
    EXPECT_EQ(transport.GetTarget(), 0);
    EXPECT_EQ(transport.GetHostAdapter(), 0);
}

// 2500 milliseconds are rounded up to 3 seconds, not cut to 2. The second command must not send
// the time-out again, which is why the count stays at one.
TEST_F(AspiTransport, TimeOutIsSentOnceInWholeSeconds) {
    AddTarget(0, 3, "Tovex");
    SDKScsiC transport;
    transport.Initialize(0);
    transport.Open("SCSI 3");
    transport.SetTimeout(2500);
    const BYTE ready[6] = {0};
    transport.ExecuteRaw(ready, 6);
    transport.ExecuteRaw(ready, 6);
    ASSERT_EQ(Count("AspiFixtureTimeoutCount"), 1);
    EXPECT_EQ(FixtureEntry<AspiFixtureTimeoutFunction>(library_, "AspiFixtureTimeout")(0), 3u);
}

// Each Open moves the same transport to another address. Targets 3 and 4 answer with a status of
// their own; target 5 was never added, so there the request itself fails.
TEST_F(AspiTransport, TargetStatusesMapToCodes) {
    AddTarget(0, 3, "Busy", STATUS_BUSY);
    AddTarget(0, 4, "Conflict", STATUS_RESCONF);
    SDKScsiC transport;
    transport.Initialize(0);
    const BYTE ready[6] = {0};
    transport.Open("SCSI 3");
    EXPECT_EQ(Thrown([&] { transport.ExecuteRaw(ready, 6); }), PIX_ERR_DEVICE_OPEN);
    transport.Open("SCSI 4");
    EXPECT_EQ(Thrown([&] { transport.ExecuteRaw(ready, 6); }), PIX_ERR_RESERVATION_CONFLICT);
    transport.Open("SCSI 5");
    EXPECT_EQ(Thrown([&] { transport.ExecuteRaw(ready, 6); }), PIX_ERR_NO_DEVICE);
}

TEST_F(AspiTransport, InquiryLengthsBeyondTheAlignedBufferAreRefused) {
    AddTarget(0, 3, "Tovex");
    SDKScsiC transport;
    transport.Initialize(0);
    transport.Open("SCSI 3");
    // The count is taken after Initialize and Open, so commands they may have sent don't disturb
    // the comparison.
    const int before = Count("AspiFixtureCommandCount");
    EXPECT_EQ(Thrown([&] { transport.Inquire(SDKScsiC::InquiryAreaSize + 1); }), PIX_ERR_PARAM);
    EXPECT_EQ(Count("AspiFixtureCommandCount"), before) << "nothing was sent";
    EXPECT_EQ(Thrown([&] { transport.Inquire(36); }), 0);
    EXPECT_EQ(transport.GetInquiryLength(), 36);
}

// The first command hangs and its box is answered twice: Retry waits again and leads to a second
// box, Cancel gives up and throws the time-out. Two boxes but one abort show that Retry doesn't
// abort again.
TEST_F(AspiTransport, AHungCommandKeepsItsBlockAndDataUntilAspiEndsIt) {
    tovex::platform::AutoAdvancingClock clock;
    AddTarget(0, 3, "Tovex");
    SDKScsiC transport;
    transport.Initialize(0);
    transport.Open("SCSI 3");
    FixtureEntry<AspiFixtureHangNextFunction>(library_, "AspiFixtureHangNext")();
    tovex::platform::QueueMessageBoxAnswer(IDRETRY);
    tovex::platform::QueueMessageBoxAnswer(IDCANCEL);
    BYTE data[36] = {};
    // An INQUIRY whose allocation length, 36 in byte 4, matches the size of the data buffer.
    const BYTE cdb[6] = {0x12, 0, 0, 0, 36, 0};
    EXPECT_EQ(Thrown([&] { transport.ReadRaw(cdb, data, sizeof data); }), PIX_ERR_SCANNER_TIMEOUT);
    EXPECT_EQ(Count("AspiFixtureAbortCount"), 1);
    EXPECT_EQ(tovex::platform::MessageBoxesShown().size(), 2u);

    // The next command gets a block of its own.
    transport.ReadRaw(cdb, data, sizeof data);
    const auto command = FixtureEntry<AspiFixtureRequestFunction>(library_, "AspiFixtureCommand");
    // The hung block still belongs to ASPI, so reusing it for the next command would let the late
    // completion change a live request.
    EXPECT_NE(command(0), command(1));
    // Byte 8 is the first letter of the vendor, so the second command did deliver its data.
    EXPECT_EQ(data[8], 'V');
    // ASPI ends the hung command late: it writes into memory that is still the transport's.
    FixtureEntry<AspiFixtureCompleteHungFunction>(library_, "AspiFixtureCompleteHung")();
    EXPECT_EQ(data[8], 'V') << "the late data never reaches the caller's buffer";
    transport.ReadRaw(cdb, data, sizeof data);  // and the finished block is let go
}

// The hung-command box speaks the language of the driver's run-time context: its texts come
// through the run-time module's translations, and stay English without one.
TEST_F(AspiTransport, TheHungCommandBoxIsTranslatedInTheDriversContext) {
    tovex::platform::AutoAdvancingClock clock;
    ASSERT_TRUE(IsisRuntime::Open());
    FixtureDriver driver;
    const std::string base = driver.GetModuleBaseNameText();
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    // The translation file carries the module's base name and lies in the Windows folder. Each of
    // its lines holds the English text, a tab, the translation and CR LF.
    const std::string file = std::string(windows) + "\\" + base + ".loc";
    const std::string lines =
        "SCSI Command Hung\tSCSI-Befehl h\xe4ngt\r\n"
        "Retry means wait for command to abort, Cancel means exit loop.  Note that cancelling may "
        "cause unexpected results including crashing your computer\tWiederholen wartet\r\n";
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(handle);
    // Registered only after the file has been written and closed, and by name without its folder.
    IsisRuntime::RegisterLocalisationFile((base + ".loc").c_str());

    AddTarget(0, 3, "Tovex");
    SDKScsiC transport;
    transport.SetDriver(&driver);
    transport.Initialize(0);
    transport.Open("SCSI 3");
    FixtureEntry<AspiFixtureHangNextFunction>(library_, "AspiFixtureHangNext")();
    tovex::platform::QueueMessageBoxAnswer(IDCANCEL);
    BYTE data[36] = {};
    const BYTE cdb[6] = {0x12, 0, 0, 0, 36, 0};
    EXPECT_EQ(Thrown([&] { transport.ReadRaw(cdb, data, sizeof data); }), PIX_ERR_SCANNER_TIMEOUT);
    const auto shown = tovex::platform::MessageBoxesShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "SCSI-Befehl h\xe4ngt");
    EXPECT_EQ(shown[0].text, "Wiederholen wartet");

    // The first hung command is ended before another is made to hang, so each completion belongs
    // to one command.
    FixtureEntry<AspiFixtureCompleteHungFunction>(library_, "AspiFixtureCompleteHung")();

    // Without the driver's context the English texts stay.
    FixtureEntry<AspiFixtureHangNextFunction>(library_, "AspiFixtureHangNext")();
    transport.SetDriver(nullptr);
    tovex::platform::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(Thrown([&] { transport.ReadRaw(cdb, data, sizeof data); }), PIX_ERR_SCANNER_TIMEOUT);
    // The list of boxes keeps growing within the test, so the English box is the second entry.
    ASSERT_EQ(tovex::platform::MessageBoxesShown().size(), 2u);
    EXPECT_EQ(tovex::platform::MessageBoxesShown()[1].caption, "SCSI Command Hung");
    FixtureEntry<AspiFixtureCompleteHungFunction>(library_, "AspiFixtureCompleteHung")();
    DeleteFileA(file.c_str());
    // By now the file is deleted, so registering its name again finds no translations to load.
    IsisRuntime::RegisterLocalisationFile((base + ".loc").c_str());
    IsisRuntime::Close();
}

// The library's file version is read: 4.60 is a newer ASPI, whose adapter reports the largest
// transfer in pages ((17 - 1) x 4096 bytes), unless it is one of the adapters known to report
// nothing usable.
TEST_F(AspiTransport, ANewerLibraryLimitsTheTransferToWhatTheAdapterReports) {
    AddTarget(0, 3, "Tovex");
    SDKScsiC transport;
    transport.Initialize(0);
    // The major number sits in the high word and the minor in the low one: 4.60 is 4 x 65536 + 60
    // = 262204.
    EXPECT_EQ(transport.GetAspiVersion(), (4 << 16) | 60);
    SetAdapter(0, {7, 0, 17});
    transport.Open("SCSI 3");
    EXPECT_EQ(transport.GetMaxTransfer(), 65536u);
    SetAdapter(0, {7, 0, 0});
    // The adapter's description changed after the first Open, so the address is opened again
    // before the limit is read.
    transport.Open("SCSI 3");
    EXPECT_EQ(transport.GetMaxTransfer(), 0xFFFFFFFFu) << "no page count: no limit";
}

class OldAspiTransport : public AspiTransport {
protected:
    // SetUp calls this after construction, so the override decides which library is copied.
    const char* FixtureFile() const override { return TOVEX_OLD_ASPI_FIXTURE; }
};

TEST_F(OldAspiTransport, AnOlderLibraryLeavesTheTransferUnlimited) {
    AddTarget(0, 3, "Tovex");
    SDKScsiC transport;
    transport.Initialize(0);
    EXPECT_EQ(transport.GetAspiVersion(), 4 << 16);
    // The same 17 pages that gave 65536 bytes with the newer library must have no effect here.
    SetAdapter(0, {7, 0, 17});
    transport.Open("SCSI 3");
    EXPECT_EQ(transport.GetMaxTransfer(), 0xFFFFFFFFu);
}

TEST_F(AspiTransport, ThePassthroughWalksTheAspiDevicesWhenNoStillImageDeviceIsAccepted) {
    AddTarget(0, 3, "Tovex");
    // Refusing every still-image record leaves the passthrough only the ASPI addresses to offer.
    class NothingAccepted : public SDKSTIPassthroughC {
        bool MatchSTI(const StiDeviceRecord*) override { return false; }
    } transport;
    transport.Initialize(0);
    transport.IterateBegin();
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    ASSERT_TRUE(transport.IterateNext(name, description));
    EXPECT_STREQ(name, "SCSI 3");
    EXPECT_FALSE(transport.IterateNext(name, description));
    transport.Open("SCSI 3");
    EXPECT_TRUE(transport.IsAspiPath());
    const BYTE ready[6] = {0};
    // A thrown code would fail the test, so returning normally is the check.
    transport.ExecuteRaw(ready, 6);
}

}  // namespace
