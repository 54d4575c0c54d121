// The execution operations of the maker's driver: null arguments refused before the lock and
// without a trace, the trace of commands and data (128 bytes whole, more as 118 + "... " + 10;
// raw commands traced at their opcode's length), a failing data-in command still tracing its
// data and releasing the lock, no trace while the log is off, and the command statistics of
// READ(10) transfers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "DeviceCommandTestSupport.h"
#include "IsisErrorCodes.h"
#include "commands/CommandStatistics.h"
#include "commands/GammaServiceData.h"
#include "logs/DriverLogSwitches.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"
#include "tovex/ui_testing.h"

namespace {

using tovex::test::ScriptedReply;

// Formats bytes as the driver's trace does, with a blank after each byte including the last. The
// expected lines below are joined from such pieces and rely on that final blank.
std::string HexText(const std::vector<BYTE>& bytes) {
    std::string text;
    // Two digits, the blank and the terminator.
    char digits[4];
    for (BYTE byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

// Bytes that count up from 0, wrapping after 255. In the lengths used here no value repeats, so a
// cut at the wrong place is visible.
std::vector<BYTE> Counting(size_t count) {
    std::vector<BYTE> bytes(count);
    for (size_t index = 0; index < count; ++index)
        bytes[index] = static_cast<BYTE>(index);
    return bytes;
}

class CommandExecution : public DeviceCommandTest {};

TEST_F(CommandExecution, NullArgumentsAreRefusedBeforeTheLockAndWithoutATrace) {
    StartOnDevice();
    TraceOn();
    ServiceData::ReadCDB cdb;
    BYTE buffer[4] = {};
    // A null buffer is refused even with a length of 0; the length does not excuse the pointer.
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { commands->ExecuteReadData(&cdb, nullptr, 0); });
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { commands->ExecuteCmd(nullptr); });
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { commands->ExecuteRead(&cdb, nullptr, 4); });
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { commands->ExecuteRawWrite(nullptr, buffer, 4); });
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { commands->ExecuteReadImage(&cdb, nullptr, 0); });
    // The lock counter is still 0 after five refusals, so there is nothing to release on these
    // paths.
    EXPECT_EQ(commands->m_nEnters, 0);
    EXPECT_TRUE(LogLinesWith("SCSI:").empty());
    // Each refusal leaves one error line of its own, while no command line with "SCSI:" appears.
    EXPECT_EQ(LogLinesWith("SCSICmd(").size(), 5u);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CommandExecution, DataIsTracedWholeUpTo128BytesAndShortenedAbove) {
    StartOnDevice();
    TraceOn();
    // The two sides of the limit. 128 bytes are shown whole; of 129 the trace shows the first 118
    // and the last 10, which leaves out just the byte at index 118.
    for (size_t length : {size_t{128}, size_t{129}}) {
        ScriptedReply reply;
        reply.data = Counting(length);
        device->Queue(reply);
        ServiceData::ReadCDB cdb;
        std::vector<BYTE> buffer(length);
        commands->ExecuteRead(&cdb, buffer.data(), static_cast<LONG>(length));
        EXPECT_EQ(buffer, Counting(length));
    }
    const auto lines = LogLinesWith("SCSI: r: ");
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<BYTE> data = Counting(129);
    EXPECT_NE(lines[0].find("SCSI: r: " + HexText({data.begin(), data.begin() + 128})),
              std::string::npos);
    const std::string shortened = "SCSI: r: " + HexText({data.begin(), data.begin() + 118}) +
                                  "... " + HexText({data.end() - 10, data.end()});
    EXPECT_NE(lines[1].find(shortened), std::string::npos);
    // The search above accepts further text after the match; comparing the lengths makes sure the
    // line ends with the tenth of the last bytes.
    EXPECT_EQ(lines[1].size() - lines[1].find("SCSI: r: "), shortened.size());
    const auto commandLines = LogLinesWith("SCSI: R: ReadCDB: 28 00 8C ");
    EXPECT_EQ(commandLines.size(), 2u);
}

// The opcode put into a 12-byte buffer, and how many bytes of that buffer the trace must show.
struct RawTrace {
    BYTE opcode;
    size_t shown;
};

TEST_F(CommandExecution, RawCommandsAreTracedAtTheirOpcodesLength) {
    StartOnDevice();
    TraceOn();
    for (const RawTrace& raw : {RawTrace{0xD8, 6}, RawTrace{0x28, 10}, RawTrace{0xFF, 12}}) {
        // The buffer is 12 bytes long for every opcode, so the shown length can come only from the
        // opcode. Its counting bytes make one too many or too few visible.
        std::vector<BYTE> cdb = Counting(12);
        cdb[0] = raw.opcode;
        BYTE buffer[2] = {};
        try {
            commands->ExecuteRawRead(cdb.data(), buffer, sizeof buffer);
        } catch (LONG) {
            // Twelve bytes do not fit the still-image request: refused after the trace.
        }
        const auto lines = LogLinesWith("SCSI: R: " + HexText({cdb[0]}));
        ASSERT_EQ(lines.size(), 1u) << static_cast<int>(raw.opcode);
        const std::string expected = "SCSI: R: " + HexText({cdb.begin(), cdb.begin() + raw.shown});
        // Compares the line to its end, so extra bytes fail as well as missing ones.
        EXPECT_EQ(lines[0].substr(lines[0].find("SCSI: R: ")), expected);
    }
    // Holds for the refused 12-byte command too: the exception must not leave the lock taken.
    EXPECT_EQ(commands->m_nEnters, commands->m_nLeaves);
}

