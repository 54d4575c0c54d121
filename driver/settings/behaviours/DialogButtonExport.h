// The frame of the exported dialog hooks (the settings dialogs' Add and Delete buttons and their
// naming dialogs): the body runs for the driver object the dialog passes as a number; a number
// that is no driver object does nothing, and no exception leaves the export.
#pragma once

#include <windows.h>

#include "object/SDK_DRIVERC.h"
#include "runtime/UnexpectedException.h"

template <class Body>
LONG RunDialogButtonExport(const char* where, LONG_PTR driver, LONG_PTR window,
                           Body body) noexcept {
    try {
        auto* owner = dynamic_cast<SDK_DRIVERC*>(reinterpret_cast<SDKDriverBaseC*>(driver));
        if (owner == nullptr) {
            return 0;
        }
        return body(*owner, reinterpret_cast<HWND>(window));
    } catch (...) {
        return SDKAnswerCurrentException(where);
    }
}
