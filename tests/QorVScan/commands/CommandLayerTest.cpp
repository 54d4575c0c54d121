// The command layer on its own: the driver's record (accepted, refused, limits), the dispatch
// of every kind of command back to the host (with the no-host flag set or clear, a call-back
// present or missing), the marker bytes of forwarded reads, the piecewise image read with its
// residue fix-up, sense data in and out, and a throwing handler that leaves the lock free.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "RecordingHost.h"
#include "commands/CQorLocalize.h"
#include "commands/CQorVirtualScan.h"
#include "support/ParameterNames.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"

using qorvs_test::RecordingHost;
using tovex::test::MachineTest;

namespace {

// The command layer with the no-host flag under the test's control, and a handler that throws.
class TestScan : public CQorVirtualScan {
public:
    explicit TestScan(int noHost = 0) { SetNoHost(noHost); }
    bool throwOnInquiry = false;
    // The flag is read on each call, so one object can fail first and then work. The throw comes
    // before the base handler is called, so a failing INQUIRY does not get as far as the host.
    int OnInquiry(BYTE* block, BYTE* data, DWORD length) override {
        if (throwOnInquiry)
            throw std::runtime_error("handler failed");
        return CQorVirtualScan::OnInquiry(block, data, length);
    }
};

class CommandLayer : public MachineTest {
protected:
    // googletest builds a new fixture for each test, so the recorded calls, results and
    // notifications do not carry over from one test to the next.
    RecordingHost host_;
};

}  // namespace

