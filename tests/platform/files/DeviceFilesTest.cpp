// Device files through the plug-in point: the opener registered for a name prefix, reads
// that a device finishes later (ERROR_IO_PENDING, the OVERLAPPED's event and status,
// GetOverlappedResult waiting on the platform clock), time-outs followed by CancelIo
// (ERROR_OPERATION_ABORTED), synchronous handles, device control, and closing a handle
// with requests in flight. A small in-process device stands in for a real one.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "FileTestMachine.h"
#include "tovex/clock.h"
#include "tovex/devices.h"
#include "tovex/wait_testing.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::DeviceOpenRequest;
using tovex::platform::FileObject;
using tovex::platform::IoRequest;
using tovex::platform::TestThread;
using tovex::platform::WaitUntilThreadWaits;

namespace {

// Drives the platform's file calls against a queueing device held in memory. The fixture registers
// an opener that hands out one shared device per test, so a test can open it by name and then
// inspect or steer it directly. A read travels from ReadFile into the device's queue and stays
// pending until FinishRead completes it or a cancel or close takes it out; writes, echo codes and
// flushes finish inside the call. Helper threads play the device or a second caller, so the queue
// and counters sit behind the device's mutex and the recorded open request behind the fixture's.
constexpr DWORD kEchoCode = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
// FILE_READ_ACCESS is part of the code itself, so a handle opened with GENERIC_WRITE alone is
// refused with ERROR_ACCESS_DENIED, although the device would echo this code just like kEchoCode.
constexpr DWORD kReadAccessCode =
    CTL_CODE(FILE_DEVICE_UNKNOWN, 0x802, METHOD_BUFFERED, FILE_READ_ACCESS);

// Keeps every read until the test finishes it; answers writes, echo requests and flushes
// at once, and counts what the stand-in told it.
class FakeDevice final : public FileObject {
public:
    // Returning without completing the request is what makes it pending. The queue shares
    // ownership, so the request stays alive until FinishRead or Cancel removes it.
    void Read(const std::shared_ptr<IoRequest>& request) override {
        std::lock_guard lock(mutex_);
        reads_.push_back(request);
    }

    // The bytes are copied into written_ under the lock, and the lock is released before Complete,
    // so mutex_ is not held while the completion runs.
    void Write(const std::shared_ptr<IoRequest>& request, std::span<const BYTE> data) override {
        {
            std::lock_guard lock(mutex_);
            written_.append(reinterpret_cast<const char*>(data.data()), data.size());
        }
        request->Complete(ERROR_SUCCESS, static_cast<DWORD>(data.size()));
    }

    // Echoes the input as output for the two known codes; the caller's output size is not looked
    // at here. Other codes go to the base class, which the tests expect to end in
    // ERROR_INVALID_FUNCTION.
    void DeviceControl(const std::shared_ptr<IoRequest>& request, DWORD code,
                       std::span<const BYTE> input) override {
        if (code == kEchoCode || code == kReadAccessCode)
            request->CompleteWithData(ERROR_SUCCESS, input);
        else
            FileObject::DeviceControl(request, code, input);
    }

    // Drops the queued read whose address matches and leaves its status alone: the aborted result
    // the tests see is not set here. The call is counted even when the read has already left the
    // queue, as happens when FinishRead took it first.
    void Cancel(IoRequest& request) override {
        std::lock_guard lock(mutex_);
        ++cancels_;
        std::erase_if(reads_, [&](const auto& read) { return read.get() == &request; });
    }

    DWORD Flush() override {
        std::lock_guard lock(mutex_);
        ++flushes_;
        return ERROR_SUCCESS;
    }

    void Close() override {
        std::lock_guard lock(mutex_);
        ++closes_;
    }

    // Finishes the oldest waiting read with `data`; false when there is none or the stand-in
    // had finished it already.
    bool FinishRead(const std::string& data) {
        // The request is moved out of the queue under the lock and completed after it. Between the
        // two steps a cancel can still finish it first; CompleteWithData then returns false and
        // the data is dropped.
        std::shared_ptr<IoRequest> request;
        {
            std::lock_guard lock(mutex_);
            if (reads_.empty())
                return false;
            request = reads_.front();
            reads_.pop_front();
        }
        return request->CompleteWithData(
            ERROR_SUCCESS, std::span(reinterpret_cast<const BYTE*>(data.data()), data.size()));
    }

