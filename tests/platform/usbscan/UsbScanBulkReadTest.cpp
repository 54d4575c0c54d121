// Bulk reads through "\\.\usbscan<N>": the device fills the caller's own buffer (no copy in
// between), and a read that is cancelled, times out or loses its handle is never written once
// the caller has been told it ended. A bulk transfer the model ends at once finishes inside the
// call, on the caller's thread, with the caller's own memory. A small device model stands in
// for the scanner: it answers at once, or holds the read until the host gives it up and then
// still writes into it, as a transfer that lands while the host cancels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/TemporaryMachine.h"
#include "tovex/usbscan.h"
#include "tovex/wait_testing.h"
#include "windows.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::PlugInUsbDevice;
using tovex::platform::UnplugUsbDevice;
using tovex::platform::UsbCancellation;
using tovex::platform::UsbDevice;
using tovex::platform::UsbDeviceIdentity;
using tovex::platform::UsbTransferResult;

namespace {

constexpr unsigned kPort = 7;
constexpr std::uint8_t kLateByte = 0xEE;

class BulkModel final : public UsbDevice {
public:
    // How the model ends a transfer it is asked to end at once: not at all (a device thread
    // then calls BulkIn or BulkOut), by moving data, or by refusing it.
    enum class AtOnce { Never, Moves, Stalls };

    explicit BulkModel(bool holdUntilCancelled, AtOnce atOnce = AtOnce::Never)
        : hold_(holdUntilCancelled), atOnce_(atOnce) {
        entered_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        left_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~BulkModel() override {
        CloseHandle(entered_);
        CloseHandle(left_);
    }

    std::optional<UsbDeviceIdentity> Identity() override { return UsbDeviceIdentity{}; }
    UsbTransferResult ControlIn(std::uint16_t, std::uint16_t, std::span<std::uint8_t>,
                                const UsbCancellation&) override {
        return UsbTransferResult::Stalled;
    }
    UsbTransferResult ControlOut(std::uint16_t, std::uint16_t, std::span<const std::uint8_t>,
                                 const UsbCancellation&) override {
        return UsbTransferResult::Stalled;
    }
    UsbTransferResult BulkOut(std::span<const std::uint8_t>, std::size_t& moved,
                              const UsbCancellation&) override {
        moved = 0;
        return UsbTransferResult::Stalled;
    }

    // Answers the first half of the room with 0, 1, 2, ...; or, when holding, waits until the
    // host cancels and then writes the whole room before it returns.
    UsbTransferResult BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                             const UsbCancellation& cancellation) override {
        seenAddress_.store(data.data());
        seenLength_.store(data.size());
        enteredCancelled_.store(cancellation.IsCancelled());
        SetEvent(entered_);
        moved = 0;
        if (!hold_) {
            moved = data.size() / 2;
            for (std::size_t i = 0; i < moved; ++i)
                data[i] = static_cast<std::uint8_t>(i);
            return UsbTransferResult::Completed;
        }
        while (!cancellation.WaitFor(60000)) {
        }
        std::memset(data.data(), kLateByte, data.size());
        returned_.store(true);
        SetEvent(left_);
        return UsbTransferResult::Cancelled;
    }

    std::optional<UsbTransferResult> BulkInAtOnce(std::span<std::uint8_t> data,
                                                  std::size_t& moved) override {
        moved = 0;
        if (atOnce_ == AtOnce::Never)
            return std::nullopt;
        atOnceThread_.store(GetCurrentThreadId());
        seenAddress_.store(data.data());
        if (atOnce_ == AtOnce::Stalls)
            return UsbTransferResult::Stalled;
        moved = data.size() / 2;
        for (std::size_t i = 0; i < moved; ++i)
            data[i] = static_cast<std::uint8_t>(i + 1);
        return UsbTransferResult::Completed;
    }
    std::optional<UsbTransferResult> BulkOutAtOnce(std::span<const std::uint8_t> data,
                                                   std::size_t& moved) override {
        moved = 0;
        if (atOnce_ == AtOnce::Never)
            return std::nullopt;
        atOnceThread_.store(GetCurrentThreadId());
        seenAddress_.store(data.data());
        if (atOnce_ == AtOnce::Stalls)
            return UsbTransferResult::Stalled;
        moved = data.size();
        return UsbTransferResult::Completed;
    }

