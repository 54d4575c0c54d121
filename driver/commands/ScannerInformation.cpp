// The scanner information commands: the vendor INQUIRY record of the process, the largest
// transfer of the device path, and the SERVICE command's vendor and version texts.
#include "commands/ScannerInformation.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "commands/Readiness.h"
#include "commands/SystemLibrary.h"
#include "devicecommands/AspiInterface.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The vendor INQUIRY record of the process, and whether a started driver has filled it.
struct InquiryRecord {
    std::mutex lock;
    ScannerInquiryInfo info{};
    bool filled = false;
};

InquiryRecord& ProcessInquiryRecord() {
    static InquiryRecord record;
    return record;
}

// Folds one answer into the record as the page's table says.
void FoldAnswer(pInquiryData& data, ScannerInquiryInfo& info) {
    ScannerInformation::FoldCommonAnswer(data, info);
    info.InstalledOption = data.InstalledOption().GetByte();
}

// 600 units per inch of a maximum size, truncated, within a dword.
DWORD SimulatedUnits(const SDKRatC& inches) {
    const double units = inches.ToDouble() * 600.0;
    if (!(units > 0.0))
        return 0;
    return units >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(units);
}

// A raw text field, terminated, into the caller's buffer (the field's width and one byte).
void CopyRawText(SDKCmdFieldC& field, char* target) {
    std::memcpy(target, field.GetData(), static_cast<size_t>(field.GetSize()));
    target[field.GetSize()] = '\0';
}

// Zeroes a raw text field and stores the text with its terminator, at most the field's width.
void StoreRawText(SDKCmdFieldC& field, const char* text) {
    const size_t width = static_cast<size_t>(field.GetSize());
    std::memset(field.GetData(), 0, width);
    std::memcpy(field.GetData(), text, std::min(width, std::strlen(text) + 1));
}

LONG AspiMaxTransfer(BYTE hostAdapter, LONG fallback) {
    SystemLibrary library("wnaspi32.dll");
    auto send = library.Entry<SendASPI32CommandFunction>("SendASPI32Command");
    if (send == nullptr)
        return fallback;
    SRB_HAInquiry inquiry{};
    inquiry.header.SRB_Cmd = SC_HA_INQUIRY;
    inquiry.header.SRB_HaId = hostAdapter;
    send(&inquiry);
    if (inquiry.header.SRB_Status != SS_COMP)
        return fallback;
    auto unique = [&](size_t offset) {
        DWORD value = 0;
        std::memcpy(&value, inquiry.HA_Unique + offset, sizeof value);
        return value;
    };
    LONG result = static_cast<LONG>(unique(4));
    char version[64] = {};
    if (GetAspiFileVersion(version, sizeof version) && lstrcmpA(version, "4.50") >= 0) {
        const std::int64_t pages = static_cast<std::int64_t>(unique(8)) - 1;
        const std::int64_t bytes = pages * 4096;
        result = bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(bytes);
    }
    return result;
}

}  // namespace

void ScannerInformation::ForgetInquiryRecord() {
    InquiryRecord& record = ProcessInquiryRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.info = {};
    record.filled = false;
}

bool ScannerInformation::CopyStoredRecord(ScannerInquiryInfo* info, bool refresh,
                                          bool keptOnceResolved) {
    InquiryRecord& record = ProcessInquiryRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    const bool kept =
        (record.filled && !refresh) || (keptOnceResolved && record.info.Basic_X_Resolution != 0);
    if (!kept)
        return false;
    if (info != nullptr)
        *info = record.info;
    return true;
}

void ScannerInformation::StoreAnswer(ScannerInquiryInfo* info, bool read,
                                     const std::function<void(ScannerInquiryInfo&)>& fold) {
    InquiryRecord& record = ProcessInquiryRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    if (read)
        record.filled = true;
    fold(record.info);
    DriverLogPrintf("WindowWidth=%d, WindowLength=%d", static_cast<int>(record.info.WindowWidth),
                    static_cast<int>(record.info.WindowLength));
    if (info != nullptr)
        *info = record.info;
}

ScannerInquiryInfo* SDK_DRIVERC::Inquiry(ScannerInquiryInfo* info, bool refresh) {
    if (ScannerInformation::CopyStoredRecord(info, refresh, false))
        return info;
    ScannerInformation::InquiryCDB cdb;
    pInquiryData data;
    const bool read = IsStarted();
    // The command runs outside the record's lock (it takes the command lock).
    if (read)
        ExecuteReadData(&cdb, &data, 0);
    WriteDriverLog("Inquiry");
    if (IsSimulated()) {
        data.Basic_X_Resolution().SetWord(600);
        data.Basic_Y_Resolution().SetWord(600);
        data.WindowWidth().SetDword(SimulatedUnits(Capabilities().m_MaxWidth));
        data.WindowLength().SetDword(SimulatedUnits(Capabilities().m_MaxLength));
        data.InstalledOption().SetByte(255);
    }
    ScannerInformation::StoreAnswer(info, read,
                                    [&](ScannerInquiryInfo& stored) { FoldAnswer(data, stored); });
    return info;
}

LONG SDK_DRIVERC::GetMaxTransferLength(BYTE hostAdapter) {
    LONG result = static_cast<LONG>(GetMaxTransfer());
    if (!IsAspiPath() && GetIoObject() != nullptr && GetIoObject()->IsCreated()) {
        if (GetIoObject()->Probe()) {
            result = StillImageMaxTransfer;
        } else {
            BYTE answer[4] = {};
            CustomEscape(nullptr, 0, MaxTransferEscape, answer, sizeof answer);
            DWORD value = 0;
            std::memcpy(&value, answer, sizeof value);
            result = value == 0 ? FallbackMaxTransfer : static_cast<LONG>(value);
        }
    } else if (IsAspiPath()) {
        result = AspiMaxTransfer(hostAdapter, result);
    }
    return result <= 0 ? FallbackMaxTransfer : result;
}

void SDK_DRIVERC::ServiceCommand(DWORD subMode, char* vendor, char* version) {
    SeriveCDB cdb;
    SeriveData data;
    cdb.SubMode().SetTriple(subMode);
    ExecuteReadData(&cdb, &data, 0);
    if (IsSimulated()) {
        StoreRawText(data.VendorId(), "VARKON");
        StoreRawText(data.Version(), "SIMULATE");
    }
    // Each call copies its own texts: nothing of the process is shared.
    if (vendor != nullptr)
        CopyRawText(data.VendorId(), vendor);
    if (version != nullptr)
        CopyRawText(data.Version(), version);
}
