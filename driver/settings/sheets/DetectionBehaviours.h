// The detection switches the scanner offers: double feed by thickness, by length and by the
// ultrasonic sensor, staples, and the page-count check. Each is 0 (off) or 1 (on), saved with
// the settings and enabled only where the model has the function; none changes another tag.
#pragma once

#include <windows.h>

#include "settings/sheets/PreferenceClearingC.h"

// What the five have in common; `Offered` is the model's feature.
template <size_t Position, LONG TwainNumber>
class DetectionSwitchC : public PreferenceClearingC<Position> {
public:
    bool IsEnabled() override { return Offered(); }
    SDKChoicePtrC GetChoice() override { return this->ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetTwainInfo() override { return TwainNumber; }

protected:
    virtual bool Offered() = 0;
};

class DetectDoubleFeedThicknessC : public DetectionSwitchC<104, 0x803E> {
protected:
    bool Offered() override;
};

class DetectDoubleFeedLengthC : public DetectionSwitchC<105, 0x803F> {
protected:
    bool Offered() override;
};

class DetectDoubleFeedUltrasonicC : public DetectionSwitchC<106, 0x8040> {
protected:
    bool Offered() override;
};

class DetectStapleC : public DetectionSwitchC<107, 0x8042> {
protected:
    bool Offered() override;
};

class VerifyCountC : public DetectionSwitchC<108, 0x8043> {
protected:
    bool Offered() override;
};
