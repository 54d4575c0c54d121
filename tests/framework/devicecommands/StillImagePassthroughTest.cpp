// The still-image passthrough over a scripted device object: commands travel as packed escapes
// (28 bytes in and 68 + n out for a read), a failed command fetches its sense data once with
// its own REQUEST SENSE (also when another thread is fetching its own), statuses map to ISIS
// codes, a short or missing reply never reads as success, CDBs longer than the request's field
// are refused before anything is sent, and names select the simulated device or a listed
// still-image device by the last four characters of its internal name.
#include <cstring>
#include <thread>

#include "FrameworkTestSupport.h"
#include "TestDriverC.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "devicecommands/SDKCmdC.h"
#include "devicecommands/SDKSTIPassthroughC.h"
#include "messages/SDKMsgDataC.h"
#include "support/ScriptedStillImageDevice.h"
#include "tovex/sti.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::test::ScriptedReply;
using tovex::test::ScriptedStillImageDevice;

ScriptedReply Status(DWORD status) {
    ScriptedReply reply;
    reply.status = status;
    return reply;
}

// The driver's still-image filter, as the test scanner has it.
class Passthrough : public SDKSTIPassthroughC {
public:
    bool MatchSTI(const StiDeviceRecord* record) override {
        return std::strcmp(record->name, "VARKON Tovex USB") == 0;
    }
};

class StillImagePassthrough : public FreshRoot {
protected:
    void SetUp() override {
        FreshRoot::SetUp();
        device_.emplace();
        transport_.emplace();
        transport_->Initialize(0);
    }
    void TearDown() override {
        transport_.reset();
        device_.reset();
        tovex::platform::ResetUserInterface();
    }

    static LONG Thrown(const std::function<void()>& action) {
        try {
            action();
        } catch (LONG code) {
            return code;
        }
        return 0;
    }

    LONG Read(BYTE opcode, BYTE* buffer, LONG length) {
        const BYTE cdb[10] = {opcode, 0, 0, 0, static_cast<BYTE>(length), 0};
        return Thrown([&] { transport_->ReadRaw(cdb, buffer, length); });
    }

    std::optional<ScriptedStillImageDevice> device_;
    std::optional<Passthrough> transport_;
};

TEST_F(StillImagePassthrough, ACommandTravelsAsAPackedEscape) {
    transport_->Open("STI - 0000");
    std::vector<BYTE> data(100, 0xEE);
    ScriptedReply reply;
    reply.data.assign(100, 0x5A);
    device_->Queue(reply);
    EXPECT_EQ(Read(0x28, data.data(), 100), 0);
    EXPECT_EQ(data[0], 0x5A);
    EXPECT_EQ(data[99], 0x5A);
    const auto commands = device_->Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].direction, 1u);
    EXPECT_EQ(commands[0].inputSize, 28u);
    EXPECT_EQ(commands[0].outputSize, 168u);
    EXPECT_EQ(commands[0].dataLength, 100u);
    EXPECT_EQ(commands[0].cdb, (std::vector<BYTE>{0x28, 0, 0, 0, 100, 0, 0, 0, 0, 0}));

    const BYTE send[10] = {0x2A, 0, 0x03, 0, 0, 0, 0, 0, 4, 0};
    const BYTE table[4] = {1, 2, 3, 4};
    transport_->WriteRaw(send, table, sizeof table);
    const auto written = device_->Commands().back();
    EXPECT_EQ(written.direction, 2u);
    EXPECT_EQ(written.inputSize, 28u);  // 24 and the data
    EXPECT_EQ(written.outputSize, 72u);
    EXPECT_EQ(written.dataOut, (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST_F(StillImagePassthrough, AFailedCommandFetchesItsSenseDataOnce) {
    transport_->Open("STI - 0000");
    device_->Queue(Status(4));
    ScriptedReply sense;
    sense.data = {0x70, 0, 0x05, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x24, 0};
    device_->Queue(sense);
    BYTE data[36];
    EXPECT_EQ(Read(0x12, data, sizeof data), PIX_ERR_CHECK_SENSE);
    const auto commands = device_->Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].cdb, (std::vector<BYTE>{0x03, 0, 0, 0, 0x0E, 0}));
    EXPECT_EQ(transport_->GetStatusBlock().status, 4u);
    EXPECT_EQ(transport_->GetStatusBlock().sense[12], 0x24);
}

TEST_F(StillImagePassthrough, StatusesOfTheSenseCommandDecide) {
    const struct {
        DWORD commandStatus;
        DWORD senseStatus;
        LONG thrown;
    } cases[] = {
        {4, 0x82, PIX_ERR_NO_DEVICE},  // the sense itself fails: no second sense
        {4, 3, PIX_ERR_CHECK_SENSE},   // abort-failed counts as success for the sense
        {4, 0xE6, PIX_ERR_CHECK_SENSE},
        {3, 1, PIX_ERR_CHECK_SENSE},  // at the top level 3 is not success
        {0xE6, 1, PIX_ERR_CHECK_SENSE},
        {2, 1, PIX_ERR_CHECK_SENSE},
    };
    transport_->Open("STI - 0000");
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commandStatus << "/" << c.senseStatus);
        device_->Queue(Status(c.commandStatus));
        device_->Queue(Status(c.senseStatus));
        BYTE data[8];
        EXPECT_EQ(Read(0x12, data, sizeof data), c.thrown);
        sent += 2;
        EXPECT_EQ(device_->Commands().size(), sent);
    }
}

