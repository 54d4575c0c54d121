// The model's road to the scanner over the recording virtual scanner: the answers of the
// virtual scanner and what the driver makes of them (one table), the open and its failures, the
// close, the passed-back commands, data-in commands before the start, the warm-up window and
// the translation the virtual scanner asks for.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ModelTestSupport.h"
#include "SettingsFile.h"
#include "commands/ScannerInformation.h"
#include "devicecommands/SDKCmdC.h"
#include "messages/SDKMsgDataC.h"
#include "runtime/ModuleBaseName.h"
#include "support/ParameterNames.h"
#include "tovex/paths.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::test::RecordedCommand;

constexpr BYTE TestUnitReadyBytes[6] = {0, 0, 0, 0, 0, 0};

// 14 sense bytes: key, ILI with the information bytes, ASC/ASCQ.
std::vector<BYTE> Sense(BYTE key, WORD code, bool ili = false, DWORD information = 0) {
    // The bytes follow the SCSI fixed sense format. Sense(0, 0, true, 100), for example, sets byte
    // 2 to 0x20 and byte 6 to 100.
    std::vector<BYTE> sense(14, 0);
    sense[0] = 0x70;
    sense[2] = static_cast<BYTE>(key | (ili ? 0x20 : 0));
    // The information field is stored with its highest byte first. With the ILI bit set, the
    // driver takes its residual byte count from here.
    sense[3] = static_cast<BYTE>(information >> 24);
    sense[4] = static_cast<BYTE>(information >> 16);
    sense[5] = static_cast<BYTE>(information >> 8);
    sense[6] = static_cast<BYTE>(information);
    sense[12] = static_cast<BYTE>(code >> 8);
    sense[13] = static_cast<BYTE>(code);
    return sense;
}

// The vectors are taken by value and moved, so the braces in the case tables become the answer's
// content without another copy.
FakeVSAnswer Answer(int result, std::vector<BYTE> sense = {}, std::vector<BYTE> data = {}) {
    FakeVSAnswer answer;
    answer.result = result;
    answer.sense = std::move(sense);
    answer.data = std::move(data);
    return answer;
}

// A block of `size` bytes, for the data-block forms.
class DataBlock : public SDKCmdC {
public:
    // The block's size comes from its fields: two Dword fields make the 8 bytes the length tests
    // rely on.
    explicit DataBlock(const char* name, std::initializer_list<SDKCmdFieldC> fields)
        : SDKCmdC(name, fields) {}
};

class VirtualScanRoad : public ModelTest {
protected:
    void Script(std::vector<FakeVSAnswer> answers) {
        // Answers are added to the end of the queue under the fake's lock and are used up in that
        // order, one for each command. What a test leaves unused stays queued.
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        for (FakeVSAnswer& answer : answers)
            fake.answers.push_back(std::move(answer));
    }
    // The result of a command without data through the road: 0 or the thrown code.
    LONG RunTestUnitReady() {
        // Only a thrown LONG is turned into a result; an exception of another type still escapes
        // to the test.
        try {
            vob->ExecuteRawCdb(TestUnitReadyBytes, 6);
        } catch (LONG code) {
            return code;
        }
        return 0;
    }
    // The lines of the driver's error log that hold `text`.
    static int ErrorLogLinesWith(const std::string& text) {
        char folder[MAX_PATH] = {};
        // Answers -1 when the folder or its host path cannot be found. A log that does not exist
        // yet counts as 0, because the first getline fails on the unopened stream.
        if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) < 0)
            return -1;
        char baseName[MAX_PATH + 1] = {};
        SDKGetModuleBaseName(baseName, sizeof baseName);
        const auto path = tovex::platform::HostPath(
            std::string(folder) + "\\Varkon Electronics\\Driver\\" + baseName + ".LOG");
        if (!path)
            return -1;
        std::ifstream stream(*path);
        int count = 0;
        for (std::string line; std::getline(stream, line);)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

// ---------------------------------------------------------------------------------------------
// The virtual scanner's answers

