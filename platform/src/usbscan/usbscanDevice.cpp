// The still-image USB kernel driver stand-in: "\\.\usbscan<N>" opens the device on port N
// (plugged into this process, else shared by a device server). Device control requests carry
// vendor control transfers, reads and writes carry bulk data. A control transfer that the
// model answers at once, and a bulk transfer that the model ends at once (BulkInAtOnce,
// BulkOutAtOnce), run on the caller's thread; every other request runs on a thread of
// the device (one that an earlier request left idle, else a new one), so that an overlapped
// caller gets ERROR_IO_PENDING at once and can cancel a transfer that the device never
// finishes. A bulk read lends the caller's buffer to the device: no copy in between.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "files/PendingRequest.h"
#include "kernel/WaitEngine.h"
#include "tovex/devices.h"
#include "usbscan.h"
#include "base/ByteFields.h"
#include "usbscan/usbscanPorts.h"
#include "usbscan/usbscanWire.h"
#include "winerror.h"

namespace tovex::platform::usbscan {
namespace {

constexpr std::string_view kPrefix = "usbscan";
// The most one bulk transfer of a read moves on the caller's thread when the device cannot end
// the whole read at once: 128 packets of a high-speed link (1,024 of a full-speed one), so the
// device sends the same packets as for one transfer of the whole read.
constexpr std::size_t kAtOnceTransferBytes = 64 * 1024;

DWORD ErrorOf(UsbTransferResult result) {
    switch (result) {
        case UsbTransferResult::Completed:
            return ERROR_SUCCESS;
        case UsbTransferResult::Stalled:
            return ERROR_GEN_FAILURE;
        case UsbTransferResult::Cancelled:
            return ERROR_OPERATION_ABORTED;
        case UsbTransferResult::Disconnected:
            return ERROR_DEVICE_NOT_CONNECTED;
    }
    return ERROR_GEN_FAILURE;
}

// The port number of a device name "usbscan<N>": one to three decimal digits, below the port
// count; anything else names no device.
std::optional<unsigned> PortOf(std::string_view name) {
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 3)
        return std::nullopt;
    unsigned port = 0;
    for (char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port >= kUsbPortCount)
        return std::nullopt;
    return port;
}

class UsbScanDevice final : public FileObject {
public:
    explicit UsbScanDevice(UsbConnection connection) : connection_(std::move(connection)) {}

    ~UsbScanDevice() override { StopWorkers(); }

    void Read(const std::shared_ptr<IoRequest>& request) override {
        if (auto pending = std::dynamic_pointer_cast<PendingRequest>(request)) {
            if (ReadAtOnce(*pending))
                return;
            // The device fills the caller's buffer itself, lent to it under the request's
            // guard: a cancel (CancelIo, a time-out's cancel, the handle closed) tells the
            // device first and then waits for that guard before it finishes the request, so
            // the buffer is never written once the request counts as finished.
            Run(request, /*lendsBuffer=*/true,
                [this, pending](const UsbCancellation& cancellation) {
                    pending->CompleteInPlace([&](std::span<BYTE> buffer, DWORD& error) -> DWORD {
                        std::size_t moved = 0;
                        const UsbTransferResult result =
                            connection_.device->BulkIn(buffer, moved, cancellation);
                        error = Error(result);
                        if (result != UsbTransferResult::Completed)
                            return 0;
                        return static_cast<DWORD>(std::min(moved, buffer.size()));
                    });
                });
            return;
        }
        const std::size_t length = request->OutputLength();
        Run(request, [this, request, length](const UsbCancellation& cancellation) {
            std::vector<std::uint8_t> buffer(length);
            std::size_t moved = 0;
            const UsbTransferResult result =
                connection_.device->BulkIn(buffer, moved, cancellation);
            buffer.resize(result == UsbTransferResult::Completed ? moved : 0);
            request->CompleteWithData(Error(result), buffer);
        });
    }

    void Write(const std::shared_ptr<IoRequest>& request, std::span<const BYTE> data) override {
        if (WriteAtOnce(*request, data))
            return;
        std::vector<std::uint8_t> copy;
        try {
            copy.assign(data.begin(), data.end());
        } catch (...) {
            request->Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
            return;
        }
        Run(request, [this, request, copy = std::move(copy)](const UsbCancellation& cancellation) {
            std::size_t moved = 0;
            const UsbTransferResult result = connection_.device->BulkOut(copy, moved, cancellation);
            request->Complete(Error(result), static_cast<DWORD>(moved));
        });
    }