TEST_F(StillImagePassthrough, AShortOrFailedReplyNeverReadsAsSuccess) {
    transport_->Open("STI - 0000");
    BYTE data[100];
    // The command before completed: its status must not stand for the next one.
    EXPECT_EQ(Read(0x28, data, 100), 0);
    std::memset(data, 0xEE, sizeof data);
    ScriptedReply shortReply;
    shortReply.data.assign(100, 0x11);
    shortReply.returned = 167;
    device_->Queue(shortReply);
    EXPECT_NE(Read(0x28, data, 100), 0);
    EXPECT_EQ(data[0], 0xEE) << "no data is copied from a short reply";

    ScriptedReply failed;
    failed.result = E_FAIL;
    device_->Queue(failed);
    device_->Queue(failed);  // and its sense
    EXPECT_EQ(Read(0x28, data, 100), PIX_ERR_COMMAND_PENDING);
}

TEST_F(StillImagePassthrough, BadCommandsAreRefusedBeforeAnythingIsSent) {
    transport_->Open("STI - 0000");
    const BYTE noGroupLength[10] = {0x85};
    EXPECT_EQ(Thrown([&] { transport_->ExecuteRaw(noGroupLength, 0); }), PIX_ERR_PARAM);
    const BYTE twelveBytes[12] = {0xA8};  // group 5: 12 bytes, more than the request holds
    BYTE data[4];
    EXPECT_EQ(Thrown([&] { transport_->ReadRaw(twelveBytes, data, sizeof data); }), PIX_ERR_PARAM);
    EXPECT_TRUE(device_->Commands().empty());
    EXPECT_EQ(transport_->LockCount(), 0) << "the lock holder is given back";
}

TEST_F(StillImagePassthrough, NamesSelectTheSimulatedOrAListedDevice) {
    transport_->Open("none");
    EXPECT_TRUE(transport_->IsSimulated());
    BYTE data[8];
    std::memset(data, 0xAB, sizeof data);
    EXPECT_EQ(Read(0x28, data, sizeof data), 0);
    EXPECT_EQ(data[0], 0);
    EXPECT_TRUE(device_->Commands().empty());

    EXPECT_EQ(Thrown([&] { transport_->Open("STI - 0003"); }), PIX_ERR_PARAM);
    EXPECT_EQ(Thrown([&] { transport_->Open("STI - 0000"); }), 0);
    EXPECT_FALSE(transport_->IsSimulated());
    EXPECT_FALSE(transport_->IsAspiPath());
    EXPECT_EQ(Thrown([&] { transport_->Open("SCSI 1-4"); }), 0);
    EXPECT_TRUE(transport_->IsAspiPath());
}

TEST_F(StillImagePassthrough, TheWalkListsTheAcceptedDeviceAndNothingAfterIt) {
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = "untouched";
    transport_->IterateBegin();
    ASSERT_TRUE(transport_->IterateNext(name, description));
    EXPECT_STREQ(name, "STI - 0000");
    EXPECT_FALSE(transport_->IterateNext(name, description));
    EXPECT_EQ(transport_->LockCount(), 0);

    tovex::platform::SetKeyPressed(VK_SHIFT, true);
    tovex::platform::SetKeyPressed(VK_CONTROL, true);
    transport_->IterateBegin();
    ASSERT_TRUE(transport_->IterateNext(name, description));
    EXPECT_STREQ(name, "None");
    EXPECT_STREQ(description, "Simulated Connection");
    ASSERT_TRUE(transport_->IterateNext(name, description));
    EXPECT_STREQ(name, "STI - 0000");
}

TEST_F(StillImagePassthrough, TheCustomEscapePassesPlainBuffers) {
    transport_->Open("STI - 0000");
    char port[64] = {};
    DWORD returned = 0;
    EXPECT_EQ(transport_->CustomEscape(nullptr, 0, 0x8003, port, sizeof port, &returned), S_OK);
    EXPECT_EQ(std::string(port), device_->PortName());
    EXPECT_TRUE(transport_->GetIoObject()->Probe());
    EXPECT_FALSE(IsWow64());
}

// Names from outside are bounded: a long description is cut to the record's 127 characters.
TEST_F(StillImagePassthrough, RecordsKeepNamesWithinTheirFields) {
    device_->InstallAnother(std::string(200, 'D'));
    ScsiIoTypeSTI io;
    ASSERT_EQ(io.RecordCount(), 2u);
    EXPECT_STREQ(io.Record(0).name, "VARKON Tovex USB");
    EXPECT_EQ(std::string(io.Record(1).name), std::string(127, 'D'));
    EXPECT_EQ(std::u16string(io.Record(1).internalName).substr(39), u"0001");
}