struct RoadCase {
    // The rows of the table fill these fields by position, so a field added or moved here shifts
    // the meaning of each row. `thrown` is 0 where the command succeeds.
    std::string title;
    std::vector<FakeVSAnswer> answers;  // the command's, then those of the diagnostic read
    LONG thrown;
    int senseReads;
    // The test sets both re-sampling flags beforehand, and this is true only where both must be 0
    // afterwards.
    bool reSamplingCleared;
    bool readyPictureKept;
    LONG residual;
    int diagnosticReads;  // RECEIVE DIAGNOSTIC commands that followed
};

// GoogleTest finds this by argument lookup and prints the case's title in its messages instead of
// the raw bytes of the struct.
void PrintTo(const RoadCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class VirtualScanAnswers : public VirtualScanRoad,
                           public ::testing::WithParamInterface<RoadCase> {};

// In these rows only -4999 makes the driver read sense data, and only -4431 makes it send a
// diagnostic read. Other failures come out with the code they went in with, except -4997, which
// becomes -4500.
const std::vector<RoadCase> RoadCases = {
    {"success", {Answer(0)}, 0, 0, false, true, 0, 0},
    {"out of memory", {Answer(-4997)}, -4500, 0, false, true, 0, 0},
    // A short transfer leaves at once: the re-sampling state stays.
    {"check condition with incorrect length",
     {Answer(-4999, Sense(0, 0, true, 100))},
     -4700,
     1,
     false,
     true,
     100,
     0},
    {"check condition of a paper jam",
     {Answer(-4999, Sense(3, 0x8000))},
     -4426,
     1,
     true,
     false,
     0,
     0},
    // Sense data shorter than its 14 bytes read as none.
    {"check condition with three sense bytes",
     {Answer(-4999, {0x70, 0x00, 0x03})},
     -4523,
     1,
     true,
     false,
     0,
     0},
    {"hardware error with one diagnostic read",
     {Answer(-4431), Answer(0, {}, {0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x2C})},
     -4431,
     0,
     true,
     true,
     0,
     1},
    {"hardware error whose diagnostic read fails the same way",
     {Answer(-4431), Answer(-4431)},
     -4431,
     0,
     true,
     true,
     0,
     1},
    {"command not supported", {Answer(-4996)}, -4996, 0, true, true, 0, 0},
    {"command not served", {Answer(-1)}, -1, 0, true, true, 0, 0},
    {"null argument", {Answer(-4998)}, -4998, 0, true, true, 0, 0},
    // Outside the virtual scanner's list: passed on, never read as success.
    {"a code of no list", {Answer(-12345)}, -12345, 0, true, true, 0, 0},
};

TEST_P(VirtualScanAnswers, TheDriverMakesItsCodeOfTheAnswer) {
    const RoadCase& road = GetParam();
    TestVob& v = StartVob();
    // Both flags start at 1 and the residual at 0, so a cleared state and a stored residual both
    // show up as changes.
    v.m_Commands.m_ReSamplingState = {1, 1};
    v.m_Commands.m_lResidualByteCount = 0;
    // Drops the calls made by the start, so that the diagnostic reads counted below belong to this
    // case.
    ForgetCalls();
    Script(road.answers);
    // The counter also holds earlier sense reads, so the case is judged by the difference.
    const int senseBefore = FakeVS().senseReads;
    EXPECT_EQ(RunTestUnitReady(), road.thrown);
    EXPECT_EQ(FakeVS().senseReads - senseBefore, road.senseReads);
    const bool cleared =
        v.m_Commands.m_ReSamplingState[0] == 0 && v.m_Commands.m_ReSamplingState[1] == 0;
    EXPECT_EQ(cleared, road.reSamplingCleared);
    // The ready picture is lost only in the two check conditions that are reported as errors; a
    // short transfer and the plain failures keep it.
    EXPECT_EQ(v.IsPanelReadyImage(), road.readyPictureKept);
    EXPECT_EQ(v.m_Commands.m_lResidualByteCount, road.residual);
    int diagnostics = 0;
    // 0x1C is the SCSI operation code of RECEIVE DIAGNOSTIC RESULTS. A call without a command
    // block is skipped before its first byte is looked at.
    for (const FakeVSCall& call : Calls())
        diagnostics += !call.cdb.empty() && call.cdb[0] == 0x1C ? 1 : 0;
    // Where the diagnostic read itself answers -4431 the count is still 1: the failure may not
    // start another diagnostic read, or the two would repeat without end.
    EXPECT_EQ(diagnostics, road.diagnosticReads);
    // Nothing scripted is left over: no command was sent that the case did not expect.
    EXPECT_TRUE(FakeVS().answers.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, VirtualScanAnswers, ::testing::ValuesIn(RoadCases),
                         tovex::test::TitleName());

TEST_F(VirtualScanRoad, AHardwareErrorStoresTheDiagnosticCodeAndWritesOneErrorLogLine) {
    TestVob& v = StartVob();
    // The log may hold the same line from earlier runs, so the lines are counted before and after.
    const int before = ErrorLogLinesWith("Scanner hardware problem: 12C");
    // The last two bytes of the diagnostic data, 0x01 and 0x2C, make the code 0x12C, which the log
    // writes in hexadecimal.
    Script({Answer(-4431), Answer(0, {}, {0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x2C})});
    EXPECT_EQ(RunTestUnitReady(), -4431);
    EXPECT_EQ(v.m_Commands.m_dwHardwareErrorCode, 0x12Cu);
    EXPECT_EQ(ErrorLogLinesWith("Scanner hardware problem: 12C") - before, 1);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

TEST_F(VirtualScanRoad, TheStartOpensTheVirtualScannerOnceWithTheDriversRecord) {
    TestVob& v = StartVob();
    // The start has opened the virtual scanner already, so this second request must leave the
    // counts of creates and records at 1.
    v.OpenVirtualScanner();
    ASSERT_TRUE(v.IsVirtualScannerOpen());
    FakeVSState& fake = FakeVS();
    std::lock_guard lock(fake.lock);
    EXPECT_EQ(fake.creates, 1);
    EXPECT_EQ(fake.records, 1);
    const VSInformation& record = fake.record;
    EXPECT_NE(record.ExecWriteCallback, nullptr);
    EXPECT_NE(record.ExecReadCallback, nullptr);
    EXPECT_NE(record.ExecNoneCallback, nullptr);
    // The driver hands itself over as the context. The callbacks receive only this pointer, so it
    // is how they find their driver.
    EXPECT_EQ(record.pContext, static_cast<void*>(&v));
    EXPECT_EQ(record.dwMaximumTransfer, v.m_Commands.m_MaxTransferBytes);
    EXPECT_EQ(record.dwSize, sizeof(VSInformation));
    EXPECT_STREQ(record.cDeviceName, v.StiDeviceName());
    EXPECT_EQ(record.bSimulated, 0);
    EXPECT_EQ(fake.simulationMode, 0);
    EXPECT_NE(record.WarmUpCallback, nullptr);
    EXPECT_EQ(record.pWarmUpContext, static_cast<void*>(&v));
    EXPECT_NE(fake.notify, nullptr);
    EXPECT_EQ(fake.notifyContext, static_cast<void*>(&v));
}

TEST_F(VirtualScanRoad, OnTheSimulatedConnectionTheRecordAndTheModeSaySimulated) {
    // The connection has to be chosen before the start, because the record and the mode are handed
    // over while the driver starts.
    UseConnection("None");
    StartVob();
    FakeVSState& fake = FakeVS();
    std::lock_guard lock(fake.lock);
    EXPECT_EQ(fake.record.bSimulated, 1);
    EXPECT_EQ(fake.simulationMode, 1);
}

TEST_F(VirtualScanRoad, ARefusedRecordFailsTheStartAndTheNextCommandOpensAgain) {
    char section[MAX_PATH + 1] = {};
    // Reached through the settings: 32 - 32 = 0 bytes are left for a transfer.
    SDKGetModuleBaseName(section, sizeof section);
    // The largest transfer less its reserve of 32 bytes: 0, which the virtual scanner refuses.
    ASSERT_TRUE(WritePrivateProfileStringA(section, "MaxTransferBytes", "32", "setscan.ini"));
    BuildVob();
    vob->ApplicationOpen();
    // A try block is used instead of EXPECT_THROW so that the value of the thrown code can be
    // checked. ADD_FAILURE catches a start that did not throw at all.
    try {
        vob->ApplicationStart();
        ADD_FAILURE() << "the start went on";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_UNKNOWN);
    }
    EXPECT_FALSE(vob->IsVirtualScannerOpen());
    // The record was handed over once, so the failure comes from its refusal and not from an
    // earlier step.
    EXPECT_EQ(FakeVS().records, 1);
}

TEST_F(VirtualScanRoad, AMissingLibraryFailsTheStartWithItsMessage) {
    // The file is removed before the driver is built, so the start finds nothing to load. A failed
    // removal ends the test here, since the start would then succeed.
    ASSERT_TRUE(
        std::filesystem::remove(*tovex::platform::HostPath(SDK_VobC::VirtualScannerPath())));
    BuildVob();
    vob->ApplicationOpen();
    try {
        vob->ApplicationStart();
        ADD_FAILURE() << "the start went on";
    } catch (LONG code) {
        EXPECT_EQ(code, -4702);
    }
    bool shown = false;
    // Searches all boxes shown so far for part of the text, so other boxes and the wording around
    // the file name do not matter.
    for (const auto& box : tovex::platform::MessageBoxesShown())
        shown = shown || box.text.find("QorVSTarsin.dll, was not found.") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(VirtualScanRoad, AMissingExportFailsTheStartAndLeavesTheBindingHalfBound) {
    // Lays down a library that loads but lacks an export. That is told apart from a missing file
    // by its code, -4703 against -4702.
    LayVirtualScanner("virtual_scanner_fake_norestart.dll");
    BuildVob();
    vob->ApplicationOpen();
    try {
        vob->ApplicationStart();
        ADD_FAILURE() << "the start went on";
    } catch (LONG code) {
        EXPECT_EQ(code, -4703);
    }
    // The next command tries again; the binding resolves nothing more.
    try {
        // The second attempt fails with another code than the first: the library is loaded but
        // stays incompletely bound, and the driver refuses to go on with it.
        vob->ModeSelect();
        ADD_FAILURE() << "the command went on";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_UNKNOWN);
    }
    // The missing export is noticed before a virtual scanner is created, so there is nothing to
    // destroy.
    EXPECT_EQ(FakeVS().creates, 0);
}

TEST_F(VirtualScanRoad, TwoThreadsSendingTheFirstCommandOpenItOnce) {
    // A refused create leaves the driver started upon but without an open virtual scanner, so that
    // the two threads below are the first to open it.
    FakeVS().createAnswer = 0;
    BuildVob();
    vob->ApplicationOpen();
    EXPECT_THROW(vob->ApplicationStart(), LONG);
    {
        // The lock covers only this change and is given back at the end of the block, before the
        // threads start using the fake.
        FakeVSState& fake = FakeVS();
        std::lock_guard lock(fake.lock);
        fake.createAnswer = 1;
    }
    // Both results start at 1, so a thread that never stored its result fails the checks below.
    LONG results[2] = {1, 1};
    std::thread first([&] { results[0] = RunTestUnitReady(); });
    std::thread second([&] { results[1] = RunTestUnitReady(); });
    first.join();
    second.join();
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    FakeVSState& fake = FakeVS();
    std::lock_guard lock(fake.lock);
    EXPECT_EQ(fake.creates, 2);  // the start's refused one and one more
    EXPECT_EQ(fake.records, 1);
}

TEST_F(VirtualScanRoad, TheCloseDestroysTheVirtualScannerAlsoWhenTheUnloadFails) {
    TestVob& v = StartVob();
    // The chute read before the unload fails, so the unload is not sent.
    Script({Answer(-4999, Sense(3, 0x8000))});
    v.CloseVirtualScanner();
    EXPECT_FALSE(v.IsVirtualScannerOpen());
    EXPECT_EQ(FakeVS().destroys, 1);
    // The translation no longer reaches the driver.
    char text[16] = "Scanning...";
    EXPECT_EQ(SDKLocalize(text, sizeof text), text);
    EXPECT_STREQ(text, "Scanning...");
}

// A driver that goes without its end destroys the virtual scanner it created (also after a
// refused record), so that none of its threads calls back into a driver that is gone.
TEST_F(VirtualScanRoad, ADriverThatGoesWithoutItsEndDestroysItsVirtualScanner) {
    StartVob();
    // The reference stays usable after the driver is gone, because the fake's state does not
    // belong to the driver. The destroy count runs on from the first driver to the second.
    FakeVSState& fake = FakeVS();
    vob.reset();
    EXPECT_EQ(fake.destroys, 1);
    // The second driver must not be given answers left over from the first.
    FakeVS().answers.clear();
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    ASSERT_TRUE(WritePrivateProfileStringA(section, "MaxTransferBytes", "32", "setscan.ini"));
    BuildVob();
    vob->ApplicationOpen();
    // The create succeeds and the record is refused, so there is a virtual scanner to destroy
    // although the start failed.
    EXPECT_THROW(vob->ApplicationStart(), LONG);
    vob.reset();
    EXPECT_EQ(fake.destroys, 2);
}

// ---------------------------------------------------------------------------------------------
// Passed-back commands

TEST_F(VirtualScanRoad, APassedBackCommandRunsTheDriverClassTransport) {
    TestVob& v = StartVob();
    ForgetCalls();
    v.ModeSelect();
    const std::vector<FakeVSCall> calls = Calls();
    // The size is asserted before the first element is used, here and for the commands sent below.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ExecWrite");
    const std::vector<RecordedCommand> sent = VobSent();
    ASSERT_EQ(sent.size(), 1u);
    // The virtual scanner calls back into the driver, whose own transport must send the same
    // command bytes and the same data, unchanged.
    EXPECT_EQ(sent[0].cdb, calls[0].cdb);
    EXPECT_EQ(sent[0].dataOut, calls[0].written);
}

TEST_F(VirtualScanRoad, AnIncorrectLengthInThePassedBackCommandComesBackAsAShortTransfer) {
    TestVob& v = StartVob();
    v.m_Commands.m_ReSamplingState = {1, 1};
    // The check condition comes from the scanner's side this time, with the ILI bit set and 24
    // bytes not transferred.
    QueueCheckCondition(0, 0, true, 24);
    BYTE buffer[64] = {};
    // Bytes 6 to 8 hold the transfer length, 0x40 = 64, the size of the buffer.
    const BYTE read[10] = {0x28, 0, 0x80, 0, 0, 1, 0, 0, 0x40, 0};
    try {
        v.ExecuteRawRead(read, buffer, sizeof buffer);
        ADD_FAILURE() << "the read went on";
    } catch (LONG code) {
        EXPECT_EQ(code, -4700);
    }
    EXPECT_EQ(v.m_Commands.m_lResidualByteCount, 24);
    // The state is cleared on this road, whereas a short transfer answered by the virtual scanner
    // itself leaves it alone.
    EXPECT_EQ(v.m_Commands.m_ReSamplingState[0], 0);
    // The virtual scanner got the sense data of the command it passed back.
    FakeVSState& fake = FakeVS();
    std::lock_guard lock(fake.lock);
    ASSERT_EQ(fake.senseSet.size(), 14u);
    EXPECT_EQ(fake.senseSet[2] & 0x20, 0x20);
}

// ---------------------------------------------------------------------------------------------
// Lengths and the commands before the start

TEST_F(VirtualScanRoad, AReadOfADataBlockTransfersItsSizeOrTheLengthGiven) {
    TestVob& v = StartVob();
    ScannerInformation::InquiryCDB cdb;
    DataBlock block("Block", {SDKCmdFieldC::Dword("a"), SDKCmdFieldC::Dword("b")});
    ForgetCalls();
    Script({Answer(0), Answer(0)});
    // A length of 0 stands for the whole block, 8 bytes; 5 reads only its beginning.
    v.ExecuteReadData(&cdb, &block, 0);
    v.ExecuteReadData(&cdb, &block, 5);
    // 9 is more than the block's 8 bytes. It is refused before anything is sent, which is why only
    // two calls are found below.
    EXPECT_THROW(v.ExecuteReadData(&cdb, &block, 9), LONG);
    const std::vector<FakeVSCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].length, 8u);
    EXPECT_EQ(calls[1].length, 5u);
}

