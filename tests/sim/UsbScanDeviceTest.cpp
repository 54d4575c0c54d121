// The still-image USB kernel driver stand-in: "\\.\usbscan<N>" opens the device plugged into
// port N, in this process or served for all processes; the four control codes carry the
// descriptor and vendor transfers; reads and writes carry bulk data, overlapped, cancellable;
// a device pulled out fails every handle opened before.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "ControllerTestSupport.h"
#include "SimulatedScanner.h"
#include "support/TemporaryMachine.h"
#include "tovex/root.h"
#include "usbscan.h"
#include "windows.h"

using namespace tovex::test;
using tovex::sim::SimulatedScanner;
using tovex::sim::TransferKind;
using Reach = SimulatedScanner::Reach;

namespace {

HANDLE Open(const char* path, bool overlapped = true) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
}

// An overlapped request's outcome: the Windows error and the bytes moved.
struct Outcome {
    DWORD error = ERROR_SUCCESS;
    DWORD bytes = 0;
};

class Overlapped {
public:
    Overlapped() { block_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() { CloseHandle(block_.hEvent); }
    OVERLAPPED* Get() { return &block_; }
    // Waits (bounded) for a request that was started with this block.
    Outcome Finish(HANDLE device, BOOL started) {
        Outcome outcome;
        if (!started && GetLastError() != ERROR_IO_PENDING) {
            outcome.error = GetLastError();
            return outcome;
        }
        if (!GetOverlappedResult(device, &block_, &outcome.bytes, TRUE))
            outcome.error = GetLastError();
        return outcome;
    }

private:
    OVERLAPPED block_{};
};

Outcome Control(HANDLE device, DWORD code, std::uint16_t value, std::uint16_t index,
                std::vector<std::uint8_t>& data) {
    IO_BLOCK block{value, static_cast<ULONG>(data.size()), data.data(), index};
    Overlapped overlapped;
    const bool read = code == IOCTL_READ_REGISTERS;
    DWORD returned = 0;
    const BOOL started =
        DeviceIoControl(device, code, &block, sizeof(block), read ? data.data() : nullptr,
                        read ? static_cast<DWORD>(data.size()) : 0, &returned, overlapped.Get());
    return overlapped.Finish(device, started);
}

Outcome WritePairsThrough(HANDLE device, std::vector<std::uint8_t> pairs) {
    return Control(device, IOCTL_WRITE_REGISTERS, protocol::kRequestWriteRegisters, 0, pairs);
}

int ReadMainThrough(HANDLE device, std::uint8_t reg) {
    std::vector<std::uint8_t> answer(2);
    const Outcome outcome = Control(device, IOCTL_READ_REGISTERS, protocol::kRequestReadRegister,
                                    protocol::MainRegisterReadIndex(reg), answer);
    if (outcome.error != ERROR_SUCCESS || answer[1] != protocol::kRegisterAnswerMarker)
        return -1;
    return answer[0];
}

std::vector<std::uint8_t> StreamSetUp(std::uint32_t address, std::uint32_t length) {
    std::vector<std::uint8_t> setup(8);
    tovex::base::WriteLittle32(setup, 0, address);
    tovex::base::WriteLittle32(setup, 4, length);
    return setup;
}

}  // namespace

namespace tovex::sim {

// The reach by name in failure messages.
void PrintTo(SimulatedScanner::Reach reach, std::ostream* stream) {
    *stream << (reach == SimulatedScanner::Reach::ThisProcess ? "ThisProcess" : "AllProcesses");
}

}  // namespace tovex::sim

class UsbScanDevice : public ::testing::TestWithParam<Reach> {
protected:
    TemporaryMachine machine_;
};

INSTANTIATE_TEST_SUITE_P(BothReaches, UsbScanDevice,
                         ::testing::Values(Reach::ThisProcess, Reach::AllProcesses),
                         [](const auto& parameter) {
                             return parameter.param == Reach::ThisProcess ? "ThisProcess"
                                                                          : "AllProcesses";
                         });

