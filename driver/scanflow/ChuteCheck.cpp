// Whether the business-card chute is open: asked of a started driver's scanner only.
#include "scanflow/ChuteCheck.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

bool SDK_DRIVERC::CheckBizChuteOpened() {
    WriteDriverLog("SDK_DRIVERC::CheckBizChuteOpened Start");
    // Before the start nothing is sent: the answer is "closed", never a buffer left unfilled.
    if (!IsStarted())
        return false;
    ChuteCheck::ReadCDB cdb;
    ChuteCheck::ReadCDBData data;
    cdb.TransferLength().SetTriple(static_cast<DWORD>(data.GetSize()));
    ExecuteReadData(&cdb, &data, 0);
    const bool open = data.BizChute().GetBits() != 0;
    WriteDriverLog(open ? "BizChute opened" : "BizChute closed");
    WriteDriverLog("SDK_DRIVERC::CheckBizChuteOpened End");
    return open;
}
