// Standard tags of how a batch is scanned: the paper source and sides (ScanType), the TWAIN
// bridge's batch or page mode, and scanning ahead of the application.
#pragma once

#include "standardtags/SDKStandardTagC.h"

// 0 automatic, 1 transparency, 2 flatbed, 3 feeder, 4 duplex, 5 back then front, 6 back only:
// the scan types the model's option flags allow.
class SDKTagScanTypeC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0514; }
    bool IsSaveable() override { return true; }
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// 0 batch (offered with option bit 0x4), 1 page.
class SDKTagTwainScanModeC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x14F3; }
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// 1: the scan thread scans ahead of the application. Writing 0 asks a running scan to stop.
class SDKTagScanAheadC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x050D; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
};

// The number of pages the scan thread is ahead of the application (read from the scan queue).
class SDKTagScanAheadPagesC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0515; }
    bool IsSaveable() override { return false; }
    LONG GetLong(LONG element) override;
};

// How many pages the scan thread may scan ahead: 0 up to the model's largest page count.
class SDKTagScanAheadMaxPagesC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x057C; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};
