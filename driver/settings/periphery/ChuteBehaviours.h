// The business-card chute as the scanner reports it (BizChute) and the connection flag an
// application keeps (ScannerConnected; an application's read of it is answered by the
// driver's message pre-handling).
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"

class BizChuteC : public PaperBehaviourC<275, SDKTagLongC> {
public:
    // 1 while the driver's chute check finds the business-card chute open, else 0; the check's
    // failure is the read's. A set stores the value, which no read returns.
    LONG GetLong(LONG element) override;
};

class ScannerConnectedC : public PaperBehaviourC<277, SDKTagLongC> {
public:
    // 0 and 1; 0 by default.
    SDKChoicePtrC GetChoice() override;
};