    // Hands out a share of the request without removing it, so a test can still hold and try to
    // complete it after a cancel or close has emptied the queue. Null when nothing waits.
    std::shared_ptr<IoRequest> OldestRead() {
        std::lock_guard lock(mutex_);
        return reads_.empty() ? nullptr : reads_.front();
    }

    size_t WaitingReads() {
        std::lock_guard lock(mutex_);
        return reads_.size();
    }

    int Cancels() {
        std::lock_guard lock(mutex_);
        return cancels_;
    }

    int Closes() {
        std::lock_guard lock(mutex_);
        return closes_;
    }

    int Flushes() {
        std::lock_guard lock(mutex_);
        return flushes_;
    }

    std::string Written() {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    std::deque<std::shared_ptr<IoRequest>> reads_;
    std::string written_;
    int cancels_ = 0;
    int closes_ = 0;
    int flushes_ = 0;
};

// Each test gets a fresh fixture and so a fresh device_ with zero counters. Opens of the fakescan
// prefix within one test share that device, so its text and counts add up across handles.
class DeviceFiles : public filestest::FileTestMachine {
protected:
    void SetUp() override {
        FileTestMachine::SetUp();
        // The opener captures this and stores the request in the fixture, so it must be
        // unregistered before the fixture goes away. It leaves the error argument untouched
        // because it does return a device.
        tovex::platform::RegisterDeviceOpener("fakescan",
                                              [this](const DeviceOpenRequest& request, DWORD&) {
                                                  std::lock_guard lock(mutex_);
                                                  lastRequest_ = request;
                                                  return device_;
                                              });
        // Manual reset: a successful wait leaves the event signalled, so a test can check it with
        // a zero time-out and still call GetOverlappedResult on it afterwards.
        event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(event_, nullptr);
    }

    void TearDown() override {
        tovex::platform::UnregisterDeviceOpener("fakescan");
        CloseHandle(event_);
        // Puts the clock back to normal speed, so a scale changed during one test does not carry
        // over into the next.
        Clock::SetScale(1.0);
        FileTestMachine::TearDown();
    }

