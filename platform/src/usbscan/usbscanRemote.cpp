// The client side of a shared USB device: a device model that forwards every transfer to the
// device server over its socket, one connection per transfer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "errhandlingapi.h"
#include "base/ByteFields.h"
#include "usbscan/usbscanPorts.h"
#include "usbscan/usbscanWire.h"
#include "winerror.h"

namespace tovex::platform::usbscan {
namespace {

// How often a transfer waiting for its answer looks whether the host cancelled it.
constexpr int kCancelCheckMs = 5;

// Between transfers it keeps just the socket path and the instance number. Connect must succeed
// before other calls, because Request copies that number into what it sends; ConnectSharedPort
// sees to this before it hands the device out.
class RemoteUsbDevice final : public UsbDevice {
public:
    explicit RemoteUsbDevice(std::filesystem::path socketPath)
        : socketPath_(std::move(socketPath)) {}

    // Asks the server for its instance number; false when no server answers.
    bool Connect() {
        WireRequest request;
        request.kind = WireKind::Hello;
        WireAnswer answer;
        // Nobody else holds this new token, so the wait ends with an answer or a socket failure,
        // not with a cancel. An answer of any size but 8 bytes counts as no server.
        if (Transact(request, UsbCancellation(), answer) != UsbTransferResult::Completed ||
            answer.payload.size() != 8)
            return false;
        instance_ = base::ReadLittle64(answer.payload, 0);
        return true;
    }

    std::optional<UsbDeviceIdentity> Identity() override {
        WireAnswer answer;
        if (Transact(Request(WireKind::Identity, 0, 0, 0), UsbCancellation(), answer) !=
                UsbTransferResult::Completed ||
            answer.payload.size() != 8)
            return std::nullopt;
        // Four 16-bit little-endian fields fill the 8 bytes checked above: field(3) reads bytes 6
        // and 7.
        auto field = [&](std::size_t i) { return base::ReadLittle16(answer.payload, 2 * i); };
        return UsbDeviceIdentity{field(0), field(1), field(2), field(3)};
    }

    UsbTransferResult ControlIn(std::uint16_t value, std::uint16_t index,
                                std::span<std::uint8_t> data,
                                const UsbCancellation& cancellation) override {
        WireAnswer answer;
        const UsbTransferResult result =
            Transact(Request(WireKind::ControlIn, value, index, data.size()), cancellation, answer);
        if (result != UsbTransferResult::Completed)
            return result;
        // A control read must fill the buffer exactly: 60 bytes for a request of 64 give Stalled
        // and leave the caller's data untouched. BulkIn, by contrast, takes short answers.
        if (answer.payload.size() != data.size())
            return UsbTransferResult::Stalled;
        std::memcpy(data.data(), answer.payload.data(), data.size());
        return result;
    }

    UsbTransferResult ControlOut(std::uint16_t value, std::uint16_t index,
                                 std::span<const std::uint8_t> data,
                                 const UsbCancellation& cancellation) override {
        WireRequest request = Request(WireKind::ControlOut, value, index, data.size());
        request.payload.assign(data.begin(), data.end());
        WireAnswer answer;
        // The count in the answer is dropped, as this call has no way to report it; only the
        // result reaches the caller.
        return Transact(request, cancellation, answer);
    }

    UsbTransferResult BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                             const UsbCancellation& cancellation) override {
        // Cleared first so that every early return reports nothing moved.
        moved = 0;
        WireAnswer answer;
        const UsbTransferResult result =
            Transact(Request(WireKind::BulkIn, 0, 0, data.size()), cancellation, answer);
        if (result != UsbTransferResult::Completed)
            return result;
        // A short answer is a success: 100 bytes for a request of 512 give Completed with moved at
        // 100, and the rest of the buffer stays as it was. A longer one would overrun the buffer
        // and is turned down before the copy.
        if (answer.payload.size() > data.size())
            return UsbTransferResult::Stalled;
        std::memcpy(data.data(), answer.payload.data(), answer.payload.size());
        moved = answer.payload.size();
        return result;
    }

