// What the scanner can do: the vendor INQUIRY page 0xF0 (resolutions, scan window, functions
// and options), cached for the process; the largest single transfer of the device path; and
// the vendor SERVICE command (vendor id and firmware version).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "devicecommands/SDKCmdC.h"

// The vendor INQUIRY record, in host order; members no answer sets stay 0.
struct ScannerInquiryInfo {
    std::uint16_t Basic_X_Resolution;
    std::uint16_t Basic_Y_Resolution;
    std::uint8_t ResStepX;
    std::uint8_t ResStepY;
    std::uint16_t Maximum_X_Resolution;
    std::uint16_t Maximum_Y_Resolution;
    std::uint16_t Minimum_X_Resolution;
    std::uint16_t Minimum_Y_Resolution;
    std::uint16_t StandardResolution;
    std::uint32_t WindowWidth;   // in units of the basic X resolution
    std::uint32_t WindowLength;  // in units of the basic Y resolution
    std::uint8_t Function;
    std::int32_t FunctionFlag;  // 1 once an answer had Function bit 0x10
    std::uint8_t InstalledOption;
    std::int32_t OptionFlagA;  // set by the model class only
    std::int32_t OptionFlagB;
    std::int32_t SpreadCapability;  // set by the model class only: the scanner spreads pages
};

