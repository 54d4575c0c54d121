// Talking to a simulated controller directly, the way the kernel driver stand-in does: vendor
// control transfers and bulk transfers, each with its own cancellation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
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

// The general input byte (the stop switch is bit 3), or -1.
inline int GeneralInputByte(sim::ScannerController& device) {
    std::uint8_t value = 0;
    if (device.ControlIn(protocol::kRequestReadInput, protocol::kGeneralInputIndex,
                         std::span(&value, 1), UsbCancellation()) != UsbTransferResult::Completed)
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

// A colour simplex feeder scan at 150 dpi, one inch wide, from the sheet's top with post-feed
// `postFeed` lines: the registers the host programs for it, scan enable and the start last.
inline std::vector<std::pair<std::uint8_t, std::uint8_t>> FeederScan(bool continuousFeeding,
                                                                     std::uint8_t postFeed = 30) {
    return {{0x04, 0x00},  // 24 bits, three channels
            {0x05, 0x00},
            {0xD2, 0x01},  // sensor speed 1
            {0x2C, 0x00},
            {0x2D, 75},  // M: 150 dpi
            {0x30, 0x00},
            {0x31, 0x00},  // start pixel 0
            {0x32, 0x04},
            {0x33, 0xB0},  // end pixel 1200: 150 pixels
            {0x60, 0x00},
            {0x90, 0x01},  // pre-feed 300: the sheet's top
            {0x91, 0x2C},
            {0x92, 0x00},
            {0x93, postFeed},
            {0x95, 0x00},  // scan length 7500: 150 dpi
            {0x96, 0x1D},
            {0x97, 0x4C},
            {0x9F, static_cast<std::uint8_t>(continuousFeeding ? 0x18 : 0x00)},
            {0xA6, 0x02},  // feeder motor, sensor B selected
            {0x6D, 0x40},  // clutch on
            {0x01, 0x01},
            {0x0F, 0xFF}};
}

}  // namespace tovex::test
