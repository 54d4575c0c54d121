// What the application reads of the device: the length of the flatbed's glass in dots at the
// current vertical resolution, whether a document is ready (asked of the scanner on every
// read), and the largest sheet the feeder takes in millimetres, turned with the scan
// orientation.
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"

class PlatenLengthC : public PaperBehaviourC<109, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
};

class DocumentDetectedC : public PaperBehaviourC<110, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // Asks the scanner (OBJECT POSITION): 1 when the command completes, 0 on any error.
    LONG GetLong(LONG element) override;
    LONG GetTwainInfo() override { return 0x18051; }
};

class FeederMaxWidthC : public PaperBehaviourC<114, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    LONG GetTwainInfo() override { return 0x1805F; }
};

class FeederMaxLengthC : public PaperBehaviourC<115, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    LONG GetTwainInfo() override { return 0x18060; }
};

namespace FeederLimits {
// The feeder's largest extent in millimetres, one more than the truncated length: across the
// feed (`length` false) or along it, for the scan orientation's code (2 and 4 exchange them).
LONG MaxExtentMillimetres(SDK_DRIVERC& driver, bool length, LONG orientationCode);
}  // namespace FeederLimits
