// The rotated variant of the current page size, for tests of the rules that follow a rotated
// page: the driver offers rotated sizes, the store gets a rotated entry of the same extent beside
// the current size (each the other's partner, so only the Rotation flag differs) and the entry
// becomes the page size. TagRotationPage reads it while the rotation unit is installed.
#pragma once

class SDK_DRIVERC;

namespace tovex::test {

// Selects the rotated variant of the current page size (`rotated`), or its upright partner
// again. The driver must have started (the store is read from then on).
void SelectRotatedPageSize(SDK_DRIVERC& driver, bool rotated);

}  // namespace tovex::test
