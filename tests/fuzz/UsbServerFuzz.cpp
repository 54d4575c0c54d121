// Fuzz target: the USB device server's socket protocol, as a faulty peer of the same user may
// speak it. Each input is sent on one connection to a server that offers a device answering at
// once; an instance number of 0 in a request header is replaced by the server's own, so that
// requests reach the device. After the input the peer stops writing: the server must answer or
// close within a bounded time, and stay up for the next peer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzMachine.h"
#include "tovex/root.h"
#include "tovex/usbscan.h"

using namespace tovex::platform;

namespace {

class AnsweringDevice final : public UsbDevice {
public:
    std::optional<UsbDeviceIdentity> Identity() override {
        return UsbDeviceIdentity{0x1234, 0x5678, 1};
    }
    UsbTransferResult ControlIn(std::uint16_t, std::uint16_t, std::span<std::uint8_t> data,
                                const UsbCancellation&) override {
        std::fill(data.begin(), data.end(), std::uint8_t{0x5A});
        return UsbTransferResult::Completed;
    }
    UsbTransferResult ControlOut(std::uint16_t, std::uint16_t, std::span<const std::uint8_t>,
                                 const UsbCancellation&) override {
        return UsbTransferResult::Completed;
    }
    UsbTransferResult BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                             const UsbCancellation&) override {
        moved = data.size() / 2 < 4096 ? data.size() / 2 : 4096;
        return UsbTransferResult::Completed;
    }
    UsbTransferResult BulkOut(std::span<const std::uint8_t> data, std::size_t& moved,
                              const UsbCancellation&) override {
        moved = data.size();
        return UsbTransferResult::Completed;
    }
};

constexpr unsigned kPort = 7;
// Longer than libFuzzer's -timeout, which reports a server that keeps a peer waiting as a hang.
constexpr int kPatienceMs = 60000;

int Connect() {
    const std::string path = (RuntimeFolder() / ("usbscan" + std::to_string(kPort))).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        std::abort();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        std::abort();  // the server went away
    return fd;
}

// Sends `request` and reads until the server closes; false when it neither answers nor closes.
bool Exchange(std::span<const std::uint8_t> request, std::vector<std::uint8_t>& answer) {
    const int fd = Connect();
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t count = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;  // the server may refuse a request before its end
        sent += static_cast<std::size_t>(count);
    }
    shutdown(fd, SHUT_WR);
    answer.clear();
    bool closed = false;
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, kPatienceMs);
        if (ready < 0 && errno == EINTR)
            continue;  // libFuzzer's own timer signal
        if (ready <= 0)
            break;
        std::uint8_t buffer[4096];
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            closed = true;
            break;
        }
        answer.insert(answer.end(), buffer, buffer + count);
    }
    close(fd);
    return closed;
}

std::uint64_t ServerInstance() {
    static const std::uint64_t instance = [] {
        std::uint8_t hello[24] = {0x54, 0x55, 0x53, 0x42, 1};
        std::vector<std::uint8_t> answer;
        if (!Exchange(hello, answer) || answer.size() < 16)
            std::abort();
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | answer[8 + static_cast<std::size_t>(i)];
        return value;
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovex::fuzz::Machine();
    static std::unique_ptr<UsbDeviceServer> server =
        UsbDeviceServer::Start(kPort, std::make_shared<AnsweringDevice>());
    if (!server)
        std::abort();
    ServerInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> request(data, data + size);
    if (request.size() >= 16 && std::all_of(request.begin() + 8, request.begin() + 16,
                                            [](std::uint8_t byte) { return byte == 0; })) {
        std::uint64_t instance = ServerInstance();
        for (std::size_t i = 8; i < 16; ++i, instance >>= 8)
            request[i] = static_cast<std::uint8_t>(instance);
    }
    std::vector<std::uint8_t> answer;
    if (!Exchange(request, answer))
        std::abort();  // the server kept the connection without an answer
    // The server must still serve the next peer.
    std::uint8_t identity[24] = {0x54, 0x55, 0x53, 0x42, 2};
    std::uint64_t instance = ServerInstance();
    for (std::size_t i = 8; i < 16; ++i, instance >>= 8)
        identity[i] = static_cast<std::uint8_t>(instance);
    if (!Exchange(identity, answer) || answer.empty() || answer[0] != 0)
        std::abort();
    return 0;
}
