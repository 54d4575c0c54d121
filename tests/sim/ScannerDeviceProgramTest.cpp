// The simulated scanner's program as a user runs it: --help describes every option, a bad
// command line names the option, a failure to start is one line and exit code 1, never an
// abort; --sheets loads the feeder, --full-speed makes a full-speed device and --display-png
// writes the display picture each time the host shows one, as a host sees them through the USB
// device.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ControlSocket.h"
#include "ControllerTestSupport.h"
#include "DisplayPicture.h"
#include "NamedSheets.h"
#include "protocol/ControllerProtocol.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/root.h"
#include "usbscan.h"
#include "windows.h"

namespace {

using Outcome = tovex::test::ProgramRun;

class ScannerDeviceProgram : public tovex::test::MachineTest {};

namespace protocol = tovex::protocol;
using Bytes = std::vector<std::uint8_t>;

// The device the program serves, reached as a host reaches it: through the USB device stand-in,
// one request at a time.
class HostSide {
public:
    explicit HostSide(unsigned port) {
        const std::string path = "\\\\.\\usbscan" + std::to_string(port);
        device_ =
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~HostSide() {
        if (IsOpen()) {
            CloseHandle(device_);
        }
    }
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    bool IsOpen() const { return device_ != INVALID_HANDLE_VALUE; }
    bool WritePairs(Bytes pairs) {
        return Control(IOCTL_WRITE_REGISTERS, protocol::kRequestWriteRegisters, 0, pairs);
    }
    // A main register's value, or -1.
    int ReadMain(std::uint8_t reg) {
        Bytes answer(2);
        if (!Control(IOCTL_READ_REGISTERS, protocol::kRequestReadRegister,
                     protocol::MainRegisterReadIndex(reg), answer) ||
            answer[1] != protocol::kRegisterAnswerMarker) {
            return -1;
        }
        return answer[0];
    }
    // A register of the USB block, or -1.
    int ReadUsb(std::uint8_t reg) {
        Bytes answer(1);
        if (!Control(IOCTL_READ_REGISTERS, protocol::kRequestReadRegister, reg, answer)) {
            return -1;
        }
        return answer[0];
    }
    bool WriteMemory(std::uint32_t address, const Bytes& bytes) {
        Bytes setup(8);
        for (unsigned shift = 0; shift < 4; ++shift) {
            setup[shift] = static_cast<std::uint8_t>(address >> (8 * shift));
            setup[4 + shift] = static_cast<std::uint8_t>(bytes.size() >> (8 * shift));
        }
        DWORD written = 0;
        return Control(IOCTL_WRITE_REGISTERS, protocol::kRequestSetUpMemoryTransfer,
                       protocol::kMemoryTransferWrite, setup) &&
               WriteFile(device_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) &&
               written == bytes.size();
    }
    // Shows `picture` on the display: the picture into its memory, the request into its slot
    // (right before it), and the mailbox strobe.
    bool Show(const tovex::sim::DisplayPicture& picture) {
        const auto& data = picture.Data();
        return WriteMemory(protocol::kDisplayPicture, Bytes(data.begin(), data.end())) &&
               WriteMemory(protocol::kSlotShowPicture,
                           {protocol::kMailboxRequestFlag, protocol::kCommandShowPicture}) &&
               WritePairs({protocol::kRegisterDocumentSet, protocol::kMailboxEnableBit}) &&
               WritePairs({protocol::kRegisterDocumentSet,
                           protocol::kMailboxEnableBit | protocol::kMailboxStrobeBit}) &&
               WritePairs({protocol::kRegisterDocumentSet, protocol::kMailboxEnableBit});
    }

private:
    bool Control(DWORD code, std::uint16_t value, std::uint16_t index, Bytes& data) {
        IO_BLOCK block{value, static_cast<ULONG>(data.size()), data.data(), index};
        const bool read = code == IOCTL_READ_REGISTERS;
        DWORD returned = 0;
        return DeviceIoControl(device_, code, &block, sizeof(block), read ? data.data() : nullptr,
                               read ? static_cast<DWORD>(data.size()) : 0, &returned,
                               nullptr) != FALSE;
    }

    HANDLE device_ = INVALID_HANDLE_VALUE;
};

// Waits, at most the helpers' patience, until `condition` holds (another process's doing).
template <class Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + tovex::test::kHelperPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts the program and waits for its ready line.
void ExpectReady(tovex::test::HelperProcess& program, unsigned port) {
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.ReadLine(),
              "ScannerDevice: \\\\.\\usbscan" + std::to_string(port) + " ready");
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(ScannerDeviceProgram, HelpDescribesEveryOption) {
    const Outcome outcome = tovex::test::RunProgram("ScannerDevice", {"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* option :
         {"--port N", "--sheets N", "--chart N", "--sheet F[:B]", "--glass FILE", "--full-speed",
          "--display-png FILE", "--commands", "--fault LINE", "--help", "press N|NAME",
          "jam on|off", "stall N", "@N", "--chart NAME"}) {
        EXPECT_NE(outcome.output.find(option), std::string::npos) << option;
    }
    // Every named sheet, each at the start of a line.
    for (const tovex::sim::NamedSheetEntry& entry : tovex::sim::NamedSheetList())
        EXPECT_NE(outcome.output.find("\n  " + std::string(entry.name) + " "), std::string::npos)
            << entry.name;
}

TEST_F(ScannerDeviceProgram, ABadCommandLineNamesTheOption) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--port", "128"}, "--port takes a port from 0 to 127, not 128"},
        {{"--sheets", "many"}, "--sheets takes a number of sheets up to 100000, not many"},
        {{"--sheets", "--full-speed"}, "--sheets needs a value"},
        {{"--display-png"}, "--display-png needs a value"},
        {{"--chart", "skew=12"},
         "--chart: skew= takes an angle in degrees from -10 to 10, not \"12\""},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.message);
        const Outcome outcome = tovex::test::RunProgram("ScannerDevice", entry.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.errors.starts_with(std::string("ScannerDevice: ") + entry.message))
            << outcome.errors;
        EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    }
}