    void DeviceControl(const std::shared_ptr<IoRequest>& request, DWORD controlCode,
                       std::span<const BYTE> input) override {
        switch (controlCode) {
            case IOCTL_GET_DEVICE_DESCRIPTOR:
                GetDescriptor(request);
                break;
            case IOCTL_READ_REGISTERS:
            case IOCTL_WRITE_REGISTERS:
                RegisterTransfer(request, controlCode == IOCTL_READ_REGISTERS, input);
                break;
            case IOCTL_WAIT_ON_DEVICE_EVENT:
                // The scanner has no interrupt pipe: the wait ends only when it is cancelled.
                Run(request, [request](const UsbCancellation& cancellation) {
                    while (!cancellation.WaitFor(60000)) {
                    }
                    request->Complete(ERROR_OPERATION_ABORTED, 0);
                });
                break;
            default:
                request->Complete(ERROR_INVALID_FUNCTION, 0);
                break;
        }
    }

    void Cancel(IoRequest& request) override {
        Worker* lender = nullptr;
        std::uint64_t transfer = 0;
        {
            std::lock_guard lock(lock_);
            for (Worker& worker : workers_) {
                if (worker.busy && worker.request == &request) {
                    worker.cancellation.Cancel();
                    if (worker.lendsBuffer) {
                        lender = &worker;
                        transfer = worker.assigned;
                        worker.awaited.store(std::max(worker.awaited.load(), transfer));
                    }
                }
            }
        }
        // A read that writes into the caller's buffer ends as the device left it, not as the
        // canceller would end it: the cancel returns once the device has let go of the buffer
        // and the worker has finished the request (its OVERLAPPED, event and handle told), as
        // it returns for the requests the canceller ends itself. The worker outlives the
        // wait: only Close ends workers, and nothing is called after it.
        if (lender != nullptr) {
            KernelObject* const ended[] = {lender->transferEnded.get()};
            WaitForObjects(ended, false, INFINITE);
        }
    }

    DWORD Flush() override { return ERROR_SUCCESS; }  // the kernel driver keeps no buffers

    void Close() override {
        {
            std::lock_guard lock(lock_);
            for (Worker& worker : workers_) {
                if (worker.busy)
                    worker.cancellation.Cancel();
            }
        }
        StopWorkers();
    }

private:
    using Transfer = std::function<void(const UsbCancellation&)>;

    // A thread that does one transfer after another. It stays for the next request once its
    // transfer has ended, resting in the wait engine (so the auto-advancing clock knows it
    // cannot run) until a request or the end of the device wakes it.
    struct Worker {
        // Guarded by lock_.
        IoRequest* request = nullptr;
        UsbCancellation cancellation;
        Transfer transfer;
        bool busy = false;
        bool lendsBuffer = false;  // a bulk read writing into the caller's buffer
        bool ending = false;
        std::thread thread;
        std::uint64_t assigned = 0;  // transfers given to the worker so far
        // Set (under lock_) when a transfer or the end is waiting for the worker; read by
        // `woken` under KernelLock().
        std::atomic<bool> called{false};
        std::shared_ptr<ConditionObject> woken =
            std::make_shared<ConditionObject>([this] { return called.load(); });
        // Transfers that have ended, and the one a cancel waits for: `transferEnded` is
        // signalled once that one has ended.
        std::atomic<std::uint64_t> ended{0};
        std::atomic<std::uint64_t> awaited{0};
        std::shared_ptr<ConditionObject> transferEnded =
            std::make_shared<ConditionObject>([this] { return ended.load() >= awaited.load(); });
    };

    // The caller's error for a transfer's end; a device pulled out meanwhile is gone for good.
    DWORD Error(UsbTransferResult result) const {
        if (!connection_.session->IsPlugged())
            return ERROR_DEVICE_NOT_CONNECTED;
        return ErrorOf(result);
    }

