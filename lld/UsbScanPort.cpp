// The USB transport over the still-image kernel driver.
#include "UsbScanPort.h"

#include <algorithm>
#include <cstring>

#include "base/ByteFields.h"
#include "usbscan.h"

namespace tovex::lld {
namespace {

constexpr char kSemaphoreName[] = "EppSema";
constexpr std::size_t kDescriptorBytes = 8;

}  // namespace

UsbScanPort::UsbScanPort() {
    semaphore_ = CreateSemaphoreA(nullptr, 1, 1, kSemaphoreName);
    // One event for every transfer of the port (they take turns under the semaphore) and one
    // for its asynchronous read.
    transferEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    readEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

UsbScanPort::~UsbScanPort() {
    Close();
    for (HANDLE* handle : {&semaphore_, &transferEvent_, &readEvent_}) {
        if (*handle != nullptr)
            CloseHandle(*handle);
        *handle = nullptr;
    }
}

std::optional<std::string> UsbScanPort::DeviceMutexName(std::string_view devicePath) {
    if (devicePath.starts_with("\\\\.\\") || devicePath.starts_with("\\\\?\\"))
        devicePath.remove_prefix(4);
    if (devicePath.empty())
        return std::nullopt;
    std::string name;
    name.reserve(devicePath.size());
    for (char c : devicePath) {
        if (c == '\\')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        name.push_back(c);
    }
    return name;
}

bool UsbScanPort::Open(const char* devicePath) {
    if (devicePath == nullptr)
        return false;
    const std::size_t length = strnlen(devicePath, kMaxDevicePath + 1);
    if (length > kMaxDevicePath)
        return false;
    Close();
    devicePath_.assign(devicePath, length);
    const std::optional<std::string> mutexName = DeviceMutexName(devicePath_);
    if (!mutexName)
        return false;

    device_ = CreateFileA(devicePath_.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_SYSTEM,
                          nullptr);
    if (device_ == INVALID_HANDLE_VALUE)
        return false;
    HANDLE mutex = nullptr;
    if (!TakeDeviceMutex(*mutexName, mutex)) {
        CloseHandle(device_);
        device_ = INVALID_HANDLE_VALUE;
        return false;
    }
    ReadDescriptor();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return true;
}

bool UsbScanPort::TakeDeviceMutex(const std::string& name, HANDLE& mutex) const {
    mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return false;
    // An abandoned mutex means an opener died while it opened; the wait still made us its
    // owner, and refusing here would leave it owned by this thread for good.
    const DWORD wait = WaitForSingleObject(mutex, kDeviceMutexWait);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
        return true;
    CloseHandle(mutex);
    mutex = nullptr;
    return false;
}

void UsbScanPort::ReadDescriptor() {
    // A failed request keeps the identifiers as they were; the open still succeeds.
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr)
        return;
    std::uint8_t answer[kDescriptorBytes] = {};
    DWORD returned = 0;
    bool done = DeviceIoControl(device_, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, answer,
                                sizeof(answer), &returned, &overlapped) != FALSE;
    if (done)
        done = GetOverlappedResult(device_, &overlapped, &returned, FALSE) != FALSE;
    else if (GetLastError() == ERROR_IO_PENDING)
        done = FinishOverlapped(overlapped, kControlTimeout, &returned);
    CloseHandle(overlapped.hEvent);
    if (!done || returned < kDescriptorBytes)
        return;
    vendorId_ = base::ReadLittle16(answer, 0);
    productId_ = base::ReadLittle16(answer, 2);
    release_ = base::ReadLittle16(answer, 4);
}

void UsbScanPort::Close() {
    if (AsyncReadPending())
        AbandonAsyncRead();
    if (device_ != INVALID_HANDLE_VALUE)
        CloseHandle(device_);
    device_ = INVALID_HANDLE_VALUE;
}

bool UsbScanPort::AcquireSemaphore() {
    if (semaphore_ == nullptr)
        return false;
    if (turnThread_.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        if (GetTickCount() - turnTaken_ < kLongestTurn)
            return true;
        // A turn that has lasted too long ends here: its transfers from now on pass the
        // semaphore one by one, taking turns with the others'.
        turnThread_.store(0, std::memory_order_relaxed);
        ::ReleaseSemaphore(semaphore_, 1, nullptr);
    }
    const DWORD wait = WaitForSingleObject(semaphore_, kSemaphoreWait);
    return wait == WAIT_OBJECT_0;
}

void UsbScanPort::ReleaseSemaphore() {
    if (turnThread_.load(std::memory_order_relaxed) == GetCurrentThreadId())
        return;  // the turn gives it back at its end
    ::ReleaseSemaphore(semaphore_, 1, nullptr);
}

UsbScanPort::Turn::Turn(UsbScanPort& port) : port_(port) {
    // Nested turns and a port without a semaphore take nothing; the transfers then pass the
    // semaphore one by one, as outside a turn.
    if (port_.semaphore_ == nullptr)
        return;
    if (port_.turnThread_.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        nested_ = true;
        return;
    }
    if (WaitForSingleObject(port_.semaphore_, kSemaphoreWait) != WAIT_OBJECT_0)
        return;
    port_.turnTaken_ = GetTickCount();
    port_.turnThread_.store(GetCurrentThreadId(), std::memory_order_relaxed);
    taken_ = true;
}

UsbScanPort::Turn::~Turn() {
    if (!taken_)
        return;
    // A turn that ended early (it lasted too long) holds nothing any more.
    if (port_.turnThread_.load(std::memory_order_relaxed) != GetCurrentThreadId())
        return;
    port_.turnThread_.store(0, std::memory_order_relaxed);
    ::ReleaseSemaphore(port_.semaphore_, 1, nullptr);
}

bool UsbScanPort::RequestFinished(OVERLAPPED& overlapped) const {
    DWORD moved = 0;
    return GetOverlappedResult(device_, &overlapped, &moved, FALSE) ||
           GetLastError() != ERROR_IO_INCOMPLETE;
}

DWORD UsbScanPort::AwaitRequest(OVERLAPPED& overlapped, DWORD timeoutMs) const {
    // The port's requests share their events, so a late signal of an earlier request can end
    // the wait while this one is still under way: the request's own status decides.
    const DWORD start = GetTickCount();
    DWORD left = timeoutMs;
    for (;;) {
        const DWORD wait = WaitForSingleObject(overlapped.hEvent, left);
        if (wait != WAIT_OBJECT_0 || RequestFinished(overlapped))
            return wait;
        // The request stores its status before it sets the event: after the reset, either the
        // status shows it finished or its signal is still to come.
        ResetEvent(overlapped.hEvent);
        if (RequestFinished(overlapped))
            return WAIT_OBJECT_0;
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs)
            return WAIT_TIMEOUT;
        left = timeoutMs - waited;
    }
}