    HANDLE Entered() const { return entered_; }
    // Signalled each time a held read has seen its cancellation and returned.
    HANDLE Left() const { return left_; }
    // The last read came in cancelled already.
    bool EnteredCancelled() const { return enteredCancelled_.load(); }
    DWORD AtOnceThread() const { return atOnceThread_.load(); }
    const void* SeenAddress() const { return seenAddress_.load(); }
    std::size_t SeenLength() const { return seenLength_.load(); }
    bool Returned() const { return returned_.load(); }

private:
    const bool hold_;
    const AtOnce atOnce_;
    HANDLE entered_ = nullptr;
    HANDLE left_ = nullptr;
    std::atomic<DWORD> atOnceThread_{0};
    std::atomic<const void*> seenAddress_{nullptr};
    std::atomic<std::size_t> seenLength_{0};
    std::atomic<bool> returned_{false};
    std::atomic<bool> enteredCancelled_{false};
};

class UsbScanBulkRead : public tovex::test::MachineTest {
protected:
    void TearDown() override { UnplugUsbDevice(kPort); }

    HANDLE Open(const std::shared_ptr<BulkModel>& model) {
        EXPECT_TRUE(PlugInUsbDevice(kPort, model));
        return CreateFileA("\\\\.\\usbscan7", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    }
};

TEST_F(UsbScanBulkRead, TheDeviceFillsTheCallersOwnBuffer) {
    auto model = std::make_shared<BulkModel>(false);
    const HANDLE device = Open(model);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<BYTE> buffer(1000, 0xAA);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const BOOL started = ReadFile(device, buffer.data(), 1000, nullptr, &overlapped);
    ASSERT_TRUE(started || GetLastError() == ERROR_IO_PENDING);
    DWORD read = 0;
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &read, TRUE));

    EXPECT_EQ(model->SeenAddress(), buffer.data());
    EXPECT_EQ(model->SeenLength(), 1000u);
    EXPECT_EQ(read, 500u);
    for (std::size_t i = 0; i < 500; ++i)
        ASSERT_EQ(buffer[i], static_cast<BYTE>(i)) << i;
    // Beyond what the device moved the buffer is as the caller left it.
    for (std::size_t i = 500; i < 1000; ++i)
        ASSERT_EQ(buffer[i], 0xAA) << i;
    CloseHandle(overlapped.hEvent);
    CloseHandle(device);
}