TEST_F(StillImagePassthrough, ReadsIntoADataMessageWithinItsCapacity) {
    transport_->Open("STI - 0000");
    ScriptedReply reply;
    reply.data.assign(16, 0x3C);
    device_->Queue(reply);
    SDKMsgDataC<0x1000> message(0);
    message.SetSize(16);
    const BYTE cdb[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 16, 0};
    class ReadCdb : public SDKCmdC {
    public:
        explicit ReadCdb(const BYTE* bytes)
            : SDKCmdC("ReadCdb", {SDKCmdFieldC::Raw("Bytes", 10, bytes)}) {}
    } block(cdb);
    transport_->ReadBuffer(block, message, 0);
    EXPECT_EQ(message.GetPtr()[15], 0x3C);
    EXPECT_EQ(device_->Commands().back().dataLength, 16u);
    EXPECT_EQ(Thrown([&] { transport_->ReadBuffer(block, message, 0x2000); }), PIX_ERR_PARAM);
}

// A sense length other than 14 is told to the device, and the automatic REQUEST SENSE asks
// for it.
TEST_F(StillImagePassthrough, ASenseLengthNoticeGoesToTheDevice) {
    transport_->Open("STI - 0000");
    transport_->SetSenseLength(18);
    ASSERT_EQ(device_->Commands().size(), 1u);
    const auto notice = device_->Commands()[0];
    EXPECT_EQ(notice.direction, 3u);
    EXPECT_EQ(notice.cdb, (std::vector<BYTE>{18, 0}));
    EXPECT_EQ(notice.inputSize, 24u);
    device_->Queue(Status(4));
    BYTE data[8];
    EXPECT_EQ(Read(0x12, data, sizeof data), PIX_ERR_CHECK_SENSE);
    EXPECT_EQ(device_->Commands().back().cdb, (std::vector<BYTE>{0x03, 0, 0, 0, 18, 0}));
    EXPECT_EQ(transport_->LockCount(), 0);
}

// A program started by a scanner event sees only the device that raised it.
TEST_F(StillImagePassthrough, ALaunchDeviceIsTheOnlyRecord) {
    const std::string second = device_->InstallAnother("Second Tovex");
    tovex::platform::SetStillImageLaunchDevice(second);
    ScsiIoTypeSTI io;
    tovex::platform::SetStillImageLaunchDevice(std::nullopt);
    ASSERT_EQ(io.RecordCount(), 1u);
    EXPECT_STREQ(io.Record(0).name, "Second Tovex");
}

// A device whose object cannot be made does not open.
TEST_F(StillImagePassthrough, ADeviceThatCannotBeCreatedIsNotOpened) {
    device_->WithdrawObject();
    EXPECT_EQ(Thrown([&] { transport_->Open("STI - 0000"); }), PIX_ERR_DEVICE_OPEN);
}

// The test scanner's device part is the passthrough: it lists and opens the scanner's
// still-image device by its description.
TEST_F(StillImagePassthrough, TheTestScannerOpensTheStillImageDevice) {
    TestDriverC driver;
    driver.Initialize(0);
    char name[SDKDevC::IterateBufferSize] = {};
    char description[SDKDevC::IterateBufferSize] = {};
    driver.IterateBegin();
    ASSERT_TRUE(driver.IterateNext(name, description));
    EXPECT_STREQ(name, "STI - 0000");
    driver.Open("STI - 0000");
    EXPECT_FALSE(driver.IsSimulated());
    char port[64] = {};
    EXPECT_EQ(driver.CustomEscape(nullptr, 0, 0x8003, port, sizeof port), S_OK);
    EXPECT_EQ(std::string(port), device_->PortName());
    driver.Uninitialize();
}

// Each thread fetches its own sense data, even while another thread is fetching its own.
TEST_F(StillImagePassthrough, TheSenseGuardBelongsToItsThread) {
    // A second device, so that each thread holds a device lock of its own.
    ASSERT_EQ(device_->InstallAnother().substr(39), "0001");
    Passthrough other;
    other.Initialize(0);
    transport_->Open("STI - 0000");
    other.Open("STI - 0001");
    device_->Queue(Status(4));  // this thread's command fails
    bool started = false;
    device_->OnCommand([&](const tovex::test::RecordedCommand& command) {
        if (command.cdb[0] != 0x03 || started)
            return;
        started = true;  // during this thread's REQUEST SENSE, another thread's command fails
        device_->Queue(Status(4));
        std::thread([&] {
            BYTE data[8];
            const BYTE cdb[6] = {0x12, 0, 0, 0, 8, 0};
            EXPECT_EQ(Thrown([&] { other.ReadRaw(cdb, data, sizeof data); }), PIX_ERR_CHECK_SENSE);
        }).join();
    });
    BYTE data[8];
    EXPECT_EQ(Read(0x12, data, sizeof data), PIX_ERR_CHECK_SENSE);
    device_->OnCommand(nullptr);
    // This thread's command and sense, the other thread's command and its own sense.
    const auto commands = device_->Commands();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[3].cdb[0], 0x03);
}

}  // namespace