bool UsbScanPort::FinishOverlapped(OVERLAPPED& overlapped, DWORD timeoutMs, DWORD* transferred) {
    DWORD moved = 0;
    if (AwaitRequest(overlapped, timeoutMs) == WAIT_OBJECT_0) {
        const bool succeeded = GetOverlappedResult(device_, &overlapped, &moved, FALSE) != FALSE;
        if (transferred != nullptr)
            *transferred = moved;
        return succeeded;
    }
    CancelIoEx(device_, &overlapped);
    GetOverlappedResult(device_, &overlapped, &moved, TRUE);
    return false;
}

bool UsbScanPort::RegisterRequest(DWORD controlCode, std::uint16_t value, std::uint32_t length,
                                  std::uint8_t* data, std::uint16_t index) {
    if (!IsOpen() || (data == nullptr && length > 0))
        return false;
    if (!AcquireSemaphore())
        return false;
    bool succeeded = false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = transferEvent_;
    // The request resets the event itself as it starts, as Windows does.
    if (overlapped.hEvent != nullptr) {
        IO_BLOCK block;
        block.uOffset = value;
        block.uLength = length;
        block.pbyData = data;
        block.uIndex = index;
        // Windows' CTL_CODE gives a signed number.
        const bool read = controlCode == static_cast<DWORD>(IOCTL_READ_REGISTERS);
        DWORD returned = 0;
        // A request that returns TRUE has finished and succeeded; only one under way needs the
        // wait.
        if (DeviceIoControl(device_, controlCode, &block, sizeof(block), read ? data : nullptr,
                            read ? length : 0, &returned, &overlapped))
            succeeded = true;
        else if (GetLastError() == ERROR_IO_PENDING)
            succeeded = FinishOverlapped(overlapped, kControlTimeout, &returned);
    }
    ReleaseSemaphore();
    return succeeded;
}

bool UsbScanPort::ReadRegisters(std::uint16_t value, std::uint32_t length, std::uint8_t* data,
                                std::uint16_t index) {
    return RegisterRequest(IOCTL_READ_REGISTERS, value, length, data, index);
}

bool UsbScanPort::WriteRegisters(std::uint16_t value, std::uint32_t length,
                                 const std::uint8_t* data, std::uint16_t index) {
    // The request block has no room for a read-only pointer; the data is only read.
    return RegisterRequest(IOCTL_WRITE_REGISTERS, value, length, const_cast<std::uint8_t*>(data),
                           index);
}

