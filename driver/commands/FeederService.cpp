// STOP BATCH, the paper and feed checks, the base margin read and the service data SEND of the
// maker's driver.
#include "commands/FeederService.h"

#include <cstring>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/GammaServiceData.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

LONG SDK_DRIVERC::StopBatch() {
    StopBatchCDB cdb;
    ExecuteCmd(&cdb);
    return 0;
}

bool SDK_DRIVERC::GetReadPaperCheck() {
    WriteDriverLog("GetReadPaperCheck Start");
    PaperCheck::ReadCDB cdb;
    PaperCheck::ReadCDBData data;
    try {
        ExecuteReadData(&cdb, &data, 0);
        if (IsSimulated() && (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0)
            data.DocDetected().SetBits(1);
    } catch (LONG code) {
        if (code != PIX_ERR_NOPAGE) {
            tovex::commands::LogThrowLine("SCSICmd", 1640, code);
            throw;
        }
    }
    const bool detected = data.DocDetected().GetBits() != 0;
    WriteDriverLog("GetReadPaperCheck End");
    return detected;
}

bool SDK_DRIVERC::CheckObjectPosition() {
    try {
        ObjectPosition(1);
        ObjectPosition(2);
    } catch (LONG code) {
        // Only an empty feeder changes the answer.
        if (code == PIX_ERR_NOPAGE)
            return false;
    }
    return true;
}

void SDK_DRIVERC::ReadAmountOfMargin() {
    m_Commands.m_AmountOfMargin.fill(0);
}

LONG SDK_DRIVERC::WriteServiceData(const ServiceDataRecord* record) {
    if (record == nullptr)
        return 1;
    // Refreshes the copy; a failed read keeps the old one and the SEND still runs.
    GetServiceData(nullptr);
    try {
        SendServiceCDB cdb;
        SendServiceData data;
        std::memcpy(data.VendorUnique().GetData(), m_Commands.m_ServiceData.data() + 64, 64);
        data.PaperSupply().SetDword(static_cast<DWORD>(record->PaperSupply));
        data.FrontLightOnTime().SetDword(static_cast<DWORD>(record->FrontLightOnTime));
        data.BackLightOnTime().SetDword(static_cast<DWORD>(record->BackLightOnTime));
        ExecuteWriteData(&cdb, &data, 0);
        return 1;
    } catch (LONG) {
        return 0;
    }
}
