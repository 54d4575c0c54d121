// The mixture switch and the feeder's pause type.
#include "settings/sheets/FeederBehaviours.h"

#include "object/SDK_DRIVERC.h"

bool ScanMixtureC::IsEnabled() {
    return pDriver->ModelFeatures().m_bScanMixtureOffered;
}

SDKChoicePtrC ScanMixtureC::GetChoice() {
    return ListOf({0, 1}, pDriver->ModelFeatures().m_lScanMixtureValues[0]);
}

SDKLongC ScanMixtureC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_lScanMixtureValues[1];
}
