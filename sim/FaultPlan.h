// Faults injected into the simulated scanner's transfers: transfers that fail at once (the
// device stalls them), transfers that never complete until the host cancels them (the device
// keeps answering NAK), short and slow transfers, and register reads answered without their
// marker.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace tovex::sim {

enum class TransferKind { Identity, ControlIn, ControlOut, BulkIn, BulkOut };
inline constexpr std::size_t kTransferKinds = 5;

class FaultPlan {
public:
    // Counts this large never run out.
    static constexpr unsigned kForever = std::numeric_limits<unsigned>::max();

    enum class Action { None, Fail, Hang, Shorten };

    // The next `count` transfers of `kind` fail, or hang until cancelled.
    void FailNext(TransferKind kind, unsigned count = 1) { Plan(kind).fail = count; }
    void HangNext(TransferKind kind, unsigned count = 1) { Plan(kind).hang = count; }
    // The next `count` bulk transfers of `kind` move only half of what they could.
    void ShortenNext(TransferKind kind, unsigned count = 1) { Plan(kind).shorten = count; }
    // Every transfer first takes this long (platform-clock milliseconds).
    void SetDelay(std::uint64_t milliseconds) { delayMs_ = milliseconds; }
    std::uint64_t Delay() const { return delayMs_; }
    // The next `count` main-register reads answer without the 0x55 marker.
    void CorruptRegisterMarker(unsigned count = 1) { corruptMarkers_ = count; }
    void Clear();

    // What happens to the next transfer of `kind`; uses up one planned fault.
    Action Take(TransferKind kind);
    bool TakeCorruptMarker() { return Use(corruptMarkers_); }
    // Whether the next transfer of `kind` may wait (a delay, or a planned hang).
    bool MayWait(TransferKind kind) const {
        return delayMs_ != 0 || plans_[static_cast<std::size_t>(kind)].hang != 0;
    }

private:
    struct KindPlan {
        unsigned fail = 0;
        unsigned hang = 0;
        unsigned shorten = 0;
    };

    KindPlan& Plan(TransferKind kind) { return plans_[static_cast<std::size_t>(kind)]; }
    static bool Use(unsigned& count);

    std::array<KindPlan, kTransferKinds> plans_{};
    std::uint64_t delayMs_ = 0;
    unsigned corruptMarkers_ = 0;
};

}  // namespace tovex::sim
