// Encoding of the shared USB device messages.
#include "usbscan/usbscanWire.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tovex::platform::usbscan {
namespace {

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t Get(std::span<const std::uint8_t> in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[offset + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

}  // namespace

bool IsOutKind(WireKind kind) {
    return kind == WireKind::ControlOut || kind == WireKind::BulkOut;
}

std::vector<std::uint8_t> EncodeRequestHeader(const WireRequest& request) {
    std::vector<std::uint8_t> out;
    out.reserve(kWireRequestHeader);
    Put(out, kWireMagic, 4);
    Put(out, static_cast<std::uint8_t>(request.kind), 1);
    Put(out, 0, 3);
    Put(out, request.instance, 8);
    Put(out, request.value, 2);
    Put(out, request.index, 2);
    Put(out, request.length, 4);
    return out;
}

std::optional<WireRequest> DecodeRequestHeader(
    std::span<const std::uint8_t, kWireRequestHeader> header) {
    if (Get(header, 0, 4) != kWireMagic)
        return std::nullopt;
    WireRequest request;
    const auto kind = static_cast<std::uint8_t>(Get(header, 4, 1));
    if (kind < static_cast<std::uint8_t>(WireKind::Hello) ||
        kind > static_cast<std::uint8_t>(WireKind::BulkOut))
        return std::nullopt;
    request.kind = static_cast<WireKind>(kind);
    request.instance = Get(header, 8, 8);
    request.value = static_cast<std::uint16_t>(Get(header, 16, 2));
    request.index = static_cast<std::uint16_t>(Get(header, 18, 2));
    request.length = static_cast<std::uint32_t>(Get(header, 20, 4));
    const bool control =
        request.kind == WireKind::ControlIn || request.kind == WireKind::ControlOut;
    if (request.length > (control ? kMaxControlLength : kMaxBulkLength))
        return std::nullopt;
    return request;
}

std::vector<std::uint8_t> EncodeAnswer(const WireAnswer& answer) {
    std::vector<std::uint8_t> out;
    out.reserve(kWireAnswerHeader + answer.payload.size());
    Put(out, static_cast<std::uint8_t>(answer.result), 1);
    Put(out, 0, 3);
    Put(out, answer.payload.empty() ? answer.moved : answer.payload.size(), 4);
    out.insert(out.end(), answer.payload.begin(), answer.payload.end());
    return out;
}

std::optional<WireAnswer> DecodeAnswerHeader(
    std::span<const std::uint8_t, kWireAnswerHeader> header, std::uint32_t& payloadLength) {
    const auto result = static_cast<std::uint8_t>(Get(header, 0, 1));
    if (result > static_cast<std::uint8_t>(UsbTransferResult::Disconnected))
        return std::nullopt;
    WireAnswer answer;
    answer.result = static_cast<UsbTransferResult>(result);
    payloadLength = static_cast<std::uint32_t>(Get(header, 4, 4));
    if (payloadLength > kMaxBulkLength)
        return std::nullopt;
    return answer;
}

bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

bool ReceiveAll(int fd, std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t received = recv(fd, bytes.data(), bytes.size(), 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(received));
    }
    return true;
}

}  // namespace tovex::platform::usbscan
