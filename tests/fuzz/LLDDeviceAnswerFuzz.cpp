// Fuzz target: what the low-level driver makes of a device's answers. A device model on USB port
// 0 answers every transfer from the input (its outcome, then its bytes: the descriptor, register
// reads with or without the answer marker, memory words, bulk data that ends short or claims too
// much, stalls and disconnections), while the driver's transport and register layers run the
// operations the input picks: register, front-end and memory reads, memory writes, the image
// stream, the packet parity, and the sheet length and key event computed from what was read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "FuzzMachine.h"
#include "LLDAfeRegisters.h"
#include "LLDRegisters.h"
#include "LLDUsbRegisters.h"
#include "UsbScanPort.h"
#include "engine/CLLDScanner.h"
#include "engine/LLDScanComputations.h"
#include "protocol/ControllerProtocol.h"
#include "tovex/usbscan.h"

namespace {

using tovex::platform::UsbCancellation;
using tovex::platform::UsbDeviceIdentity;
using tovex::platform::UsbTransferResult;

// The bytes of the input, taken in the order the transfers and operations ask for them. Once
// they are used up every answer is zeros and every operation ends.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const {
        std::lock_guard lock(lock_);
        return at_ >= size_;
    }
    std::uint8_t Byte() {
        std::lock_guard lock(lock_);
        return at_ < size_ ? data_[at_++] : 0;
    }
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::uint32_t Dword() {
        const std::uint32_t low = Word();
        return low | (std::uint32_t{Word()} << 16);
    }
    void Fill(std::span<std::uint8_t> bytes) {
        for (std::uint8_t& byte : bytes)
            byte = Byte();
    }

private:
    mutable std::mutex lock_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Mostly a completed transfer; sometimes the device refuses it or is gone.
UsbTransferResult Outcome(std::uint8_t byte) {
    switch (byte & 15) {
        case 13:
            return UsbTransferResult::Stalled;
        case 14:
            return UsbTransferResult::Cancelled;
        case 15:
            return UsbTransferResult::Disconnected;
        default:
            return UsbTransferResult::Completed;
    }
}

class AnsweringDevice final : public tovex::platform::UsbDevice {
public:
    explicit AnsweringDevice(Input& input) : input_(input) {}

    std::optional<UsbDeviceIdentity> Identity() override {
        if ((input_.Byte() & 3) == 0)
            return std::nullopt;
        UsbDeviceIdentity identity;
        identity.vendorId = input_.Word();
        identity.productId = input_.Word();
        identity.release = input_.Word();
        return identity;
    }
    UsbTransferResult ControlIn(std::uint16_t, std::uint16_t, std::span<std::uint8_t> data,
                                const UsbCancellation&) override {
        const UsbTransferResult result = Outcome(input_.Byte());
        input_.Fill(data);
        return result;
    }
    UsbTransferResult ControlOut(std::uint16_t, std::uint16_t, std::span<const std::uint8_t>,
                                 const UsbCancellation&) override {
        return Outcome(input_.Byte());
    }
    UsbTransferResult BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                             const UsbCancellation&) override {
        const UsbTransferResult result = Outcome(input_.Byte());
        // A faulty device may claim a little more than the host asked for.
        moved = std::min<std::size_t>(input_.Word(), data.size() + 16);
        input_.Fill(data.first(std::min(moved, data.size())));
        return result;
    }
    UsbTransferResult BulkOut(std::span<const std::uint8_t> data, std::size_t& moved,
                              const UsbCancellation&) override {
        const UsbTransferResult result = Outcome(input_.Byte());
        moved =
            (input_.Byte() & 1) != 0 ? data.size() : std::min<std::size_t>(input_.Word(), 1 << 20);
        return result;
    }

private:
    Input& input_;
};

constexpr char kDevicePath[] = "\\\\.\\usbscan0";
constexpr std::uint32_t kLongestTransfer = 8192;
constexpr std::uint32_t kMostWordBytes = 17;
// Every transfer is a thread of the device stand-in: more operations add time, not paths.
constexpr int kMostOperations = 16;

