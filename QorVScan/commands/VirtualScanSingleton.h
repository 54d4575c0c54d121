// The one virtual scanner object behind the exports: made on first use (two first calls from
// two threads make one object), deleted by DestroyVirtualScan once Terminate agrees. It is the
// model class CQorVSTarsin.
#pragma once

#include "commands/CQorVirtualScan.h"

namespace qorvs {

// The object, made when there is none; null when it cannot be made.
CQorVirtualScan* GetVirtualScan();
// Terminate, then delete and forget the object: 0 when Terminate refuses (the object stays),
// else 1 (also when deleting it threw, which is traced).
int DestroyVirtualScanObject();

}  // namespace qorvs
