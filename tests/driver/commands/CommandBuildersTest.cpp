// The vendor command builders of the maker's driver, byte for byte through the execution
// operations and the passthrough to the scripted device (one table of commands: the bytes sent
// and the data written), and what they make of the answers: TEST UNIT READY with its pause,
// the standard INQUIRY once per process and its texts, the vendor INQUIRY record, the largest
// transfer, the SERVICE texts, the service data and its vendor values, the gamma tables, the
// paper and feed checks, and the command time-out escape.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "IsisErrorCodes.h"
#include "commands/GammaServiceData.h"
#include "commands/Readiness.h"
#include "commands/ScannerInformation.h"
#include "settings/profile/SetupProfileC.h"
#include "tovex/clock.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::ScriptedReply;

// One row of the command table. run makes a single driver call, and the test compares the last
// command the scripted device recorded with the other fields: cdb whole, dataOut only as a prefix,
// so 11 bytes are enough to check a 20-byte mode page. dataLength is the length of the transfer in
// either direction, which is why rows that read have a length but no dataOut.
struct Golden {
    const char* name;
    std::function<void(CommandDriver&)> run;
    const char* cdb;
    const char* dataOut;  // the first bytes written, null for none
    DWORD dataLength;
};

// An identity table of 256 entries, each equal to its index, so a shifted or missing byte shows up
// in the comparison.
std::vector<BYTE> Linear() {
    std::vector<BYTE> table(256);
    for (size_t index = 0; index < table.size(); ++index)
        table[index] = static_cast<BYTE>(index);
    return table;
}

class CommandBuilders : public DeviceCommandTest {};

