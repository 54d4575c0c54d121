// Test support: the maker's driver started on the scripted still-image device.
#include "DeviceCommandTestSupport.h"

#include <sstream>

#include "commands/CommandStatistics.h"
#include "commands/Readiness.h"
#include "commands/ScannerInformation.h"
#include "runtime/ModuleBaseName.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "SettingsFile.h"

// Runs the maker's driver against a scripted scanner and shows a test what was sent and logged.
// CommandDriver answers the device list, the scan geometry and the lock calls with data of its
// own, while DeviceCommandTest prepares the device, the connection and the log around a test.
// Replies are queued on the device before the command that is to receive them; Sent and LogLines
// read the outcome afterwards.
CommandDriver::CommandDriver() : TestMakerDriver(TestModel()) {}

const StiDeviceEntry* CommandDriver::GetStiDeviceList() {
    // The null name marks the end, since the caller gets a bare pointer and no count.
    static const StiDeviceEntry list[] = {{"VARKON Tovex USB", 150, StiBusUsb}, {nullptr, 0, 0}};
    return list;
}

void CommandDriver::EnterScsiCommand() {
    ++m_nEnters;
    TestMakerDriver::EnterScsiCommand();
}

void CommandDriver::LeaveScsiCommand() {
    ++m_nLeaves;
    TestMakerDriver::LeaveScsiCommand();
}

void CommandDriver::GetScanAreaPixels(ScanAreaPixels* area, LONG, LONG) {
    *area = {m_Window[2], m_Window[3], m_Window[2], m_Window[3]};
}

void CommandDriver::ImageTerritoryPLUS_Margin(ImageTerritory* territory, ScanAreaPixels&, LONG,
                                              bool, LONG, LONG, LONG) {
    territory->TrueImageXPositionPLUS = m_Window[0];
    territory->TrueImageYPositionPLUS = m_Window[1];
    territory->TrueImageWidthPLUS = m_Window[2];
    territory->TrueImageLengthPLUS = m_Window[3];
}

void DeviceCommandTest::SetUp() {
    MakerDriverTest::SetUp();
    device = std::make_unique<tovex::test::ScriptedStillImageDevice>();
    UseConnection("STI - 0000");
    CommandStatistics().Clear();
    CommandStatistics().SetEnabled(false);
}

// The commands pointer does not own the driver, so it is cleared before the base class tears down.
// The device goes after that, so that anything the driver still sends has a receiver.
void DeviceCommandTest::TearDown() {
    SetDriverLogSwitches(0, 0, false);
    CloseDriverLog();
    commands = nullptr;
    MakerDriverTest::TearDown();
    device.reset();
    CommandStatistics().SetEnabled(false);
}

void DeviceCommandTest::UseConnection(const char* connection) {
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    ASSERT_TRUE(SDKWriteProfileString(section, "Connection", connection));
}

std::vector<tovex::test::RecordedCommand> DeviceCommandTest::Sent() const {
    std::vector<tovex::test::RecordedCommand> all = device->Commands();
    // The minimum keeps the first iterator inside the copy: with 9 start commands and 12 in all
    // the last 3 come back, and with fewer than 9 the result is empty.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_nStartCommands, all.size())),
            all.end()};
}

void DeviceCommandTest::TraceOn() {
    SetDriverLogSwitches(1, 0, false);
    CloseDriverLog();
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    DeleteFileA((std::string(folder) + kDriverLogBaseName + ".LOG").c_str());
}

std::vector<std::string> DeviceCommandTest::LogLines() const {
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    const std::string text = ReadHostFile(Host(std::string(folder) + kDriverLogBaseName + ".LOG"));
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text closed by CR LF counts as a line; a last piece without it is dropped.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> DeviceCommandTest::LogLinesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : LogLines()) {
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

void DeviceCommandTest::QueueCheckCondition(BYTE senseKey, WORD senseCode, bool ili,
                                            DWORD information) {
    // Two replies are needed: the failing status for the command itself, then the sense bytes for
    // the REQUEST SENSE that follows it.
    tovex::test::ScriptedReply failed;
    failed.status = 4;
    device->Queue(failed);
    std::vector<BYTE> sense(14, 0);
    sense[0] = 0x70;
    // Key 3 with ILI gives 0x23, and an information value of 100 becomes 00 00 00 64, high byte
    // first.
    sense[2] = static_cast<BYTE>(senseKey | (ili ? 0x20 : 0));
    sense[3] = static_cast<BYTE>(information >> 24);
    sense[4] = static_cast<BYTE>(information >> 16);
    sense[5] = static_cast<BYTE>(information >> 8);
    sense[6] = static_cast<BYTE>(information);
    // Six bytes follow this one (14 - 8), which takes in the sense code at 12 and 13.
    sense[7] = 6;
    sense[12] = static_cast<BYTE>(senseCode >> 8);
    sense[13] = static_cast<BYTE>(senseCode);
    tovex::test::ScriptedReply senseReply;
    senseReply.data = sense;
    device->Queue(senseReply);
}

std::vector<BYTE> Bytes(const std::string& hex) {
    std::vector<BYTE> bytes;
    std::istringstream stream(hex);
    std::string pair;
    while (stream >> pair)
        bytes.push_back(static_cast<BYTE>(std::stoul(pair, nullptr, 16)));
    return bytes;
}
