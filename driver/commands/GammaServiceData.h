// The scanner's user gamma tables (READ and SEND of data type 0x03, one 256-byte table per
// channel and side, told apart by a transfer identification) and the service data READ (data
// type 0x8C, 128 bytes of counters and lamp times).
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "devicecommands/SDKCmdC.h"

class ReadGammaCDB : public SDKCmdC {
public:
    ReadGammaCDB()
        : SDKCmdC(
              "ReadGammaCDB",
              {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x03),
               SDKCmdFieldC::Raw("reserved_1168", 1), SDKCmdFieldC::Word("TransferIdentification"),
               SDKCmdFieldC::Triple("TransferLength", 256), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& LUN() { return Field(2); }
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& TransferIdentification() { return Field(5); }
    SDKCmdFieldC& TransferLength() { return Field(6); }
    SDKCmdFieldC& Control() { return Field(7); }
};

// The tag-based and the raw send each declare this layout under reserved names of their own.
class SendGammaCDB : public SDKCmdC {
public:
    SendGammaCDB(const char* reserved1, const char* reserved3, const char* reserved9)
        : SDKCmdC("SendGammaCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::Raw(reserved1, 1),
                   SDKCmdFieldC::Byte("DataTypeCode", 0x03), SDKCmdFieldC::Raw(reserved3, 1),
                   SDKCmdFieldC::Word("TransferIdentification"),
                   SDKCmdFieldC::Triple("TransferLength", 256), SDKCmdFieldC::Raw(reserved9, 1)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& DataTypeCode() { return Field(2); }
    SDKCmdFieldC& TransferIdentification() { return Field(4); }
    SDKCmdFieldC& TransferLength() { return Field(5); }
};

struct GammaTableMapRow {
    WORD tagNumber;
    WORD transferId;
};

// Gamma tag number to transfer identification, searched in order.
inline constexpr std::array<GammaTableMapRow, 8> GammaTableMap = {{
    {0x056B, 0x8200},  // GammaGrayFront
    {0x0709, 0xC200},  // GammaGrayBack
    {0x0568, 0x9000},  // GammaRedFront
    {0x0706, 0xD000},  // GammaRedBack
    {0x0569, 0x8800},  // GammaGreenFront
    {0x0707, 0xC800},  // GammaGreenBack
    {0x056A, 0x8400},  // GammaBlueFront
    {0x0708, 0xC400},  // GammaBlueBack
}};
inline constexpr LONG GammaTableSize = 256;

namespace ServiceData {

// READ of the service data.
class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x8C),
                   SDKCmdFieldC::Raw("reserved_1315", 1), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("DataType", 0x0F), SDKCmdFieldC::Byte("Resolution"),
                   SDKCmdFieldC::Triple("TransferLength"), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& DataType() { return Field(6); }
    SDKCmdFieldC& Resolution() { return Field(7); }
    SDKCmdFieldC& TransferLength() { return Field(8); }
};

}  // namespace ServiceData

class ReadServiceData : public SDKCmdC {
public:
    ReadServiceData()
        : SDKCmdC("ReadServiceData",
                  {SDKCmdFieldC::Dword("FrontBackOffset"), SDKCmdFieldC::Dword("PaperSupply"),
                   SDKCmdFieldC::Dword("FrontLightOnTime"), SDKCmdFieldC::Dword("BackLightOnTime"),
                   SDKCmdFieldC::Raw("reserved_1331", 48), SDKCmdFieldC::Raw("VendorUnique", 64)}) {
    }
    SDKCmdFieldC& FrontBackOffset() { return Field(0); }
    SDKCmdFieldC& PaperSupply() { return Field(1); }
    SDKCmdFieldC& FrontLightOnTime() { return Field(2); }
    SDKCmdFieldC& BackLightOnTime() { return Field(3); }
    SDKCmdFieldC& VendorUnique() { return Field(5); }
};

inline constexpr LONG ServiceDataSize = 128;
// The two vendor values lie at these bytes of the service data; a magnitude above the limit
// is reported as 0.
inline constexpr size_t FirstVendorValueOffset = 68;
inline constexpr size_t SecondVendorValueOffset = 72;
inline constexpr std::int32_t VendorValueLimit = 2000;

// The service data in host order.
struct ServiceDataRecord {
    std::int32_t FrontBackOffset;
    std::int32_t PaperSupply;
    std::int32_t FrontLightOnTime;
    std::int32_t BackLightOnTime;
    std::int32_t VendorValue1;
    std::int32_t VendorValue2;
};