    void GetDescriptor(const std::shared_ptr<IoRequest>& request) {
        if (request->OutputLength() < sizeof(DEVICE_DESCRIPTOR)) {
            request->Complete(ERROR_INSUFFICIENT_BUFFER, 0);
            return;
        }
        Run(request, [this, request](const UsbCancellation&) {
            const std::optional<UsbDeviceIdentity> identity = connection_.device->Identity();
            if (!identity || !connection_.session->IsPlugged()) {
                request->Complete(identity ? ERROR_DEVICE_NOT_CONNECTED : ERROR_GEN_FAILURE, 0);
                return;
            }
            BYTE bytes[8];
            base::WriteLittle16(bytes, 0, identity->vendorId);
            base::WriteLittle16(bytes, 2, identity->productId);
            base::WriteLittle16(bytes, 4, identity->release);
            base::WriteLittle16(bytes, 6, identity->language);
            request->CompleteWithData(ERROR_SUCCESS, bytes);
        });
    }

    void RegisterTransfer(const std::shared_ptr<IoRequest>& request, bool read,
                          std::span<const BYTE> input) {
        IO_BLOCK block;
        if (input.size() < sizeof(block)) {
            request->Complete(ERROR_INVALID_PARAMETER, 0);
            return;
        }
        std::memcpy(&block, input.data(), sizeof(block));
        const auto value = static_cast<std::uint16_t>(block.uOffset);
        const auto index = static_cast<std::uint16_t>(block.uIndex);
        const bool malformed = block.uOffset > 0xFFFF || block.uIndex > 0xFFFF ||
                               block.uLength > kMaxControlLength ||
                               (read && request->OutputLength() < block.uLength) ||
                               (!read && block.uLength > 0 && block.pbyData == nullptr);
        if (malformed) {
            request->Complete(ERROR_INVALID_PARAMETER, 0);
            return;
        }
        const std::size_t length = block.uLength;
        if (connection_.device->AnswersAtOnce()) {
            // Finished before the call returns: the caller's data is read where it lies and the
            // answer goes through a buffer on the stack, so no request allocates.
            RunAtOnce(request, [&](const UsbCancellation& cancellation) {
                if (read) {
                    std::array<std::uint8_t, kMaxControlLength> answer;
                    const std::span<std::uint8_t> bytes(answer.data(), length);
                    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
                    const UsbTransferResult result =
                        connection_.device->ControlIn(value, index, bytes, cancellation);
                    request->CompleteWithData(Error(result), result == UsbTransferResult::Completed
                                                                 ? bytes
                                                                 : bytes.first(0));
                    return;
                }
                const std::span<const std::uint8_t> data(block.pbyData, length);
                const UsbTransferResult result =
                    connection_.device->ControlOut(value, index, data, cancellation);
                request->Complete(Error(result), result == UsbTransferResult::Completed
                                                     ? static_cast<DWORD>(length)
                                                     : 0);
            });
            return;
        }
        // Any other control transfer goes to a device thread.
        if (read) {
            Run(request,
                [this, request, value, index, length](const UsbCancellation& cancellation) {
                    std::vector<std::uint8_t> answer(length);
                    const UsbTransferResult result =
                        connection_.device->ControlIn(value, index, answer, cancellation);
                    if (result != UsbTransferResult::Completed)
                        answer.clear();
                    request->CompleteWithData(Error(result), answer);
                });
            return;
        }
        // The data lives in the caller's memory only during this call.
        std::vector<std::uint8_t> data(block.pbyData, block.pbyData + block.uLength);
        Run(request, [this, request, value, index,
                      data = std::move(data)](const UsbCancellation& cancellation) {
            const UsbTransferResult result =
                connection_.device->ControlOut(value, index, data, cancellation);
            request->Complete(Error(result), result == UsbTransferResult::Completed
                                                 ? static_cast<DWORD>(data.size())
                                                 : 0);
        });
    }

    // A bulk read that the model ends at once, on the caller's thread and into the caller's
    // buffer under the request's guard (as a device thread would write it), with no token,
    // worker or copy. A read longer than the model ends whole at once goes in transfers of at
    // most kAtOnceTransferBytes while the model ends each at once (ReadInTransfers). False,
    // with nothing done, when the model would have to wait.
    bool ReadAtOnce(PendingRequest& request) {
        if (!connection_.session->IsPlugged())
            return false;  // the device thread's path fails it
        try {
            return request.TryCompleteInPlace(
                [this](std::span<BYTE> buffer, DWORD& error) -> std::optional<DWORD> {
                    std::size_t moved = 0;
                    std::optional<UsbTransferResult> result =
                        connection_.device->BulkInAtOnce(buffer, moved);
                    if (!result && buffer.size() > kAtOnceTransferBytes)
                        result = ReadInTransfers(buffer, moved);
                    if (!result)
                        return std::nullopt;
                    error = Error(*result);
                    if (*result != UsbTransferResult::Completed)
                        return DWORD{0};
                    return static_cast<DWORD>(std::min(moved, buffer.size()));
                });
        } catch (...) {
            request.Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
            return true;
        }
    }

