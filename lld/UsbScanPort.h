// The low-level driver's only road to the scanner: the device opened through the still-image
// USB kernel driver, vendor register requests that become control transfers, and bulk data
// in both directions with overlapped I/O and time-outs.
//
// Every transfer of every instance in every process passes the named semaphore "EppSema", so
// that transfers never interleave. No transfer waits without a bound while it holds the
// semaphore: a control transfer that does not finish in time is cancelled, and the semaphore
// itself is waited for with a bound longer than any transfer holds it. A process that dies
// holding it gives its slot back (the stand-in's named semaphores do).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "windows.h"

namespace tovex::lld {

class UsbScanPort {
public:
    // How long each wait may take (milliseconds).
    static constexpr DWORD kDeviceMutexWait = 2000;
    static constexpr DWORD kBulkReadTimeout = 20000;
    static constexpr DWORD kBulkWriteTimeout = 1000;
    // A control transfer that takes longer has failed (the device hangs).
    static constexpr DWORD kControlTimeout = 5000;
    // Longer than any transfer holds the semaphore, so that a wait for it only times out when
    // something is badly wrong with its holder.
    static constexpr DWORD kSemaphoreWait = 30000;
    // Device paths from outside longer than this are refused.
    static constexpr std::size_t kMaxDevicePath = MAX_PATH - 1;

    UsbScanPort();
    virtual ~UsbScanPort();
    UsbScanPort(const UsbScanPort&) = delete;
    UsbScanPort& operator=(const UsbScanPort&) = delete;

    // Opens the device at `devicePath` (a NUL-terminated text of at most kMaxDevicePath
    // characters), serialised with other openers of the same device by its device mutex.
    bool Open(const char* devicePath);
    void Close();
    bool IsOpen() const { return device_ != INVALID_HANDLE_VALUE; }

    // One vendor control transfer: `value` and `index` go into the request's fields.
    bool ReadRegisters(std::uint16_t value, std::uint32_t length, std::uint8_t* data,
                       std::uint16_t index);
    bool WriteRegisters(std::uint16_t value, std::uint32_t length, const std::uint8_t* data,
                        std::uint16_t index);

    // Synchronous bulk transfers; `length` becomes the bytes moved.
    bool BulkRead(std::uint8_t* buffer, std::uint32_t& length);
    bool BulkWrite(const std::uint8_t* buffer, std::uint32_t& length);

    // The asynchronous bulk read of the image stream. `buffer` must stay valid until a poll
    // reports the end (bytes or -1), or the port closes.
    bool StartAsyncRead(std::uint8_t* buffer, std::uint32_t length);
    // Bytes transferred once finished, 0 while still pending within `timeoutMs` of the start,
    // -1 after a failure or a time-out (the read is then cancelled).
    std::int32_t PollAsyncRead(DWORD timeoutMs);
    bool AsyncReadPending() const { return asyncRead_.event != nullptr; }
    // Waits (without holding the semaphore) until the read finishes or `timeoutMs` since its
    // start have passed, then answers as PollAsyncRead.
    std::int32_t WaitAsyncRead(DWORD timeoutMs);
    // The wait of WaitAsyncRead alone: nothing is asked of the device and the read stays the
    // caller's to finish, so that a turn (below) taken next covers its answer without waiting.
    void AwaitAsyncRead(DWORD timeoutMs);
    // The same wait for at most `sliceMs`: false when the slice ended with the read still under
    // way and time left, true when there is nothing more to wait for.
    bool AwaitAsyncRead(DWORD timeoutMs, DWORD sliceMs);
    // Cancels a read under way and waits until it has finished, so that nothing writes its
    // buffer afterwards.
    void CancelAsyncRead();

    bool Flush();

    // One turn at the semaphore for a run of this thread's transfers (a run of register
    // reads): they pass it once instead of once each. Other threads' transfers wait for the
    // semaphore as for any transfer. A turn that has lasted kLongestTurn ends before its next
    // transfer (the semaphore goes back, later transfers pass it one by one), so that the
    // others' waits stay far within their bound.
    class Turn {
    public:
        explicit Turn(UsbScanPort& port);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // This thread has the semaphore: this turn took it, or an outer turn of this thread
        // holds it.
        bool Held() const { return taken_ || nested_; }

    private:
        UsbScanPort& port_;
        bool taken_ = false;
        bool nested_ = false;
    };
    static constexpr DWORD kLongestTurn = 1000;

    std::uint16_t VendorId() const { return vendorId_; }
    std::uint16_t ProductId() const { return productId_; }
    std::uint16_t Release() const { return release_; }
    const std::string& DevicePath() const { return devicePath_; }

    // The device mutex's name for a device path: the path without its "\\.\" prefix, in lower
    // case (so that "\\.\Usbscan0" and "\\.\usbscan0" share it), with any further backslash
    // made "_" so that it stays one name. Nothing for a path that leaves no name.
    static std::optional<std::string> DeviceMutexName(std::string_view devicePath);

protected:
    // The events the port's requests share: its transfers' and its asynchronous read's (for
    // tests that signal them out of turn).
    HANDLE TransferEvent() const { return transferEvent_; }
    HANDLE ReadEvent() const { return readEvent_; }

private:
    struct PendingRead {
        OVERLAPPED overlapped{};
        HANDLE event = nullptr;  // the port's read event while a read is under way
        DWORD startTick = 0;
        std::uint32_t length = 0;
    };

    bool TakeDeviceMutex(const std::string& name, HANDLE& mutex) const;
    void ReadDescriptor();
    bool AcquireSemaphore();
    void ReleaseSemaphore();
    bool RegisterRequest(DWORD controlCode, std::uint16_t value, std::uint32_t length,
                         std::uint8_t* data, std::uint16_t index);
    bool BulkTransfer(bool read, std::uint8_t* buffer, std::uint32_t& length, DWORD timeoutMs);
    // Whether an overlapped request has finished, from its own status.
    bool RequestFinished(OVERLAPPED& overlapped) const;
    // Waits for an overlapped request's event until the request has finished (WAIT_OBJECT_0)
    // or `timeoutMs` have passed (WAIT_TIMEOUT); a signal while the request is still under way
    // does not end the wait.
    DWORD AwaitRequest(OVERLAPPED& overlapped, DWORD timeoutMs) const;
    // Waits for an overlapped request; on time-out cancels it and waits until it is finished,
    // so that nothing writes the caller's memory afterwards.
    bool FinishOverlapped(OVERLAPPED& overlapped, DWORD timeoutMs, DWORD* transferred);
    void AbandonAsyncRead();

    std::string devicePath_;
    HANDLE device_ = INVALID_HANDLE_VALUE;
    HANDLE semaphore_ = nullptr;
    HANDLE transferEvent_ = nullptr;  // the port's transfers, one at a time
    HANDLE readEvent_ = nullptr;      // its asynchronous read
    std::uint16_t vendorId_ = 0;
    std::uint16_t productId_ = 0;
    std::uint16_t release_ = 0;
    PendingRead asyncRead_;
    // The thread holding a turn (0: none) and when it last took the semaphore; the start is
    // read and written by the holder only.
    std::atomic<DWORD> turnThread_{0};
    DWORD turnTaken_ = 0;
};

}  // namespace tovex::lld
