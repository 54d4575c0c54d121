// The Tovex's OBJECT POSITION (with the chute state read first), SCAN of one side or both, the
// front side's margin READ and the colour table SEND.
#include "model/PaperCommands.h"

#include "commands/ScanStart.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"

namespace {

constexpr DWORD DropOutColorType = 29;
constexpr DWORD EmphasisColorType = 60;

}  // namespace

LONG SDK_VobC::ObjectPosition(LONG function) {
    // The chute state is refreshed by every OBJECT POSITION, also by one that then fails.
    m_Vob.m_bBizChuteOpen = CheckBizChuteOpened();
    ObjectPositionCDB cdb;
    cdb.PositionFunction().SetBits(static_cast<DWORD>(function));
    WriteDriverLog("SCSI ObjectPosition Start");
    ExecuteCmd(&cdb);
    WriteDriverLog("SCSI ObjectPosition End");
    return 0;
}

LONG SDK_VobC::Scan(bool duplex, bool front) {
    ScanCDB cdb;
    ScanData data;
    // One side sends window identifier 0, also when the back is the side to scan.
    cdb.TransferLength().SetByte(duplex ? 2u : 1u);
    ExecuteWriteData(&cdb, &data, duplex ? 0 : 1);
    WriteDriverLog("ReSampling Counter Clear");
    (front ? m_Commands.m_lReSamplingFrontCounter : m_Commands.m_lReSamplingBackCounter) = 0;
    return 0;
}

void SDK_VobC::ReadAmountOfMargin() {
    if (!m_Scan.m_bFront)
        return;
    VobCommands::AmountOfMarginCDB cdb;
    VobCommands::AmountOfMarginCDBData data;
    try {
        ExecuteReadData(&cdb, &data, 0);
    } catch (LONG) {
        m_Commands.m_AmountOfMargin.fill(0);
        WriteDriverLog("SCSI READ Command ERROR!!!!  -->>  AmountOfMargin");
        throw;
    }
    for (size_t index = 0; index < m_Commands.m_AmountOfMargin.size(); ++index)
        m_Commands.m_AmountOfMargin[index] = data.Margin(index);
    DriverLogPrintf(
        "SCSI READ Command   -->>  AmountOfMargin  LeftMargin = %d : TopMargin = %d : "
        "RightMargin = %d : BottomMargin = %d",
        static_cast<int>(m_Commands.m_AmountOfMargin[0]),
        static_cast<int>(m_Commands.m_AmountOfMargin[1]),
        static_cast<int>(m_Commands.m_AmountOfMargin[2]),
        static_cast<int>(m_Commands.m_AmountOfMargin[3]));
    WriteDriverLog("SCSI READ Command   -->>  AmountOfMargin Data Read END");
}

void SDK_VobC::SendColorTable(LONG window, bool dropOut, bool emphasis, DWORD color, DWORD range) {
    // Exactly one of the two is a colour to send; both or neither is the caller's mistake, and
    // then nothing goes out.
    if (dropOut == emphasis) {
        if (dropOut)
            WriteDriverLog("SendColorTable: drop-out and emphasis both asked; nothing sent");
        return;
    }
    VobCommands::ColorSendCDB cdb;
    VobCommands::ColorSendData data;
    cdb.Back().SetBits(window <= 0 ? 1u : 0u);
    cdb.ColorType().SetBits(dropOut ? DropOutColorType : EmphasisColorType);
    data.Color().SetDword(color);
    data.Range().SetDword(range);
    ExecuteWriteData(&cdb, &data, 0);
}
