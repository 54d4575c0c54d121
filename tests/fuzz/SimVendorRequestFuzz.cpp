// Fuzz target: the simulated controller's vendor-request decoder, fed what a faulty host may
// send. The input is a sequence of control transfers, each a direction byte, value, index and
// length (little-endian 16-bit fields) followed, for host-to-device transfers, by its data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ScannerController.h"
#include "tovex/usbscan.h"

namespace {

// Larger transfers add nothing the decoder would look at, only time.
constexpr std::size_t kLongestTransfer = 1 << 16;

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::span<const std::uint8_t> Bytes(std::size_t count) {
        const std::size_t available = size_ - at_ < count ? size_ - at_ : count;
        std::span<const std::uint8_t> bytes(data_ + at_, available);
        at_ += available;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovex::sim::ScannerController controller;
    const tovex::platform::UsbCancellation cancellation;
    InputReader input(data, size);
    std::vector<std::uint8_t> buffer;
    while (!input.AtEnd()) {
        const bool toDevice = (input.Byte() & 1) != 0;
        const std::uint16_t value = input.Word();
        const std::uint16_t index = input.Word();
        const std::size_t length = input.Word() % (kLongestTransfer + 1);
        if (toDevice) {
            controller.ControlOut(value, index, input.Bytes(length), cancellation);
        } else {
            buffer.assign(length, 0);
            controller.ControlIn(value, index, buffer, cancellation);
        }
    }
    return 0;
}
