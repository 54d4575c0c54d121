// The behaviour classes of job separation and of what the feeding mode brings with it: the
// separator detection (JobSepDetected, DetectJobSep), the batch partition and its views
// (TagBatchPartition, AutoNewFile, TagBatchPartitionEx), the wait before automatic feeding
// starts (TagScanWait and its dialog copy TagScanWaitDlg), the dialog copy of the feeding mode
// (ManualFeedDlg) and the side of the page in work (FrontBack).
#pragma once

#include <string>

#include "settings/paper/PaperPathRules.h"
#include "standardtags/StandardFeedTags.h"

class JobSepDetectedC : public PaperBehaviourC<68, SDKTagJobSepDetectedC> {
public:
    SDKChoicePtrC GetChoice() override { return new SDKChoiceOneLongC(0); }
    LONG GetTwainInfo() override { return 0x8013; }
};

class DetectJobSepC : public PaperBehaviourC<69, SDKTagDetectJobSepC> {
public:
    // Never enabled: the driver's own walks (bulk setting) reach it, applications do not.
    bool IsEnabled() override { return false; }
    SDKLongC GetDisabledValue() override { return 0; }
    // 0 and 2 (eject the separator); 0 only on the flatbed.
    SDKChoicePtrC GetChoice() override;
    // A change clears the preference; separation switched on while the extended partition is
    // 0 makes it the patch code (0x10000).
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class ManualFeedDlgC : public PaperBehaviourC<77, SDKTagLongC> {
public:
    // The dialog's control stays enabled; everything else is ManualFeedEx's, through its
    // member.
    bool IsEnabled() override { return true; }
    SDKLongC GetDisabledValue() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class TagScanWaitC : public PaperBehaviourC<92, SDKTagLongC> {
public:
    // Only while the model offers the wait and the feeding is automatic.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // "<n> sec" of the entry: by value, and kept for the caller until the tag's next text.
    std::string ChoiceTextOf(LONG entry);
    const char* GetChoiceText(LONG entry, LONG mask) override;
    LONG GetTwainInfo() override { return 0x8004; }
};

class TagScanWaitDlgC : public PaperBehaviourC<93, SDKTagLongC> {
public:
    // While TagScanWait is enabled and the place is not the flatbed; the rest is TagScanWait's.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class TagBatchPartitionC : public PaperBehaviourC<94, SDKTagLongC> {
public:
    // A partition the model and the settings allow, and a feeding that is not standard.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // 0, then 1 (automatic) and 2 (the panel's key) as available.
    SDKChoicePtrC GetChoice() override;
    // Separator detection follows: off with 0, ejecting with 1 or 2 when it was off; every set
    // clears the preference.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    LONG GetTwainInfo() override { return 0x800F; }

    // The partition modes available now.
    bool PanelPartitionAvailable();
    bool AutoPartitionAvailable();
};

class AutoNewFileC : public PaperBehaviourC<95, SDKTagLongC> {
public:
    // TagBatchPartition's, through its member; the texts are the numbers.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

class TagBatchPartitionExC : public PaperBehaviourC<96, SDKTagLongC> {
public:
    // TagBatchPartition in the low 16 bits; the high word (the patch code) is dropped on a set.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class FrontBackC : public PaperBehaviourC<98, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    // Derives the sides of the page in work from TagReadPage and answers the front flag.
    LONG GetLong(LONG element) override;
    // Sets the front flags (both on for a value that is not 0); stores nothing.
    void SetLong(LONG element, LONG value) override;
};