TEST_F(CommandBuilders, EachBuilderSendsItsBytes) {
    // Each row must cause exactly one command. The standard inquiry is kept once read, so its row
    // needs that nothing earlier in the test has asked for it; the vendor inquiry row passes true
    // to be sent in any case.
    const std::vector<Golden> table = {
        {"TestUnitReady", [](CommandDriver& d) { EXPECT_EQ(d.TestUnitReady(), 0); },
         "00 00 00 00 00 00", nullptr, 0},
        {"StopBatch", [](CommandDriver& d) { d.StopBatch(); }, "D8 00 00 00 00 00", nullptr, 0},
        {"ObjectPosition2", [](CommandDriver& d) { d.ObjectPosition(2); },
         "31 02 00 00 00 00 00 00 00 00", nullptr, 0},
        {"ScanDuplex", [](CommandDriver& d) { d.Scan(true, true); }, "1B 00 00 00 02 00", "00 01",
         2},
        {"ScanSimplex", [](CommandDriver& d) { d.Scan(false, false); }, "1B 00 00 00 01 00", "00",
         1},
        {"DefineScanMode0", [](CommandDriver& d) { d.DefineScanMode(0, 0, 0, 0, 0, 0); },
         "D6 10 00 00 14 00", "00 00 00 00 32 0E 00 00 00 00 00", 20},
        {"DefineScanMode1", [](CommandDriver& d) { d.DefineScanMode(1, 0, 0, 0, 0, 0); },
         "D6 10 00 00 14 00", "00 00 00 00 32 0E 00 00 00 00 40", 20},
        {"DefineScanMode3", [](CommandDriver& d) { d.DefineScanMode(3, 0, 0, 0, 0, 0); },
         "D6 10 00 00 14 00", "00 00 00 00 32 0E 00 00 00 00 40", 20},
        {"SendGammaRedBack",
         [](CommandDriver& d) {
             // The entries are LONGs but go out as one byte each: the 0x1FF in entry 2 is sent as
             // FF, between 01 and 03. The table's 256 entries appear in the command as the
             // three-byte length 00 01 00.
             d.GammaRedBack.SetLength(256);
             for (LONG element = 0; element < 256; ++element)
                 d.GammaRedBack.SetLong(element, element == 2 ? 0x1FF : element);
             LONG error = 0;
             EXPECT_EQ(d.SendGamma(0x0706, &error), 0);
         },
         "2A 00 03 00 D0 00 00 01 00 00", "00 01 FF 03", 256},
        {"SendGammaRawGrey",
         [](CommandDriver& d) {
             // The raw form takes the caller's bytes instead of a gamma member. Both bytes of
             // 0xC200 show up in the command, C2 at offset 4 and 00 at offset 5.
             LONG error = 0;
             EXPECT_EQ(d.SendGammaRaw(0xC200, Linear().data(), &error), 0);
         },
         "2A 00 03 00 C2 00 00 01 00 00", "00 01 02 03", 256},
        {"ReadGammaGreyFront",
         [](CommandDriver& d) {
             LONG error = 0;
             d.GammaGrayFront.SetLength(256);
             EXPECT_EQ(d.ReadGamma(0x056B, &error), 0);
         },
         "28 00 03 00 82 00 00 01 00 00", nullptr, 256},
        {"ReceiveDiagnosticResults", [](CommandDriver& d) { d.ReceiveDiagnosticResults(); },
         "1C 00 00 00 08 00", nullptr, 8},
        {"ServiceCommand",
         [](CommandDriver& d) {
             // The 24 bytes asked for are 16 + 8, the room these two buffers have besides their
             // terminators. The argument 5 goes into byte 5 of the command.
             char vendor[17] = {};
             char version[9] = {};
             d.ServiceCommand(5, vendor, version);
         },
         "FF 00 CF 00 00 05 00 00 18 00", nullptr, 24},
        {"VendorInquiry", [](CommandDriver& d) { d.Inquiry(nullptr, true); }, "12 01 F0 00 1E 00",
         nullptr, 30},
        {"StandardInquiry", [](CommandDriver& d) { d.StandardInquiry(); }, "12 00 00 00 24 00",
         nullptr, 36},
        {"ServiceDataRead", [](CommandDriver& d) { EXPECT_EQ(d.GetServiceData(nullptr), 1); },
         "28 00 8C 00 00 00 00 00 80 00", nullptr, 128},
        {"PaperCheck", [](CommandDriver& d) { d.GetReadPaperCheck(); },
         "28 00 8B 00 00 00 00 00 01 00", nullptr, 1},
    };
    StartOnDevice();
    // The trace has to be on before the first row runs, because the checks after the loop look for
    // these commands in the log.
    TraceOn();
    for (const Golden& golden : table) {
        SCOPED_TRACE(golden.name);
        const size_t before = Sent().size();
        golden.run(*commands);
        const auto sent = Sent();
        // A builder that sent an extra command, or answered from a kept copy, would fail here; the
        // checks below look only at the last command.
        ASSERT_EQ(sent.size(), before + 1);
        const auto& command = sent.back();
        EXPECT_EQ(command.cdb, Bytes(golden.cdb));
        EXPECT_EQ(command.dataLength, golden.dataLength);
        if (golden.dataOut != nullptr) {
            const std::vector<BYTE> expected = Bytes(golden.dataOut);
            // Stops the test before the iterator range below could run past the end of a short
            // transfer.
            ASSERT_GE(command.dataOut.size(), expected.size());
            EXPECT_EQ(
                std::vector<BYTE>(command.dataOut.begin(),
                                  command.dataOut.begin() + static_cast<long>(expected.size())),
                expected);
        }
    }
    // The trace shows each command by its block's name.
    EXPECT_EQ(LogLinesWith("SCSI: W: SendGammaCDB: 2A 00 03 00 D0 00 00 01 00 00").size(), 1u);
    // The letter after "SCSI:" tells the kind of line: W for a command that writes, N for one
    // without data, and lower-case w for the written bytes themselves. The simplex scan writes a
    // lone 00, so only the duplex row matches 00 01.
    EXPECT_EQ(LogLinesWith("SCSI: N: TestUnitReadyCDB: 00 00 00 00 00 00").size(), 1u);
    EXPECT_EQ(LogLinesWith("SCSI: w: ScanData: 00 01").size(), 1u);
}

