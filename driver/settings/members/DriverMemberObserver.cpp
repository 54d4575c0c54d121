// The observer of the driver's tag members.
#include "settings/members/DriverMemberObserver.h"

#include <atomic>

namespace {

// One process-wide observer, swapped atomically. A notification loads it once, so the pointer
// tested is the pointer called even if another thread replaces it meanwhile.
std::atomic<DriverMemberObserver> installedObserver{nullptr};

}  // namespace

DriverMemberObserver SetDriverMemberObserver(DriverMemberObserver observer) {
    return installedObserver.exchange(observer);
}

void NotifyDriverMember(size_t position, SDKTagBaseC& member, bool built) {
    if (DriverMemberObserver observer = installedObserver.load()) {
        observer(position, member, built);
    }
}
