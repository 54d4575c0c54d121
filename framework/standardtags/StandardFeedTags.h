// Standard tags of the device list's rescan, manual feeding, the batch separator and a few fixed
// settings: the device list is walked again on request, the manual-feed time-out is offered
// where the model feeds manually with a time-out, and the batch-separator modes have texts.
#pragma once

#include "standardtags/SDKStandardTagC.h"

// Setting 1 makes the next request of the device list walk the devices again; the value
// itself stays 0.
class SDKTagRescanC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return false; }
    // Off while a "NotUsingCitrix" tag of the driver reads 0.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
};

// Seconds a manual feed waits for a sheet (option bits 0x1000 and 0x10000); offered while the
// driver's "ManualFeed" tag is on.
class SDKTagManualTimeoutC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override;
    bool IsSaveable() override { return true; }
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;

private:
    bool HasTimeout();
};

// The batch-separator mode: 0 off, 1 scan the separator, 2 eject it, 3 scan it and stop,
// 4 eject it and stop, 5 eject on scanning, 6 eject on scanning and stop. The standard class
// offers 0; the driver's class offers the modes its scanner has.
class SDKTagDetectJobSepC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x05A7; }
    SDKChoicePtrC GetChoice() override { return OneValue(0); }
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// Tells that a batch separator was detected; the scan side reports it with the page, so the
// setting itself is never saved.
class SDKTagJobSepDetectedC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x05A8; }
    bool IsSaveable() override { return false; }
};

class SDKTagDisableTimerC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x1600; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

class SDKTagBellC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0508; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

class SDKTagMaxTimeC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0505; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};