// ReadGamma and SendGamma do not throw when the device fails: they return 1 and put the code into
// the error argument, or return 0 on success.
TEST_F(CommandBuilders, GammaOperationsReportFailuresInTheirResult) {
    StartOnDevice();
    LONG error = 0;
    // A tag without a gamma table is refused before a command is built; the count of three further
    // down leaves no room for one.
    EXPECT_EQ(commands->ReadGamma(0x0501, &error), 1);
    EXPECT_EQ(error, PIX_ERR_PARAM);
    ScriptedReply table;
    table.data = Linear();
    // One entry differs from its index, so the check proves that the device's data arrived and not
    // some identity table. Entry 255 then shows that the table was filled to its end.
    table.data[7] = 0x70;
    device->Queue(table);
    commands->GammaGrayBack.SetLength(256);
    EXPECT_EQ(commands->ReadGamma(0x0709, &error), 0);
    EXPECT_EQ(commands->GammaGrayBack.GetLong(7), 0x70);
    EXPECT_EQ(commands->GammaGrayBack.GetLong(255), 255);
    QueueCheckCondition(2, 0x0401);
    commands->GammaGrayFront.SetLength(256);
    EXPECT_EQ(commands->SendGamma(0x056B, &error), 1);
    EXPECT_EQ(error, -4400);
    // The three are the READ, the SEND that failed and the REQUEST SENSE that fetched the reason
    // for the failure.
    EXPECT_EQ(Sent().size(), 3u);
    // A table shorter than 256 entries is refused by its tag before anything is sent.
    commands->GammaBlueFront.SetLength(1);
    // Cleared so that the non-zero value below can come only from this call and not from the -4400
    // before it.
    error = 0;
    EXPECT_EQ(commands->SendGamma(0x056A, &error), 1);
    EXPECT_NE(error, 0);
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(CommandBuilders, TestUnitReadyWaitsTheConfiguredPauseAfterTheCommand) {
    tovex::platform::AutoAdvancingClock clock;
    StartOnDevice();
    ASSERT_TRUE(SetupProfile().WriteSetupProfileString("Options", "TestUnitReadyTime", "500"));
    std::uint64_t sentAt = 0;
    // Notes the clock when a command reaches the device, which separates a pause before the
    // command from one after it.
    device->OnCommand(
        [&](const tovex::test::RecordedCommand&) { sentAt = tovex::platform::Clock::NowMs(); });
    const std::uint64_t start = tovex::platform::Clock::NowMs();
    // With -1 for both pauses the command goes out at once and the profile's 500 ms follow it.
    EXPECT_EQ(commands->TestUnitReadyWithWait(-1, -1), 0);
    EXPECT_EQ(sentAt, start);
    EXPECT_EQ(tovex::platform::Clock::NowMs() - start, 500u);
    // The first argument is a pause before the command and the second one after it. The call
    // begins at start + 500 and waits 200, so the command is sent at start + 700.
    EXPECT_EQ(commands->TestUnitReadyWithWait(200, 0), 0);
    EXPECT_EQ(sentAt, start + 700);
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(CommandBuilders, TheStandardInquiryIsAskedOncePerProcessAndGivesItsTexts) {
    StartOnDevice();
    ScriptedReply inquiry;
    // The byte 1F announces 31 more bytes after the first five, 36 in all: this 8-byte head, then
    // 8 bytes of vendor, 16 of product and 4 of revision. The texts must keep their padding, or
    // the later fields would move.
    inquiry.data = Bytes("06 00 02 02 1F 00 00 00");
    for (const char* text : {"VARKON  ", "Tovex           ", "1.00"})
        inquiry.data.insert(inquiry.data.end(), text, text + std::strlen(text));
    device->Queue(inquiry);
    char vendor[9] = {};
    char product[17] = {};
    char revision[16] = {};
    commands->GetInquiryStrings(vendor, product, revision);
    EXPECT_STREQ(vendor, "VARKON");
    EXPECT_STREQ(product, "Tovex");
    EXPECT_STREQ(revision, "1.00");
    // Another driver object of the process finds the data without a command.
    CommandDriver other;
    // This object was never opened, so it could not have sent a command itself; the bytes come
    // from the copy the whole process shares. The product text starts at offset 16.
    const BYTE* data = other.StandardInquiry();
    EXPECT_EQ(std::memcmp(data + 16, "Tovex", 5), 0);
    EXPECT_EQ(Sent().size(), 1u);
    char blank[] = "    ";
    // A text of blanks alone is stripped down to the empty string, the case where the search for a
    // last character finds none.
    EXPECT_STREQ(StripTrailingBlanks(blank), "");
}

TEST_F(CommandBuilders, AFailedInquiryLeavesNothingCachedAndIsAskedAgain) {
    StartOnDevice();
    QueueCheckCondition(2, 0x0401);
    ExpectIsisFailure(-4400, [&] { commands->StandardInquiry(); });
    commands->StandardInquiry();
    // The failed inquiry, its REQUEST SENSE and the second inquiry. Had the failure been cached,
    // the second call would have sent nothing.
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(CommandBuilders, TheVendorInquiryRecordIsReadOnceAndKeepsTheFunctionFlag) {
    StartOnDevice();
    ScriptedReply page;
    page.data = Bytes(
        "06 F0 00 00 19 02 58 02 58 21 04 B0 04 B0 00 32 00 32 01 2C "
        "00 00 13 EC 00 00 20 D0 10 03");
    device->Queue(page);
    ScannerInquiryInfo info{};
    commands->Inquiry(&info, false);
    // Numbers in the page are stored high byte first: 02 58 is 600, and 00 00 20 D0 is 8400.
    EXPECT_EQ(info.Basic_X_Resolution, 600);
    EXPECT_EQ(info.Basic_Y_Resolution, 600);
    // Both steps share the byte 21: the high four bits give 2 for X, the low four give 1 for Y.
    EXPECT_EQ(info.ResStepX, 2);
    EXPECT_EQ(info.ResStepY, 1);
    EXPECT_EQ(info.Maximum_X_Resolution, 1200);
    EXPECT_EQ(info.Minimum_Y_Resolution, 50);
    EXPECT_EQ(info.StandardResolution, 300);
    EXPECT_EQ(info.WindowWidth, 5100u);
    EXPECT_EQ(info.WindowLength, 8400u);
    EXPECT_EQ(info.Function, 0x10);
    EXPECT_EQ(info.FunctionFlag, 1);
    EXPECT_EQ(info.InstalledOption, 3);
    ScannerInquiryInfo again{};
    // With false the kept record is copied out, so the count of commands stays at 1.
    commands->Inquiry(&again, false);
    EXPECT_EQ(again.WindowLength, 8400u);
    EXPECT_EQ(Sent().size(), 1u);
    // A refresh asks again; an answer without the function bit leaves the flag set.
    commands->Inquiry(&again, true);
    EXPECT_EQ(Sent().size(), 2u);
    // Function follows the newest answer, but FunctionFlag is only ever raised here: once an
    // answer had the 0x10 bit, a later one without it does not take the flag back.
    EXPECT_EQ(again.Function, 0);
    EXPECT_EQ(again.FunctionFlag, 1);
}

TEST_F(CommandBuilders, TheLargestTransferComesFromTheProbeOrTheEscape) {
    StartOnDevice();
    // When the probe succeeds the limit is 16 MB; when it fails, the driver falls back to 64 KB
    // (0x10000).
    EXPECT_EQ(commands->GetMaxTransferLength(0), 16 * 1024 * 1024);
    device->AnswerProbe(false);
    // The probe's answer is kept by the I/O object of the opened device: open it again.
    commands->Close();
    commands->Open("STI - 0000");
    EXPECT_EQ(commands->GetMaxTransferLength(0), 0x10000);
    // The escape's answer is a little-endian DWORD, so 00 00 02 00 is 0x20000. It replaces the
    // fallback at once, without opening the device again.
    device->AnswerEscape(0x8001, {0x00, 0x00, 0x02, 0x00});
    EXPECT_EQ(commands->GetMaxTransferLength(0), 0x20000);
}

TEST_F(CommandBuilders, TheTimeOutGoesToTheStillImageDeviceAsItsEscape) {
    StartOnDevice();
    commands->SetScsiTimeout(25000);
    const auto escapes = device->CustomEscapes();
    // Opening the device may send escapes of its own, so only the last one is compared.
    ASSERT_FALSE(escapes.empty());
    EXPECT_EQ(escapes.back().first, 0x8000u);
    // 25000 is 0x61A8, sent unconverted as a little-endian DWORD.
    EXPECT_EQ(escapes.back().second, Bytes("A8 61 00 00"));
}

TEST_F(CommandBuilders, ServiceDataReportsTheVendorValuesOfTheReadBefore) {
    StartOnDevice();
    // Builds a 128-byte service block: the offset at 0, the paper supply at 4, the light times at
    // 8 and 12 and the vendor values at 68 and 72. The marker in the last byte shows whether the
    // whole block was kept.
    auto serviceReply = [](DWORD supply, LONG first, LONG second) {
        ScriptedReply reply;
        reply.data.assign(128, 0);
        auto put = [&](size_t at, DWORD value) {
            // Writes the value high byte first: shift 0 puts the low byte at at + 3, so 100
            // becomes 00 00 00 64.
            for (int shift = 0; shift < 4; ++shift)
                reply.data[at + 3 - static_cast<size_t>(shift)] =
                    static_cast<BYTE>(value >> (8 * shift));
        };
        put(0, 7);
        put(4, supply);
        put(8, 11);
        put(12, 12);
        put(68, static_cast<DWORD>(first));
        put(72, static_cast<DWORD>(second));
        reply.data[127] = 0x5A;
        return reply;
    };
    device->Queue(serviceReply(100, 2000, -2001));
    device->Queue(serviceReply(200, -2000, 2001));
    ServiceDataRecord record{};
    EXPECT_EQ(commands->GetServiceData(&record), 1);
    EXPECT_EQ(record.PaperSupply, 100);
    EXPECT_EQ(record.FrontBackOffset, 7);
    // No read came before this one, so both vendor values are 0 although the block just received
    // holds 2000 and -2001.
    EXPECT_EQ(record.VendorValue1, 0);
    EXPECT_EQ(record.VendorValue2, 0);
    EXPECT_EQ(commands->GetServiceData(&record), 1);
    EXPECT_EQ(record.PaperSupply, 200);
    // These are the first block's values, not the second's. 2000 is passed on, while -2001 is out
    // of range and comes back as 0.
    EXPECT_EQ(record.VendorValue1, 2000);
    EXPECT_EQ(record.VendorValue2, 0);
    // A failed read answers 0 and keeps the copy.
    QueueCheckCondition(2, 0x0401);
    EXPECT_EQ(commands->GetServiceData(&record), 0);
    EXPECT_EQ(commands->m_Commands.m_ServiceData[127], 0x5A);
    EXPECT_EQ(std::vector<BYTE>(commands->m_Commands.m_ServiceData.begin() + 68,
                                commands->m_Commands.m_ServiceData.begin() + 72),
              Bytes("FF FF F8 30"));  // -2000 of the second read
    // The SEND: the record's three values and the vendor bytes of the last read (a failed
    // refresh keeps them).
    QueueCheckCondition(2, 0x0401);
    record.PaperSupply = 1000;
    record.FrontLightOnTime = 20;
    record.BackLightOnTime = 30;
    // This value is not written: the block sent starts with four zero bytes where a read delivers
    // the offset.
    record.FrontBackOffset = 99;
    // The write first reads the block again to get current vendor bytes. That read meets the
    // queued check condition, yet the SEND still goes out and the call answers 1.
    EXPECT_EQ(commands->WriteServiceData(&record), 1);
    const auto sent = Sent();
    const auto& send = sent.back();
    EXPECT_EQ(send.cdb, Bytes("2A 00 8C 00 00 00 00 00 80 00"));
    ASSERT_EQ(send.dataOut.size(), 128u);
    EXPECT_EQ(std::vector<BYTE>(send.dataOut.begin(), send.dataOut.begin() + 16),
              Bytes("00 00 00 00 00 00 03 E8 00 00 00 14 00 00 00 1E"));
    // From offset 64 on the block must equal the kept copy, or a write would wipe the vendor
    // values at 68 and 72.
    EXPECT_EQ(std::vector<BYTE>(send.dataOut.begin() + 64, send.dataOut.end()),
              std::vector<BYTE>(commands->m_Commands.m_ServiceData.begin() + 64,
                                commands->m_Commands.m_ServiceData.end()));
    EXPECT_EQ(commands->WriteServiceData(nullptr), 1);
}

TEST_F(CommandBuilders, ThePaperAndFeedChecksReadAnEmptyFeederAsNoPaper) {
    StartOnDevice();
    ScriptedReply present;
    present.data = {0x01};
    device->Queue(present);
    EXPECT_TRUE(commands->GetReadPaperCheck());
    // Sense key 3 with 3A00 means that no medium is present, which is an answer to the question
    // and gives false. Other failures are thrown, as the next check shows.
    QueueCheckCondition(3, 0x3A00);
    EXPECT_FALSE(commands->GetReadPaperCheck());
    QueueCheckCondition(2, 0x0401);
    ExpectIsisFailure(-4400, [&] { commands->GetReadPaperCheck(); });
    // OBJECT POSITION 2 failing otherwise still counts as fed.
    device->Queue(ScriptedReply{});
    // Replies are used in the order queued: the plain one answers the check's first command, and
    // this failure meets the one after it.
    QueueCheckCondition(2, 0x0401);
    EXPECT_TRUE(commands->CheckObjectPosition());
    QueueCheckCondition(3, 0x3A00);
    EXPECT_FALSE(commands->CheckObjectPosition());
    // Filled with non-zero values so that the zeros afterwards prove the call replaced all four.
    commands->m_Commands.m_AmountOfMargin = {1, 2, 3, 4};
    commands->ReadAmountOfMargin();
    EXPECT_EQ(commands->m_Commands.m_AmountOfMargin, (std::array<LONG, 4>{}));
}

// On the simulated device the texts are the driver's own and a held Ctrl key is a document.
TEST_F(CommandBuilders, TheSimulatedDeviceAnswersWithTheDriversOwnTexts) {
    // The connection has to be chosen before Start, which opens the driver on it.
    UseConnection("None");
    Start();
    ASSERT_TRUE(driver->IsSimulated());
    char vendor[9] = {};
    char product[17] = {};
    char revision[16] = {};
    driver->GetInquiryStrings(vendor, product, revision);
    EXPECT_STREQ(vendor, "VARKON");
    EXPECT_STREQ(revision, "Simulation Mode");
    EXPECT_FALSE(std::string(product).empty());
    char serviceVendor[17] = {};
    char version[9] = {};
    driver->ServiceCommand(0, serviceVendor, version);
    EXPECT_STREQ(serviceVendor, "VARKON");
    EXPECT_STREQ(version, "SIMULATE");
    ScannerInquiryInfo info{};
    driver->Inquiry(&info, false);
    EXPECT_EQ(info.Basic_X_Resolution, 600);
    EXPECT_EQ(info.WindowWidth, 5100u);   // 8 1/2 inches
    EXPECT_EQ(info.WindowLength, 8400u);  // 14 inches
    EXPECT_EQ(info.InstalledOption, 255);
    EXPECT_FALSE(driver->GetReadPaperCheck());
    tovex::platform::SetKeyPressed(VK_CONTROL, true);
    EXPECT_TRUE(driver->GetReadPaperCheck());
    // Released again so that a later test does not find a document in the simulated feeder.
    tovex::platform::SetKeyPressed(VK_CONTROL, false);
}

}  // namespace
