// The panel counter and the total counter, read from and written to the scanner.
#include "settings/periphery/CounterBehaviours.h"

#include "commands/GammaServiceData.h"
#include "commands/PanelCommands.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The panel setting that holds the counter (the driver's Send).
constexpr DWORD PanelCounterSetting = 0x01000000;

}  // namespace

// The counter's availability, range and disabled value come from one capability record, so a model
// is described in one place and these three overrides stay in step.
bool ScannerPanelCounterC::IsEnabled() {
    return pDriver->ModelFeatures().m_PanelCounter.bOffered;
}

SDKChoicePtrC ScannerPanelCounterC::GetChoice() {
    const RangeCapability& counter = pDriver->ModelFeatures().m_PanelCounter;
    return RangeOf(counter.lMin, counter.lMax, 1, counter.lDefault);
}

SDKLongC ScannerPanelCounterC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_PanelCounter.lDisabled;
}

// Each read sends a request to the panel instead of using the tag's stored value. A failed read
// gives 0, which a caller can't tell from a counter that stands at 0; the log tells them apart.
LONG ScannerPanelCounterC::GetLong(LONG) {
    try {
        PanelReadRecord record{};
        pDriver->GetReadPanel(&record);
        return static_cast<LONG>(record.PanelCounter);
    } catch (LONG code) {
        DriverLogPrintf("ScannerPanelCounter: the panel was not read (%d)", static_cast<int>(code));
        return 0;
    }
}

// This only sends the value to the panel; the tag's own stored value is not touched here. Since a
// thrown code ends in the log, the caller carries on as after a successful write.
void ScannerPanelCounterC::WriteCounter(LONG value) {
    try {
        pDriver->Send(PanelCounterSetting, 0, value);
    } catch (LONG code) {
        DriverLogPrintf("ScannerPanelCounter: the counter was not written (%d)",
                        static_cast<int>(code));
    }
}

bool ScannerTotalCounterC::IsEnabled() {
    return pDriver->ModelFeatures().m_TotalCounter.bOffered;
}

SDKChoicePtrC ScannerTotalCounterC::GetChoice() {
    const RangeCapability& counter = pDriver->ModelFeatures().m_TotalCounter;
    return RangeOf(counter.lMin, counter.lMax, 1, counter.lDefault);
}

SDKLongC ScannerTotalCounterC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_TotalCounter.lDisabled;
}

LONG ScannerTotalCounterC::GetLong(LONG) {
    try {
        ServiceDataRecord record{};
        // Failure arrives in two ways, as a return of 0 or as a thrown code, so both paths log and
        // give 0.
        if (pDriver->GetServiceData(&record) == 0) {
            WriteDriverLog("ScannerTotalCounter: the service data was not read");
            return 0;
        }
        return record.PaperSupply;
    } catch (LONG code) {
        DriverLogPrintf("ScannerTotalCounter: the service data was not read (%d)",
                        static_cast<int>(code));
        return 0;
    }
}

void ScannerTotalCounterC::WriteCounter(LONG value) {
    try {
        ServiceDataRecord record{};
        // Without a successful read there is nothing to send back: going on would write the zeroed
        // record over the scanner's service data.
        if (pDriver->GetServiceData(&record) == 0) {
            WriteDriverLog("ScannerTotalCounter: the service data was not read");
            return;
        }
        // The record is written as a whole, so only this field changes and the others go back as
        // they were just read.
        record.PaperSupply = value;
        if (pDriver->WriteServiceData(&record) == 0) {
            WriteDriverLog("ScannerTotalCounter: the service data was not written");
        }
    } catch (LONG code) {
        DriverLogPrintf("ScannerTotalCounter: the counter was not written (%d)",
                        static_cast<int>(code));
    }
}
