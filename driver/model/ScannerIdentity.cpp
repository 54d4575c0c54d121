// The Tovex's identity and units: the vendor INQUIRY page 0xF0 in the process's record, MODE
// SELECT with the base resolution as divisor, the largest transfer, the heavier-image rule and
// the still-image device name.
#include <cstring>

#include "commands/ScannerInformation.h"
#include "commands/WindowSetup.h"
#include "devicecommands/ScsiIoTypeSTI.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "model/VendorInquiryBlocks.h"

namespace {

// The escape that answers the still-image device's port name.
constexpr DWORD PortNameEscape = 0x8003;
// The largest transfer the scanner takes in one READ.
constexpr LONG ModelMaxTransfer = 0xFFFFFE;

// Units of 1/1200 inch of a size in inches, truncated, within a dword (0 for no size).
DWORD BaseUnits(const SDKRatC& inches) {
    if (inches.Denominator() <= 0 || inches.Numerator() <= 0)
        return 0;
    const std::int64_t units = static_cast<std::int64_t>(inches.Numerator()) *
                               BasicWindowResolution / inches.Denominator();
    return units > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(units);
}

void FoldAnswer(VobCommands::pInquiryData& data, ScannerInquiryInfo& info) {
    ScannerInformation::FoldCommonAnswer(data, info);
    info.InstalledOption = data.InstalledOption1().GetByte();
    const BYTE third = data.InstalledOption3().GetByte();
    info.OptionFlagA = (third & 0x80) != 0 ? 1 : 0;
    info.OptionFlagB = (third & 0x40) != 0 ? 1 : 0;
}

// Both images give the value and the values differ (0 counts as not given).
bool BothGivenAndDiffer(std::int32_t a, std::int32_t b) {
    return a != 0 && b != 0 && a != b;
}

}  // namespace

ScannerInquiryInfo* SDK_VobC::Inquiry(ScannerInquiryInfo* info, bool refresh) {
    // Never read again once the record holds a basic resolution.
    if (ScannerInformation::CopyStoredRecord(info, refresh, true))
        return info;
    ScannerInformation::InquiryCDB cdb;
    cdb.AllocationLength().SetByte(VobCommands::InquiryAllocationLength);
    VobCommands::pInquiryData data;
    // Before the start nothing is sent: the block keeps its zeros (a data-in command skipped
    // would otherwise leave the caller's bytes). The command runs outside the record's lock.
    const bool read = IsStarted();
    if (read)
        ExecuteReadData(&cdb, &data, 0);
    WriteDriverLog("Inquiry");
    if (IsSimulated()) {
        data.Basic_X_Resolution().SetWord(BasicWindowResolution);
        data.Basic_Y_Resolution().SetWord(BasicWindowResolution);
        data.WindowWidth().SetDword(BaseUnits(Capabilities().m_MaxWidth));
        data.WindowLength().SetDword(BaseUnits(Capabilities().m_MaxLength));
        data.InstalledOption1().SetByte(0xFF);
        data.InstalledOption2().SetByte(0xFF);
        data.InstalledOption3().SetByte(0xFF);
    }
    ScannerInformation::StoreAnswer(info, read,
                                    [&](ScannerInquiryInfo& stored) { FoldAnswer(data, stored); });
    return info;
}

LONG SDK_VobC::ModeSelect() {
    ModeSelectCDB cdb;
    ModeSelectUnitsPage page;
    page.MeasurementUnitDivisor().SetWord(static_cast<DWORD>(m_Vob.m_lBaseResolution) & 0xFFFF);
    ExecuteWriteData(&cdb, &page, 0);
    WriteDriverLog("ModeSelect");
    return 0;
}

LONG SDK_VobC::GetMaxTransferLength(BYTE hostAdapter) {
    const LONG length = SDK_DRIVERC::GetMaxTransferLength(hostAdapter);
    return length > ModelMaxTransfer ? ModelMaxTransfer : length;
}

bool SDK_VobC::SelectHeavierImage(const HEAVYIMAGEINFO* first, const HEAVYIMAGEINFO* second,
                                  HEAVYIMAGEINFO* result) {
    if (first == nullptr || second == nullptr || result == nullptr)
        return SDK_DRIVERC::SelectHeavierImage(first, second, result);  // refuses them
    // The inputs may be the result: the rule reads copies.
    const HEAVYIMAGEINFO a = *first;
    const HEAVYIMAGEINFO b = *second;
    HEAVYIMAGEINFO chosen{};
    if (!SDK_DRIVERC::SelectHeavierImage(&a, &b, &chosen))
        return false;
    const bool apart = a.lBps * a.lSpp != b.lBps * b.lSpp ||
                       BothGivenAndDiffer(a.lXResolution, b.lXResolution) ||
                       BothGivenAndDiffer(a.lYResolution, b.lYResolution) ||
                       (a.bDither != 0 && b.bDither != 0 && a.lDither != b.lDither) ||
                       (a.bArea != 0 && b.bArea != 0 &&
                        (a.lXpos != b.lXpos || a.lYpos != b.lYpos || a.lWidth != b.lWidth ||
                         a.lHeight != b.lHeight));
    if (apart) {
        chosen.lBps = 8;
        chosen.bDither = 0;
        chosen.lDither = 0;
    }
    *result = chosen;
    return true;
}

void SDK_VobC::NotifyStiDevice() {
    SDK_DRIVERC::NotifyStiDevice();
    m_Vob.m_StiDeviceName.fill('\0');
    if (IsAspiPath() || GetIoObject() == nullptr)
        return;
    // This process is never a 32-bit one on a 64-bit system: the name comes as the output.
    char name[sizeof m_Vob.m_StiDeviceName] = {};
    const HRESULT answer = CustomEscape(nullptr, 0, PortNameEscape, name, sizeof name);
    if (FAILED(answer))
        return;
    // The device need not terminate it: the last byte always ends the name.
    name[sizeof name - 1] = '\0';
    std::memcpy(m_Vob.m_StiDeviceName.data(), name, sizeof name);
}