TEST_F(UsbScanBulkRead, TransfersTheModelEndsAtOnceFinishInTheCall) {
    struct Case {
        BulkModel::AtOnce atOnce;
        bool write;
        BOOL result;
        DWORD error;
        DWORD moved;
    };
    const Case cases[] = {
        {BulkModel::AtOnce::Moves, false, TRUE, ERROR_SUCCESS, 50},
        {BulkModel::AtOnce::Stalls, false, FALSE, ERROR_GEN_FAILURE, 0},
        {BulkModel::AtOnce::Moves, true, TRUE, ERROR_SUCCESS, 100},
        {BulkModel::AtOnce::Stalls, true, FALSE, ERROR_GEN_FAILURE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "write " << c.write << ", stalls "
                                          << (c.atOnce == BulkModel::AtOnce::Stalls));
        auto model = std::make_shared<BulkModel>(false, c.atOnce);
        const HANDLE device = Open(model);
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        std::vector<BYTE> buffer(100, 0xAA);
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        SetLastError(0);
        const BOOL result = c.write ? WriteFile(device, buffer.data(), 100, nullptr, &overlapped)
                                    : ReadFile(device, buffer.data(), 100, nullptr, &overlapped);
        const DWORD error = GetLastError();
        // Ended inside the call, by this thread, with the caller's own memory; no device
        // thread was asked.
        EXPECT_EQ(result, c.result);
        if (!c.result)
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(model->AtOnceThread(), GetCurrentThreadId());
        EXPECT_EQ(model->SeenAddress(), buffer.data());
        EXPECT_EQ(WaitForSingleObject(model->Entered(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
        DWORD moved = 99;
        EXPECT_EQ(GetOverlappedResult(device, &overlapped, &moved, FALSE), c.result);
        EXPECT_EQ(moved, c.moved);
        if (!c.write && c.moved > 0) {
            for (std::size_t i = 0; i < 100; ++i)
                ASSERT_EQ(buffer[i], i < c.moved ? static_cast<BYTE>(i + 1) : 0xAA) << i;
        }
        CloseHandle(overlapped.hEvent);
        CloseHandle(device);
        UnplugUsbDevice(kPort);
    }
}

TEST_F(UsbScanBulkRead, AModelThatWouldWaitGetsTheReadOnADeviceThread) {
    auto model = std::make_shared<BulkModel>(true, BulkModel::AtOnce::Never);
    const HANDLE device = Open(model);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<BYTE> buffer(64, '-');
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_FALSE(ReadFile(device, buffer.data(), 64, nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_EQ(WaitForSingleObject(model->Entered(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(model->AtOnceThread(), 0u);
    // The device thread's token still cancels the read, a second read after it too (the
    // token of a cancelled transfer is not used again).
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ResetEvent(model->Entered());
            ASSERT_FALSE(ReadFile(device, buffer.data(), 64, nullptr, &overlapped));
            ASSERT_EQ(WaitForSingleObject(model->Entered(), 10000), WAIT_OBJECT_0);
        }
        {
            // Still waiting for data: its token is not cancelled.
            AutoAdvancingClock clock;
            EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 1000),
                      static_cast<DWORD>(WAIT_TIMEOUT));
        }
        ASSERT_TRUE(CancelIo(device));
        DWORD read = 99;
        EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &read, TRUE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    }
    CloseHandle(overlapped.hEvent);
    CloseHandle(device);
}

enum class GiveUp { CancelIo, TimeOutThenCancelIo, CloseHandle };

class UsbScanBulkReadGivenUp : public UsbScanBulkRead,
                               public ::testing::WithParamInterface<GiveUp> {};

INSTANTIATE_TEST_SUITE_P(EveryWay, UsbScanBulkReadGivenUp,
                         ::testing::Values(GiveUp::CancelIo, GiveUp::TimeOutThenCancelIo,
                                           GiveUp::CloseHandle));

TEST_P(UsbScanBulkReadGivenUp, IsNeverWrittenAfterTheCallerWasToldItEnded) {
    auto model = std::make_shared<BulkModel>(true);
    const HANDLE device = Open(model);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<BYTE> buffer(64, '-');
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_FALSE(ReadFile(device, buffer.data(), 64, nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_EQ(WaitForSingleObject(model->Entered(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(model->SeenAddress(), buffer.data());

    switch (GetParam()) {
        case GiveUp::CancelIo:
            ASSERT_TRUE(CancelIo(device));
            break;
        case GiveUp::TimeOutThenCancelIo: {
            AutoAdvancingClock clock;
            const DWORD start = GetTickCount();
            EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 20000),
                      static_cast<DWORD>(WAIT_TIMEOUT));
            EXPECT_EQ(GetTickCount() - start, 20000u);
            ASSERT_TRUE(CancelIo(device));
            break;
        }
        case GiveUp::CloseHandle:
            ASSERT_TRUE(CloseHandle(device));
            break;
    }
    // The device had let go of the buffer before the cancel returned: whatever it wrote
    // while being cancelled is there now, and nothing can come later.
    EXPECT_TRUE(model->Returned());
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(overlapped.Internal, static_cast<ULONG_PTR>(0xC0000120));  // STATUS_CANCELLED
    EXPECT_EQ(overlapped.InternalHigh, 0u);
    if (GetParam() != GiveUp::CloseHandle) {
        DWORD read = 99;
        EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &read, TRUE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
        EXPECT_EQ(read, 0u);
        CloseHandle(device);
    }
    CloseHandle(overlapped.hEvent);
}

// The same model offered to every process through the device server, reached as another
// process reaches it: a port this process has not plugged in opens the server's socket.
class UsbScanThroughServer : public tovex::test::MachineTest {
protected:
    static constexpr unsigned kServedPort = 8;

    HANDLE Serve(const std::shared_ptr<BulkModel>& model) {
        server_ = tovex::platform::UsbDeviceServer::Start(kServedPort, model);
        EXPECT_NE(server_, nullptr);
        return CreateFileA("\\\\.\\usbscan8", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    }
    // Starts a read the model holds and waits until the model has it.
    static void StartHeldRead(HANDLE device, const BulkModel& model, std::vector<BYTE>& buffer,
                              OVERLAPPED& overlapped) {
        ResetEvent(model.Entered());
        ASSERT_FALSE(ReadFile(device, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                              &overlapped));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        ASSERT_EQ(WaitForSingleObject(model.Entered(), 10000), WAIT_OBJECT_0);
    }

    std::unique_ptr<tovex::platform::UsbDeviceServer> server_;
};

// Reads the model ends at once are answered one after the other, each with its own data, and
// the model's waiting read is never asked for.
TEST_F(UsbScanThroughServer, ManyTransfersTheModelEndsAtOnceAreAnsweredInTurn) {
    auto model = std::make_shared<BulkModel>(false, BulkModel::AtOnce::Moves);
    const HANDLE device = Serve(model);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int round = 0; round < 200; ++round) {
        std::vector<BYTE> buffer(100, 0xAA);
        const BOOL started = ReadFile(device, buffer.data(), 100, nullptr, &overlapped);
        ASSERT_TRUE(started || GetLastError() == ERROR_IO_PENDING) << round;
        DWORD read = 0;
        ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &read, TRUE)) << round;
        ASSERT_EQ(read, 50u) << round;
        for (std::size_t i = 0; i < 100; ++i)
            ASSERT_EQ(buffer[i], i < 50 ? static_cast<BYTE>(i + 1) : 0xAA) << round << " " << i;
    }
    EXPECT_EQ(WaitForSingleObject(model->Entered(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(overlapped.hEvent);
    CloseHandle(device);
}

// A read the model holds is cancelled on the device when the host gives it up; the next one,
// on a thread the server kept from an earlier transfer, comes with a cancel of its own.
TEST_F(UsbScanThroughServer, AHeldReadIsCancelledOnTheDeviceAndTheNextHasItsOwnCancel) {
    auto model = std::make_shared<BulkModel>(true);
    const HANDLE device = Serve(model);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<BYTE> buffer(64, '-');
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StartHeldRead(device, *model, buffer, overlapped);
        EXPECT_FALSE(model->EnteredCancelled()) << "the read came to the device cancelled";
        ASSERT_TRUE(CancelIo(device));
        DWORD read = 99;
        EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &read, TRUE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
        EXPECT_EQ(WaitForSingleObject(model->Left(), 10000), WAIT_OBJECT_0)
            << "the device never heard that the host gave the read up";
    }
    CloseHandle(overlapped.hEvent);
    CloseHandle(device);
}

// The threads of this process, as the system lists them.
std::size_t ThreadsOfThisProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// True once this process has at most `most` threads; false if that does not happen within 20
// seconds of real time (a guard against a hang: the workers end on their own once idle).
bool WaitForThreadsAtMost(std::size_t most) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ThreadsOfThisProcess() > most) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Many transfers at once take a worker each; once they have ended the server keeps a few idle
// workers and the others end, and a worker is still there for the next transfer. (A server that
// kept every worker it ever started grew by a thread each time more transfers than before came
// at once, or a connection came before the worker that answered the last had closed it.)
TEST_F(UsbScanThroughServer, ManyTransfersAtOnceLeaveAFewIdleWorkers) {
    auto model = std::make_shared<BulkModel>(true);
    const HANDLE first = Serve(model);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(first));
    const std::size_t before = ThreadsOfThisProcess();
    constexpr std::size_t kAtOnce = 8;
    struct Read {
        HANDLE device = INVALID_HANDLE_VALUE;
        std::vector<BYTE> buffer = std::vector<BYTE>(64);
        OVERLAPPED overlapped{};
    };
    std::vector<Read> reads(kAtOnce);
    for (Read& read : reads) {
        read.device = CreateFileA("\\\\.\\usbscan8", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(read.device, INVALID_HANDLE_VALUE);
        read.overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        StartHeldRead(read.device, *model, read.buffer, read.overlapped);
    }
    EXPECT_GE(ThreadsOfThisProcess(), before + kAtOnce) << "the reads were not served at once";
    for (Read& read : reads) {
        ASSERT_TRUE(CancelIo(read.device));
        DWORD moved = 99;
        EXPECT_FALSE(GetOverlappedResult(read.device, &read.overlapped, &moved, TRUE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
        CloseHandle(read.overlapped.hEvent);
        CloseHandle(read.device);
    }
    // The accept thread was there before; of the workers, three stay idle.
    EXPECT_TRUE(WaitForThreadsAtMost(before + 3))
        << ThreadsOfThisProcess() - before << " threads more than before the reads";

    Read next;
    next.device = CreateFileA("\\\\.\\usbscan8", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(next.device, INVALID_HANDLE_VALUE);
    next.overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    StartHeldRead(next.device, *model, next.buffer, next.overlapped);
    ASSERT_TRUE(CancelIo(next.device));
    DWORD moved = 99;
    EXPECT_FALSE(GetOverlappedResult(next.device, &next.overlapped, &moved, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(next.overlapped.hEvent);
    CloseHandle(next.device);
}

// Stopping the server ends a held read as a pulled cable does.
TEST_F(UsbScanThroughServer, StoppingTheServerEndsAHeldReadAsADeviceGone) {
    auto model = std::make_shared<BulkModel>(true);
    const HANDLE device = Serve(model);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<BYTE> buffer(64, '-');
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    StartHeldRead(device, *model, buffer, overlapped);
    server_.reset();
    EXPECT_TRUE(model->Returned());
    DWORD read = 99;
    EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &read, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(read, 0u);
    CloseHandle(overlapped.hEvent);
    CloseHandle(device);
}

}  // namespace