TEST_P(UsbScanDevice, OpensOnlyAPluggedPortByItsName) {
    SetLastError(0);
    EXPECT_EQ(Open("\\\\.\\usbscan3"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(3, GetParam()));
    for (const char* path : {"\\\\.\\usbscan3", "\\\\.\\Usbscan3", "\\\\.\\USBSCAN003"}) {
        const HANDLE device = Open(path);
        EXPECT_NE(device, INVALID_HANDLE_VALUE) << path;
        CloseHandle(device);
    }
    for (const char* path : {"\\\\.\\usbscan", "\\\\.\\usbscan4", "\\\\.\\usbscan128",
                             "\\\\.\\usbscan3x", "\\\\.\\usbscan0003", "\\\\.\\usbscan-3"}) {
        SetLastError(0);
        EXPECT_EQ(Open(path), INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << path;
    }
}

TEST_P(UsbScanDevice, DescriptorRequest) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::uint8_t answer[8] = {};
    DWORD returned = 0;
    Overlapped overlapped;
    Outcome outcome = overlapped.Finish(
        device, DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, answer,
                                sizeof(answer), &returned, overlapped.Get()));
    ASSERT_EQ(outcome.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome.bytes, 8u);
    EXPECT_EQ(tovex::base::ReadLittle16(answer, 0), protocol::kVendorId);
    EXPECT_EQ(tovex::base::ReadLittle16(answer, 2), protocol::kProductId);
    EXPECT_EQ(tovex::base::ReadLittle16(answer, 4), protocol::kRelease);

    Overlapped small;
    outcome = small.Finish(device, DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0,
                                                   answer, 4, &returned, small.Get()));
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    scanner.Controller().SetIdentity(std::nullopt);
    Overlapped refused;
    outcome = refused.Finish(device, DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr,
                                                     0, answer, 8, &returned, refused.Get()));
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    CloseHandle(device);
}

TEST_P(UsbScanDevice, VendorTransfersReachTheController) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WritePairsThrough(device, {0x20, 0x5A, 0x21, 0xA5}).error,
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(scanner.Controller().MainRegister(0x21), 0xA5);
    EXPECT_EQ(ReadMainThrough(device, 0x20), 0x5A);

    // What the device refuses fails the request.
    EXPECT_EQ(WritePairsThrough(device, {0x20}).error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    scanner.Controller().FailNext(TransferKind::ControlIn);
    EXPECT_EQ(ReadMainThrough(device, 0x20), -1);
    CloseHandle(device);
}

// A control transfer that the device answers at once is finished when the call returns (the
// caller's thread did it); one that may wait (a planned hang) pends and can be cancelled. A
// device shared over its socket is never answered on the caller's thread: its device thread
// may finish before the call returns or after.
TEST_P(UsbScanDevice, ControlTransfersAnsweredAtOnceFinishInTheCall) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    const bool local = GetParam() == Reach::ThisProcess;
    std::vector<std::uint8_t> answer(2);
    IO_BLOCK block{protocol::kRequestReadRegister, 2, answer.data(),
                   protocol::MainRegisterReadIndex(0x41)};
    Overlapped atOnce;
    DWORD returned = 0;
    const BOOL finished = DeviceIoControl(device, IOCTL_READ_REGISTERS, &block, sizeof(block),
                                          answer.data(), 2, &returned, atOnce.Get());
    if (local)
        EXPECT_TRUE(finished);
    EXPECT_EQ(atOnce.Finish(device, finished).error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(answer[1], protocol::kRegisterAnswerMarker);

    scanner.Controller().HangNext(TransferKind::ControlIn);
    Overlapped hung;
    EXPECT_FALSE(DeviceIoControl(device, IOCTL_READ_REGISTERS, &block, sizeof(block), answer.data(),
                                 2, &returned, hung.Get()));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(CancelIoEx(device, hung.Get()));
    EXPECT_EQ(hung.Finish(device, FALSE).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(device);
}

TEST_P(UsbScanDevice, MalformedControlRequests) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0", false);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::uint8_t buffer[8] = {};
    DWORD returned = 0;
    struct Case {
        const char* what;
        DWORD code;
        IO_BLOCK block;
        DWORD inputSize;
        DWORD outputSize;
        DWORD error;
    };
    const Case cases[] = {
        {"short block", IOCTL_WRITE_REGISTERS, {0x83, 2, buffer, 0}, 8, 0, ERROR_INVALID_PARAMETER},
        {"no data",
         IOCTL_WRITE_REGISTERS,
         {0x83, 2, nullptr, 0},
         sizeof(IO_BLOCK),
         0,
         ERROR_INVALID_PARAMETER},
        {"value too large",
         IOCTL_WRITE_REGISTERS,
         {0x10083, 2, buffer, 0},
         sizeof(IO_BLOCK),
         0,
         ERROR_INVALID_PARAMETER},
        {"huge length",
         IOCTL_WRITE_REGISTERS,
         {0x83, 1u << 20, buffer, 0},
         sizeof(IO_BLOCK),
         0,
         ERROR_INVALID_PARAMETER},
        {"output smaller than the read",
         IOCTL_READ_REGISTERS,
         {0x8E, 2, buffer, 0x1022},
         sizeof(IO_BLOCK),
         1,
         ERROR_INVALID_PARAMETER},
        {"unknown code",
         0x80002020u,
         {0, 0, nullptr, 0},
         sizeof(IO_BLOCK),
         0,
         ERROR_INVALID_FUNCTION},
    };
    for (const Case& c : cases) {
        IO_BLOCK block = c.block;
        SetLastError(0);
        // A handle without FILE_FLAG_OVERLAPPED: the call returns when the request is done.
        EXPECT_FALSE(DeviceIoControl(device, c.code, &block, c.inputSize, buffer, c.outputSize,
                                     &returned, nullptr))
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    CloseHandle(device);
}

TEST_P(UsbScanDevice, BulkReadPendsUntilDataComes) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> data(600);
    Overlapped overlapped;
    // An event left set by an earlier request is reset as the read starts (the driver's port
    // leaves that to the request).
    ASSERT_TRUE(SetEvent(overlapped.Get()->hEvent));
    ASSERT_FALSE(ReadFile(device, data.data(), 600, nullptr, overlapped.Get()));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // Whatever the device thread has done by now, the read cannot end without data: it ends
    // below with exactly the 500 bytes the set-up brings.
    EXPECT_EQ(WaitForSingleObject(overlapped.Get()->hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The image stream starts: the read takes what there is.
    std::vector<std::uint8_t> setup = StreamSetUp(protocol::kImageStream, 500);
    ASSERT_EQ(
        Control(device, IOCTL_WRITE_REGISTERS, protocol::kRequestSetUpMemoryTransfer, 0, setup)
            .error,
        static_cast<DWORD>(ERROR_SUCCESS));
    // The read completes on the device's own thread, perhaps a moment after the set-up.
    const Outcome outcome = overlapped.Finish(device, TRUE);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome.bytes, 500u);
    std::vector<std::uint8_t> expected(500);
    tovex::sim::ImageStream::PatternSource(0, expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin()));
    CloseHandle(device);
}

