// The analog front end's registers (44 words), reached through main registers: 0x51 selects
// the front-end register, 0x3A and 0x3B carry the value's high and low byte.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/ControllerProtocol.h"
#include "LLDRegisterSet.h"
#include "LLDRegisters.h"

namespace tovex::lld {

class LLDAfeRegisters : public LLDRegisterSet<std::uint16_t, protocol::kAfeRegisterCount> {
public:
    explicit LLDAfeRegisters(LLDRegisters& registers) : registers_(registers) {}

    // One front-end register as three pairs in one request.
    bool Write(std::uint8_t reg);
    bool SetAndWrite(std::uint8_t reg, std::uint16_t value);
    // Every changed register as three pairs each, in one block sent in requests of at most
    // 64 bytes. A register leaves the change list once all three of its pairs went out.
    bool BatchWrite();
    // (register, value) pairs of a profile key into the shadow, marked.
    void ApplyPairs(std::span<const std::int32_t> pairs);
    bool ApplyPairsAndWrite(std::span<const std::int32_t> pairs);
    // Selects the register with 0x50 and reads the result from 0x46 and 0x47.
    bool Read(std::uint8_t reg, std::uint16_t& value);

private:
    LLDRegisters& registers_;
};

}  // namespace tovex::lld
