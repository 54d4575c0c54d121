// The one virtual scanner object behind the exports: made on first use (two first calls from
// two threads make one object), deleted by DestroyVirtualScan once Terminate agrees. It is the
// model class CQorVSTarsin. The process's exit destroys it before the libraries it loaded lose
// their static objects, and none is made after that.
#pragma once

#include "commands/CQorVirtualScan.h"

namespace qorvs {

// The object, made when there is none; null when it cannot be made.
CQorVirtualScan* GetVirtualScan();
// Terminate, then delete and forget the object: 0 when Terminate refuses (the object stays),
// else 1 (also when deleting it threw, which is traced).
int DestroyVirtualScanObject();

// Arranges, once per attach of the library, that the process's exit destroys the object first:
// called once the low-level driver is loaded and started, the exit handler runs before the static
// destructors of that driver, its wrapper and the wrapper's logging library, so the control
// thread ends and the wrapper is freed while they are whole.
void EndAtProcessExit();
// The library's attach: an object may be made again (after an exit handler of an earlier load
// ran, which also runs when the library is freed).
void AllowVirtualScan();

}  // namespace qorvs
