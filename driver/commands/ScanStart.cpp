// DEFINE SCAN MODE, OBJECT POSITION and SCAN of the maker's driver; each lets a failed
// command's code pass to the page flow.
#include "commands/ScanStart.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

// Only the lowest bit of `batch` counts: 1 and 3 turn batch mode on, 0 and 2 turn it off. The
// other arguments are not used.
LONG SDK_DRIVERC::DefineScanMode(LONG batch, LONG, LONG, LONG, LONG, LONG) {
    DefineScanModeCDB cdb;
    DefineScanModeData data;
    data.BATCH().SetBits(static_cast<DWORD>(batch) & 1u);
    // Read back from the field, so the driver's flag agrees with the bit sent. It is set before
    // the command and so keeps the new value even if that fails.
    m_Commands.m_bBatchMode = data.BATCH().GetBits() != 0;
    ExecuteWriteData(&cdb, &data, 0);
    WriteDriverLog("DefineScanMode");
    return 0;
}

LONG SDK_DRIVERC::ObjectPosition(LONG function) {
    ObjectPositionCDB cdb;
    cdb.PositionFunction().SetBits(static_cast<DWORD>(function));
    ExecuteCmd(&cdb);
    WriteDriverLog("ObjectPosition");
    return 0;
}

// Clears one resampling counter per call, chosen by `front` and not by `duplex`, and only after
// the command succeeded.
LONG SDK_DRIVERC::Scan(bool duplex, bool front) {
    ScanCDB cdb;
    ScanData data;
    if (duplex) {
        cdb.TransferLength().SetByte(2);
        WriteDriverLog("Scan command Duplex");
        ExecuteWriteData(&cdb, &data, 0);
    } else {
        // One byte, so only the Front entry of ScanData goes out.
        cdb.TransferLength().SetByte(1);
        WriteDriverLog("Scan command Simplex");
        ExecuteWriteData(&cdb, &data, 1);
    }
    if (front) {
        WriteDriverLog("ReSampling Front Counter Clear");
        m_Commands.m_lReSamplingFrontCounter = 0;
    } else {
        WriteDriverLog("ReSampling Back Counter Clear");
        m_Commands.m_lReSamplingBackCounter = 0;
    }
    WriteDriverLog("Scan command end");
    return 0;
}
