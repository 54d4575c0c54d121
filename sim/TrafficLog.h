// What the host sent the simulated scanner and what it answered, transfer by transfer, so
// that a test can check the requests on the wire and a person can follow a session. Bulk
// data is kept only in part; the log keeps the most recent transfers, as many as it is made
// for (none: it keeps nothing).
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "FaultPlan.h"

namespace tovex::sim {

struct Transfer {
    TransferKind kind = TransferKind::ControlIn;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint32_t length = 0;        // bytes asked for or sent
    std::vector<std::uint8_t> data;  // bytes sent or answered (bulk data: the first ones)
    bool completed = false;

    bool IsControlOut(std::uint16_t requestValue) const {
        return kind == TransferKind::ControlOut && value == requestValue;
    }
    bool IsControlIn(std::uint16_t requestValue) const {
        return kind == TransferKind::ControlIn && value == requestValue;
    }
    std::string Describe() const;
};

class TrafficLog {
public:
    static constexpr std::size_t kMaxTransfers = 100000;
    static constexpr std::size_t kBulkBytesKept = 64;

    explicit TrafficLog(std::size_t mostTransfers = kMaxTransfers)
        : mostTransfers_(mostTransfers) {}

    void Record(Transfer transfer);
    std::vector<Transfer> Transfers() const { return {log_.begin(), log_.end()}; }
    void Clear() { log_.clear(); }

private:
    std::size_t mostTransfers_;
    std::deque<Transfer> log_;
};

}  // namespace tovex::sim