// A runtime folder other users may write to is refused with one line, not an abort.
TEST_F(ScannerDeviceProgram, ARuntimeFolderThatIsNotPrivateGivesOneLine) {
    const std::filesystem::path shared = Scratch() / "shared-runtime";
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    SetEnvironment("TOVEX_RUNTIME_DIR", shared.string());
    const Outcome outcome = tovex::test::RunProgram("ScannerDevice", {});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.starts_with("ScannerDevice: ")) << outcome.errors;
    EXPECT_NE(outcome.errors.find("not a private folder"), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
}

// A port another program serves already: one line with the system's reason beside the number.
TEST_F(ScannerDeviceProgram, APortServedAlreadyIsNamedWithTheReason) {
    tovex::test::HelperProcess first("ScannerDevice", {"--port", "6"});
    ASSERT_EQ(first.ReadLine(), "ScannerDevice: \\\\.\\usbscan6 ready");
    const Outcome second = tovex::test::RunProgram("ScannerDevice", {"--port", "6"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.errors,
              "ScannerDevice: cannot serve usbscan6: Cannot create a file when that file already "
              "exists. (error 183); another program serves it\n");
    first.CloseInput();
    first.Kill();
    first.Wait();
}

// The start of a PNG file claiming `width` x `height` pixels: signature, IHDR and an empty
// IDAT chunk, each with its CRC.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    auto big = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    auto chunk = [&](const std::string& typeAndData) {
        std::uint32_t crc = 0xFFFFFFFF;
        for (const char byte : typeAndData) {
            crc ^= static_cast<std::uint8_t>(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        return big(static_cast<std::uint32_t>(typeAndData.size() - 4)) + typeAndData + big(~crc);
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR" + big(width) + big(height) + std::string("\x08\x02\0\0\0", 5)) +
           chunk("IDAT");
}

// Pictures that cannot be read, are not PNG or are too large are refused with one line.
TEST_F(ScannerDeviceProgram, BadPicturesAreRefusedWithOneLine) {
    const std::filesystem::path text = Scratch() / "text.png";
    std::ofstream(text) << "not a picture";
    const std::filesystem::path huge = Scratch() / "huge.png";
    std::ofstream(huge, std::ios::binary) << PngHeader(100000, 100000);
    struct Case {
        std::vector<std::string> arguments;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {{"--glass", (Scratch() / "missing.png").string()}, "missing.png", "not a readable PNG"},
        {{"--sheet", text.string()}, "text.png", "not a readable PNG"},
        {{"--sheet", "front.png:" + huge.string()}, "front.png", "not a readable PNG"},
        {{"--glass", huge.string()}, "huge.png", "larger than"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.file);
        const Outcome outcome = tovex::test::RunProgram("ScannerDevice", entry.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.errors.starts_with("ScannerDevice: ")) << outcome.errors;
        EXPECT_NE(outcome.errors.find(entry.file), std::string::npos) << outcome.errors;
        EXPECT_NE(outcome.errors.find(entry.message), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    }
}

// --sheets N puts N sheets into the feeder: the host sees an empty tray for none, a sheet for
// one, and more than one waiting for more.
TEST_F(ScannerDeviceProgram, SheetsLoadTheFeeder) {
    struct Case {
        std::vector<std::string> arguments;
        bool trayEmpty;
        bool moreThanOne;
    };
    const Case cases[] = {
        {{}, true, false},
        {{"--sheets", "0"}, true, false},
        {{"--sheets", "1"}, false, false},
        {{"--sheets", "5"}, false, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.arguments.size() << " arguments, empty "
                                        << entry.trayEmpty << ", more " << entry.moreThanOne);
        std::vector<std::string> arguments = {"--port", "5"};
        arguments.insert(arguments.end(), entry.arguments.begin(), entry.arguments.end());
        tovex::test::HelperProcess program("ScannerDevice", arguments);
        ExpectReady(program, 5);
        HostSide host(5);
        ASSERT_TRUE(host.IsOpen());
        ASSERT_TRUE(host.WritePairs({protocol::kRegisterMotorSelect,
                                     static_cast<std::uint8_t>(protocol::kSelectSensorA << 6)}));
        const int sensors = host.ReadMain(protocol::kRegisterSensors);
        const int feedPath = host.ReadMain(protocol::kRegisterFeedPath);
        ASSERT_GE(sensors, 0);
        ASSERT_GE(feedPath, 0);
        EXPECT_EQ((sensors & protocol::kSensorANoSheetBit) != 0, entry.trayEmpty);
        EXPECT_EQ((feedPath & protocol::kFeedPathPickUpBit) != 0, entry.moreThanOne);
        kill(program.Id(), SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
    }
}

// --full-speed makes a full-speed (USB 1.1) device; by default it is a high-speed one.
TEST_F(ScannerDeviceProgram, FullSpeedIsWhatTheBusReports) {
    for (const bool fullSpeed : {false, true}) {
        SCOPED_TRACE(fullSpeed ? "--full-speed" : "default");
        std::vector<std::string> arguments = {"--port", "7"};
        if (fullSpeed) {
            arguments.push_back("--full-speed");
        }
        tovex::test::HelperProcess program("ScannerDevice", arguments);
        ExpectReady(program, 7);
        HostSide host(7);
        ASSERT_TRUE(host.IsOpen());
        const int speed = host.ReadUsb(protocol::kUsbSpeed);
        ASSERT_GE(speed, 0);
        EXPECT_EQ((speed & protocol::kUsbSpeedFullSpeedBit) != 0, fullSpeed);
        kill(program.Id(), SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
    }
}

// --display-png FILE holds the picture the host showed last, as the display shows it; nothing
// is written before the host shows one.
TEST_F(ScannerDeviceProgram, DisplayPngFollowsThePicturesTheHostShows) {
    const std::filesystem::path file = Scratch() / "display.png";
    tovex::test::HelperProcess program("ScannerDevice",
                                       {"--port", "6", "--display-png", file.string()});
    ExpectReady(program, 6);
    HostSide host(6);
    ASSERT_TRUE(host.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(file));

    tovex::sim::DisplayPicture first;
    first.SetDark(0, 0, true);
    first.SetDark(100, 16, true);
    tovex::sim::DisplayPicture second;
    for (unsigned x = 0; x < tovex::sim::DisplayPicture::kWidth; ++x) {
        second.SetDark(x, 31, true);
    }
    for (const tovex::sim::DisplayPicture* picture : {&first, &second}) {
        ASSERT_TRUE(host.Show(*picture));
        const std::filesystem::path expected = Scratch() / "expected.png";
        ASSERT_TRUE(picture->WritePng(expected));
        EXPECT_EQ(FileBytes(file), FileBytes(expected));
    }
    // Nothing else is left beside the picture (no partial file).
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"display.png", "expected.png"}));
    kill(program.Id(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

// Lines on the standard input are answered on the output; a refused one is named on the errors,
// so the next answer follows the last directly.
TEST_F(ScannerDeviceProgram, CommandsAreAnsweredLineByLine) {
    tovex::test::HelperProcess program("ScannerDevice", {"--port", "8", "--commands"});
    ExpectReady(program, 8);
    struct Case {
        const char* line;
        const char* answer;  // nothing for a refused line
    };
    const Case cases[] = {
        {"press 3", "pressed 3"}, {"press start", "pressed 12"}, {"stop on", "stop on"},
        {"bogus", nullptr},       {"jam@2", "jam on@2"},         {"feeder off", "feeder off"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.line);
        ASSERT_TRUE(program.WriteLine(entry.line));
        if (entry.answer != nullptr) {
            EXPECT_EQ(program.ReadLine(), entry.answer);
        }
    }
    HostSide host(8);
    ASSERT_TRUE(host.IsOpen());
    EXPECT_EQ(host.ReadMain(protocol::kRegisterDocumentSet) & protocol::kDocumentSetBit, 0);
    EXPECT_EQ(host.ReadMain(protocol::kRegisterKeyCode), 3);
    kill(program.Id(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

// The control socket lies beside the device's, the user's own and private to them; it answers
// each line as the standard input does, and goes with the program.
TEST_F(ScannerDeviceProgram, TheControlSocketIsPrivateAndAnswersLines) {
    tovex::test::HelperProcess program("ScannerDevice", {"--port", "8"});
    ExpectReady(program, 8);
    const std::filesystem::path path = tovex::sim::ControlSocketPath(8);
    EXPECT_EQ(path.parent_path(), tovex::platform::RuntimeFolder());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, geteuid());

    std::string error;
    const auto jam = tovex::sim::SendControlLine(8, "jam on", error);
    ASSERT_TRUE(jam) << error;
    EXPECT_TRUE(jam->accepted);
    EXPECT_EQ(jam->text, "jam on");
    HostSide host(8);
    ASSERT_TRUE(host.IsOpen());
    EXPECT_NE(host.ReadMain(protocol::kRegisterSensors) & protocol::kSensorJamBit, 0);
    const auto bad = tovex::sim::SendControlLine(8, "jam sideways", error);
    ASSERT_TRUE(bad) << error;
    EXPECT_FALSE(bad->accepted);
    EXPECT_EQ(bad->text, "refused \"jam sideways\": say jam on|off");

    kill(program.Id(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(tovex::sim::SendControlLine(8, "jam off", error));
    EXPECT_NE(error.find("no ScannerDevice serves usbscan8"), std::string::npos) << error;
}

// --fault lines are in force before the ready line; a bad one names itself with exit code 2.
TEST_F(ScannerDeviceProgram, FaultsAreInForceFromTheStart) {
    const Outcome bad = tovex::test::RunProgram("ScannerDevice", {"--fault", "jam sideways"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(
        bad.errors.starts_with("ScannerDevice: --fault refused \"jam sideways\": say jam on|off"))
        << bad.errors;

    tovex::test::HelperProcess program(
        "ScannerDevice", {"--port", "9", "--fault", "feeder off", "--fault", "cover open"});
    ExpectReady(program, 9);
    HostSide host(9);
    ASSERT_TRUE(host.IsOpen());
    EXPECT_EQ(host.ReadMain(protocol::kRegisterDocumentSet) & protocol::kDocumentSetBit, 0);
    EXPECT_EQ(host.ReadMain(protocol::kRegisterSensors) & protocol::kSensorCoverClosedBit, 0);
    kill(program.Id(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

// unplug@1 pulls the cable as the first sheet enters the path: the transfers after the scan's
// start (and perhaps the start itself, whose answer the stopping server may cut off) fail as with
// a device gone and the device's socket goes; plug brings a device the host opens anew.
TEST_F(ScannerDeviceProgram, AnUnplugForASheetPullsTheCable) {
    tovex::test::HelperProcess program("ScannerDevice",
                                       {"--port", "10", "--sheets", "2", "--fault", "unplug@1"});
    ExpectReady(program, 10);
    {
        HostSide host(10);
        ASSERT_TRUE(host.IsOpen());
        for (const auto& [reg, value] : tovex::test::FeederScan(false)) {
            // The start that takes the sheet may itself be cut off as the server stops.
            const bool written = host.WritePairs({reg, value});
            if (reg == protocol::kRegisterStart && !written) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
            } else {
                ASSERT_TRUE(written) << int{reg};
            }
        }
        EXPECT_EQ(host.ReadMain(protocol::kRegisterSensors), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    }
    const std::filesystem::path device = tovex::platform::RuntimeFolder() / "usbscan10";
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(device); }));
    EXPECT_FALSE(HostSide(10).IsOpen());

    std::string error;
    const auto plug = tovex::sim::SendControlLine(10, "plug", error);
    ASSERT_TRUE(plug) << error;
    EXPECT_TRUE(plug->accepted) << plug->text;
    HostSide again(10);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_GE(again.ReadMain(protocol::kRegisterSensors), 0);
    kill(program.Id(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