TEST_F(CommandExecution,
       AFailingDataInCommandTracesItsDataReleasesTheLockAndThrowsTheAnalysedCode) {
    StartOnDevice();
    TraceOn();
    QueueCheckCondition(2, 0x0401);
    ServiceData::ReadCDB cdb;
    // Filled beforehand because the data is traced even though the command fails.
    BYTE buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ExpectIsisFailure(-4400, [&] { commands->ExecuteRead(&cdb, buffer, sizeof buffer); });
    EXPECT_EQ(commands->m_nEnters, commands->m_nLeaves);
    EXPECT_EQ(LogLinesWith("SCSI: r: ").size(), 2u);  // the sense data and the command's data
    // The check condition makes the driver fetch the sense data itself, 14 bytes (0E), before it
    // throws the code derived from it.
    EXPECT_EQ(LogLinesWith("SCSI: R: RequestSense: 03 00 00 00 0E 00").size(), 1u);
    // The lock is free: another thread's command runs.
    std::thread other([&] { EXPECT_EQ(commands->TestUnitReady(), 0); });
    // If the lock were still held, the other thread could not finish and this join would hang. A
    // command from the same thread might pass on a lock that its owner can enter again.
    other.join();
}

TEST_F(CommandExecution, WithTheLogOffNothingIsTraced) {
    StartOnDevice();
    TraceOn();
    SetDriverLogSwitches(0, 0, false);
    // A failing command is used because it would trace the most: the command, the REQUEST SENSE
    // and the sense data.
    QueueCheckCondition(2, 0x0401);
    EXPECT_EQ(commands->TestUnitReady(), -4400);
    SetDriverLogSwitches(1, 0, false);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(CommandExecution, ReadTenTransfersAreTimedByLengthInTheOrderFirstSeen) {
    StartOnDevice();
    CommandStatistics().SetEnabled(true);
    // Moves the clock by 5 ms for each command; without it every transfer would last 0 and the
    // checks for a time above 0 would fail.
    device->OnCommand(
        [](const tovex::test::RecordedCommand&) { tovex::platform::Clock::Advance(5); });
    for (LONG length : {65536, 4096, 65536, 65536}) {
        // The length sits high byte first in bytes 6 to 8: 65536 is 01 00 00 and 4096 is 00 10 00.
        // The recorder files each transfer under this length.
        BYTE cdb[10] = {0x28,
                        0,
                        0,
                        0,
                        0,
                        0,
                        static_cast<BYTE>(length >> 16),
                        static_cast<BYTE>(length >> 8),
                        static_cast<BYTE>(length),
                        0};
        std::vector<BYTE> buffer(static_cast<size_t>(length));
        commands->ExecuteRawRead(cdb, buffer.data(), length);
    }
    // A data-in command other than READ(10) adds nothing.
    BYTE inquiry[10] = {0x12, 0, 0, 0, 36, 0};
    BYTE answer[36] = {};
    commands->ExecuteRawRead(inquiry, answer, sizeof answer);
    CCommandStatistics& statistics = CommandStatistics();
    // Four transfers but two lengths: 65536 was seen first and has three executions, 4096 has one.
    ASSERT_EQ(statistics.GetCount(), 2);
    LONG length = 0;
    DWORD executions = 0;
    EXPECT_GT(statistics.GetEntry(0, &length, &executions), 0);
    EXPECT_EQ(length, 65536);
    EXPECT_EQ(executions, 3u);
    EXPECT_GT(statistics.GetEntry(1, &length, &executions), 0);
    EXPECT_EQ(length, 4096);
    EXPECT_EQ(executions, 1u);
    EXPECT_EQ(statistics.GetEntry(2, &length, &executions), 0);
    // An index past the last entry returns 0 and leaves the arguments alone, so the length is
    // still that of entry 1.
    EXPECT_EQ(length, 4096);
}

TEST_F(CommandExecution, TheReportShowsTimedEntriesAndStaysInsideItsText) {
    tovex::platform::AutoAdvancingClock clock;
    CCommandStatistics statistics(true);
    // 1,000 ticks a second: each sample lasts as many ticks as the clock moves.
    for (LONG length = 1; length <= 400; ++length) {
        // Start and AddSample belong together: a sample lasts from the last Start to its AddSample
        // and uses that Start up. 400 different lengths give 400 entries, meant to be more than
        // the report has room for.
        statistics.Start();
        tovex::platform::Clock::Advance(10);
        statistics.AddSample(length * 1000);
    }
    statistics.Start();
    // The sample of length 0 is dropped but still uses up the Start above, which is why the next
    // one finds none pending.
    statistics.AddSample(0);   // no entry's key
    statistics.AddSample(77);  // no start pending
    EXPECT_EQ(statistics.GetCount(), 400);
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    const std::string report = statistics.BuildReport(frequency.QuadPart);
    // The 1 is for the terminator, which has to fit into the report's fixed size too.
    EXPECT_LE(report.size() + 1, CCommandStatistics::ReportSize);
    // The text ends with a complete line: an entry that no longer fits is left out rather than
    // cut.
    EXPECT_EQ(report.rfind("\r\n"), report.size() - 2);
    EXPECT_EQ(report.find("1000 bytes x 1: total 10 ms: "), 0u);
    statistics.Clear();
    EXPECT_EQ(statistics.GetCount(), 0);
    // The library's recorder: off, no message box; on, one box "Statistics".
    ShowCommandStatistics(nullptr);
    EXPECT_TRUE(tovex::platform::MessageBoxesShown().empty());
    CommandStatistics().SetEnabled(true);
    ShowCommandStatistics(nullptr);
    ASSERT_EQ(tovex::platform::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(tovex::platform::MessageBoxesShown()[0].caption, "Statistics");
    // After Clear there are no entries, and the report is empty rather than a heading without
    // lines.
    EXPECT_TRUE(statistics.BuildReport(frequency.QuadPart).empty());
}

}  // namespace
