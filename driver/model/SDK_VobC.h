// The model class of the Varkon Tovex: the driver object that the factory builds. It gives the
// capability table and the model's still-image device; its own start wait, panel poll and
// panel-key read, and the virtual scanner's binding, come with the model layer.
#pragma once

#include "object/SDK_DRIVERC.h"

class SDK_VobC : public SDK_DRIVERC {
public:
    SDK_VobC();
    ~SDK_VobC() override;

    const SDKCapabilityPair* GetCapabilityTable() override;
    bool HasImprinterSwitch() override;
    // One entry: {"VARKON Tovex USB", 150, USB}.
    const StiDeviceEntry* GetStiDeviceList() override;

    LONG WaitStartStep() override;
    LONG PollPanelEvent(LONG flags) override;
    LONG ReadPanelKeys() override;
    // The Tovex counts a two-sided sheet's pages one by one and its feed once.
    LONG GetPageHandlingKind() override;
};
