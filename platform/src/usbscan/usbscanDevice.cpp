// The still-image USB kernel driver stand-in: "\\.\usbscan<N>" opens the device on port N
// (plugged into this process, else shared by a device server). Device control requests carry
// vendor control transfers, reads and writes carry bulk data. Every request runs on a
// thread of its own, so that an overlapped caller gets ERROR_IO_PENDING at once and can
// cancel a transfer that the device never finishes.
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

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

    ~UsbScanDevice() override { JoinAll(); }

    void Read(const std::shared_ptr<IoRequest>& request) override {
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
        std::vector<std::uint8_t> copy(data.begin(), data.end());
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
        std::lock_guard lock(lock_);
        for (Worker& worker : workers_) {
            if (worker.request == &request)
                worker.cancellation.Cancel();
        }
    }

    DWORD Flush() override { return ERROR_SUCCESS; }  // the kernel driver keeps no buffers

    void Close() override {
        {
            std::lock_guard lock(lock_);
            for (Worker& worker : workers_)
                worker.cancellation.Cancel();
        }
        JoinAll();
    }

private:
    struct Worker {
        IoRequest* request = nullptr;
        UsbCancellation cancellation;
        std::thread thread;
        bool finished = false;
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
        if (read) {
            const std::size_t length = block.uLength;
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

    // Runs a transfer on its own thread, followed by the port's plug session.
    template <class Transfer>
    void Run(const std::shared_ptr<IoRequest>& request, Transfer transfer) {
        std::lock_guard lock(lock_);
        ReapFinished();
        workers_.emplace_back();
        Worker& worker = workers_.back();
        worker.request = request.get();
        const UsbCancellation cancellation = worker.cancellation;
        if (!connection_.session->Track(cancellation)) {
            worker.finished = true;
            request->Complete(ERROR_DEVICE_NOT_CONNECTED, 0);
            return;
        }
        // The worker does the caller's transfer: the auto-advancing clock counts it as running
        // from now on, as it counts the caller who would otherwise do the work itself.
        CountStartingThread();
        try {
            worker.thread =
                std::thread([this, &worker, cancellation, transfer = std::move(transfer)] {
                    AdoptCountedThread();
                    transfer(cancellation);
                    connection_.session->Untrack(cancellation);
                    std::lock_guard done(lock_);
                    worker.finished = true;
                    worker.request = nullptr;
                });
        } catch (...) {
            UncountStartingThread();
            throw;
        }
    }

    // Called with lock_ held.
    void ReapFinished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->finished) {
                if (it->thread.joinable())
                    it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void JoinAll() {
        std::list<Worker> workers;
        {
            std::lock_guard lock(lock_);
            workers.splice(workers.end(), workers_);
        }
        for (Worker& worker : workers) {
            if (worker.thread.joinable())
                worker.thread.join();
        }
    }

    UsbConnection connection_;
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
