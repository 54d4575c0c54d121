// The device server: offers one USB device model to every process of the user through a
// socket in the runtime folder. Each connection carries one transfer, served by a worker
// thread that is kept for the next (a worker that is sending a short answer takes the next
// connection after it, so a host's transfers one after another need one worker, not one more
// each time a connection comes before the worker that answered the last has closed it); a few
// idle workers are kept, and one more ends, so that a moment of many transfers at once leaves
// no threads behind. A connection that closes before its answer cancels the transfer, and
// stopping the server fails every transfer under way as a device pulled out would.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <random>
#include <thread>

#include "errhandlingapi.h"
#include "base/ByteFields.h"
#include "usbscan/usbscanNotice.h"
#include "usbscan/usbscanPorts.h"
#include "usbscan/usbscanWire.h"
#include "winerror.h"

namespace tovex::platform {
namespace usbscan {
namespace {

std::uint64_t NewInstanceNumber() {
    std::random_device random;
    const std::uint64_t high = random();
    return (high << 32) ^ random() ^ static_cast<std::uint64_t>(getpid());
}

bool FillSocketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// True when a live server answers on the socket.
bool SomeoneListens(const sockaddr_un& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool listening =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return listening;
}

class SocketDeviceServer final : public UsbDeviceServer {
public:
    SocketDeviceServer(unsigned port, std::shared_ptr<UsbDevice> device, int listenFd,
                       std::filesystem::path socketPath)
        : port_(port),
          device_(std::move(device)),
          instance_(NewInstanceNumber()),
          listenFd_(listenFd),
          stopFd_(eventfd(0, EFD_CLOEXEC)),
          socketPath_(std::move(socketPath)) {
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    }

    ~SocketDeviceServer() override {
        {
            std::lock_guard lock(lock_);
            stopping_ = true;
            for (Worker& worker : workers_) {
                if (worker.fd >= 0) {
                    worker.cancellation.Cancel();
                    shutdown(worker.fd, SHUT_RDWR);  // wakes a thread blocked on it
                }
                if (worker.next >= 0)
                    shutdown(worker.next, SHUT_RDWR);  // served cancelled, it ends at once
                worker.wake.notify_one();
            }
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof(one));
        acceptThread_.join();
        // No connection comes after the accept loop; an idle worker sees stopping_ and ends,
        // a busy one after its answer.
        for (Worker& worker : workers_)
            worker.thread.join();
        close(listenFd_);
        close(stopFd_);
        std::error_code ignored;
        std::filesystem::remove(socketPath_, ignored);
        AnnounceDeviceChange();
    }

    unsigned Port() const override { return port_; }

private:
    // A thread that serves one connection after another: a host makes thousands of transfers
    // a page, one connection each, and a thread started for each of them cost more than the
    // transfer itself.
    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        // The transfer it serves, under lock_: the connection (-1 while idle, closed by the
        // worker when its answer is sent) and that transfer's cancellation.
        int fd = -1;
        UsbCancellation cancellation;
        // Under lock_: set by the worker while it sends a short answer (one the socket takes
        // without waiting for its peer), when the accept thread may give it the next connection
        // (`next`, -1 for none), which the worker serves once it has closed the one before.
        bool answering = false;
        int next = -1;
        // Under lock_: set by the worker as it ends, one idle worker too many; the accept thread
        // joins it at the next connection (the server's end, if none comes).
        bool ended = false;
    };

    // The idle workers kept for the next transfers: a host's thread that reads the image and
    // one that polls the keys, and one to spare.
    static constexpr std::size_t kIdleWorkersKept = 3;

    // An answer this long goes into the connection's socket without waiting for the peer to
    // read (a local socket takes far more), so a connection queued behind it waits for no one.
    static constexpr std::size_t kShortAnswerBytes = kWireAnswerHeader + 64 * 1024;

