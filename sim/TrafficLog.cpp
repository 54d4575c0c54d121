// The transfer log.
#include "TrafficLog.h"

#include <cstdio>

namespace tovex::sim {
namespace {

const char* KindName(TransferKind kind) {
    switch (kind) {
        case TransferKind::Identity:
            return "identity";
        case TransferKind::ControlIn:
            return "control in";
        case TransferKind::ControlOut:
            return "control out";
        case TransferKind::BulkIn:
            return "bulk in";
        case TransferKind::BulkOut:
            return "bulk out";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace

// Gives one line, such as "control out value 0x02 index 0x0001 length 2: 0A FF".
std::string Transfer::Describe() const {
    char head[96];
    std::snprintf(head, sizeof(head), "%s value 0x%02X index 0x%04X length %u%s:", KindName(kind),
                  value, index, length, completed ? "" : " (failed)");
    std::string text = head;
    for (std::uint8_t byte : data) {
        // Room for the space, two digits and the terminating zero.
        char hex[4];
        std::snprintf(hex, sizeof(hex), " %02X", byte);
        text += hex;
    }
    return text;
}

void TrafficLog::Record(Transfer transfer) {
    if (mostTransfers_ == 0)
        return;
    const bool bulk =
        transfer.kind == TransferKind::BulkIn || transfer.kind == TransferKind::BulkOut;
    // Only the bytes are cut; `length` still tells the full size. Control data is kept whole.
    if (bulk && transfer.data.size() > kBulkBytesKept)
        transfer.data.resize(kBulkBytesKept);
    log_.push_back(std::move(transfer));
    // Each call adds one transfer, so dropping the oldest one is enough to keep the limit.
    if (log_.size() > mostTransfers_)
        log_.pop_front();
}

}  // namespace tovex::sim
