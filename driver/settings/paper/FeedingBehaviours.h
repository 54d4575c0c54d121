// The behaviour classes of how sheets are fed: FeedOption (standard, panel or automatic
// feeding), NotSeparateButton (the panel's not-separate key), ManualFeedEx (both as one value)
// and TagReadPage (scan type, order and blank skip as one page-reading mode).
#pragma once

#include "settings/paper/PaperPathRules.h"

class ManualFeedExC : public PaperBehaviourC<76, SDKTagLongC> {
public:
    // Disabled while NotSeparateButton offers one value that is not 0, which is then the
    // disabled value.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    // 1 while NotSeparateButton is on, else FeedOption.
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class FeedOptionC : public PaperBehaviourC<78, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // Automatic feeding (3) reads as panel feeding (2) on the flatbed or while the manual-feed
    // panel wait runs, with both units.
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class NotSeparateButtonC : public PaperBehaviourC<79, SDKTagLongC> {
public:
    // Only with capability bit 0x2000.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    // A change clears the preference and goes into the operation-panel record; a failing panel
    // write is logged and dropped.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;

private:
    void AfterChange();
};

class TagReadPageC : public PaperBehaviourC<88, SDKTagLongC> {
public:
    // Only while TwainScanMode is 0; disabled it reads 1 with ReverseScanType on, else 0.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    // Sets ReverseScanType, ScanType and TagBlankSkip by the bits; notifies the panel on a
    // change; stores nothing of its own.
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};
