// The add-on (endorser) parameter record: what an imprinter would print on a page and where.
// It can travel with a page by address in a 2169 message (record type 2) and then belongs to
// the page until the page is released. It has no virtual operation, so that its type word is
// its first word.
#pragma once

#include <windows.h>

#include "imaging/records/FltParam.h"

class AddonParamC {
public:
    // Cleared whole, type 2.
    AddonParamC() { Clear(); }
    ~AddonParamC() = default;
    AddonParamC(const AddonParamC&) = default;
    AddonParamC& operator=(const AddonParamC&) = default;

    // Every field 0, the type word included (what the driver does to its own member).
    void ClearAll();
    // Every field 0, then the type 2.
    void Clear();

    LONG lType;
    FltRational ratUnused1;
    FltRational ratUnused2;
    LONG lScannerOffsetX;
    LONG lScannerOffsetY;
    LONG lPaperOffsetX;
    LONG lPaperOffsetY;
    LONG lEndorserAddonType;
    LONG lDocumentOrientation;
    LONG lEndorserOrientation;
    LONG lEndorserCharacterOrder;
    LONG lFont;
    BYTE bEndorserSmallFont;
    LONG iEndorserFontSize;
    LONG iEndorserFontResolution;
    char stAddString[100];
    DWORD dwColor;
    LPVOID pImage;
    LONG lPaperBitMapOffsetX;
    LONG lPaperBitMapOffsetY;
    LONG lReserved[4];
};