struct BeforeStartCase {
    // The title is more than a label: the test derives from it how many bytes must be zero when
    // the command throws, so renaming a case means changing the test as well.
    std::string title;
    // Runs the command on a driver not started with a buffer of 16 bytes of 0xAA; the bytes the
    // command would have read.
    std::function<size_t(TestVob&, BYTE*)> run;
    LONG thrown;
};

void PrintTo(const BeforeStartCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class BeforeTheStart : public VirtualScanRoad,
                       public ::testing::WithParamInterface<BeforeStartCase> {};

// Bytes 6 to 8 give a transfer length of 0x10 = 16, the size of the test's buffer.
const BYTE ReadCdb[10] = {0x28, 0, 0x80, 0, 0, 1, 0, 0, 0x10, 0};

const std::vector<BeforeStartCase> BeforeStartCases = {
    {"read into a buffer",
     [](TestVob& v, BYTE* buffer) {
         ScannerInformation::InquiryCDB cdb;
         // Only 12 of the 16 bytes are asked for, so the last four must keep their 0xAA.
         v.ExecuteRead(&cdb, buffer, 12);
         return size_t{12};
     },
     PIX_ERR_DRIVER_NOT_STARTED},
    {"raw read",
     [](TestVob& v, BYTE* buffer) {
         v.ExecuteRawRead(ReadCdb, buffer, 16);
         return size_t{16};
     },
     PIX_ERR_DRIVER_NOT_STARTED},
    {"read of a data block",
     [](TestVob& v, BYTE*) {
         ScannerInformation::InquiryCDB cdb;
         DataBlock block("Block", {SDKCmdFieldC::Dword("a"), SDKCmdFieldC::Dword("b")});
         std::memset(block.GetBuffer(), 0xAA, 8);
         try {
             // The block is local to this function, so its zeros are checked in the handler, and
             // the code is then thrown on for the test to compare.
             v.ExecuteReadData(&cdb, &block, 0);
         } catch (LONG) {
             for (int index = 0; index < 8; ++index)
                 EXPECT_EQ(block.GetBuffer()[index], 0) << index;
             throw;
         }
         return size_t{0};
     },
     PIX_ERR_DRIVER_NOT_STARTED},
    {"image read into a data message",
     [](TestVob& v, BYTE*) {
         ScannerInformation::InquiryCDB cdb;
         SDKMsgDataC<0x1000> message(0);
         std::memset(message.GetPtr(), 0xAA, 0x1000);
         try {
             // Asks for half of the message: bytes 0 to 0x7FF are cleared, and the byte at 0x800
             // must still be 0xAA.
             v.ExecuteReadImage(&cdb, &message, 0x800);
         } catch (LONG) {
             EXPECT_EQ(message.GetPtr()[0], 0);
             EXPECT_EQ(message.GetPtr()[0x7FF], 0);
             EXPECT_EQ(message.GetPtr()[0x800], 0xAA);
             throw;
         }
         return size_t{0};
     },
     PIX_ERR_DRIVER_NOT_STARTED},
    {"vendor inquiry tests the flag",
     [](TestVob& v, BYTE*) {
         ScannerInquiryInfo info{};
         // The inquiry does not throw before the start; the caller sees a basic resolution of 0
         // instead.
         v.Inquiry(&info, true);
         EXPECT_EQ(info.Basic_X_Resolution, 0);
         return size_t{0};
     },
     0},
    {"chute read tests the flag",
     [](TestVob& v, BYTE*) {
         // The zeros handed back for the chute's state read as not opened.
         EXPECT_FALSE(v.CheckBizChuteOpened());
         return size_t{0};
     },
     0},
    {"command without data",
     [](TestVob& v, BYTE*) {
         v.ExecuteRawCdb(TestUnitReadyBytes, 6);
         return size_t{0};
     },
     0},
    {"write",
     [](TestVob& v, BYTE* buffer) {
         // A write only reads the caller's buffer, so the count is 0 and all 16 bytes must stay
         // 0xAA.
         v.ExecuteRawWrite(ReadCdb, buffer, 16);
         return size_t{0};
     },
     0},
};

TEST_P(BeforeTheStart, ADataInCommandHandsBackZerosAndNothingIsSent) {
    const BeforeStartCase& entry = GetParam();
    // The driver is built and opened but deliberately not started; that is the state under test.
    BuildVob();
    vob->ApplicationOpen();
    BYTE buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    LONG thrown = 0;
    size_t zeroed = 0;
    try {
        zeroed = entry.run(*vob, buffer);
    } catch (LONG code) {
        thrown = code;
        // A throwing command never returns its count, so the count is recovered from the title: 12
        // or 16 for the two cases that use the test's buffer, 0 for the others.
        zeroed = entry.title == "read into a buffer" ? 12 : entry.title == "raw read" ? 16 : 0;
    }
    EXPECT_EQ(thrown, entry.thrown);
    for (size_t index = 0; index < sizeof buffer; ++index)
        EXPECT_EQ(buffer[index], index < zeroed ? 0 : 0xAA) << index;
    // Nothing may have gone out on either road: no call to the virtual scanner, none created, and
    // no command at the scripted device.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(FakeVS().creates, 0);
    EXPECT_FALSE(vob->IsVirtualScannerOpen());
    EXPECT_TRUE(device->Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, BeforeTheStart, ::testing::ValuesIn(BeforeStartCases),
                         tovex::test::TitleName());

// ---------------------------------------------------------------------------------------------
// Warm-up window, error notice and translation

TEST_F(VirtualScanRoad, TheWarmUpWindowIsShownOnceAndClosedOnce) {
    TestVob& v = StartVob();
    // The callback is called here directly with the driver's context, as the virtual scanner would
    // call it. Kind 1 shows the window and kind 2 closes it.
    const VSInformation record = FakeVS().record;
    // Closing without a window does nothing.
    record.WarmUpCallback(2, record.pWarmUpContext);
    EXPECT_EQ(v.WarmUpWindow(), nullptr);
    record.WarmUpCallback(1, record.pWarmUpContext);
    HWND shown = v.WarmUpWindow();
    ASSERT_NE(shown, nullptr);
    record.WarmUpCallback(1, record.pWarmUpContext);
    // Asking again while the window is up keeps the same handle; a second window would leave the
    // first without an owner to close it.
    EXPECT_EQ(v.WarmUpWindow(), shown);
    char caption[32] = {};
    GetWindowTextA(shown, caption, sizeof caption);
    EXPECT_STREQ(caption, "Warming up...");
    record.WarmUpCallback(2, record.pWarmUpContext);
    EXPECT_EQ(v.WarmUpWindow(), nullptr);
    // The window itself must be gone, not just the driver's handle to it.
    EXPECT_FALSE(IsWindow(shown));
    // Another kind changes nothing.
    record.WarmUpCallback(3, record.pWarmUpContext);
    EXPECT_EQ(v.WarmUpWindow(), nullptr);
}

TEST_F(VirtualScanRoad, TheErrorNoticeIsLoggedAndAnswersItsCode) {
    StartVob();
    TraceOn();
    FakeVSState& fake = FakeVS();
    // The notice hands back the code it was given, so whoever raised it can go on with the same
    // value.
    EXPECT_EQ(fake.notify(-4996, fake.notifyContext), -4996);
    EXPECT_EQ(LogLinesWith("Error -4996 occurred in VirtualScanner").size(), 1u);
}

TEST_F(VirtualScanRoad, TheTranslationStaysInsideTheCallersBuffer) {
    char none[4] = "abc";
    // Without an open virtual scanner the text is the caller's.
    EXPECT_EQ(SDKLocalize(none, sizeof none), none);
    // A null text is answered with an empty string, so the result can be used as text without a
    // check.
    EXPECT_STREQ(SDKLocalize(nullptr, 10), "");
    StartVob();
    char text[32] = "Warming up...";
    EXPECT_EQ(SDKLocalize(text, sizeof text), text);
    EXPECT_STREQ(text, "Warming up...");
    // A buffer smaller than the text: cut to size - 1 and terminated, nothing past it written.
    char cut[12] = "Scanning...";
    // "Scanning..." fills indexes 0 to 10, so this puts a marker in place of the terminator. With
    // a size of 6 only indexes 0 to 5 may be written: "Scann" and its zero.
    cut[11] = 'X';
    EXPECT_EQ(SDKLocalize(cut, 6), cut);
    EXPECT_STREQ(cut, "Scann");
    EXPECT_EQ(cut[11], 'X');
    // A size of 0 writes nothing.
    char untouched[4] = "abc";
    // There is no room even for a terminator, so the text must come back exactly as it was.
    EXPECT_EQ(SDKLocalize(untouched, 0), untouched);
    EXPECT_STREQ(untouched, "abc");
    // After the driver's end the text is the caller's again.
    vob.reset();
    char after[8] = "Ready";
    // The driver that did the translating no longer exists, so this call must not reach for it.
    EXPECT_EQ(SDKLocalize(after, sizeof after), after);
    EXPECT_STREQ(after, "Ready");
}

}  // namespace
