// Clearing the add-on parameter record.
#include "imaging/records/AddonParamC.h"

#include <algorithm>
#include <iterator>

// Clearing resets the fields one by one and overwrites pImage without freeing what it pointed to,
// so that memory needs another owner.
void AddonParamC::ClearAll() {
    lType = 0;
    ratUnused1 = {};
    ratUnused2 = {};
    lScannerOffsetX = lScannerOffsetY = lPaperOffsetX = lPaperOffsetY = 0;
    lEndorserAddonType = lDocumentOrientation = lEndorserOrientation = 0;
    lEndorserCharacterOrder = lFont = 0;
    bEndorserSmallFont = 0;
    iEndorserFontSize = iEndorserFontResolution = 0;
    std::fill(std::begin(stAddString), std::end(stAddString), '\0');
    dwColor = 0;
    pImage = nullptr;
    lPaperBitMapOffsetX = lPaperBitMapOffsetY = 0;
    std::fill(std::begin(lReserved), std::end(lReserved), 0);
}

void AddonParamC::Clear() {
    ClearAll();
    // The type must be set after ClearAll, which zeroes it; 2 is the value of
    // AddonParamRecordType.
    lType = 2;
}