TEST_F(CommandLayer, TakesTheRecordWithItsLimitsAndRefusesAnIncompleteOne) {
    TestScan scan;
    VSInformation record = host_.Record(2000000);
    // With every byte of the name filled, a plain copy would leave strlen running past the field.
    // The length of 63 checked below shows that the stored copy is cut and terminated.
    std::memset(record.cDeviceName, 'x', sizeof record.cDeviceName);  // no terminating zero
    record.bSimulated = 1;
    ASSERT_TRUE(scan.SetDriverInformation(&record));
    // The record asked for 2000000; SetDriverInformation caps it at 1000000.
    // SetDriverInformationLimited, further down, keeps the same 2000000 as it is.
    EXPECT_EQ(scan.Information().dwMaximumTransfer, 1000000u);
    EXPECT_EQ(std::strlen(scan.Information().cDeviceName), 63u);
    EXPECT_EQ(scan.IsSimulationMode(), 1);

    struct Case {
        const char* title;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one spoils a single field of an otherwise good record, so a refusal can only come
        // from that field.
        void (*spoil)(VSInformation&);
    };
    const Case cases[] = {
        {"maximum transfer 0", [](VSInformation& r) { r.dwMaximumTransfer = 0; }},
        {"no write call-back", [](VSInformation& r) { r.ExecWriteCallback = nullptr; }},
        {"no read call-back", [](VSInformation& r) { r.ExecReadCallback = nullptr; }},
        {"no no-data call-back", [](VSInformation& r) { r.ExecNoneCallback = nullptr; }},
        {"no context", [](VSInformation& r) { r.pContext = nullptr; }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        // The limit of 500 differs from the 1000000 already held, so a refused record that was
        // copied before it was checked would show in the comparison below.
        VSInformation spoilt = host_.Record(500);
        test.spoil(spoilt);
        EXPECT_FALSE(scan.SetDriverInformation(&spoilt));
        EXPECT_EQ(scan.Information().dwMaximumTransfer, 1000000u);  // the earlier record stays
    }
    EXPECT_FALSE(scan.SetDriverInformation(nullptr));

    VSInformation older = host_.Record(2000000);
    // A separate object is used so that the name and limit taken by the first one cannot show
    // through here.
    TestScan fresh;
    ASSERT_TRUE(fresh.SetDriverInformationLimited(older));
    EXPECT_EQ(fresh.Information().dwMaximumTransfer, 2000000u);
    EXPECT_EQ(fresh.Information().cDeviceName[0], '\0');
}

namespace {

// One row of the forwarding table: what to send, how the layer is set up, and what the caller, the
// host and the notify call-back should each see.
struct ForwardCase {
    const char* title;
    std::vector<BYTE> command;
    // Chooses the entry point: ExecNone, ExecWrite, or ExecRead for anything else.
    int direction;           // QorDirection
    DWORD commandLength;     // for commands without data
    std::vector<BYTE> data;  // empty: no data
    int noHost;
    // Only matters while noHost is 0: false then hands over a record without a read call-back,
    // which is refused. With noHost set, the test hands over a complete record whatever this says.
    bool withCallbacks;
    int expected;
    char hostKind;  // 0: nothing reaches the host
    // The data length for 'R' and 'W', but the command length for 'N'. It can differ from what was
    // passed in: command E2 is sent with length 6 and reaches the host as 10.
    DWORD hostLength;
    // The codes the notify call-back should receive, in order; empty means that it must stay
    // silent.
    std::vector<int> notified;
};

std::vector<ForwardCase> ForwardCases() {
    // Byte 2 holds the type 0x8E and bytes 6 to 8 the transfer length, here 16, which matches the
    // 16-byte buffer in the rows that use it.
    const std::vector<BYTE> read8E = {0x28, 0, 0x8E, 0, 0, 0, 0, 0, 16, 0};
    std::vector<BYTE> page72(20, 0);
    // The page code sits at offset 4, behind a four-byte header. That is why the 3-byte parameter
    // list in a later row, too short to reach it, counts as page 0.
    page72[4] = 0x72;
    // Several rows are pairs that differ in the no-host flag, so the change from a forwarded
    // command to -1 can be put down to the flag. In the 1-byte OBJECT POSITION row the block does
    // hold 0x05 at byte 1, but the stated length ends before it, so function 0 is read.
    return {
        {"read 8E forwarded",
         read8E,
         QOR_DIRECTION_READ,
         0,
         std::vector<BYTE>(16),
         0,
         true,
         0,
         'R',
         16,
         {}},
        {"read 8E without read call-back notifies",
         read8E,
         QOR_DIRECTION_READ,
         0,
         std::vector<BYTE>(16),
         0,
         false,
         -1,
         0,
         0,
         {-1}},
        {"read 8E with the no-host flag is silent",
         read8E,
         QOR_DIRECTION_READ,
         0,
         std::vector<BYTE>(16),
         1,
         false,
         -1,
         0,
         0,
         {}},
        {"unknown E2 without data goes out as 10 bytes",
         {0xE2, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         QOR_DIRECTION_NONE,
         6,
         {},
         0,
         true,
         0,
         'N',
         10,
         {}},
        {"unknown E2 with the no-host flag",
         {0xE2, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         QOR_DIRECTION_NONE,
         6,
         {},
         1,
         true,
         -1,
         0,
         0,
         {}},
        {"define scan mode page 72 is page 32",
         {0xD6, 0, 0, 0, 20, 0, 0, 0, 0, 0},
         QOR_DIRECTION_WRITE,
         0,
         page72,
         0,
         true,
         0,
         'W',
         20,
         {}},
        {"get scan mode of zeros is page 0",
         {0xD5, 0, 0, 0, 20, 0, 0, 0, 0, 0},
         QOR_DIRECTION_READ,
         0,
         std::vector<BYTE>(20),
         0,
         true,
         0,
         'R',
         20,
         {}},
        {"get scan mode of zeros with the no-host flag",
         {0xD5, 0, 0, 0, 20, 0, 0, 0, 0, 0},
         QOR_DIRECTION_READ,
         0,
         std::vector<BYTE>(20),
         1,
         true,
         -1,
         0,
         0,
         {}},
        {"define scan mode of 3 bytes is page 0",
         {0xD6, 0, 0, 0, 3, 0, 0, 0, 0, 0},
         QOR_DIRECTION_WRITE,
         0,
         std::vector<BYTE>{0x00, 0x00, 0x00},
         0,
         true,
         0,
         'W',
         3,
         {}},
        {"object position function 5 forwarded",
         {0x31, 0x05, 0, 0, 0, 0, 0, 0, 0, 0},
         QOR_DIRECTION_NONE,
         10,
         {},
         0,
         true,
         0,
         'N',
         10,
         {}},
        {"object position of 1 byte reads function 0",
         {0x31, 0x05, 0, 0, 0, 0, 0, 0, 0, 0},
         QOR_DIRECTION_NONE,
         1,
         {},
         0,
         true,
         0,
         'N',
         1,
         {}},
        {"inquiry forwarded as a read",
         {0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0},
         QOR_DIRECTION_READ,
         0,
         std::vector<BYTE>(36),
         0,
         true,
         0,
         'R',
         36,
         {}},
        {"send gamma forwarded as a write",
         {0x2A, 0, 0x03, 0, 0, 0, 0, 1, 0, 0},
         QOR_DIRECTION_WRITE,
         0,
         std::vector<BYTE>(256),
         0,
         true,
         0,
         'W',
         256,
         {}},
        {"scan-mode command without data",
         {0xD6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         QOR_DIRECTION_WRITE,
         0,
         {},
         0,
         true,
         -4996,
         0,
         0,
         {}},
    };
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ForwardCase. Failures then show the row's title instead of a dump of its bytes.
void PrintTo(const ForwardCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class Forwarding : public MachineTest, public ::testing::WithParamInterface<ForwardCase> {};

}  // namespace

TEST_P(Forwarding, PassesTheCommandBackAsTheTableSays) {
    const ForwardCase& test = GetParam();
    RecordingHost host;
    TestScan scan(test.noHost);
    VSInformation record = host.Record();
    // A row with the no-host flag gets a full record even if withCallbacks is false. Its -1
    // therefore comes from the flag and not from a missing call-back.
    if (test.withCallbacks || test.noHost) {
        ASSERT_TRUE(scan.SetDriverInformation(&record));
    } else {
        // A record whose read call-back is missing cannot be accepted; the layer then has none.
        record.ExecReadCallback = nullptr;
        EXPECT_FALSE(scan.SetDriverInformation(&record));
    }
    // Registered after the record has been offered, so the list compared at the end belongs to the
    // command and not to the set-up.
    scan.SetNotifyErrorInfo(&RecordingHost::Notify, &host);
    // The parameter is const while the Exec calls take writable pointers, so the command and data
    // are copied for each run.
    std::vector<BYTE> command = test.command;
    std::vector<BYTE> data = test.data;
    int result = 0;
    // Only ExecNone is given a command length. A write without data passes an explicit null,
    // because data() of an empty vector need not be null.
    if (test.direction == QOR_DIRECTION_NONE)
        result = scan.ExecNone(command.data(), test.commandLength);
    else if (test.direction == QOR_DIRECTION_WRITE)
        result = scan.ExecWrite(command.data(), data.empty() ? nullptr : data.data(),
                                static_cast<DWORD>(data.size()));
    else
        result = scan.ExecRead(command.data(), data.data(), static_cast<DWORD>(data.size()));
    EXPECT_EQ(result, test.expected);
    if (test.hostKind == 0) {
        EXPECT_TRUE(host.calls.empty());
    } else {
        // This has to be an ASSERT: the lines below index calls[0], which does not exist if
        // nothing was forwarded.
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].kind, test.hostKind);
        EXPECT_EQ(host.calls[0].length, test.hostLength);
        EXPECT_EQ(host.calls[0].command[0], test.command[0]);
    }
    EXPECT_EQ(host.notified, test.notified);
    // Checked for every row, so the paths that refuse or fail must release the lock as well as
    // those that forward.
    EXPECT_TRUE(scan.IsCommandLockFree());
}

INSTANTIATE_TEST_SUITE_P(CommandLayer, Forwarding, ::testing::ValuesIn(ForwardCases()),
                         tovex::test::TitleName());

TEST_F(CommandLayer, MarksForwardedReadsOnlyInsideTheBuffer) {
    struct Case {
        const char* title;
        DWORD length;
        // The first and last bytes are marked, and between them offsets 256, 768, 1280 and so on,
        // as long as 512 more bytes fit. With 2000 bytes, 1280 + 512 = 1792 fits, but 1792 + 512 =
        // 2304 does not, so 1792 stays unmarked. With 300 bytes even 256 drops out. With 1 byte,
        // first and last are the same offset.
        std::vector<DWORD> marked;
    };
    const Case cases[] = {
        {"300 bytes", 300, {0, 299}},
        {"2000 bytes", 2000, {0, 256, 768, 1280, 1999}},
        {"1 byte", 1, {0}},
        {"0 bytes", 0, {}},
    };
    TestScan scan;
    VSInformation record = host_.Record();
    ASSERT_TRUE(scan.SetDriverInformation(&record));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        host_.calls.clear();
        // A guard byte on each side shows any write outside the buffer.
        std::vector<BYTE> buffer(test.length + 2, 0x11);
        BYTE command[10] = {0x28, 0, 0x8E};
        // Calls the forwarding step directly instead of going through ExecRead, and starts one
        // byte in, so that the guards lie just outside the range it is given.
        scan.ExecHostRead(command, buffer.data() + 1, test.length);
        ASSERT_EQ(host_.calls.size(), 1u);
        std::vector<DWORD> marked;
        for (DWORD i = 0; i < test.length; ++i) {
            // The marks are looked for in what the host saw, not in the buffer after the call,
            // which a read may overwrite. The 0x11 filling keeps unmarked bytes from passing for
            // marks.
            if (host_.calls[0].dataSeen[i] == 0x6A)
                marked.push_back(i);
        }
        EXPECT_EQ(marked, test.marked);
        EXPECT_EQ(buffer.front(), 0x11);
        EXPECT_EQ(buffer.back(), 0x11);
    }
}

TEST_F(CommandLayer, ReadsAnImageInPiecesAndAddsTheRestToAShortPiecesResidue) {
    TestScan scan;
    // The record's limit sets the piece size: 2500 bytes become reads of 1000, 1000 and 500.
    VSInformation record = host_.Record(1000);
    ASSERT_TRUE(scan.SetDriverInformation(&record));
    CQorMemoryBlock image;
    ASSERT_TRUE(image.SetSize(2500));
    host_.fill = 0x5C;
    ASSERT_EQ(scan.ReadImageFromHost(image), 0);
    ASSERT_EQ(host_.calls.size(), 3u);
    EXPECT_EQ(host_.calls[0].length, 1000u);
    EXPECT_EQ(host_.calls[1].length, 1000u);
    EXPECT_EQ(host_.calls[2].length, 500u);
    EXPECT_EQ(host_.calls[2].command[8], 0xF4);  // transfer length 500 = 0x0001F4
    EXPECT_EQ(image.GetBuffer()[2499], 0x5C);

    // The second piece comes back short by 100 bytes, with ILI set by the driver.
    host_.calls.clear();
    // One result is used per call: the first piece succeeds and the second ends with -4999, so the
    // last 500 bytes are not asked for.
    host_.results = {0, -4999};
    // Byte 2 joins ILI (0x20) with sense key 5, bytes 3 to 6 hold the residue of 100 in big-endian
    // order, and byte 12 holds the ASC. Key and ASC are set on purpose, to show below that they
    // are cleared while ILI stays.
    const BYTE shortRead[14] = {0xF0, 0, 0x20 | 0x05, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0x3A, 0x01};
    ASSERT_TRUE(scan.SetSenseData(shortRead, sizeof shortRead));
    EXPECT_EQ(scan.ReadImageFromHost(image), -4999);
    CQorSenseData& sense = scan.Sense(CQorVirtualScan::SCANNER);
    // The caller needs the shortfall of the whole image: 100 bytes missing from the second piece
    // plus the 500 not yet requested.
    EXPECT_EQ(sense.GetDataContent(CQorSenseData::dwInformationBytes), 600u);
    EXPECT_EQ(sense.GetDataContent(CQorSenseData::ILI), 1u);
    EXPECT_EQ(sense.GetDataContent(CQorSenseData::SenseKey), 0u);
    EXPECT_EQ(sense.GetDataContent(CQorSenseData::ASC), 0u);

    CQorMemoryBlock empty;
    EXPECT_EQ(scan.ReadImageFromHost(empty), -4996);
}

TEST_F(CommandLayer, ShortScannerSenseDataReadsAsZerosNeverPastTheBlock) {
    TestScan scan;
    VSInformation record = host_.Record(1000);
    ASSERT_TRUE(scan.SetDriverInformation(&record));
    const BYTE shortSense[3] = {0xF0, 0, 0x20};  // ILI, and nothing of the information field
    ASSERT_TRUE(scan.SetSenseData(shortSense, sizeof shortSense));
    CQorSenseData& sense = scan.Sense(CQorVirtualScan::SCANNER);
    // Three bytes were given, yet the block keeps its full 14, so the fields beyond the third byte
    // can still be read and come out as zero.
    EXPECT_EQ(sense.GetSize(), 14u);
    EXPECT_EQ(sense.GetDataContent(CQorSenseData::dwInformationBytes), 0u);
    CQorMemoryBlock image;
    ASSERT_TRUE(image.SetSize(1500));
    host_.results = {-4999};
    EXPECT_EQ(scan.ReadImageFromHost(image), -4999);
    // The first piece of 1000 fails with a residue of 0, so only the 500 bytes behind it are
    // counted.
    EXPECT_EQ(sense.GetDataContent(CQorSenseData::dwInformationBytes), 500u);
}

TEST_F(CommandLayer, SenseDataGoInAndOutByTheirLengths) {
    TestScan scan;
    BYTE buffer[20];
    // The 0xEE filling tells bytes that were written from bytes left alone, which a zero filling
    // could not do, since sense data is largely zero.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_TRUE(scan.GetSenseData(buffer, 14));
    EXPECT_EQ(buffer[0], 0xF0);
    EXPECT_EQ(buffer[13], 0x00);
    std::memset(buffer, 0xEE, sizeof buffer);
    // Asking for 20 when 14 exist reports failure but still delivers the 14: byte 13 is
    // overwritten and byte 14 keeps its filling.
    EXPECT_FALSE(scan.GetSenseData(buffer, 20));
    EXPECT_EQ(buffer[13], 0x00);
    EXPECT_EQ(buffer[14], 0xEE);
    EXPECT_FALSE(scan.GetSenseData(nullptr, 14));

    const BYTE mine[14] = {0xF0, 0, 0x03};
    // A length of 0 is refused and must leave the stored sense untouched, so the key is still 0
    // until the full 14 bytes are set.
    EXPECT_FALSE(scan.SetSenseData(mine, 0));
    EXPECT_EQ(scan.Sense(CQorVirtualScan::SCANNER).GetDataContent(CQorSenseData::SenseKey), 0u);
    EXPECT_TRUE(scan.SetSenseData(mine, 14));
    EXPECT_EQ(scan.Sense(CQorVirtualScan::SCANNER).GetDataContent(CQorSenseData::SenseKey), 3u);
}

TEST_F(CommandLayer, AThrowingHandlerGivesNotSupportedAndTheNextCommandRuns) {
    TestScan scan;
    VSInformation record = host_.Record();
    ASSERT_TRUE(scan.SetDriverInformation(&record));
    scan.throwOnInquiry = true;
    BYTE inquiry[10] = {0x12, 0, 0, 0, 36};
    BYTE data[36] = {};
    EXPECT_EQ(scan.ExecRead(inquiry, data, sizeof data), -4996);
    EXPECT_TRUE(scan.IsCommandLockFree());
    scan.throwOnInquiry = false;
    EXPECT_EQ(scan.ExecRead(inquiry, data, sizeof data), 0);
    // A single call is expected after two inquiries, because the first one threw before it was
    // forwarded.
    EXPECT_EQ(host_.calls.size(), 1u);

    // A READ of type 0x80 whose qualifier runs past a 5-byte command block is malformed.
    BYTE shortRead[5] = {0x28, 0, 0x80, 0, 0};
    // The answer is the same -4996 as for the throwing handler, and the host's count must not
    // move: a malformed block is turned down before forwarding.
    EXPECT_EQ(scan.ExecNone(shortRead, 5), -4996);
    EXPECT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(scan.ExecNone(nullptr, 6), -4996);
    EXPECT_TRUE(scan.IsCommandLockFree());
}

TEST_F(CommandLayer, TheReadySequenceGoesThroughTheHostUnlessTheNoHostFlagIsSet) {
    TestScan scan;
    VSInformation record = host_.Record();
    ASSERT_TRUE(scan.SetDriverInformation(&record));
    ASSERT_TRUE(scan.Init());
    EXPECT_TRUE(scan.SetScannerReady());
    ASSERT_EQ(host_.calls.size(), 2u);
    // Six zero bytes are a TEST UNIT READY command. It comes before the OBJECT POSITION that is
    // checked next.
    EXPECT_EQ(host_.calls[0].command, std::vector<BYTE>(6, 0));
    EXPECT_EQ(host_.calls[1].length, 10u);
    EXPECT_EQ(host_.calls[1].command[0], 0x31);

    // A second host keeps its own list, so an empty list here cannot be confused with the two
    // calls recorded above.
    RecordingHost quiet;
    TestScan noHost(1);
    VSInformation second = quiet.Record();
    ASSERT_TRUE(noHost.SetDriverInformation(&second));
    // With the flag set, readiness is reported as true although no host was asked.
    EXPECT_TRUE(noHost.SetScannerReady());
    EXPECT_TRUE(quiet.calls.empty());
}

TEST_F(CommandLayer, LocalizesThroughTheDriverOnlyWhenItIsAlreadyLoaded) {
    char text[16] = "Scanning...";
    {
        CQorLocalize unbound;
        EXPECT_FALSE(unbound.IsBound());
        // Without the driver, Localize still returns the caller's own pointer and leaves the text
        // as it was, so a caller can use the result either way.
        EXPECT_EQ(unbound.Localize(text, sizeof text), text);
        EXPECT_STREQ(text, "Scanning...");
    }
    HMODULE driver = LoadLibraryA(tovex::platform::WindowsPath(QORVSCAN_FIXTURE_DRIVER).c_str());
    ASSERT_NE(driver, nullptr) << GetLastError();
    {
        // A new object is made once the driver is loaded, and the inner scope destroys it before
        // the module checks that follow.
        CQorLocalize bound;
        EXPECT_TRUE(bound.IsBound());
        EXPECT_EQ(bound.Localize(text, sizeof text), text);
        EXPECT_STREQ(text, "SCANNING...");
    }
    EXPECT_EQ(GetModuleHandleA("Tovex.pxn"), driver);  // still loaded: the binding took no load
    FreeLibrary(driver);
    // One FreeLibrary matches the one LoadLibraryA above. If the binding had kept a reference of
    // its own, the module would still be found here.
    EXPECT_EQ(GetModuleHandleA("Tovex.pxn"), nullptr);
}
