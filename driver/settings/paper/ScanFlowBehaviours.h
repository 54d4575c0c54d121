// The behaviour classes of the device selection and the scan flow's limits: the device list
// (Config_1), the feeder facts (Feeder), the manual-feed time-out (ManualTimeout), the no-page
// time-out (NopageTimeout) and scanning ahead of the application (ScanAhead, its page budget
// ScanAheadMaxPages and its copy ScanAheadEx). Every choice is built on each request from the
// driver's own capabilities.
#pragma once

#include <string>

#include "settings/paper/PaperPathRules.h"
#include "standardtags/SDKTagConfig_1C.h"
#include "standardtags/StandardFeedTags.h"
#include "standardtags/StandardScanTags.h"
#include "standardtags/StandardSessionTags.h"

class Config_1C : public DriverBehaviourC<1, SDKTagConfig_1C> {
public:
    // The entry's text by value ("<model> on <connection>").
    std::string ChoiceTextOf(LONG entry);
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class FeederC : public DriverBehaviourC<5, SDKTagFeederC> {
public:
    // The model's feeder value without the flatbed bit (0x2) when the scanner reports no
    // flatbed, for spread pages and while the business-card chute is open.
    SDKChoicePtrC GetChoice() override;
};

class ManualTimeoutC : public DriverBehaviourC<8, SDKTagManualTimeoutC> {
public:
    // 0 and -1 (no time-out), -1 the default.
    SDKChoicePtrC GetChoice() override;
};

class NopageTimeoutC : public DriverBehaviourC<9, SDKTagNopageTimeoutC> {
public:
    LONG GetTwainInfo() override { return 0x18019; }
};

class ScanAheadC : public PaperBehaviourC<11, SDKTagScanAheadC> {
public:
    // A stored 1 reads 0 while a scan runs and the memory would not be enough.
    LONG GetLong(LONG element) override;
    // The scan stop that writing 0 asks for does not outlive the set.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class ScanAheadMaxPagesC : public DriverBehaviourC<12, SDKTagScanAheadMaxPagesC> {
public:
    // The scan-ahead page budget is always 0.
    SDKChoicePtrC GetChoice() override;
};

class ScanAheadExC : public PaperBehaviourC<75, SDKTagLongC> {
public:
    // Reads ScanAhead; a set stores its own value only.
    LONG GetLong(LONG element) override;
};