    void AcceptLoop() {
        for (;;) {
            pollfd watched[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (poll(watched, 2, -1) < 0 && errno != EINTR)
                return;
            if (watched[1].revents != 0)
                return;
            if ((watched[0].revents & POLLIN) == 0)
                continue;
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            StartConnection(fd);
        }
    }

    // Hands the connection to an idle worker, else to one sending a short answer (after it),
    // else to a new one while fewer than the limit serve; beyond it the peer is closed at once.
    void StartConnection(int fd) {
        std::lock_guard lock(lock_);
        // An ended worker has let go of the lock for good: only its thread's end is left.
        for (auto worker = workers_.begin(); worker != workers_.end();) {
            if (!worker->ended) {
                ++worker;
                continue;
            }
            worker->thread.join();
            worker = workers_.erase(worker);
        }
        Worker* chosen = nullptr;
        for (Worker& worker : workers_) {
            if (worker.fd < 0) {
                chosen = &worker;
                break;
            }
        }
        if (chosen == nullptr) {
            for (Worker& worker : workers_) {
                if (worker.answering && worker.next < 0) {
                    worker.next = fd;
                    if (stopping_)
                        shutdown(fd, SHUT_RDWR);
                    return;
                }
            }
        }
        if (chosen == nullptr && workers_.size() >= kUsbServerConnectionLimit) {
            close(fd);
            return;
        }
        const bool started = chosen != nullptr;
        if (!started)
            chosen = &workers_.emplace_back();
        chosen->fd = fd;
        chosen->cancellation = UsbCancellation();
        if (stopping_) {
            chosen->cancellation.Cancel();
            shutdown(fd, SHUT_RDWR);
        }
        if (started) {
            chosen->wake.notify_one();
        } else {
            chosen->thread = std::thread([this, chosen] { Work(*chosen); });
        }
    }

    void Work(Worker& worker) {
        std::unique_lock lock(lock_);
        for (;;) {
            worker.wake.wait(lock, [&] { return stopping_ || worker.fd >= 0; });
            if (worker.fd < 0)
                return;  // stopping, and idle
            const int fd = worker.fd;
            const UsbCancellation cancellation = worker.cancellation;
            lock.unlock();
            const std::optional<std::vector<std::uint8_t>> answer = Serve(fd, cancellation);
            if (answer) {
                // Marked before the peer can have its answer, and so before it can connect
                // again for its next transfer.
                const bool queueBehind = answer->size() <= kShortAnswerBytes;
                if (queueBehind) {
                    lock.lock();
                    worker.answering = true;
                    lock.unlock();
                }
                SendAll(fd, *answer);
            }
            lock.lock();
            close(fd);
            worker.answering = false;
            worker.fd = worker.next;
            worker.next = -1;
            if (worker.fd >= 0) {
                worker.cancellation = UsbCancellation();
                if (stopping_)
                    worker.cancellation.Cancel();
            } else if (!stopping_ && IdleWorkers() > kIdleWorkersKept) {
                worker.ended = true;
                return;
            }
        }
    }

    // Under lock_.
    std::size_t IdleWorkers() const {
        return static_cast<std::size_t>(
            std::count_if(workers_.begin(), workers_.end(),
                          [](const Worker& worker) { return worker.fd < 0 && !worker.ended; }));
    }

    // The answer to the transfer the connection carries, encoded; nothing when the request
    // does not come whole.
    std::optional<std::vector<std::uint8_t>> Serve(int fd, const UsbCancellation& cancellation) {
        std::uint8_t header[kWireRequestHeader];
        if (!ReceiveAll(fd, header))
            return std::nullopt;
        std::optional<WireRequest> request = DecodeRequestHeader(header);
        if (!request)
            return std::nullopt;
        if (IsOutKind(request->kind)) {
            // The payload grows with what arrives, a step at a time, so that a header alone
            // never makes the server hold the whole announced length.
            constexpr std::size_t kReceiveStep = std::size_t{1} << 20;
            request->payload.clear();
            while (request->payload.size() < request->length) {
                const std::size_t received = request->payload.size();
                const std::size_t step = std::min(kReceiveStep, request->length - received);
                request->payload.resize(received + step);
                if (!ReceiveAll(fd, std::span(request->payload).subspan(received)))
                    return std::nullopt;
            }
        }
        std::optional<WireAnswer> answer = ExecuteAtOnce(*request, cancellation);
        if (!answer)
            answer = ExecuteWatched(fd, *request, cancellation);
        if (IsStopping())
            answer = WireAnswer{UsbTransferResult::Disconnected, {}, 0};
        return EncodeAnswer(*answer);
    }

    // A transfer the model ends without waiting runs here, on the worker's thread: nothing
    // can keep it from its answer, so there is no hang-up to watch for. Nothing when the model
    // may wait (then it has taken nothing of the transfer).
    std::optional<WireAnswer> ExecuteAtOnce(const WireRequest& request,
                                            const UsbCancellation& cancellation) {
        switch (request.kind) {
            case WireKind::Hello:
                return Execute(request, cancellation);
            case WireKind::Identity:
            case WireKind::ControlIn:
            case WireKind::ControlOut:
                if (!device_->AnswersAtOnce())
                    return std::nullopt;
                return Execute(request, cancellation);
            case WireKind::BulkIn:
            case WireKind::BulkOut:
                break;
        }
        WireAnswer answer;
        if (request.instance != instance_) {
            answer.result = UsbTransferResult::Disconnected;  // opened on an earlier plug-in
            return answer;
        }
        std::size_t moved = 0;
        if (request.kind == WireKind::BulkIn) {
            answer.payload.resize(request.length);
            const std::optional<UsbTransferResult> result =
                device_->BulkInAtOnce(answer.payload, moved);
            if (!result)
                return std::nullopt;
            answer.result = *result;
            answer.payload.resize(answer.result == UsbTransferResult::Completed ? moved : 0);
            return answer;
        }
        const std::optional<UsbTransferResult> result =
            device_->BulkOutAtOnce(request.payload, moved);
        if (!result)
            return std::nullopt;
        answer.result = *result;
        answer.moved = static_cast<std::uint32_t>(moved);
        return answer;
    }

    // Runs the transfer while watching the connection: when the client goes away the
    // transfer is cancelled.
    WireAnswer ExecuteWatched(int fd, const WireRequest& request,
                              const UsbCancellation& cancellation) {
        const int doneFd = eventfd(0, EFD_CLOEXEC);
        WireAnswer answer;
        std::thread worker([&] {
            answer = Execute(request, cancellation);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(doneFd, &one, sizeof(one));
        });
        for (;;) {
            pollfd watched[2] = {{doneFd, POLLIN, 0}, {fd, POLLIN | POLLRDHUP, 0}};
            if (poll(watched, 2, -1) < 0 && errno != EINTR)
                break;
            if (watched[0].revents != 0)
                break;
            if (watched[1].revents != 0) {
                cancellation.Cancel();  // the client hung up: nobody waits any more
                break;
            }
        }
        worker.join();
        close(doneFd);
        return answer;
    }

    bool IsStopping() {
        std::lock_guard lock(lock_);
        return stopping_;
    }

    WireAnswer Execute(const WireRequest& request, const UsbCancellation& cancellation) {
        WireAnswer answer;
        if (request.kind != WireKind::Hello && request.instance != instance_) {
            answer.result = UsbTransferResult::Disconnected;  // opened on an earlier plug-in
            return answer;
        }
        switch (request.kind) {
            case WireKind::Hello:
                answer.result = UsbTransferResult::Completed;
                answer.payload.resize(8);
                base::WriteLittle64(answer.payload, 0, instance_);
                break;
            case WireKind::Identity:
                answer.result = IdentityAnswer(answer.payload);
                break;
            case WireKind::ControlIn:
                answer.payload.resize(request.length);
                answer.result =
                    device_->ControlIn(request.value, request.index, answer.payload, cancellation);
                if (answer.result != UsbTransferResult::Completed)
                    answer.payload.clear();
                break;
            case WireKind::ControlOut:
                answer.result = device_->ControlOut(request.value, request.index, request.payload,
                                                    cancellation);
                answer.moved = request.length;
                break;
            case WireKind::BulkIn: {
                answer.payload.resize(request.length);
                std::size_t moved = 0;
                answer.result = device_->BulkIn(answer.payload, moved, cancellation);
                answer.payload.resize(answer.result == UsbTransferResult::Completed ? moved : 0);
                break;
            }
            case WireKind::BulkOut: {
                std::size_t moved = 0;
                answer.result = device_->BulkOut(request.payload, moved, cancellation);
                answer.moved = static_cast<std::uint32_t>(moved);
                break;
            }
        }
        return answer;
    }

    UsbTransferResult IdentityAnswer(std::vector<std::uint8_t>& payload) {
        const std::optional<UsbDeviceIdentity> identity = device_->Identity();
        if (!identity)
            return UsbTransferResult::Stalled;
        payload.resize(8);
        base::WriteLittle16(payload, 0, identity->vendorId);
        base::WriteLittle16(payload, 2, identity->productId);
        base::WriteLittle16(payload, 4, identity->release);
        base::WriteLittle16(payload, 6, identity->language);
        return UsbTransferResult::Completed;
    }

    const unsigned port_;
    const std::shared_ptr<UsbDevice> device_;
    const std::uint64_t instance_;
    const int listenFd_;
    const int stopFd_;
    const std::filesystem::path socketPath_;
    std::thread acceptThread_;
    std::mutex lock_;
    bool stopping_ = false;      // under lock_
    std::list<Worker> workers_;  // under lock_; a worker stays until the server stops
};

}  // namespace
}  // namespace usbscan

UsbDeviceServer::~UsbDeviceServer() = default;

std::unique_ptr<UsbDeviceServer> UsbDeviceServer::Start(unsigned port,
                                                        std::shared_ptr<UsbDevice> device) {
    if (port >= kUsbPortCount || !device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::filesystem::path path = usbscan::SharedPortSocket(port);
    sockaddr_un address;
    if (!usbscan::FillSocketAddress(path, address)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    if (usbscan::SomeoneListens(address)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    unlink(address.sun_path);  // left behind by a server that died
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 64) != 0) {
        const bool taken = errno == EADDRINUSE;
        close(fd);
        SetLastError(taken ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto server = std::make_unique<usbscan::SocketDeviceServer>(port, std::move(device), fd, path);
    usbscan::AnnounceDeviceChange();
    return server;
}

}  // namespace tovex::platform