// A read longer than the controller answers at once: in this process it ends inside the call,
// moved in transfers of at most 64 KiB, and ends short as one transfer of the whole read would
// (a stream shorter than the read, or used up exactly at a transfer's end), or fails as it
// would (a stalled transfer: no bytes); a shared device moves it in one transfer on the
// device's thread, ended before or after the call returns. The bytes are the stream's either
// way.
TEST_P(UsbScanDevice, LongBulkReadsEndAsOneTransferWould) {
    struct Case {
        std::uint32_t stream;
        DWORD read;
        bool stalls;  // the first bulk transfer fails
        DWORD expected;
        std::vector<std::uint32_t> transfers;  // completed, as asked for, in this process
    };
    const Case cases[] = {
        {200000, 158720, false, 158720, {65536, 65536, 27648}},
        {100000, 158720, false, 100000, {65536, 65536}},
        {131072, 158720, false, 131072, {65536, 65536}},
        {65536, 65536, false, 65536, {65536}},
        {200000, 158720, true, 0, {}},
    };
    const bool local = GetParam() == Reach::ThisProcess;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stream " << c.stream << ", read " << c.read
                                        << (c.stalls ? ", stalled" : ""));
        SimulatedScanner scanner;
        ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
        const HANDLE device = Open("\\\\.\\usbscan0");
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        std::vector<std::uint8_t> setup = StreamSetUp(protocol::kImageStream, c.stream);
        ASSERT_EQ(
            Control(device, IOCTL_WRITE_REGISTERS, protocol::kRequestSetUpMemoryTransfer, 0, setup)
                .error,
            static_cast<DWORD>(ERROR_SUCCESS));
        scanner.Controller().ClearTraffic();
        if (c.stalls)
            scanner.Controller().FailNext(TransferKind::BulkIn);
        std::vector<std::uint8_t> data(c.read);
        Overlapped overlapped;
        const BOOL started = ReadFile(device, data.data(), c.read, nullptr, overlapped.Get());
        // A shared device's read runs on the device's thread, and its server may answer before
        // the call returns or after: only this process's read is sure to end inside the call.
        if (local)
            EXPECT_EQ(started != FALSE, !c.stalls);
        const Outcome outcome = overlapped.Finish(device, started);
        EXPECT_EQ(outcome.error, static_cast<DWORD>(c.stalls ? ERROR_GEN_FAILURE : ERROR_SUCCESS));
        ASSERT_EQ(outcome.bytes, c.expected);
        std::vector<std::uint8_t> expected(c.expected);
        tovex::sim::ImageStream::PatternSource(0, expected);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin()));
        std::vector<std::uint32_t> asked;
        for (const tovex::sim::Transfer& transfer : scanner.Controller().Traffic()) {
            if (transfer.kind == TransferKind::BulkIn && transfer.completed)
                asked.push_back(transfer.length);
        }
        EXPECT_EQ(asked, local || c.stalls ? c.transfers : std::vector<std::uint32_t>{c.read});
        CloseHandle(device);
    }
}

