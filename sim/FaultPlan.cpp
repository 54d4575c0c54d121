// Planned transfer faults.
#include "FaultPlan.h"

namespace tovex::sim {

// Spends one planned fault, for Take and TakeCorruptMarker alike; kForever is never lowered.
bool FaultPlan::Use(unsigned& count) {
    if (count == 0)
        return false;
    if (count != kForever)
        --count;
    return true;
}

// One fault per transfer, in this order: one fail and one hang planned give Fail, Hang, None.
FaultPlan::Action FaultPlan::Take(TransferKind kind) {
    KindPlan& plan = Plan(kind);
    if (Use(plan.fail))
        return Action::Fail;
    if (Use(plan.hang))
        return Action::Hang;
    if (Use(plan.shorten))
        return Action::Shorten;
    return Action::None;
}

void FaultPlan::Clear() {
    plans_ = {};
    delayMs_ = 0;
    corruptMarkers_ = 0;
}

}  // namespace tovex::sim
