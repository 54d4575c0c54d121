// The operation panel's and the scan panel's settings: the panel type and mode, the prescan
// (its mode and its switch), the Start key's colour and the panel's status text. The choices
// come from the model's panel flags on every request; a model without a scan panel offers
// type and mode 0 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "settings/paper/PaperPathRules.h"

class PanelTypeC : public PaperBehaviourC<232, SDKTagLongC> {
public:
    // None without a scan panel; else 1 and 2 as the model offers them (1 the default).
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class PanelModeC : public PaperBehaviourC<233, SDKTagLongC> {
public:
    // None without a scan panel; else 0, 1 and 2 as the model offers them (1, else 2, the
    // default).
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // A change shows or hides the scan panel; the scan panel, when there is one, is told the
    // mode after every set.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // 0 hides the scan panel, 2 shows it unless it is visible, 1 leaves it as it is.
    void ApplyPanelMode();
};

class PrescanModeC : public PaperBehaviourC<234, SDKTagLongC> {
public:
    // Off while the model's panel options have bit 0x4.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // Stores, then sends the prescan switch (TagPreScan) to the scan panel.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class TagPreScanC : public PaperBehaviourC<235, SDKTagLongC> {
public:
    // Only while the scan panel's window exists, and not while the scan thread works on the
    // tags' working copies.
    bool IsEnabled() override;
    // By PrescanMode: 0 offers 0, 3 offers 1, 1 and 2 offer 0 and 1.
    SDKChoicePtrC GetChoice() override;
    // 0 without the scan panel's window; else as PrescanMode forces it (0 → 0, 3 → 1), or the
    // switch as last set.
    LONG GetLong(LONG element) override;
    // PrescanMode 0 forces 0, 3 forces 1; switching it on resets the automatic feeder option
    // (stored directly). A change clears the selected user preference; the scan panel is sent
    // the switch after every set.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;

private:
    std::atomic<bool> m_bPreScan{false};
};

class StartButtonColorC : public PaperBehaviourC<243, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // The panel state: 0 without the panel mode or a scan panel, 2 while the panel's state has
    // bit 0x4, else 1; 0 when the driver fails.
    LONG GetLong(LONG element) override;
    // 1 and 2 set the panel state by that type; nothing is stored and a failure is dropped.
    void SetLong(LONG element, LONG value) override;
    // The panel's state is the panel's own: the default setting leaves it as it is.
    void SetDefaultOne() override {}
};

class PanelStatusTextC : public DriverBehaviourC<244, SDKTagAsciiC> {
public:
    // The panel's status text (empty when the driver fails), kept by value.
    const char* GetAscii() override;
    // Goes to the driver's panel-status hook; nothing is stored.
    void SetAscii(const char* text) override;

private:
    std::string m_Text;
};
