// The messages between a process that uses a shared USB device and the device server that
// hosts it: one request and one answer per connection, every field little-endian. Closing
// the connection before the answer cancels the transfer. Internal to the stand-in library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovex/usbscan.h"

namespace tovex::platform::usbscan {

enum class WireKind : std::uint8_t {
    Hello = 1,  // answers the server's instance number
    Identity = 2,
    ControlIn = 3,
    ControlOut = 4,
    BulkIn = 5,
    BulkOut = 6,
};

struct WireRequest {
    WireKind kind = WireKind::Hello;
    // The server instance the handle was opened on; a server started later refuses it.
    std::uint64_t instance = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint32_t length = 0;           // bytes asked for (in) or sent (out)
    std::vector<std::uint8_t> payload;  // the bytes sent (out kinds)
};

struct WireAnswer {
    UsbTransferResult result = UsbTransferResult::Stalled;
    std::vector<std::uint8_t> payload;  // bytes read, the identity or the instance number
    std::uint32_t moved = 0;            // bytes written (out kinds)
};

inline constexpr std::size_t kWireRequestHeader = 24;
inline constexpr std::size_t kWireAnswerHeader = 8;
inline constexpr std::uint32_t kWireMagic = 0x42535554;  // "TUSB"
// No transfer of this stand-in is larger; a longer request is malformed.
inline constexpr std::uint32_t kMaxControlLength = 4096;
inline constexpr std::uint32_t kMaxBulkLength = 256u << 20;

std::vector<std::uint8_t> EncodeRequestHeader(const WireRequest& request);
// Null for a header that is not a valid request (bad magic, kind or length).
std::optional<WireRequest> DecodeRequestHeader(std::span<const std::uint8_t, kWireRequestHeader>);
bool IsOutKind(WireKind kind);

std::vector<std::uint8_t> EncodeAnswer(const WireAnswer& answer);
// The header's result and the length of the payload that follows.
std::optional<WireAnswer> DecodeAnswerHeader(std::span<const std::uint8_t, kWireAnswerHeader>,
                                             std::uint32_t& payloadLength);

// Blocking socket I/O of whole buffers; false on any error or end of stream.
bool SendAll(int fd, std::span<const std::uint8_t> bytes);
bool ReceiveAll(int fd, std::span<std::uint8_t> bytes);

}  // namespace tovex::platform::usbscan
