// The window swap of the maker's driver (driver message 0x130): every window-indexed value of
// one window exchanged with that of another, through the tags' own operations.
#include <cstdint>

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/windows/TagValueC.h"
#include "settings/windows/WindowAssignment.h"
#include "tags/values/SDKChoiceBaseC.h"

namespace {

// Raises the driver's bulk-setting flag for a scope and gives it back its value on every exit:
// while it is raised every tag takes and offers its values even when disabled.
class BulkSettingScope {
public:
    explicit BulkSettingScope(SDKDriverBaseC& driver)
        : m_Driver(driver), m_bWasOn(driver.IsBulkSetting()) {
        m_Driver.SetBulkSetting(true);
    }
    ~BulkSettingScope() { m_Driver.SetBulkSetting(m_bWasOn); }
    BulkSettingScope(const BulkSettingScope&) = delete;
    BulkSettingScope& operator=(const BulkSettingScope&) = delete;

private:
    SDKDriverBaseC& m_Driver;
    bool m_bWasOn;
};

// Whether a LONG choice holds `value`: a range from its first to its last value on its step, a
// list among its entries, a choice of any value always.
bool ChoiceOffers(SDKChoiceBaseC& choice, LONG value) {
    switch (choice.GetFlags()) {
        case SDKChoiceFlagAny:
            return true;
        case SDKChoiceFlagRange: {
            const LONG first = choice.GetLong(0xFFFF);
            const LONG last = choice.GetLong(0xFFFE);
            const LONG step = choice.GetLong(0xFFFD);
            if (value < first || value > last) {
                return false;
            }
            return step <= 1 || (std::int64_t{value} - first) % step == 0;
        }
        default:
            for (LONG entry = 0; entry < choice.GetCount(); ++entry) {
                if (choice.GetLong(entry) == value) {
                    return true;
                }
            }
            return false;
    }
}

}  // namespace

LONG SDK_DRIVERC::SwapWindows(LONG first, LONG second) {
    if (!IsMultiWindow()) {
        return 0;
    }
    SDKChoicePtrC windows = Window.GetChoice();
    if (!ChoiceOffers(*windows.Get(), first) || !ChoiceOffers(*windows.Get(), second)) {
        throw PIX_ERR_PARAM;
    }
    DriverLogPrintf("SwapWindows(%d, %d)", static_cast<int>(first), static_cast<int>(second));
    BulkSettingScope bulkSetting(*this);
    WindowAssignment window(Window);
    TagValueListC firstValues;
    TagValueListC secondValues;
    window.Assign(first);
    CaptureTagValues(firstValues, true);
    window.Assign(second);
    CaptureTagValues(secondValues, true);
    if (GetWriteLog() != 0) {
        DriverLogPrintf("Tag values of Window %d are", static_cast<int>(first));
        DumpTagValues(firstValues);
        DriverLogPrintf("Tag values of Window %d are", static_cast<int>(second));
        DumpTagValues(secondValues);
    }
    ApplyTagValues(firstValues, true);
    window.Assign(first);
    ApplyTagValues(secondValues, true);
    window.Restore();
    DriverLogPrintf("SwapWindows end");
    return 0;
}

LONG SDK_DRIVERC::CaptureTagValues(TagValueListC& list, bool onlyWindowIndexed) {
    LONG appended = 0;
    for (const TagListEntry& entry : TagList()) {
        if (onlyWindowIndexed && !entry.tag->IsPerWindow()) {
            continue;
        }
        list.Append(entry.tag).Capture();
        ++appended;
    }
    return appended;
}

LONG SDK_DRIVERC::ApplyTagValues(TagValueListC& list, bool onlyWindowIndexed) {
    LONG applied = 0;
    for (LONG index = 0; index < list.GetCount(); ++index) {
        TagValueC& value = list[index];
        if (onlyWindowIndexed && !value.Tag()->IsPerWindow()) {
            continue;
        }
        value.Apply();
        ++applied;
    }
    return applied;
}

LONG SDK_DRIVERC::DumpTagValues(TagValueListC& list) {
    if (GetWriteLog() == 0) {
        return 0;
    }
    for (LONG index = 0; index < list.GetCount(); ++index) {
        WriteDriverLog(list[index].DumpLine().c_str());
    }
    return list.GetCount();
}
