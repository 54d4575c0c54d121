// The scanner's business-card chute state: READ data type 0x8B of one byte (bit 3: the chute is
// open; bit 2: the feeder cover, not evaluated).
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace ChuteCheck {

class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x8B),
                   SDKCmdFieldC::Raw("reserved_80", 1), SDKCmdFieldC::Word("DataTypeQualifier"),
                   SDKCmdFieldC::Triple("TransferLength"), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& TransferLength() { return Field(6); }
};

class ReadCDBData : public SDKCmdC {
public:
    ReadCDBData()
        : SDKCmdC("ReadCDBData", {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("ADFCover", 0x04),
                                  SDKCmdFieldC::Bits("BizChute", 0x08)}) {}
    SDKCmdFieldC& BizChute() { return Field(2); }
};

}  // namespace ChuteCheck
