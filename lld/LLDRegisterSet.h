// What the three register objects have in common: a shadow of the hardware's registers, so
// that settings can be changed in memory, and a change list of the registers changed since
// they were last sent, so that a batch write sends exactly those, in the order they were
// first changed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace tovex::lld {

template <class Value, std::size_t Count>
class LLDRegisterSet {
public:
    static constexpr std::size_t kCount = Count;

    LLDRegisterSet() {
        next_[kSentinel] = kSentinel;
        previous_[kSentinel] = kSentinel;
        listed_.fill(false);
    }
    virtual ~LLDRegisterSet() = default;
    LLDRegisterSet(const LLDRegisterSet&) = delete;
    LLDRegisterSet& operator=(const LLDRegisterSet&) = delete;

    Value Shadow(std::size_t reg) const { return reg < Count ? shadow_[reg] : Value{}; }

    // Marks a register as changed. A register already in the list keeps its place.
    void Mark(std::size_t reg) {
        if (reg >= Count || listed_[reg])
            return;
        const std::size_t last = previous_[kSentinel];
        next_[last] = reg;
        previous_[reg] = last;
        next_[reg] = kSentinel;
        previous_[kSentinel] = reg;
        listed_[reg] = true;
    }

    void Unmark(std::size_t reg) {
        if (reg >= Count || !listed_[reg])
            return;
        next_[previous_[reg]] = next_[reg];
        previous_[next_[reg]] = previous_[reg];
        listed_[reg] = false;
    }

    bool IsMarked(std::size_t reg) const { return reg < Count && listed_[reg]; }
    bool NothingMarked() const { return next_[kSentinel] == kSentinel; }

    // The earliest marked register, taken off the list.
    std::optional<std::size_t> TakeFirst() {
        if (NothingMarked())
            return std::nullopt;
        const std::size_t reg = next_[kSentinel];
        Unmark(reg);
        return reg;
    }

    // Up to `limit` marked registers in list order, left in the list.
    std::vector<std::size_t> Marked(std::size_t limit = Count) const {
        std::vector<std::size_t> regs;
        for (std::size_t reg = next_[kSentinel]; reg != kSentinel && regs.size() < limit;
             reg = next_[reg])
            regs.push_back(reg);
        return regs;
    }

    // Sets a shadow value without marking it.
    void SetShadow(std::size_t reg, Value value) {
        if (reg < Count)
            shadow_[reg] = value;
    }

    // Sets a shadow value and marks it, so that the next batch write sends it.
    void SetShadowMarked(std::size_t reg, Value value) {
        SetShadow(reg, value);
        Mark(reg);
    }

private:
    static constexpr std::size_t kSentinel = Count;

    std::array<Value, Count> shadow_{};
    std::array<std::size_t, Count + 1> next_{};
    std::array<std::size_t, Count + 1> previous_{};
    std::array<bool, Count> listed_{};
};

}  // namespace tovex::lld
