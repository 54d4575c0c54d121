// CustomDialog: the drop-out colour dialog run for an application's record.
#include "settings/periphery/CustomDialogBehaviour.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/twain/TwainBehaviours.h"

// This is the path for a plain number: no dialog runs and no memory is read, only the result
// changes.
void CustomDialogC::SetLong(LONG, LONG value) {
    m_lResult = value == 0 ? 0 : DialogRequestRefused;
}

void CustomDialogC::SetRecord(LONG_PTR address) {
    const auto* record = reinterpret_cast<const CustomDialogInfo*>(address);
    if (record == nullptr) {
        m_lResult = 0;
        return;
    }
    // The record is copied before anything runs; the application's memory is not read again.
    const CustomDialogInfo copy = *record;
    // The marker is compared with the interface's fixed 20, not with sizeof, which is larger in a
    // 64-bit build because the handle and the pointer grow. The later fields are used only after
    // this check.
    if (copy.dwSize != CustomDialogInfoSize) {
        m_lResult = DialogRequestRefused;
        return;
    }
    const DialogRequest request = CopyDialogRequest(copy.hWnd, copy.lpszCaption);
    if (copy.dwType != CustomDialogDropOutColor) {
        m_lResult = DialogRequestRefused;
        return;
    }
    SDK_DRIVERC& driver = *pDriver;
    if (!driver.DropOutRGB.IsEnabled()) {
        return;
    }
    // The dialog starts from element 0 of both tags and works on these local copies, so a
    // cancelled or failed dialog leaves the tags as they are.
    LONG colour = driver.DropOutRGB.GetLong(0);
    LONG range = driver.DropOutRange.GetLong(0);
    LONG result = 0;
    try {
        result = driver.ShowColorDialog(
            request.parent, request.caption ? request.caption->c_str() : nullptr, &colour, &range);
    } catch (LONG code) {
        // A thrown code becomes the request's result, so the application reads it from the tag
        // like any other answer.
        result = code;
    }
    m_lResult = result;
    if (result != 0) {
        DriverLogPrintf("CustomDialog: the colour dialog answered %d", static_cast<int>(result));
        return;
    }
    PaperPath::Assign(driver.DropOutRGB, colour);
    PaperPath::Assign(driver.DropOutRange, range);
}

LONG SDK_DRIVERC::ShowColorDialog(HWND, const char*, LONG*, LONG*) {
    NotAvailable("ShowColorDialog");
}