    UsbTransferResult BulkOut(std::span<const std::uint8_t> data, std::size_t& moved,
                              const UsbCancellation& cancellation) override {
        moved = 0;
        WireRequest request = Request(WireKind::BulkOut, 0, 0, data.size());
        request.payload.assign(data.begin(), data.end());
        WireAnswer answer;
        const UsbTransferResult result = Transact(request, cancellation, answer);
        if (result == UsbTransferResult::Completed)
            moved = std::min<std::size_t>(answer.moved, data.size());
        return result;
    }

private:
    WireRequest Request(WireKind kind, std::uint16_t value, std::uint16_t index,
                        std::size_t length) const {
        WireRequest request;
        request.kind = kind;
        request.instance = instance_;
        request.value = value;
        request.index = index;
        request.length = static_cast<std::uint32_t>(length);
        return request;
    }

    int ConnectSocket() const {
        sockaddr_un address;
        std::memset(&address, 0, sizeof(address));
        address.sun_family = AF_UNIX;
        const std::string text = socketPath_.string();
        // The path needs room for its closing zero: with the 108 bytes that Linux gives sun_path,
        // 107 characters is the longest that passes.
        if (text.size() >= sizeof(address.sun_path))
            return -1;
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        // Close-on-exec matters here because closing the connection is the cancel signal: a copy
        // inherited by a started program would hold it open.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // Waits for the answer; closing the connection early tells the server to cancel.
    static bool WaitForAnswer(int fd, const UsbCancellation& cancellation) {
        for (;;) {
            if (cancellation.IsCancelled())
                return false;
            pollfd watched = {fd, POLLIN, 0};
            // The token is no file descriptor, so poll cannot watch it; the short timeout brings
            // the loop back to the check above.
            const int ready = poll(&watched, 1, kCancelCheckMs);
            // A hang-up or socket error also counts as ready, so true does not promise an answer;
            // the receive that follows finds out.
            if (ready > 0)
                return true;
            // A timeout (0) and an interrupting signal both go round again.
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    UsbTransferResult Transact(const WireRequest& request, const UsbCancellation& cancellation,
                               WireAnswer& answer) const {
        const int fd = ConnectSocket();
        if (fd < 0)
            return UsbTransferResult::Disconnected;
        // The socket is opened and closed here alone, so Exchange can return from any step without
        // leaking it. After a cancel, the close below is also what informs the server.
        const UsbTransferResult result = Exchange(fd, request, cancellation, answer);
        close(fd);
        return result;
    }

    static UsbTransferResult Exchange(int fd, const WireRequest& request,
                                      const UsbCancellation& cancellation, WireAnswer& answer) {
        // The payload follows the header only for the kinds that send data; for the others the
        // header is the whole request.
        if (!SendAll(fd, EncodeRequestHeader(request)) ||
            (IsOutKind(request.kind) && !SendAll(fd, request.payload)))
            return UsbTransferResult::Disconnected;
        if (!WaitForAnswer(fd, cancellation))
            return cancellation.IsCancelled() ? UsbTransferResult::Cancelled
                                              : UsbTransferResult::Disconnected;
        std::uint8_t header[kWireAnswerHeader];
        std::uint32_t length = 0;
        if (!ReceiveAll(fd, header))
            return UsbTransferResult::Disconnected;
        std::optional<WireAnswer> decoded = DecodeAnswerHeader(header, length);
        if (!decoded)
            return UsbTransferResult::Disconnected;
        answer = std::move(*decoded);
        // The length in the header has two meanings. For a sending kind it is the number of bytes
        // the device took, and nothing follows; for the others it is the number of payload bytes
        // still to be read.
        if (IsOutKind(request.kind)) {
            answer.moved = length;
        } else {
            answer.payload.resize(length);
            if (!ReceiveAll(fd, answer.payload))
                return UsbTransferResult::Disconnected;
        }
        // The exchange itself worked, so this is the server's own verdict, which may still be a
        // failure.
        return answer.result;
    }

    const std::filesystem::path socketPath_;
    // Stays 0 until Connect has its answer, so the Hello request goes out with no number set by
    // this class.
    std::uint64_t instance_ = 0;
};

}  // namespace

std::optional<UsbConnection> ConnectSharedPort(unsigned port) {
    if (port >= kUsbPortCount) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    auto device = std::make_shared<RemoteUsbDevice>(SharedPortSocket(port));
    // This first exchange is the test for a listening server. If the server goes away later, a
    // transfer that can no longer connect returns Disconnected.
    if (!device->Connect()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    // Each connection gets a session of its own, which no port table holds, unlike local
    // connections, which share the session of their slot.
    return UsbConnection{std::move(device), std::make_shared<PlugSession>()};
}

}  // namespace tovex::platform::usbscan
