// Talking to a simulated controller directly, the way the kernel driver stand-in does: vendor
// control transfers and bulk transfers, each with its own cancellation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/ByteFields.h"
#include "protocol/ControllerProtocol.h"
#include "ScannerController.h"

namespace tovex::test {

namespace protocol = tovex::protocol;
using platform::UsbCancellation;
using platform::UsbTransferResult;

inline UsbTransferResult Out(sim::ScannerController& device, std::uint16_t value,
                             std::uint16_t index, std::vector<std::uint8_t> data) {
    return device.ControlOut(value, index, data, UsbCancellation());
}

inline UsbTransferResult WritePairs(sim::ScannerController& device,
                                    std::initializer_list<std::uint8_t> pairs) {
    return Out(device, protocol::kRequestWriteRegisters, 0, pairs);
}

// The two answer bytes of a main register read, or nothing when the device refused it.
inline std::vector<std::uint8_t> ReadMainAnswer(sim::ScannerController& device, std::uint8_t reg) {
    std::vector<std::uint8_t> answer(2);
    if (device.ControlIn(protocol::kRequestReadRegister, protocol::MainRegisterReadIndex(reg),
                         answer, UsbCancellation()) != UsbTransferResult::Completed)
        return {};
    return answer;
}

inline int ReadMain(sim::ScannerController& device, std::uint8_t reg) {
    const std::vector<std::uint8_t> answer = ReadMainAnswer(device, reg);
    if (answer.size() != 2 || answer[1] != protocol::kRegisterAnswerMarker)
        return -1;
    return answer[0];
}

inline int ReadUsb(sim::ScannerController& device, std::uint8_t reg) {
    std::uint8_t value = 0;
    if (device.ControlIn(protocol::kRequestReadRegister, reg, std::span(&value, 1),
                         UsbCancellation()) != UsbTransferResult::Completed)
        return -1;
    return value;
}

inline UsbTransferResult SetUpMemory(sim::ScannerController& device, bool write,
                                     std::uint32_t address, std::uint32_t length) {
    std::vector<std::uint8_t> setup(8);
    base::WriteLittle32(setup, 0, address);
    base::WriteLittle32(setup, 4, length);
    return Out(device, protocol::kRequestSetUpMemoryTransfer,
               write ? protocol::kMemoryTransferWrite : protocol::kMemoryTransferRead, setup);
}

inline bool WriteMemory(sim::ScannerController& device, std::uint32_t address,
                        const std::vector<std::uint8_t>& bytes) {
    std::size_t moved = 0;
    return SetUpMemory(device, true, address, static_cast<std::uint32_t>(bytes.size())) ==
               UsbTransferResult::Completed &&
           device.BulkOut(bytes, moved, UsbCancellation()) == UsbTransferResult::Completed &&
           moved == bytes.size();
}

inline std::vector<std::uint8_t> ReadMemory(sim::ScannerController& device, std::uint32_t address,
                                            std::uint32_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::size_t moved = 0;
    if (SetUpMemory(device, false, address, length) != UsbTransferResult::Completed ||
        device.BulkIn(bytes, moved, UsbCancellation()) != UsbTransferResult::Completed)
        return {};
    bytes.resize(moved);
    return bytes;
}

}  // namespace tovex::test
