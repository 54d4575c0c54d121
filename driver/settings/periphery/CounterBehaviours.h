// The scanner's two page counters: the operation panel's counter (ScannerPanelCounter) and the
// total count of the service data (ScannerTotalCounter). A read asks the scanner; an
// application's set reaches the scanner through WriteCounter, which the driver's message
// pre-handling calls before the set stores the value.
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"

class ScannerPanelCounterC : public PaperBehaviourC<262, SDKTagLongC> {
public:
    // Offered, over its range and with its default and disabled value, where the model offers
    // the panel counter (m_PanelCounter).
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    // The panel record's counter; 0 when the scanner fails (the code goes to the driver log).
    LONG GetLong(LONG element) override;
    // The panel setting of the counter, sent when it changes; a failure is logged and dropped.
    virtual void WriteCounter(LONG value);
};

class ScannerTotalCounterC : public PaperBehaviourC<263, SDKTagLongC> {
public:
    // As the panel counter, by the model's m_TotalCounter.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    // The service data's paper supply; 0 when the scanner fails.
    LONG GetLong(LONG element) override;
    // The service data read, its paper supply replaced and sent back; a failure is logged and
    // dropped.
    virtual void WriteCounter(LONG value);
};