    // A read in transfers of at most kAtOnceTransferBytes, each ended at once by the model,
    // into consecutive parts of `buffer`. The read ends with the first transfer that moves less
    // than it asked (a short packet), a full buffer, or a failed transfer (its result, nothing
    // moved); and once some data has come, with what came when the model has nothing more at
    // once, as one transfer of the whole read ends with what the device has. Nothing, with
    // nothing moved, when the model would have to wait for the first transfer.
    std::optional<UsbTransferResult> ReadInTransfers(std::span<BYTE> buffer, std::size_t& moved) {
        std::size_t taken = 0;
        moved = 0;
        for (;;) {
            const std::span<BYTE> rest = buffer.subspan(taken);
            const std::span<BYTE> piece = rest.first(std::min(rest.size(), kAtOnceTransferBytes));
            std::size_t count = 0;
            const std::optional<UsbTransferResult> result =
                connection_.device->BulkInAtOnce(piece, count);
            if (!result && taken == 0)
                return std::nullopt;
            if (result && *result != UsbTransferResult::Completed)
                return result;
            if (result)
                taken += std::min(count, piece.size());
            if (!result || count < piece.size() || taken == buffer.size()) {
                moved = taken;
                return UsbTransferResult::Completed;
            }
        }
    }

    // A bulk write that the model ends at once, on the caller's thread, from the caller's data
    // where it lies. False, with nothing done, when the model would have to wait.
    bool WriteAtOnce(IoRequest& request, std::span<const BYTE> data) {
        if (!connection_.session->IsPlugged())
            return false;
        std::size_t moved = 0;
        std::optional<UsbTransferResult> result;
        try {
            result = connection_.device->BulkOutAtOnce(data, moved);
        } catch (...) {
            request.Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
            return true;
        }
        if (!result)
            return false;
        request.Complete(Error(*result), static_cast<DWORD>(std::min(moved, data.size())));
        return true;
    }

    // Runs a control transfer that the model answers at once on the caller's thread, followed
    // by the port's plug session: the request is finished when the call returns, so there is
    // nothing to cancel.
    template <class Body>
    void RunAtOnce(const std::shared_ptr<IoRequest>& request, Body&& body) {
        const UsbCancellation& cancellation = atOnce_;
        try {
            if (!connection_.session->Track(cancellation)) {
                request->Complete(ERROR_DEVICE_NOT_CONNECTED, 0);
                return;
            }
        } catch (...) {
            request->Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
            return;
        }
        try {
            body(cancellation);
        } catch (...) {
            request->Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
        }
        connection_.session->Untrack(cancellation);
    }

    // Runs a transfer on a thread of the device (an idle one, else a new one), followed by
    // the port's plug session. No memory for the request's bookkeeping or thread fails the
    // request, never the caller's call.
    template <class Body>
    void Run(const std::shared_ptr<IoRequest>& request, Body body) {
        Run(request, false, std::move(body));
    }
    template <class Body>
    void Run(const std::shared_ptr<IoRequest>& request, bool lendsBuffer, Body body) {
        try {
            Start(request, lendsBuffer, Transfer(std::move(body)));
        } catch (...) {
            request->Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
        }
    }

