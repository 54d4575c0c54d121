// GET SCAN MODE of the imprinter page: the imprinter text into the caller's storage.
#include "model/ScanModePages.h"

#include <algorithm>
#include <cstring>

#include "model/SDK_VobC.h"

void SDK_VobC::GetScanModeImprinter(char* text, size_t size) {
    VobCommands::GetScanModeCDB cdb;
    VobCommands::GetScanModeDataAddonImprinter data;
    ExecuteReadData(&cdb, &data, 0);
    if (text == nullptr || size == 0)
        return;
    // The 64 bytes need not hold a terminator: the copy stops at the first zero, the field's
    // end or the caller's room, whichever comes first, and is always terminated.
    const char* field = reinterpret_cast<const char*>(data.String().GetData());
    const size_t length = std::min(
        static_cast<size_t>(std::find(field, field + data.TextBytes, '\0') - field), size - 1);
    std::memcpy(text, field, length);
    text[length] = '\0';
}
