// Rules the image-format tags share: which modes the ModeLimit tag leaves, the dialog states
// that narrow the format choices, the stored values the device layer is told from, and whether
// an image-processing add-on works on the pages.
#pragma once

#include <windows.h>

#include <optional>

#include "driverbase/SDKDriverBaseC.h"

// The modes of the model's mode mask that the ModeLimit tag leaves, when it leaves out at
// least one of them; no value when nothing is limited.
std::optional<LONG> SDKAllowedModeMask(SDKDriverBaseC& driver);

// The settings dialog's requests to narrow the format choices: the first mode only (flag 0x01),
// the standard modes (0x10), every mode (0x40). No settings dialog runs in this driver yet, so
// only the ModeLimit rule of 0x40 applies.
bool SDKIsDialogFlag01(SDKDriverBaseC& driver);
bool SDKIsDialogFlag10(SDKDriverBaseC& driver);
bool SDKIsDialogFlag40(SDKDriverBaseC& driver);

// The stored element 0 of a named LONG tag, bypassing the tag's checks (what the device layer
// is told is worked out from these). PIX_ERR_NOTAG when the driver has no such tag.
LONG SDKStoredLong(SDKDriverBaseC& driver, SDKNamedTag which);

// True when one of the tags 5409, BarcodeEnabled, PatchcodeEnabled, BlackBorderRemoval and
// Deskew exists and is not 0.
bool SDKIsAnyAddOnEnabled(SDKDriverBaseC& driver);
