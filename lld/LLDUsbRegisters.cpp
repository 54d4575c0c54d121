// USB-block registers.
#include "LLDUsbRegisters.h"

namespace tovex::lld {

// Reads and writes the registers of the USB block, one request per register except for WriteTwo.
// Answers here are a single byte without a marker. A successful transfer brings shadow and
// hardware together and takes the register off the change list; a failed one leaves the mark in
// place.
bool LLDUsbRegisters::Read(std::uint8_t reg, std::uint8_t* value) {
    if (reg >= kCount)
        return false;
    std::uint8_t answer = 0;
    if (!port_.ReadRegisters(protocol::kRequestReadRegister, 1, &answer, reg))
        return false;
    SetShadow(reg, answer);
    Unmark(reg);
    if (value != nullptr)
        *value = answer;
    return true;
}

bool LLDUsbRegisters::Write(std::uint8_t reg) {
    if (reg >= kCount)
        return false;
    const std::uint8_t value = Shadow(reg);
    if (!port_.WriteRegisters(protocol::kRequestWriteUsbBlock, 1, &value, reg))
        return false;
    Unmark(reg);
    return true;
}

bool LLDUsbRegisters::SetAndWrite(std::uint8_t reg, std::uint8_t value) {
    SetShadow(reg, value);
    return Write(reg);
}

bool LLDUsbRegisters::WriteTwo(std::uint8_t index, std::uint8_t first, std::uint8_t second) {
    // Both registers must exist. Their shadows change only after the shared request succeeded.
    if (index + 1u >= kCount)
        return false;
    const std::uint8_t bytes[2] = {first, second};
    if (!port_.WriteRegisters(protocol::kRequestWriteUsbBlock, 2, bytes, index))
        return false;
    SetShadow(index, first);
    SetShadow(index + 1u, second);
    Unmark(index);
    Unmark(index + 1u);
    return true;
}

bool LLDUsbRegisters::BatchWrite() {
    // Marked returns a copy, so Write can unmark registers while the loop runs. After a failure
    // the rest stay marked.
    for (std::size_t reg : Marked()) {
        if (!Write(static_cast<std::uint8_t>(reg)))
            return false;
    }
    return true;
}

bool LLDUsbRegisters::ApplyPairsAndWrite(std::span<const std::int32_t> pairs) {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] < 0 || static_cast<std::size_t>(pairs[i]) >= kCount)
            continue;
        if (!SetAndWrite(static_cast<std::uint8_t>(pairs[i]),
                         static_cast<std::uint8_t>(pairs[i + 1])))
            return false;
    }
    return true;
}

bool LLDUsbRegisters::TestSpeed() {
    std::uint8_t value = 0;
    if (!Read(protocol::kUsbSpeed, &value))
        return false;
    // A clear bit means high speed. If the read fails, the earlier finding stands.
    highSpeed_ = (value & protocol::kUsbSpeedFullSpeedBit) == 0;
    return true;
}

}  // namespace tovex::lld
