// Encoding of the shared USB device messages.
#include "usbscan/usbscanWire.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "base/ByteFields.h"

namespace tovex::platform::usbscan {

using base::ReadLittle16;
using base::ReadLittle32;
using base::ReadLittle64;
using base::WriteLittle16;
using base::WriteLittle32;
using base::WriteLittle64;

// For these kinds the payload travels from client to server, straight after the request header.
bool IsOutKind(WireKind kind) {
    return kind == WireKind::ControlOut || kind == WireKind::BulkOut;
}

// Builds only the 24 header bytes. The length field comes from request.length, not from the
// payload's size, so for out kinds the two must agree or the receiver waits for the wrong number
// of bytes.
std::vector<std::uint8_t> EncodeRequestHeader(const WireRequest& request) {
    std::vector<std::uint8_t> out(kWireRequestHeader, 0);
    WriteLittle32(out, 0, kWireMagic);
    out[4] = static_cast<std::uint8_t>(request.kind);  // three zero bytes follow
    WriteLittle64(out, 8, request.instance);
    WriteLittle16(out, 16, request.value);
    WriteLittle16(out, 18, request.index);
    WriteLittle32(out, 20, request.length);
    return out;
}

// The returned request has an empty payload; for out kinds the caller still has to read length
// bytes from the connection.
std::optional<WireRequest> DecodeRequestHeader(
    std::span<const std::uint8_t, kWireRequestHeader> header) {
    if (ReadLittle32(header, 0) != kWireMagic)
        return std::nullopt;
    WireRequest request;
    const std::uint8_t kind = header[4];
    // Checked before the cast, so that later switches over the kind meet named values only.
    if (kind < static_cast<std::uint8_t>(WireKind::Hello) ||
        kind > static_cast<std::uint8_t>(WireKind::BulkOut))
        return std::nullopt;
    request.kind = static_cast<WireKind>(kind);
    request.instance = ReadLittle64(header, 8);
    request.value = ReadLittle16(header, 16);
    request.index = ReadLittle16(header, 18);
    request.length = ReadLittle32(header, 20);
    const bool control =
        request.kind == WireKind::ControlIn || request.kind == WireKind::ControlOut;
    // The limits themselves pass: a control request of 4096 bytes is accepted, one of 4097
    // refused.
    if (request.length > (control ? kMaxControlLength : kMaxBulkLength))
        return std::nullopt;
    return request;
}

std::vector<std::uint8_t> EncodeAnswer(const WireAnswer& answer) {
    std::vector<std::uint8_t> out(kWireAnswerHeader, 0);
    out.reserve(kWireAnswerHeader + answer.payload.size());
    out[0] = static_cast<std::uint8_t>(answer.result);  // three zero bytes follow
    // One field serves both directions: a read of 13 bytes stores 13 and makes a 21-byte message,
    // while a write that moved 512 stores 512 with nothing behind the header.
    WriteLittle32(
        out, 4,
        answer.payload.empty() ? answer.moved : static_cast<std::uint32_t>(answer.payload.size()));
    out.insert(out.end(), answer.payload.begin(), answer.payload.end());
    return out;
}

// The count lands in payloadLength even for out kinds, where it means bytes written and no payload
// follows; answer.moved stays 0, so the caller must go by the kind it requested.
std::optional<WireAnswer> DecodeAnswerHeader(
    std::span<const std::uint8_t, kWireAnswerHeader> header, std::uint32_t& payloadLength) {
    const std::uint8_t result = header[0];
    if (result > static_cast<std::uint8_t>(UsbTransferResult::Disconnected))
        return std::nullopt;
    WireAnswer answer;
    answer.result = static_cast<UsbTransferResult>(result);
    payloadLength = ReadLittle32(header, 4);
    if (payloadLength > kMaxBulkLength)
        return std::nullopt;
    return answer;
}

bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends
        // the process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // A stream socket may take only part of the bytes; the rest goes in the next round.
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

// An empty span succeeds without touching the socket. After a failure the buffer may hold the part
// that had arrived.
bool ReceiveAll(int fd, std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t received = recv(fd, bytes.data(), bytes.size(), 0);
        if (received < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed its side before the buffer was full.
        if (received <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(received));
    }
    return true;
}

}  // namespace tovex::platform::usbscan
