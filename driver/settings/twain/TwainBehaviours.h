// The tags that exist for the TWAIN bridge and have rules of their own: the batch-separation
// dialog it opens (TwainBatchsepDlg), the bitonal threshold it sets as the scanner's manual
// brightness (TwainBrightness) and whether the scan gives several image streams
// (TwainMultistream).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "settings/paper/PaperPathRules.h"

// The record an application hands to TwainBatchsepDlg by address: its size marker (the
// interface's 16), the dialog's parent and its caption (null: the dialog's own).
struct TwainBatchsepInfo {
    DWORD dwSize;
    HWND hWnd;
    LPCSTR lpszCaption;
    DWORD reserved;
};
inline constexpr DWORD TwainBatchsepInfoSize = 16;
// The longest caption taken from a record, in characters.
inline constexpr size_t DialogCaptionLimit = 1024;

// The driver's answer to a dialog request it cannot take (an unknown record, a value that names
// none).
inline constexpr LONG DialogRequestRefused = -4408;

// What the driver keeps of an application's dialog record: copied when the record is handed
// over, so that nothing reads the application's memory afterwards.
struct DialogRequest {
    HWND parent = nullptr;
    std::optional<std::string> caption;
};
// The request of a record's window and caption: the window when it is one, else the active
// window; the caption's first DialogCaptionLimit characters, none for null.
DialogRequest CopyDialogRequest(HWND window, LPCSTR caption);

class TwainBatchsepDlgC : public DriverBehaviourC<264, SDKTagLongC> {
public:
    // Offered where the model offers the dialog (m_bTwainBatchsepDlg).
    bool IsEnabled() override;
    // The application's record, by its whole address (an application's set of the tag, which
    // the driver's message pre-handling hands over): null is refused with -4408; a size marker
    // other than 16 does nothing; otherwise the record is copied and the dialog runs over the
    // parent (the record's window, else the active one), its result thrown when it fails. A
    // disabled tag ignores the set. The stored value stays as it is.
    void SetRecord(LONG_PTR address);
    // A 32-bit value never holds a record's address: 0 (the stored value written back by the
    // defaults) does nothing, any other is refused with -4408.
    void SetLong(LONG element, LONG value) override;
    // The copy of the record the last dialog ran with; none before.
    const std::optional<DialogRequest>& Request() const { return m_Request; }

private:
    std::optional<DialogRequest> m_Request;
};

class TwainBrightnessC : public DriverBehaviourC<265, SDKTagRatC> {
public:
    // Offered while Brightness is and the image is bitonal.
    bool IsEnabled() override;
    // 0 .. 255 in steps of 1/100, 128 by default; 128 while disabled.
    SDKChoicePtrC GetChoice() override;
    SDKRatC GetDisabledValue() override { return SDKRatC(128, 1); }
    // The stored threshold, replaced first by the one of BrightnessManual when the manual
    // brightness has been changed elsewhere.
    SDKRatC GetRational(LONG element) override;
    // Stores the threshold and gives its brightness to every element of BrightnessManual
    // (not while the driver sets many tags at once); nothing while BrightnessManual is
    // disabled.
    void SetRational(LONG element, const SDKRatC& value) override;

    // The manual brightness of a threshold t: trunc(trunc(255 t) / 256 + 3/2).
    static LONG BrightnessOf(const SDKRatC& threshold);
    // The threshold of a manual brightness b: 256 (b - 1) / 255, reduced.
    static SDKRatC ThresholdOf(LONG brightness);
};

class TwainMultistreamC : public DriverBehaviourC<266, SDKTagLongC> {
public:
    // Offered where the model offers several image streams (m_bTwainMultistream).
    bool IsEnabled() override;
    // The one value 1 while the model scans with several windows on a side, else 0.
    SDKChoicePtrC GetChoice() override;
};

// The batch-separation dialog's start hook, found by its plain name: the caption of the record
// the dialog was opened with goes to the dialog window. 0.
extern "C" LONG EXTENDEDBATCHSEPDIALOG_start(LONG_PTR driver, LONG_PTR dialog) noexcept;
