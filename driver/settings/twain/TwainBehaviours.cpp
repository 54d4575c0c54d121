// The TWAIN bridge's own tags: the batch-separation dialog, the bitonal threshold and the
// image streams.
#include "settings/twain/TwainBehaviours.h"

#include <cstring>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/UnexpectedException.h"
#include "tags/values/SDKChoiceOneC.h"
#include "tags/values/SDKChoiceRangeC.h"
#include "tovex/export.h"

// Handles an application's request for the batch-separation dialog, keeps a bitonal threshold in
// step with the manual brightness, and answers whether several image streams are in use. A dialog
// record is checked and copied before the dialog is run, and the start hook later takes the
// caption from that copy. The threshold and BrightnessManual are linked both ways: a set passes
// the converted value on, and a read first looks for a brightness changed elsewhere.
DialogRequest CopyDialogRequest(HWND window, LPCSTR caption) {
    DialogRequest request;
    request.parent = window != nullptr && IsWindow(window) ? window : GetActiveWindow();
    if (caption != nullptr) {
        request.caption.emplace(caption, strnlen(caption, DialogCaptionLimit));
    }
    return request;
}

bool TwainBatchsepDlgC::IsEnabled() {
    return pDriver->ModelFeatures().m_bTwainBatchsepDlg;
}

void TwainBatchsepDlgC::SetRecord(LONG_PTR address) {
    if (!IsBulkSettingOn() && !IsEnabled()) {
        return;
    }
    const auto* record = reinterpret_cast<const TwainBatchsepInfo*>(address);
    if (record == nullptr) {
        throw DialogRequestRefused;
    }
    // The marker is compared with the fixed 16 and not with sizeof, which grows to 32 with the
    // 8-byte handles and pointers of a 64-bit build.
    if (record->dwSize != TwainBatchsepInfoSize) {
        return;
    }
    // The copy must be in place before the dialog runs, because the start hook reads its caption
    // through Request().
    m_Request = CopyDialogRequest(record->hWnd, record->lpszCaption);
    const LONG result = pDriver->RunBatchSeparationDialog(m_Request->parent);
    if (result != 0) {
        throw result;
    }
}

void TwainBatchsepDlgC::SetLong(LONG, LONG value) {
    if (value != 0) {
        DriverLogPrintf("TwainBatchsepDlg: %d names no record; refused", static_cast<int>(value));
        throw DialogRequestRefused;
    }
}

bool TwainBrightnessC::IsEnabled() {
    return pDriver->Brightness.IsEnabled() && pDriver->IsImageType(SDKImageBitonal);
}

SDKChoicePtrC TwainBrightnessC::GetChoice() {
    return new SDKChoiceRangeC(SDKRatC(0, 1), SDKRatC(255, 1), SDKRatC(1, 100), SDKRatC(128, 1), 1,
                               GetChoiceModifications());
}

LONG TwainBrightnessC::BrightnessOf(const SDKRatC& threshold) {
    const LONG scaled = (SDKRatC(255, 1) * threshold).ToLong();
    // The threshold 128 gives 32640 / 256 + 3/2 = 129 exactly; 0 gives 1 and 255 gives 255, so the
    // range 0 to 255 lands on 1 to 255.
    return (SDKRatC(scaled, 256) + SDKRatC(3, 2)).ToLong();
}

SDKRatC TwainBrightnessC::ThresholdOf(LONG brightness) {
    SDKRatC threshold;
    // This undoes BrightnessOf: 128 becomes 32512/255, about 127.5, which BrightnessOf turns back
    // into 127 + 3/2, truncated to 128.
    threshold.Set(256 * (brightness - 1), 255);
    return threshold;
}

SDKRatC TwainBrightnessC::GetRational(LONG element) {
    const SDKRatC stored = SDKTagRatC::GetRational(element);
    const LONG manual = pDriver->BrightnessManual.GetLong(0);
    // The comparison is made in brightness because many thresholds share one brightness; a finer
    // threshold the application set is thus kept while it still fits.
    if (BrightnessOf(stored) == manual) {
        return stored;
    }
    // The base class stores the value, since this class's own SetRational would write
    // BrightnessManual again during a read.
    SDKTagRatC::SetRational(element, ThresholdOf(manual));
    return SDKTagRatC::GetRational(element);
}

void TwainBrightnessC::SetRational(LONG element, const SDKRatC& value) {
    if (!pDriver->BrightnessManual.IsEnabled()) {
        return;
    }
    SDKTagRatC::SetRational(element, value);
    // While the driver sets many tags at once (its defaults) the manual brightness keeps its
    // own value: the default threshold 128 would make it 129.
    if (IsBulkSettingOn()) {
        return;
    }
    pDriver->BrightnessManual.SetLongAll(BrightnessOf(value));
}

bool TwainMultistreamC::IsEnabled() {
    return pDriver->ModelFeatures().m_bTwainMultistream;
}

SDKChoicePtrC TwainMultistreamC::GetChoice() {
    return new SDKChoiceOneLongC(pDriver->IsMultiWindow() ? 1 : 0);
}

LONG SDK_DRIVERC::RunBatchSeparationDialog(HWND) {
    NotAvailable("EXTENDEDBATCHSEPDIALOG");
}

extern "C" TOVEX_EXPORT LONG EXTENDEDBATCHSEPDIALOG_start(LONG_PTR driver,
                                                          LONG_PTR dialog) noexcept {
    try {
        auto* owner = reinterpret_cast<SDK_DRIVERC*>(driver);
        const HWND window = reinterpret_cast<HWND>(dialog);
        if (owner == nullptr || window == nullptr) {
            return 0;
        }
        const std::optional<DialogRequest>& request = owner->TwainBatchsepDlg.Request();
        if (request && request->caption) {
            SetWindowTextA(window, request->caption->c_str());
        }
        return 0;
    } catch (...) {
        // The hook is noexcept, so an exception that left it would end the process.
        SDKAnswerCurrentException("EXTENDEDBATCHSEPDIALOG_start");
        return 0;
    }
}
