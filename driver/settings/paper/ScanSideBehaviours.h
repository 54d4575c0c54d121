// The behaviour classes of the scan type and sides: ScanType (a view of DocumentPlace,
// ScanningSide and FeederAutomaticOption), ReverseScanType, ScanningSide, the dialogs' combined
// views ScanSide and ScanSide2, and the TWAIN scan modes TwainScanMode and TwainScanModeEx.
#pragma once

#include "settings/paper/PaperPathRules.h"
#include "standardtags/StandardScanTags.h"

class ScanTypeC : public PaperBehaviourC<6, SDKTagScanTypeC> {
public:
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // What an application reads and writes under tag 0x0514: during manual feeding 0 and 2
    // read as 3, a 3 is dropped and a 2 switches manual feeding off first.
    LONG GetLongWithManualFeed(LONG element);
    void SetLongWithManualFeed(LONG element, LONG value);
    // The first step of the manual-feed set: false when the set is dropped; for the flatbed
    // manual feeding is switched off first.
    bool PrepareSetWithManualFeed(LONG element, LONG value);
    // A batch runs manual feeding and the caller is the scan thread.
    bool IsManualFeedScan();
};

class TwainScanModeC : public PaperBehaviourC<7, SDKTagTwainScanModeC> {
public:
    bool IsEnabled() override { return true; }
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    // Page mode switches blank skip off first.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class ScanningSideC : public PaperBehaviourC<73, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class ReverseScanTypeC : public PaperBehaviourC<87, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class ScanSideC : public PaperBehaviourC<89, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    // Sets ScanType, TagSpreadSize, TagBlankSkip and FeederAutomaticOption by the set table;
    // notifies the panel.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class ScanSide2C : public PaperBehaviourC<90, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class TwainScanModeExC : public PaperBehaviourC<97, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};