namespace ScannerInformation {

// INQUIRY of the vendor page 0xF0.
class InquiryCDB : public SDKCmdC {
public:
    InquiryCDB()
        : SDKCmdC("InquiryCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x12), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("EVPD", 0x01, 1), SDKCmdFieldC::Bits("Lun", 0xE0),
                   SDKCmdFieldC::Byte("PageCode", 0xF0), SDKCmdFieldC::Raw("reserved_1466", 1),
                   SDKCmdFieldC::Byte("AllocationLength", 30),
                   SDKCmdFieldC::Raw("reserved_1468", 1)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& EVPD() { return Field(2); }
    SDKCmdFieldC& Lun() { return Field(3); }
    SDKCmdFieldC& PageCode() { return Field(4); }
    SDKCmdFieldC& AllocationLength() { return Field(6); }
};

// Forgets the process's vendor INQUIRY record, as unloading the library does (tests).
void ForgetInquiryRecord();

// The vendor INQUIRY record of the process is shared by every driver object and by the model's
// own INQUIRY. A refresh and the copies to callers go under its lock; the command itself runs
// between the two calls below, outside it (lock order: the command lock, then the record's).
//
// Copies the record into `info` (may be null) and returns true when it stands as it is: a
// started driver has filled it and no refresh is asked, or `keptOnceResolved` and it holds a
// basic resolution.
bool CopyStoredRecord(ScannerInquiryInfo* info, bool refresh, bool keptOnceResolved);
// Folds an answer into the record with `fold` (filled when `read` from the scanner), logs its
// window size and copies it into `info` (may be null).
void StoreAnswer(ScannerInquiryInfo* info, bool read,
                 const std::function<void(ScannerInquiryInfo&)>& fold);

// Folds the fields every vendor INQUIRY page has (the driver's and the model's) into the record;
// the function flag only ever becomes set.
template <class Page>
void FoldCommonAnswer(Page& data, ScannerInquiryInfo& info) {
    info.Basic_X_Resolution = static_cast<std::uint16_t>(data.Basic_X_Resolution().GetWord());
    info.Basic_Y_Resolution = static_cast<std::uint16_t>(data.Basic_Y_Resolution().GetWord());
    info.ResStepX = static_cast<std::uint8_t>(data.ResStepX().GetBits());
    info.ResStepY = static_cast<std::uint8_t>(data.ResStepY().GetBits());
    info.Maximum_X_Resolution = static_cast<std::uint16_t>(data.Maximum_X_Resolution().GetWord());
    info.Maximum_Y_Resolution = static_cast<std::uint16_t>(data.Maximum_Y_Resolution().GetWord());
    info.Minimum_X_Resolution = static_cast<std::uint16_t>(data.Minimum_X_Resolution().GetWord());
    info.Minimum_Y_Resolution = static_cast<std::uint16_t>(data.Minimum_Y_Resolution().GetWord());
    info.StandardResolution = static_cast<std::uint16_t>(data.StandardResolution().GetWord());
    info.WindowWidth = data.WindowWidth().GetDword();
    info.WindowLength = data.WindowLength().GetDword();
    info.Function = data.Function().GetByte();
    if ((info.Function & 0x10) != 0)
        info.FunctionFlag = 1;
}

}  // namespace ScannerInformation

class pInquiryData : public SDKCmdC {
public:
    pInquiryData()
        : SDKCmdC(
              "pInquiryData",
              {SDKCmdFieldC::Byte("PeripheralDeviceType"), SDKCmdFieldC::Byte("PageNumber"),
               SDKCmdFieldC::Byte("JIS_Version"), SDKCmdFieldC::Raw("reserved_1475", 1),
               SDKCmdFieldC::Byte("PageLength"), SDKCmdFieldC::Word("Basic_X_Resolution"),
               SDKCmdFieldC::Word("Basic_Y_Resolution"), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("ResStepY", 0x0F), SDKCmdFieldC::Bits("ResStepX", 0xF0),
               SDKCmdFieldC::Word("Maximum_X_Resolution"),
               SDKCmdFieldC::Word("Maximum_Y_Resolution"),
               SDKCmdFieldC::Word("Minimum_X_Resolution"),
               SDKCmdFieldC::Word("Minimum_Y_Resolution"), SDKCmdFieldC::Word("StandardResolution"),
               SDKCmdFieldC::Dword("WindowWidth"), SDKCmdFieldC::Dword("WindowLength"),
               SDKCmdFieldC::Byte("Function"), SDKCmdFieldC::Byte("InstalledOption")}) {}
    SDKCmdFieldC& Basic_X_Resolution() { return Field(5); }
    SDKCmdFieldC& Basic_Y_Resolution() { return Field(6); }
    SDKCmdFieldC& ResStepY() { return Field(8); }
    SDKCmdFieldC& ResStepX() { return Field(9); }
    SDKCmdFieldC& Maximum_X_Resolution() { return Field(10); }
    SDKCmdFieldC& Maximum_Y_Resolution() { return Field(11); }
    SDKCmdFieldC& Minimum_X_Resolution() { return Field(12); }
    SDKCmdFieldC& Minimum_Y_Resolution() { return Field(13); }
    SDKCmdFieldC& StandardResolution() { return Field(14); }
    SDKCmdFieldC& WindowWidth() { return Field(15); }
    SDKCmdFieldC& WindowLength() { return Field(16); }
    SDKCmdFieldC& Function() { return Field(17); }
    SDKCmdFieldC& InstalledOption() { return Field(18); }
};

// The SERVICE command (the names are the scanner's).
class SeriveCDB : public SDKCmdC {
public:
    SeriveCDB()
        : SDKCmdC("SeriveCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0xFF), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("Mode", 0xCF),
                   SDKCmdFieldC::Triple("SubMode"), SDKCmdFieldC::Triple("TransferLength", 24),
                   SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("VendorUnique", 0xC0),
                   SDKCmdFieldC::Bits("Flag", 0x02), SDKCmdFieldC::Bits("Link", 0x01)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& LUN() { return Field(2); }
    SDKCmdFieldC& Mode() { return Field(3); }
    SDKCmdFieldC& SubMode() { return Field(4); }
    SDKCmdFieldC& TransferLength() { return Field(5); }
};

class SeriveData : public SDKCmdC {
public:
    SeriveData()
        : SDKCmdC("SeriveData",
                  {SDKCmdFieldC::Raw("VendorId", 16), SDKCmdFieldC::Raw("Version", 8)}) {}
    SDKCmdFieldC& VendorId() { return Field(0); }
    SDKCmdFieldC& Version() { return Field(1); }
};

// The ASPI request of the largest transfer: escape 0x8001 on the still-image path.
inline constexpr DWORD MaxTransferEscape = 0x8001;
// The probe's answer and the fallback of every other way.
inline constexpr LONG StillImageMaxTransfer = 16 * 1024 * 1024;
inline constexpr LONG FallbackMaxTransfer = 0x10000;