TEST_P(UsbScanDevice, CancelledReadIsAborted) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    scanner.Controller().HangNext(TransferKind::BulkIn);
    std::vector<std::uint8_t> data(16);
    Overlapped overlapped;
    ASSERT_FALSE(ReadFile(device, data.data(), 16, nullptr, overlapped.Get()));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(CancelIo(device));
    EXPECT_EQ(overlapped.Finish(device, FALSE).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    // The device is still there for the next request.
    EXPECT_EQ(ReadMainThrough(device, 0x00), 0);
    CloseHandle(device);
}

TEST_P(UsbScanDevice, BulkWriteLoadsMemory) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> setup = StreamSetUp(protocol::kGammaTableBlue, 3);
    ASSERT_EQ(
        Control(device, IOCTL_WRITE_REGISTERS, protocol::kRequestSetUpMemoryTransfer, 1, setup)
            .error,
        static_cast<DWORD>(ERROR_SUCCESS));
    const std::uint8_t bytes[3] = {7, 8, 9};
    Overlapped overlapped;
    const Outcome outcome =
        overlapped.Finish(device, WriteFile(device, bytes, 3, nullptr, overlapped.Get()));
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome.bytes, 3u);
    EXPECT_EQ(scanner.Controller().ReadMemory(protocol::kGammaTableBlue, 3),
              (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_TRUE(FlushFileBuffers(device));
    CloseHandle(device);
}

TEST_P(UsbScanDevice, UnpluggedDeviceFailsOldHandlesForGood) {
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(0, GetParam()));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> data(16);
    Overlapped pending;
    ASSERT_FALSE(ReadFile(device, data.data(), 16, nullptr, pending.Get()));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

    scanner.Unplug();
    EXPECT_EQ(pending.Finish(device, FALSE).error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(WritePairsThrough(device, {0x20, 1}).error,
              static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    SetLastError(0);
    EXPECT_EQ(Open("\\\\.\\usbscan0"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(scanner.Replug());
    EXPECT_EQ(WritePairsThrough(device, {0x20, 1}).error,
              static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    const HANDLE again = Open("\\\\.\\usbscan0");
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WritePairsThrough(again, {0x20, 1}).error, static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(again);
    CloseHandle(device);
}

TEST(UsbScanDeviceServer, OnePortOneServer) {
    TemporaryMachine machine;
    SimulatedScanner first;
    SimulatedScanner second;
    ASSERT_TRUE(first.PlugIn(5, Reach::AllProcesses));
    SetLastError(0);
    EXPECT_FALSE(second.PlugIn(5, Reach::AllProcesses));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(second.PlugIn(6, Reach::AllProcesses));
    first.Unplug();
    EXPECT_TRUE(second.PlugIn(5, Reach::AllProcesses));
}

TEST(UsbScanDeviceServer, LocalPortHidesTheSharedOne) {
    TemporaryMachine machine;
    SimulatedScanner shared;
    SimulatedScanner local;
    ASSERT_TRUE(shared.PlugIn(0, Reach::AllProcesses));
    ASSERT_TRUE(local.PlugIn(0, Reach::ThisProcess));
    const HANDLE device = Open("\\\\.\\usbscan0");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    ASSERT_EQ(WritePairsThrough(device, {0x20, 1}).error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(local.Controller().MainRegister(0x20), 1);
    EXPECT_EQ(shared.Controller().MainRegister(0x20), 0);
    CloseHandle(device);
}

// A peer that connects beyond the server's limit is closed at once; the connections within the
// limit stay open, and the server still ends cleanly with them idle.
TEST(UsbScanDeviceServer, ConnectionsBeyondTheLimitAreClosed) {
    TemporaryMachine machine;
    SimulatedScanner scanner;
    ASSERT_TRUE(scanner.PlugIn(5, Reach::AllProcesses));
    const std::string path = (tovex::platform::RuntimeFolder() / "usbscan5").string();
    const auto connectPeer = [&path] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        return fd;
    };
    // Reads until the server closes the connection or `milliseconds` pass; true when closed.
    const auto closedWithin = [](int fd, int milliseconds) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, milliseconds) <= 0)
            return false;
        char byte = 0;
        return recv(fd, &byte, 1, 0) == 0;
    };
    std::vector<int> idle;
    for (unsigned i = 0; i < tovex::platform::kUsbServerConnectionLimit; ++i)
        idle.push_back(connectPeer());
    const int beyond = connectPeer();
    EXPECT_TRUE(closedWithin(beyond, 30000));
    // A connection within the limit waits for its request: the server has not closed it.
    EXPECT_FALSE(closedWithin(idle.front(), 0));
    close(beyond);
    scanner.Unplug();
    for (const int fd : idle)
        close(fd);
}
