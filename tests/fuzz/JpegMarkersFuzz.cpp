// Fuzz target: the driver's JPEG marker scanner over any stream. The first byte gives the room
// beyond the stream (0 to 3 bytes); the rest is the stream, copied into a buffer of exactly
// that capacity. Every position answered lies inside the stream, the repair of the stream's
// end stays inside the capacity, and the stream grows by 2 bytes at most.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "imaging/jpeg/JpegMarkerScanner.h"

namespace {

void Inside(std::optional<DWORD> position, DWORD length) {
    if (position && *position > length)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20)
        return 0;
    const DWORD length = static_cast<DWORD>(size - 1);
    const DWORD capacity = length + (data[0] & 3);
    auto buffer = std::make_unique<BYTE[]>(capacity + 1);  // never empty
    std::memcpy(buffer.get(), data + 1, length);
    JpegMarkerScanner scanner(buffer.get(), length, capacity);
    for (const BYTE code : {0xC0, 0xDD, 0xDA, 0xD9, 0xE0, 0xD8, 0xD0, 0xD7}) {
        Inside(scanner.FindMarker(code), length);
        Inside(scanner.FindSegmentEnd(code), length);
        Inside(scanner.FindMarkerBackward(code), length);
    }
    DWORD markers = 0;
    for (auto after = scanner.NextMarker(0); after; after = scanner.NextMarker(*after)) {
        Inside(after, length);
        scanner.ReadSegmentLength(*after);
        if (++markers > length)
            std::abort();  // every step moves forward
    }
    Inside(scanner.PrevMarker(length), length);
    scanner.ParseHeaders();
    if (scanner.TerminateStream()) {
        if (scanner.GetLength() > capacity || scanner.GetLength() > length + 2)
            std::abort();
    } else if (scanner.GetLength() != length || capacity - length >= 2) {
        std::abort();  // only a stream without room may be refused, and it stays as it was
    }
    return 0;
}
