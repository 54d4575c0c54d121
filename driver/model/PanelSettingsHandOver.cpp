// The scan panel's settings on their way to the batch that runs.
#include "model/PanelSettingsHandOver.h"

#include <utility>

#include "driverbase/SDKDriverBaseC.h"

bool PanelSettingsHandOver::Leave(std::vector<Value> values, const SDKDriverBaseC& driver) {
    std::lock_guard hold(m_Lock);
    // Asked under the lock: the scan thread's end clears the running flag before it takes the
    // lock to drop what waits, so values left after that drop never find the flag set.
    if (!driver.IsScanThreadRunning())
        return false;
    m_Values = std::move(values);
    return true;
}

std::vector<PanelSettingsHandOver::Value> PanelSettingsHandOver::Take() {
    std::lock_guard hold(m_Lock);
    return std::exchange(m_Values, {});
}
