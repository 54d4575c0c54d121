// The driver's error analysis of failed commands, through the passthrough to the scripted
// device: the sense table and the error-execution table as one table of cases (codes, analysis
// lines, erased pages), a short transfer (-4700 with the residual count), a hardware error that
// reads the scanner's code once (also when that read fails), a transport failure passing
// through, and the hardware error text with and without the maker's error-message library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "commands/Diagnostics.h"
#include "commands/SenseAnalysis.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::ScriptedReply;

// Makes commands fail on the scripted device and checks which error code the driver draws from the
// sense bytes. The cases go through TestUnitReady, which returns the code that CheckError throws
// underneath. SenseAnalysis runs one body over a table of sense keys and codes; ErrorAnalysis
// covers the sequences where a residual count, a further diagnostic read or a second failure
// matters. Replies are used in the order queued, so their order must match the commands the driver
// sends.
struct SenseCase {
    const char* title;
    BYTE senseKey;
    WORD senseCode;
    LONG expected;
    size_t analysisLines;
    bool pagesErased;
};

// Declared ahead of the suite so that GoogleTest finds it by the argument's type and prints a case
// by its title instead of its raw bytes.
void PrintTo(const SenseCase& entry, std::ostream* stream);

class SenseAnalysis : public DeviceCommandTest, public ::testing::WithParamInterface<SenseCase> {};

TEST_P(SenseAnalysis, TheTablesGiveTheCodeAndDropThePagesItSpoils) {
    const SenseCase& sense = GetParam();
    StartOnDevice();
    // Tracing starts after the driver does, so the line counts below cover the failed command
    // alone.
    TraceOn();
    // Both pages and the re-sampling state are set beforehand, so that a reset can be seen. The
    // state must go back to 0 in every case, the pages only where the error spoils them.
    commands->m_ScanSupport.m_pPageFrontImageBuffer.SetPagePresent(true);
    commands->m_ScanSupport.m_pPageBackImageBuffer.SetPagePresent(true);
    commands->m_Commands.m_ReSamplingState = {1, 1};
    QueueCheckCondition(sense.senseKey, sense.senseCode);
    EXPECT_EQ(commands->TestUnitReady(), sense.expected);
    EXPECT_EQ(LogLinesWith("AnalyzeSenseKey: ").size(), sense.analysisLines);
    EXPECT_EQ(commands->m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent(), !sense.pagesErased);
    EXPECT_EQ(commands->m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent(), !sense.pagesErased);
    EXPECT_EQ(commands->m_Commands.m_ReSamplingState[0], 0);
    EXPECT_EQ(LogLinesWith("CheckError(201) : throw " + std::to_string(sense.expected)).size(), 1u);
    // The failed command and the passthrough's REQUEST SENSE; nothing else.
    EXPECT_EQ(Sent().size(), 2u);
}

// One key can lead to different results by its code: key 3 gives -4426, -4707 or -4401, and only
// the first drops the pages. -4523 is the answer where no closer match exists, with an analysis
// line for key 11 and none for an unlisted key or code.
INSTANTIATE_TEST_SUITE_P(
    Cases, SenseAnalysis,
    ::testing::Values(SenseCase{"NotReadyExact", 2, 0x0401, -4400, 1, false},
                      SenseCase{"NotReadyAnyCode", 2, 0x3A00, -4400, 1, false},
                      SenseCase{"AbortedTimeOut", 11, 0x8000, -4410, 2, false},
                      SenseCase{"AbortedOther", 11, 0x1234, -4523, 1, false},
                      SenseCase{"MediumJam", 3, 0x8000, -4426, 1, true},
                      SenseCase{"MediumReplaced", 3, 0x8105, -4707, 1, false},
                      SenseCase{"MediumNoPage", 3, 0x3A00, -4401, 1, false},
                      SenseCase{"DataProtectAfterMiscompare", 7, 0x0103, -4432, 1, false},
                      SenseCase{"KeyNotInTable", 9, 0x0000, -4523, 0, false},
                      SenseCase{"IllegalUnknownCode", 5, 0x9999, -4523, 0, false}),
    tovex::test::TitleName());