    HANDLE OpenDevice(DWORD flags = FILE_FLAG_OVERLAPPED,
                      DWORD access = GENERIC_READ | GENERIC_WRITE) {
        return CreateFileA("\\\\.\\fakescan0", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    }

    std::shared_ptr<FakeDevice> device_ = std::make_shared<FakeDevice>();
    std::mutex mutex_;
    DeviceOpenRequest lastRequest_;
    HANDLE event_ = nullptr;
};

// Names match by prefix without regard to case: FAKESCAN12 reaches the opener for fakescan.
// fakescanner1 matches both fakescan and FakeScanner, and the 11-letter prefix beats the 8-letter
// one.
TEST_F(DeviceFiles, OpenersClaimTheirNamePrefixes) {
    auto other = std::make_shared<FakeDevice>();
    tovex::platform::RegisterDeviceOpener(
        "FakeScanner", [other](const DeviceOpenRequest&, DWORD&) { return other; });
    tovex::platform::RegisterDeviceOpener("refusing", [](const DeviceOpenRequest&, DWORD& error) {
        error = ERROR_ACCESS_DENIED;
        return std::shared_ptr<FileObject>();
    });
    // An opener that returns null and sets no error gives ERROR_FILE_NOT_FOUND, the same result as
    // a name without an opener, whereas the refusing opener's own error reaches the caller.
    tovex::platform::RegisterDeviceOpener(
        "silent", [](const DeviceOpenRequest&, DWORD&) { return std::shared_ptr<FileObject>(); });
    struct Case {
        const char* path;
        FakeDevice* device;  // which one answers writes, or null when the open fails
        DWORD error;
    };
    const Case cases[] = {
        {"\\\\.\\fakescan0", device_.get(), ERROR_SUCCESS},
        {"\\\\.\\FAKESCAN12", device_.get(), ERROR_SUCCESS},
        {"\\\\.\\fakescanner1", other.get(), ERROR_SUCCESS},  // the longest prefix wins
        {"\\\\.\\refusing0", nullptr, ERROR_ACCESS_DENIED},
        {"\\\\.\\silent0", nullptr, ERROR_FILE_NOT_FOUND},
        {"\\\\.\\usbscan99", nullptr, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting from an arbitrary nonzero value shows that a successful open sets the last
        // error to ERROR_SUCCESS rather than leaving it as it was.
        SetLastError(12345);
        const HANDLE file =
            CreateFileA(c.path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        ASSERT_EQ(file != INVALID_HANDLE_VALUE, c.device != nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        // Two cases write to the same device_, so its text grows from empty to "x" to "xx".
        // Comparing with the text before the write checks just this case's byte, and that it
        // reached the expected device.
        const std::string before = c.device->Written();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
        EXPECT_EQ(c.device->Written(), before + "x");
        CloseHandle(file);
    }
    tovex::platform::UnregisterDeviceOpener("fakescanner");
    tovex::platform::UnregisterDeviceOpener("refusing");
    tovex::platform::UnregisterDeviceOpener("silent");

    const HANDLE file = OpenDevice(FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Locked only after OpenDevice has returned, since the opener takes the same mutex to store
    // the request. The recorded name has lost its device path prefix, while access, sharing and
    // flags arrive as passed.
    std::lock_guard lock(mutex_);
    EXPECT_EQ(lastRequest_.name, "fakescan0");
    EXPECT_EQ(lastRequest_.desiredAccess, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(lastRequest_.shareMode, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(lastRequest_.creationDisposition, OPEN_EXISTING);
    EXPECT_EQ(lastRequest_.flagsAndAttributes, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM);
    CloseHandle(file);
}

TEST_F(DeviceFiles, OverlappedReadIsPendingUntilTheDeviceFinishesIt) {
    const HANDLE file = OpenDevice();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetEvent(event_));  // a read starts with its event reset
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    char buffer[64] = {};
    // A nonzero start value shows that a pending read writes 0 to the count instead of leaving it
    // alone.
    DWORD read = 77;
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(HasOverlappedIoCompleted(&overlapped));
    EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // With FALSE for waiting, a request still in flight is reported as ERROR_IO_INCOMPLETE at
    // once. The later call passes TRUE and blocks until the device answers.
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &read, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));

    // The device answers 5 seconds of platform time later, from its own thread; the caller
    // waits for it in GetOverlappedResult.
    AutoAdvancingClock clock;
    const auto start = Clock::NowMs();
    TestThread device([&] {
        Sleep(5000);
        device_->FinishRead("image data");
    });
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &read, TRUE));
    device.join();
    // Exact equality works because the time is platform time: the one sleep of 5000 ms moves the
    // clock from start to start + 5000, however long the test really takes.
    EXPECT_EQ(Clock::NowMs() - start, 5000u);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(std::string(buffer, read), "image data");
    EXPECT_TRUE(HasOverlappedIoCompleted(&overlapped));
    EXPECT_EQ(overlapped.InternalHigh, 10u);
    EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    CloseHandle(file);
}

TEST_F(DeviceFiles, ReadThatTimesOutIsCancelledAndNeverWrittenAfterwards) {
    // A bulk read that gets no answer within 20 seconds is given up with CancelIo.
    const HANDLE file = OpenDevice();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    char buffer[16];
    std::memset(buffer, '-', sizeof buffer);
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // Keeps the request alive past CancelIo, which makes the device drop its own reference; the
    // late answer below needs it.
    const auto late = device_->OldestRead();

    AutoAdvancingClock clock;
    // The wait runs out after 20000 ms of platform time and does not itself end the read. CancelIo
    // does that: the device is told once, its queue empties, and the event is signalled because an
    // aborted request counts as finished.
    EXPECT_EQ(WaitForSingleObject(event_, 20000), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(CancelIo(file));
    EXPECT_EQ(device_->Cancels(), 1);
    EXPECT_EQ(device_->WaitingReads(), 0u);
    EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    DWORD read = 99;
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &read, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(read, 0u);

    // The device answering too late changes nothing.
    const std::string data = "too late";
    // Completing a finished request returns false and copies nothing. The buffer was filled with
    // dashes before the read, so a single late byte would show up in the next check.
    EXPECT_FALSE(late->CompleteWithData(
        ERROR_SUCCESS, std::span(reinterpret_cast<const BYTE*>(data.data()), data.size())));
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '-'));
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &read, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(file);
}

// CancelIo covers the calling thread's requests on the file, CancelIoEx with an OVERLAPPED covers
// that one request from whichever thread, and CancelIoEx with null covers what is left on the
// file.
TEST_F(DeviceFiles, CancellingPicksTheRequestsOfTheThreadOrTheOverlapped) {
    const HANDLE file = OpenDevice();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED first{};
    OVERLAPPED second{};
    char buffer[2][8];
    EXPECT_FALSE(ReadFile(file, buffer[0], 8, nullptr, &first));
    EXPECT_FALSE(ReadFile(file, buffer[1], 8, nullptr, &second));
    ASSERT_EQ(device_->WaitingReads(), 2u);

    // CancelIo from another thread leaves this thread's requests alone.
    std::thread([&] { EXPECT_TRUE(CancelIo(file)); }).join();
    EXPECT_EQ(device_->WaitingReads(), 2u);

    std::thread([&] { EXPECT_TRUE(CancelIoEx(file, &second)); }).join();
    EXPECT_EQ(device_->WaitingReads(), 1u);
    DWORD read = 0;
    EXPECT_FALSE(GetOverlappedResult(file, &second, &read, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_FALSE(HasOverlappedIoCompleted(&first));

    std::thread([&] { EXPECT_TRUE(CancelIoEx(file, nullptr)); }).join();
    EXPECT_TRUE(HasOverlappedIoCompleted(&first));
    // With nothing left in flight CancelIoEx fails with ERROR_NOT_FOUND, unlike CancelIo, which
    // succeeded above with nothing to cancel.
    EXPECT_FALSE(CancelIoEx(file, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_FALSE(CancelIo(reinterpret_cast<HANDLE>(0x7FFF0)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(file);
}

TEST_F(DeviceFiles, CallsWithoutSomethingToWaitOnLaterWaitForTheDevice) {
    // A handle without FILE_FLAG_OVERLAPPED, and a call without an OVERLAPPED on one with it.
    for (const DWORD flags : {0u, FILE_FLAG_OVERLAPPED}) {
        SCOPED_TRACE(flags);
        const HANDLE file = OpenDevice(flags);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Read before the thread starts, because inside the lambda the same call would give the
        // device thread's id.
        const DWORD caller = GetCurrentThreadId();
        // The device thread must be running before ReadFile, which blocks this thread until the
        // read is finished. Waiting for the caller to block also ensures that the read is queued,
        // so FinishRead cannot come too early and find nothing.
        std::thread device([&] {
            // The caller waits inside ReadFile, its request at the device.
            EXPECT_TRUE(WaitUntilThreadWaits(caller));
            EXPECT_EQ(device_->WaitingReads(), 1u);
            EXPECT_TRUE(device_->FinishRead("abc"));
        });
        char buffer[8] = {};
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
        device.join();
        EXPECT_EQ(std::string(buffer, read), "abc");
        CloseHandle(file);
    }
}

// With no hEvent in the OVERLAPPED, the file handle plays the event's part: unsignalled while the
// read is pending and signalled once it has finished. One request at a time keeps that signal
// unambiguous.
TEST_F(DeviceFiles, WithoutAnEventTheFileItselfIsWaitedOn) {
    const HANDLE file = OpenDevice();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    char buffer[8] = {};
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
    EXPECT_EQ(WaitForSingleObject(file, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    const DWORD caller = GetCurrentThreadId();
    std::thread device([&] {
        // The caller waits in GetOverlappedResult, on the file.
        EXPECT_TRUE(WaitUntilThreadWaits(caller));
        EXPECT_EQ(device_->WaitingReads(), 1u);
        device_->FinishRead("xy");
    });
    DWORD read = 0;
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &read, TRUE));
    device.join();
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_OBJECT_0);
    CloseHandle(file);
}

TEST_F(DeviceFiles, DeviceControlCarriesInputAndOutput) {
    const HANDLE file = OpenDevice(FILE_FLAG_OVERLAPPED, GENERIC_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char input[] = "register";
    char output[16] = {};
    DWORD returned = 0;
    EXPECT_TRUE(
        DeviceIoControl(file, kEchoCode, input, 8, output, sizeof output, &returned, nullptr));
    EXPECT_EQ(std::string(output, returned), "register");

    // Too little room: what fits, and ERROR_MORE_DATA.
    EXPECT_FALSE(DeviceIoControl(file, kEchoCode, input, 8, output, 3, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(returned, 3u);

    // Finished inside the call: TRUE at once, and the event and status say so too.
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    // The byte count pointer may be null here because an OVERLAPPED is given; the count of 4 is
    // then fetched through GetOverlappedResult. Without an OVERLAPPED a null pointer is an invalid
    // parameter, as the last failure case shows.
    EXPECT_TRUE(
        DeviceIoControl(file, kEchoCode, input, 4, output, sizeof output, nullptr, &overlapped));
    EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &returned, FALSE));
    EXPECT_EQ(returned, 4u);

    struct Case {
        DWORD code;
        LPVOID in;
        DWORD inSize;
        LPDWORD returnedTo;
        DWORD error;
    };
    const Case failures[] = {
        {CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS), input, 8,
         &returned, ERROR_INVALID_FUNCTION},
        {kReadAccessCode, input, 8, &returned, ERROR_ACCESS_DENIED},  // opened for writing only
        {kEchoCode, nullptr, 8, &returned, ERROR_INVALID_PARAMETER},
        {kEchoCode, input, 8, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.code);
        // Cleared for each case, so an error left by the previous one cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(file, c.code, c.in, c.inSize, output, sizeof output,
                                     c.returnedTo, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(file);
}

TEST_F(DeviceFiles, WritesFlushesAndWhatOnlyPlainFilesHave) {
    const HANDLE file = OpenDevice(0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "gamma", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(device_->Written(), "gamma");
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_EQ(device_->Flushes(), 1);
    // INVALID_FILE_SIZE can also be the low half of a real size, so the last error decides whether
    // the call failed. Clearing it first makes sure the error comes from GetFileSize.
    SetLastError(0);
    EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    CloseHandle(file);
}

// Both handles refer to one open file. Closing the first leaves the read pending and the device
// open; closing the second cancels the read, signals its event and calls the device's Close once.
TEST_F(DeviceFiles, ClosingTheLastHandleCancelsWhatIsInFlightAndClosesTheDevice) {
    const HANDLE file = OpenDevice();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &duplicate, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    char buffer[8];
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
    const auto request = device_->OldestRead();

    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(device_->Closes(), 0);
    EXPECT_FALSE(HasOverlappedIoCompleted(&overlapped));
    EXPECT_TRUE(CloseHandle(duplicate));
    EXPECT_EQ(device_->Closes(), 1);
    EXPECT_EQ(device_->Cancels(), 1);
    EXPECT_TRUE(HasOverlappedIoCompleted(&overlapped));
    EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(request->IsFinished());
    // The request outlives the file through the shared pointer taken earlier, and a device that
    // answers after the close is turned down with false.
    EXPECT_FALSE(request->Complete(ERROR_SUCCESS, 8));
}

TEST_F(DeviceFiles, CompletionsRacingWithCancelsFinishEachRequestOnce) {
    // The device finishes reads on its own thread while the caller cancels them; each read
    // ends exactly once, either with its data or aborted.
    const HANDLE file = OpenDevice();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    constexpr int kReads = 200;
    std::atomic<bool> done{false};
    std::thread device([&] {
        // Spins without pause, so completions land at varying points around ReadFile and CancelIo.
        // FinishRead merely returns false while the queue is empty or when the cancel won.
        while (!done)
            device_->FinishRead("data");
    });
    int finished = 0;
    int aborted = 0;
    for (int i = 0; i < kReads; ++i) {
        OVERLAPPED overlapped{};
        char buffer[8];
        // The device may even finish the read before ReadFile returns.
        if (!ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped)) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        }
        // The result is not checked, since the device may have finished the read already. Either
        // way the next call decides which side won.
        CancelIo(file);
        DWORD read = 0;
        // Waiting with TRUE ensures that the read is over before overlapped and buffer, both local
        // to this pass of the loop, go out of scope.
        if (GetOverlappedResult(file, &overlapped, &read, TRUE)) {
            EXPECT_EQ(std::string(buffer, read), "data");
            ++finished;
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
            ++aborted;
        }
    }
    // Set after the last read has ended, so the device thread competes for each of the 200 reads
    // and then leaves its loop to be joined.
    done = true;
    device.join();
    EXPECT_EQ(finished + aborted, kReads);
    CloseHandle(file);
}

}  // namespace
