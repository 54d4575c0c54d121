// The model's start and its small operations beside the commands: the chute state at the start,
// the ready test with a pause and the page area in inches (the paper feed is in ScanPanel.cpp).
#include "IsisErrorCodes.h"
#include "commands/ScannerInformation.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "scanflow/ScanTerritory.h"
#include "scanflow/TransferPlan.h"

namespace {

constexpr DWORD NotReadyPause = 100;

}  // namespace

// A chute that cannot be read does not keep the driver from starting: it counts as closed.
// Today the virtual scanner's object is its scan layer, which passes the chute READ back; the
// still-image plug-in carries no SCSI command, so the driver's own transport leaves the request
// pending (-4556). Once the virtual scanner answers the READ itself, this catch goes.
void SDK_VobC::DriverStartHook() {
    try {
        m_Vob.m_bBizChuteOpen = CheckBizChuteOpened();
    } catch (LONG code) {
        m_Vob.m_bBizChuteOpen = false;
        DriverLogPrintf("CheckBizChuteOpened throw %d at StartDriver", static_cast<int>(code));
    }
}

LONG SDK_VobC::TestUnitReadyWait() {
    const LONG code = TestUnitReady();
    if (code == PIX_ERR_NOTREADY)
        Sleep(NotReadyPause);
    return code;
}

void SDK_VobC::GetScanAreaInches(ScanAreaInches* area, LONG flag) {
    if (area == nullptr)
        throw PIX_ERR_UNKNOWN;
    if (TagAutoSize.GetLong(0) == 1) {
        ScannerInquiryInfo info{};
        Inquiry(&info, false);
        // Never a division by zero, nor a page of 10205 inches.
        if (info.Basic_X_Resolution == 0 || info.Basic_Y_Resolution == 0)
            throw PIX_ERR_BAD_BASIC_RESOLUTION;
        const SDKRatC width(ScanField::PaperPathUnits, info.Basic_X_Resolution);
        const SDKRatC length(static_cast<LONG>(info.WindowLength), info.Basic_Y_Resolution);
        const DirectionResult& direction = m_ScanSupport.m_DirectionResult;
        bool turned = false;
        if (RecognizeDirection.GetLong(0) != 0 && direction.bPresent && direction.bAngleValid) {
            turned = direction.lAngle == 90 || direction.lAngle == 270;
        } else {
            const LONG orientation = DataOrientation.GetLong(0);
            turned = orientation == 2 || orientation == 4;
        }
        if (TagRotationPage.GetLong(0) != 0)
            turned = !turned;
        if (turned)
            *area = {length, width, width, length};
        else
            *area = {width, length, width, length};
        return;
    }
    SDKRatC width;
    SDKRatC length;
    // A page size the table does not list (the model's table is empty until the page sizes'
    // own table comes) is the page that holds the scan area the settings give.
    if (!GetPageSizeDimensions(nullptr, &width, &length)) {
        width = XPositionInch.GetRational(0) + ImageWidthInch.GetRational(0);
        length = YPositionInch.GetRational(0) + ImageLengthInch.GetRational(0);
    }
    *area = {width, length, width, length};
    if (flag != 0)
        return;
    switch (TotalOrientation.GetLong(0)) {
        case 2:
        case 4:
            std::swap(area->PageWidth, area->PageLength);
            std::swap(area->MaxWidth, area->MaxLength);
            break;
        case 5:
            std::swap(area->MaxWidth, area->MaxLength);
            break;
        case 6:
        case 7:
        case 8:
            std::swap(area->PageWidth, area->PageLength);
            break;
        default:
            break;
    }
}

// The window's area from the batch's window table; with `keep` and automatic size on, the
// scanner's largest page or, when the window's side has a size notice, the detected area. With
// automatic size on and no side's size noticed yet nothing is written.
LONG SDK_VobC::SetWindowAreaTags(LONG window, BYTE keep) {
    const BatchScanSizeRow& row = WindowRowOfBatch(window);
    ScanWindowInches area{row.XPositionInch, row.YPositionInch, row.ImageWidthInch,
                          row.ImageLengthInch};
    if (keep != 0 && TagAutoSize.GetLong(0) != 0) {
        const SideScanArea& side = m_Commands.m_SideScanArea[window > 0 ? 0 : 1];
        const SideScanArea& other = m_Commands.m_SideScanArea[window > 0 ? 1 : 0];
        if (!side.bSizeDetected && !other.bSizeDetected)
            return TotalOrientation.GetLong(0);
        if (side.bSizeDetected && side.lXResolution > 0 && side.lYResolution > 0) {
            area = {SDKRatC(side.lX, side.lXResolution), SDKRatC(side.lY, side.lYResolution),
                    SDKRatC(side.lWidth, side.lXResolution),
                    SDKRatC(side.lLength, side.lYResolution)};
        } else {
            ScannerInquiryInfo info{};
            Inquiry(&info, false);
            if (info.Basic_X_Resolution == 0 || info.Basic_Y_Resolution == 0)
                throw PIX_ERR_BAD_BASIC_RESOLUTION;
            area = {SDKRatC(0, 1), SDKRatC(0, 1),
                    SDKRatC(static_cast<LONG>(info.WindowWidth), info.Basic_X_Resolution),
                    SDKRatC(static_cast<LONG>(info.WindowLength), info.Basic_Y_Resolution)};
        }
    }
    m_ScanArea.m_ScanWindowInch = area;
    XPositionInch.SetRational(0, area.XPosition);
    YPositionInch.SetRational(0, area.YPosition);
    ImageWidthInch.SetRational(0, area.ImageWidth);
    ImageLengthInch.SetRational(0, area.ImageLength);
    return TotalOrientation.GetLong(0);
}

// The model takes no action on a device change: the panel's device-change notice restarts it.
bool SDK_VobC::OnDeviceChange(HWND, UINT, WPARAM, LPARAM) {
    return false;
}
