// Front-end registers.
#include "LLDAfeRegisters.h"

#include <vector>

namespace tovex::lld {
namespace {

using Pair = std::pair<std::uint8_t, std::uint8_t>;

// The select pair comes first because the two value bytes apply to the register it names. Value
// 0x1234 for register 5 gives (select, 5), (high, 0x12), (low, 0x34).
void AppendTriple(std::vector<Pair>& pairs, std::uint8_t reg, std::uint16_t value) {
    pairs.emplace_back(protocol::kRegisterAfeSelect, reg);
    pairs.emplace_back(protocol::kRegisterAfeValueHigh, static_cast<std::uint8_t>(value >> 8));
    pairs.emplace_back(protocol::kRegisterAfeValueLow, static_cast<std::uint8_t>(value));
}

}  // namespace

// Sends the shadow value whether or not it is marked; the mark goes only after a successful send.
bool LLDAfeRegisters::Write(std::uint8_t reg) {
    if (reg >= kCount)
        return false;
    std::vector<Pair> pairs;
    AppendTriple(pairs, reg, Shadow(reg));
    if (!registers_.WritePairs(pairs))
        return false;
    Unmark(reg);
    return true;
}

bool LLDAfeRegisters::SetAndWrite(std::uint8_t reg, std::uint16_t value) {
    // The shadow keeps the new value even when the write fails.
    SetShadow(reg, value);
    return Write(reg);
}

bool LLDAfeRegisters::BatchWrite() {
    // A copy of the list, because Unmark changes the marks during the loop. The triple of regs[i]
    // starts at pair 3 * i.
    const std::vector<std::size_t> regs = Marked();
    std::vector<Pair> pairs;
    for (std::size_t reg : regs)
        AppendTriple(pairs, static_cast<std::uint8_t>(reg), Shadow(reg));
    // Requests of 32 pairs; a triple may straddle two of them.
    std::size_t sent = 0;
    while (sent < pairs.size()) {
        const std::size_t count =
            std::min<std::size_t>(pairs.size() - sent, protocol::kMaxRegisterPairs);
        if (!registers_.WritePairs(std::span(pairs).subspan(sent, count)))
            return false;
        sent += count;
        // After 32 pairs, ten registers (30 pairs) are complete; the eleventh needs pair 33 and
        // stays marked. If the next request fails, a later batch sends its whole triple again.
        for (std::size_t i = 0; i < regs.size() && 3 * (i + 1) <= sent; ++i)
            Unmark(regs[i]);
    }
    return true;
}

void LLDAfeRegisters::ApplyPairs(std::span<const std::int32_t> pairs) {
    // An odd number at the end has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] >= 0 && static_cast<std::size_t>(pairs[i]) < kCount)
            SetShadowMarked(static_cast<std::size_t>(pairs[i]),
                            static_cast<std::uint16_t>(pairs[i + 1]));
    }
}

bool LLDAfeRegisters::ApplyPairsAndWrite(std::span<const std::int32_t> pairs) {
    ApplyPairs(pairs);
    return BatchWrite();
}

// The select must precede both reads. `value` is untouched on failure, and the front-end shadow is
// not updated.
bool LLDAfeRegisters::Read(std::uint8_t reg, std::uint16_t& value) {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (!registers_.SetAndWrite(protocol::kRegisterAfeReadSelect, reg) ||
        !registers_.Read(protocol::kRegisterAfeResultHigh, &high) ||
        !registers_.Read(protocol::kRegisterAfeResultLow, &low))
        return false;
    value = static_cast<std::uint16_t>(high * 256 + low);
    return true;
}

}  // namespace tovex::lld
