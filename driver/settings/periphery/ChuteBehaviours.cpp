// The chute state and the connection flag.
#include "settings/periphery/ChuteBehaviours.h"

#include "object/SDK_DRIVERC.h"

LONG BizChuteC::GetLong(LONG) {
    return pDriver->CheckBizChuteOpened() ? 1 : 0;
}

SDKChoicePtrC ScannerConnectedC::GetChoice() {
    return ListOf({0, 1}, 0);
}