// Reads one image block and waits until it has ended; a block never gives more than asked.
void ReadImageBlock(tovex::lld::LLDRegisters& registers, Input& input) {
    std::vector<std::uint8_t> block(1 + input.Word() % kLongestTransfer);
    registers.StartImageStream(input.Dword());
    if (registers.ReadImageBlock(block.data(), static_cast<std::uint32_t>(block.size()))) {
        while (registers.Usb().Port().AsyncReadPending()) {
            const std::int32_t got =
                registers.PollImageBlock(tovex::lld::UsbScanPort::kBulkReadTimeout);
            if (got > static_cast<std::int32_t>(block.size()))
                std::abort();
        }
    }
    registers.EndImageStream();
}

void ReadSheetLength(tovex::lld::LLDRegisters& registers, Input& input) {
    tovex::lld::LLDSheetLengthRequest request;
    registers.Read(0xBF, &request.trailingEdge);
    registers.ReadMemoryWord(0x1100000, request.lineCount);
    std::uint32_t postFeed = 0;
    registers.ReadValue(0x92, 2, postFeed);
    request.postFeed = static_cast<std::uint16_t>(postFeed);
    const std::uint8_t flags = input.Byte();
    request.twoSided = (flags & 1) != 0;
    request.continuousFeeding = (flags & 2) != 0;
    request.businessCard = (flags & 4) != 0;
    request.xResolution = input.Word();
    request.cardLengthInches = static_cast<std::int32_t>(input.Dword());
    const tovex::lld::LLDSheetLength length = tovex::lld::ComputeSheetLength(request);
    if (length.result < 0 || length.result > 2)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovex::fuzz::Machine();
    Input input(data, size);
    auto device = std::make_shared<AnsweringDevice>(input);
    if (!tovex::platform::PlugInUsbDevice(0, device))
        std::abort();
    {
        tovex::lld::UsbScanPort port;
        if (port.Open(kDevicePath)) {
            tovex::lld::LLDUsbRegisters usb(port);
            tovex::lld::LLDRegisters registers(usb);
            tovex::lld::LLDAfeRegisters afe(registers);
            std::vector<std::uint8_t> buffer;
            for (int operations = 0; operations < kMostOperations && !input.AtEnd(); ++operations) {
                const std::uint8_t choice = input.Byte();
                const std::uint8_t reg = input.Byte();
                switch (choice % 14) {
                    case 0:
                        usb.Read(reg);
                        break;
                    case 1:
                        registers.RefreshPacketSize();
                        break;
                    case 2:
                        registers.Read(reg);
                        break;
                    case 3: {
                        std::uint32_t value = 0;
                        registers.ReadValue(reg, 1 + input.Byte() % 4, value);
                        break;
                    }
                    case 4:
                        registers.ReadRun(reg, input.Byte() % 8);
                        break;
                    case 5: {
                        std::uint32_t value = 0;
                        registers.ReadMemoryWord(input.Dword(), value);
                        break;
                    }
                    case 6:
                    case 7: {
                        // The word path's addresses (two transfers per two bytes, so only a
                        // few words), or any other by a bulk transfer.
                        const bool words = choice % 14 == 6;
                        const std::uint32_t address =
                            words ? tovex::protocol::kWordPathFirst + reg * 8u : input.Dword();
                        buffer.assign(input.Word() % (words ? kMostWordBytes : kLongestTransfer),
                                      0);
                        registers.MemoryRead(address, buffer.data(),
                                             static_cast<std::uint32_t>(buffer.size()));
                        break;
                    }
                    case 8:
                        buffer.assign(input.Word() % kLongestTransfer, reg);
                        registers.MemoryWrite(input.Dword(), buffer.data(),
                                              static_cast<std::uint32_t>(buffer.size()));
                        break;
                    case 9: {
                        std::uint16_t value = 0;
                        afe.Read(reg, value);
                        break;
                    }
                    case 10:
                        ReadImageBlock(registers, input);
                        break;
                    case 11:
                        registers.FinishParity();
                        break;
                    case 12:
                        ReadSheetLength(registers, input);
                        break;
                    case 13: {
                        std::uint8_t event = 0;
                        if (registers.Read(reg, &event) &&
                            tovex::lld::CLLDScanner::KeyIndexFromEvent(event) > 13)
                            std::abort();
                        break;
                    }
                }
            }
        }
    }
    tovex::platform::UnplugUsbDevice(0);
    return 0;
}
