// The model's settings dialogs are property sheets: the tab pages of each kind of dialog with
// the translated caption, and the sheet's bottom row of buttons.
#include <algorithm>
#include <cstdio>
#include <string>

#include "IsisErrorCodes.h"
#include "model/SDK_VobC.h"
#include "runtime/IsisRuntime.h"
#include "runtime/SDKDriverContextGuardC.h"

namespace vob_settings_sheet {

// The bottom row: nothing at the left of the divider, then OK, Cancel, Default and Help against
// the right edge in this order.
constexpr LONG SheetButtonIds[] = {0x2112, 1, 2, 6, 9, 0};

}  // namespace vob_settings_sheet

void SDK_VobC::GetDialogResourceName(LONG kind, char* name, bool* sheet, DWORD*) {
    SDKDriverContextGuardC guard(this);
    if (name == nullptr)
        return;
    name[0] = '\0';
    std::string pages;
    switch (kind) {
        case 0:
            pages = "TAB_BASIC_SETTING|";
            break;
        case 1:
            pages = "TAB_CORVANE_BASIC_SETTING|";
            break;
        case 2:
            pages = "TAB_TWAIN_BASIC_SETTING|";
            break;
        default:
            break;
    }
    pages += "TAB_BRIGHTNESS_SETTING|";
    pages += kind == 2 ? "TAB_TWAIN_IMAGEPROCESSING_SETTING|TAB_TWAIN_OTHERS_SETTING"
                       : "TAB_IMAGEPROCESSING_SETTING|TAB_OTHERS_SETTING";
    const std::string text = pages + "," + IsisRuntime::Translate("Properties for %1");
    // A translation that does not fit is cut at the callers' buffer.
    std::snprintf(name, DialogResourceNameSize, "%s", text.c_str());
    if (sheet != nullptr)
        *sheet = true;
}

LONG SDK_VobC::GetDialogPanelButtons(LONG* ids, LONG maximum) {
    constexpr auto count = static_cast<LONG>(std::size(vob_settings_sheet::SheetButtonIds));
    if (ids == nullptr || maximum < count)
        return PIX_ERR_PARAM;
    std::copy(std::begin(vob_settings_sheet::SheetButtonIds),
              std::end(vob_settings_sheet::SheetButtonIds), ids);
    return count - 1;
}