    void Start(const std::shared_ptr<IoRequest>& request, bool lendsBuffer, Transfer transfer) {
        std::unique_lock lock(lock_);
        Worker* worker = nullptr;
        for (Worker& candidate : workers_) {
            if (!candidate.busy && !candidate.ending) {
                worker = &candidate;
                break;
            }
        }
        const bool fresh = worker == nullptr;
        if (fresh)
            worker = &workers_.emplace_back();
        // A worker keeps its token from one transfer to the next: only a cancelled one is
        // replaced. Nothing cancels a token once its transfer has ended (a cancel picks the
        // busy worker of its request, and an unplug fails every later transfer anyway).
        if (!fresh && worker->cancellation.IsCancelled())
            worker->cancellation = UsbCancellation();
        const UsbCancellation cancellation = worker->cancellation;  // a copy shares the token
        bool tracked = false;
        try {
            tracked = connection_.session->Track(cancellation);
        } catch (...) {
            if (fresh)
                workers_.pop_back();
            throw;
        }
        if (!tracked) {
            if (fresh)
                workers_.pop_back();
            lock.unlock();
            request->Complete(ERROR_DEVICE_NOT_CONNECTED, 0);
            return;
        }
        worker->request = request.get();
        worker->transfer = std::move(transfer);
        worker->lendsBuffer = lendsBuffer;
        worker->busy = true;
        ++worker->assigned;
        worker->called.store(true);
        if (!fresh) {
            lock.unlock();
            // The worker counts as running from this wake on, as the caller who would
            // otherwise do the work itself.
            DeferredWakes wakes;
            std::lock_guard kernel(KernelLock());
            worker->woken->WakeWaiters(wakes);
            return;
        }
        // A new worker counts as running from now on.
        CountStartingThread();
        try {
            worker->thread = std::thread([this, worker] { Serve(*worker); });
        } catch (...) {
            UncountStartingThread();
            workers_.pop_back();
            lock.unlock();
            connection_.session->Untrack(cancellation);
            throw;
        }
    }

    // The body of a worker thread.
    void Serve(Worker& worker) {
        AdoptCountedThread();
        KernelObject* const woken[] = {worker.woken.get()};
        for (;;) {
            WaitForObjects(woken, false, INFINITE);
            Transfer transfer;  // holds the request until the transfer has ended
            UsbCancellation cancellation;
            IoRequest* request = nullptr;
            {
                std::lock_guard lock(lock_);
                worker.called.store(false);
                if (!worker.busy) {
                    if (worker.ending)
                        return;
                    continue;
                }
                transfer = std::move(worker.transfer);
                worker.transfer = nullptr;
                cancellation = worker.cancellation;
                request = worker.request;
            }
            try {
                transfer(cancellation);
            } catch (...) {
                // No memory for the transfer's data: the request fails, the thread goes on.
                request->Complete(ERROR_NOT_ENOUGH_MEMORY, 0);
            }
            connection_.session->Untrack(cancellation);
            transfer = nullptr;
            {
                std::lock_guard done(lock_);
                worker.busy = false;
                worker.request = nullptr;
                worker.lendsBuffer = false;
                worker.ended.fetch_add(1);
                if (worker.ending)
                    break;
            }
            DeferredWakes wakes;
            std::lock_guard kernel(KernelLock());
            worker.transferEnded->WakeWaiters(wakes);
        }
        DeferredWakes wakes;
        std::lock_guard kernel(KernelLock());
        worker.transferEnded->WakeWaiters(wakes);
    }

    // Ends every worker (each after its transfer) and waits for them.
    void StopWorkers() {
        std::list<Worker> workers;
        {
            std::lock_guard lock(lock_);
            for (Worker& worker : workers_) {
                worker.ending = true;
                worker.called.store(true);
            }
            workers.splice(workers.end(), workers_);
        }
        {
            DeferredWakes wakes;
            std::lock_guard kernel(KernelLock());
            for (Worker& worker : workers)
                worker.woken->WakeWaiters(wakes);
        }
        for (Worker& worker : workers) {
            if (worker.thread.joinable())
                worker.thread.join();
        }
    }

    UsbConnection connection_;
    // The token of every transfer run on the caller's thread: only an unplug cancels it, and
    // an unplug ends the handle's transfers for good, so one token serves them all.
    const UsbCancellation atOnce_;
    std::mutex lock_;
    std::list<Worker> workers_;
};

std::shared_ptr<FileObject> OpenUsbScan(const DeviceOpenRequest& request, DWORD& error) {
    std::string lower(request.name);
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::optional<unsigned> port = PortOf(lower);
    std::optional<UsbConnection> connection;
    if (port) {
        connection = ConnectLocalPort(*port);
        if (!connection)
            connection = ConnectSharedPort(*port);
    }
    if (!connection) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return std::make_shared<UsbScanDevice>(std::move(*connection));
}

// The kernel driver is there from the start, as it is on Windows.
const bool kRegistered = [] {
    RegisterDeviceOpener(std::string(kPrefix), OpenUsbScan);
    return true;
}();

}  // namespace
}  // namespace tovex::platform::usbscan
