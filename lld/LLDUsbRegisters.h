// The registers of the controller's USB block (0x00-0x23): read one at a time with request
// 0x8E, written one at a time with request 0x8C. Register 0x0B tells the bus speed.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/ControllerProtocol.h"
#include "LLDRegisterSet.h"
#include "UsbScanPort.h"

namespace tovex::lld {

class LLDUsbRegisters : public LLDRegisterSet<std::uint8_t, protocol::kUsbRegisterCount> {
public:
    explicit LLDUsbRegisters(UsbScanPort& port) : port_(port) {}

    UsbScanPort& Port() { return port_; }

    // Reads a register into the shadow (and `value` when given); it leaves the change list.
    bool Read(std::uint8_t reg, std::uint8_t* value = nullptr);
    // Writes the shadow value; on success the register leaves the change list.
    bool Write(std::uint8_t reg);
    bool SetAndWrite(std::uint8_t reg, std::uint8_t value);
    // Two bytes at once at a USB-block index (the engine's set-up).
    bool WriteTwo(std::uint8_t index, std::uint8_t first, std::uint8_t second);
    // Writes every changed register in change order; stops at the first failure.
    bool BatchWrite();
    // (register, value) pairs, each written at once; stops at the first failure. A pair whose
    // register the block does not have is skipped.
    bool ApplyPairsAndWrite(std::span<const std::int32_t> pairs);

    // Reads register 0x0B: bit 3 clear means high speed. The flag keeps its last known value
    // when the read fails.
    bool TestSpeed();
    bool HighSpeed() const { return highSpeed_; }

private:
    UsbScanPort& port_;
    bool highSpeed_ = false;
};

}  // namespace tovex::lld
