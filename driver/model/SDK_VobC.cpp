// The Varkon Tovex's model class.
#include "model/SDK_VobC.h"

#include "DriverErrorTexts.h"
#include "model/TovexCapabilityTable.h"

namespace {

// The driver's strings: its version (128), its name (129) and the model's name (150).
constexpr SDKDriverString DriverStrings[] = {
    {128, "Varkon Tovex Driver Version 1.2.11202.16001"},
    {129, "Varkon Tovex Driver"},
    {TovexCapabilitySection, "Varkon Tovex"},
    {0, nullptr},
};

constexpr StiDeviceEntry StiDevices[] = {
    {"VARKON Tovex USB", TovexCapabilitySection, StiBusUsb},
    {nullptr, 0, 0},
};

}  // namespace

SDK_VobC::SDK_VobC() {
    SDKSetDriverStrings(DriverStrings);
}

// No translation of the virtual scanner reaches a driver that goes.
SDK_VobC::~SDK_VobC() {
    ForgetVirtualScanner();
}

void SDK_VobC::NewDriver() {
    SDK_DRIVERC::NewDriver();
    m_Caps.m_bFeederJamlessOffered = true;
    m_Caps.m_PlatenLength = SDKRatC(2980, 254);
}

const SDKCapabilityPair* SDK_VobC::GetCapabilityTable() {
    return TovexCapabilityTable();
}

bool SDK_VobC::HasImprinterSwitch() {
    return false;
}

const StiDeviceEntry* SDK_VobC::GetStiDeviceList() {
    return StiDevices;
}

LONG SDK_VobC::WaitStartStep() {
    NotAvailable("SDK_VobC::WaitStartStep");
}

LONG SDK_VobC::PollPanelEvent(LONG) {
    NotAvailable("SDK_VobC::PollPanelEvent");
}

LONG SDK_VobC::ReadPanelKeys() {
    NotAvailable("SDK_VobC::ReadPanelKeys");
}

LONG SDK_VobC::GetPageHandlingKind() {
    return 4;
}