bool UsbScanPort::BulkTransfer(bool read, std::uint8_t* buffer, std::uint32_t& length,
                               DWORD timeoutMs) {
    const std::uint32_t requested = length;
    length = 0;
    if (!IsOpen() || (buffer == nullptr && requested > 0))
        return false;
    if (!AcquireSemaphore())
        return false;
    bool succeeded = false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = transferEvent_;
    if (overlapped.hEvent != nullptr) {
        const BOOL done = read ? ReadFile(device_, buffer, requested, nullptr, &overlapped)
                               : WriteFile(device_, buffer, requested, nullptr, &overlapped);
        DWORD moved = 0;
        if (done)
            succeeded = GetOverlappedResult(device_, &overlapped, &moved, FALSE) != FALSE;
        else if (GetLastError() == ERROR_IO_PENDING)
            succeeded = FinishOverlapped(overlapped, timeoutMs, &moved);
        if (succeeded)
            length = moved;
    }
    ReleaseSemaphore();
    return succeeded;
}

bool UsbScanPort::BulkRead(std::uint8_t* buffer, std::uint32_t& length) {
    return BulkTransfer(true, buffer, length, kBulkReadTimeout);
}

bool UsbScanPort::BulkWrite(const std::uint8_t* buffer, std::uint32_t& length) {
    // WriteFile only reads the buffer.
    return BulkTransfer(false, const_cast<std::uint8_t*>(buffer), length, kBulkWriteTimeout);
}

bool UsbScanPort::StartAsyncRead(std::uint8_t* buffer, std::uint32_t length) {
    // A second read would reuse the OVERLAPPED of the one under way.
    if (!IsOpen() || AsyncReadPending() || buffer == nullptr)
        return false;
    if (!AcquireSemaphore())
        return false;
    asyncRead_ = PendingRead{};
    bool started = false;
    if (readEvent_ != nullptr) {
        asyncRead_.event = readEvent_;
        asyncRead_.overlapped.hEvent = asyncRead_.event;
        asyncRead_.startTick = GetTickCount();
        asyncRead_.length = length;
        started = ReadFile(device_, buffer, length, nullptr, &asyncRead_.overlapped) ||
                  GetLastError() == ERROR_IO_PENDING;
        if (!started) {
            // Refused at once: nothing is under way, so there is nothing to cancel.
            asyncRead_ = PendingRead{};
        }
    }
    ReleaseSemaphore();
    return started;
}

std::int32_t UsbScanPort::PollAsyncRead(DWORD timeoutMs) {
    if (!AsyncReadPending())
        return -1;
    if (!AcquireSemaphore()) {
        AbandonAsyncRead();
        return -1;
    }
    std::int32_t result = -1;
    const DWORD wait = AwaitRequest(asyncRead_.overlapped, 0);
    if (wait == WAIT_OBJECT_0) {
        DWORD moved = 0;
        // A read that finished with an error is a failure, not "still pending".
        if (GetOverlappedResult(device_, &asyncRead_.overlapped, &moved, FALSE))
            result = static_cast<std::int32_t>(std::min<DWORD>(moved, 0x7FFFFFFF));
        asyncRead_ = PendingRead{};
    } else if (wait == WAIT_TIMEOUT && GetTickCount() - asyncRead_.startTick < timeoutMs) {
        result = 0;
    } else {
        AbandonAsyncRead();
    }
    ReleaseSemaphore();
    return result;
}

void UsbScanPort::AwaitAsyncRead(DWORD timeoutMs) {
    if (!AsyncReadPending())
        return;
    const DWORD elapsed = GetTickCount() - asyncRead_.startTick;
    if (elapsed < timeoutMs)
        AwaitRequest(asyncRead_.overlapped, timeoutMs - elapsed);
}

bool UsbScanPort::AwaitAsyncRead(DWORD timeoutMs, DWORD sliceMs) {
    if (!AsyncReadPending())
        return true;
    const DWORD elapsed = GetTickCount() - asyncRead_.startTick;
    if (elapsed >= timeoutMs)
        return true;
    const DWORD left = timeoutMs - elapsed;
    if (left <= sliceMs) {
        AwaitRequest(asyncRead_.overlapped, left);
        return true;
    }
    return AwaitRequest(asyncRead_.overlapped, sliceMs) == WAIT_OBJECT_0;
}

std::int32_t UsbScanPort::WaitAsyncRead(DWORD timeoutMs) {
    if (!AsyncReadPending())
        return -1;
    AwaitAsyncRead(timeoutMs);
    return PollAsyncRead(timeoutMs);
}

void UsbScanPort::CancelAsyncRead() {
    if (AsyncReadPending())
        AbandonAsyncRead();
}

void UsbScanPort::AbandonAsyncRead() {
    DWORD moved = 0;
    CancelIoEx(device_, &asyncRead_.overlapped);
    GetOverlappedResult(device_, &asyncRead_.overlapped, &moved, TRUE);
    asyncRead_ = PendingRead{};
}

bool UsbScanPort::Flush() {
    return IsOpen() && FlushFileBuffers(device_) != FALSE;
}

}  // namespace tovex::lld