void PrintTo(const SenseCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ErrorAnalysis : public DeviceCommandTest {
protected:
    // The fourth byte, 4, is the length of the code that follows, high byte first: 0x123 is sent
    // as 00 00 01 23.
    static ScriptedReply Diagnostic(DWORD code) {
        ScriptedReply reply;
        reply.data = {0x80,
                      0,
                      0,
                      4,
                      static_cast<BYTE>(code >> 24),
                      static_cast<BYTE>(code >> 16),
                      static_cast<BYTE>(code >> 8),
                      static_cast<BYTE>(code)};
        return reply;
    }
};

TEST_F(ErrorAnalysis, AShortTransferThrowsTheShortCodeWithTheResidualCount) {
    StartOnDevice();
    TraceOn();
    // The same key and code give -4426 in the table above. With ILI set the short transfer is
    // decided first, so the tables are not consulted and no analysis line is logged.
    QueueCheckCondition(3, 0x8000, true, 100);
    EXPECT_EQ(commands->TestUnitReady(), -4700);
    EXPECT_EQ(commands->m_Commands.m_lResidualByteCount, 100);
    EXPECT_TRUE(LogLinesWith("AnalyzeSenseKey").empty());
    // The next check starts from 0.
    EXPECT_EQ(commands->TestUnitReady(), 0);
    EXPECT_EQ(commands->m_Commands.m_lResidualByteCount, 0);
}

TEST_F(ErrorAnalysis, AHardwareErrorReadsTheScannersCodeOnceInsideTheFailedCommand) {
    StartOnDevice();
    TraceOn();
    QueueCheckCondition(4, 0x8003);
    // This answers the third command, the diagnostic read that the driver sends by itself after a
    // hardware error.
    device->Queue(Diagnostic(0x123));
    EXPECT_EQ(commands->TestUnitReady(), -4431);
    EXPECT_EQ(commands->m_Commands.m_dwHardwareErrorCode, 0x123u);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].cdb, Bytes("1C 00 00 00 08 00"));
    EXPECT_EQ(sent[2].dataLength, 8u);
    // The nested read must leave the lock as often as it enters it, or the lock would stay held
    // after the failure.
    EXPECT_EQ(commands->m_nEnters, commands->m_nLeaves);
    char text[256] = {};
    EXPECT_EQ(commands->GetHardwareErrorText(0x123, text), 29);
    EXPECT_STREQ(text, "Scanner hardware problem: 123");
    // Without a buffer the result includes the closing null: 26 characters of text, 3 digits and 1
    // make 30, against the 29 returned when the text is written.
    EXPECT_EQ(commands->GetHardwareErrorText(5, nullptr), 30);
    commands->GetHardwareErrorText(5, text);
    EXPECT_STREQ(text, "Scanner hardware problem: 005");
}

TEST_F(ErrorAnalysis, AFailingDiagnosticReadGivesItsOwnCodeAndIsNotRepeated) {
    StartOnDevice();
    QueueCheckCondition(4, 0x8001);
    QueueCheckCondition(4, 0x8002);  // the diagnostic read fails with a hardware error too
    EXPECT_EQ(commands->TestUnitReady(), -4431);
    // The field is unsigned, so the negative code of the failed read is cast back before
    // comparing.
    EXPECT_EQ(static_cast<LONG>(commands->m_Commands.m_dwHardwareErrorCode), -4431);
    // Two failed commands with a REQUEST SENSE each make 4; a fifth would mean that the second
    // hardware error had started another diagnostic read.
    EXPECT_EQ(Sent().size(), 4u);
    // A later direct read still reaches the scanner, so the earlier failure does not block it.
    device->Queue(Diagnostic(0x42));
    EXPECT_EQ(commands->ReceiveDiagnosticResults(), 0x42);
}

TEST_F(ErrorAnalysis, ATransportFailurePassesThroughUnchanged) {
    StartOnDevice();
    // This leaves a residual count of 7 behind, so that the 0 at the end shows the second failure
    // cleared it.
    QueueCheckCondition(3, 0x8000, true, 7);
    EXPECT_EQ(commands->TestUnitReady(), -4700);
    ScriptedReply failed;
    failed.status = 4;
    device->Queue(failed);
    ScriptedReply noDevice;
    noDevice.status = 0x82;  // the REQUEST SENSE finds no device
    device->Queue(noDevice);
    EXPECT_EQ(commands->TestUnitReady(), -4560);
    EXPECT_EQ(commands->m_Commands.m_lResidualByteCount, 0);
}

TEST_F(ErrorAnalysis, TheMakersLibraryGivesTheTextsItKnows) {
    StartOnDevice();
    InstallShared("qordrvrerr.dll", "qordrvrerr.dll");
    char text[256] = {};
    const LONG length = commands->GetHardwareErrorText(0x101, text);
    EXPECT_STREQ(text, "The scanner's lamp failed to light.");
    EXPECT_EQ(length, static_cast<LONG>(std::strlen(text)));
    // The library has no text for this code, so the driver's own wording with three hexadecimal
    // digits is used.
    commands->GetHardwareErrorText(0x7FF, text);
    EXPECT_STREQ(text, "Scanner hardware problem: 7FF");
}

}  // namespace
