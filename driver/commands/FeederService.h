// The feeder and service commands: STOP BATCH, the paper check (READ type 0x8B), the feed check
// through OBJECT POSITION, the base margin read, and the SEND of service data (type 0x8C) that
// writes the paper-supply counter and the lamp on-times.
#pragma once

#include "devicecommands/SDKCmdC.h"

// Lays out command blocks and their data as ordered field lists, which the constructors hand to
// SDKCmdC with the block's name. The accessors reach a field by its position in that list, not by
// its byte offset; BitField() and the Bits entries count as positions, so inserting an entry means
// renumbering the accessors behind it. The driver methods build a command, plus a data block where
// bytes are transferred, and pass them to the execute call together.
class StopBatchCDB : public SDKCmdC {
public:
    StopBatchCDB()
        : SDKCmdC("StopBatchCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0xD8), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Raw("reserved_1431", 1),
                   SDKCmdFieldC::Raw("reserved_1432", 1), SDKCmdFieldC::Raw("reserved_1433", 1),
                   SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("VendorUnique", 0xC0),
                   SDKCmdFieldC::Bits("Reserved", 0x3C), SDKCmdFieldC::Bits("Flag", 0x02),
                   SDKCmdFieldC::Bits("Link", 0x01)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
};

namespace PaperCheck {

// READ of the paper sensor.
class ReadCDB : public SDKCmdC {
public:
    // The preset length of 1 matches the single byte of ReadCDBData, so GetReadPaperCheck sends
    // the block without setting any field.
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x8B),
                   SDKCmdFieldC::Raw("reserved_1603", 1), SDKCmdFieldC::Word("DataTypeQualifier"),
                   SDKCmdFieldC::Triple("TransferLength", 1), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    // Position 3 in the list but byte 2 of the command, since the BitField() entry and LUN share
    // byte 1.
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& TransferLength() { return Field(6); }
};

class ReadCDBData : public SDKCmdC {
public:
    ReadCDBData()
        : SDKCmdC("ReadCDBData",
                  {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("DocDetected", 0x01)}) {}
    SDKCmdFieldC& DocDetected() { return Field(1); }
};

}  // namespace PaperCheck

class SendServiceCDB : public SDKCmdC {
public:
    // The preset length of 128 is the size of SendServiceData: four 4-byte entries, 48 reserved
    // bytes and 64 vendor bytes. Change both together.
    SendServiceCDB()
        : SDKCmdC("SendServiceCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x8C),
                   SDKCmdFieldC::Raw("reserved_1388", 1), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("DataType", 0x0F), SDKCmdFieldC::Byte("Resolution"),
                   SDKCmdFieldC::Triple("TransferLength", 128), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& TransferLength() { return Field(8); }
};

class SendServiceData : public SDKCmdC {
public:
    // Follows the layout of ReadServiceData, except that the first four bytes, its
    // FrontBackOffset, are reserved here, so WriteServiceData has no accessor to set them.
    // VendorUnique starts at byte 64, which is why that method fills it from offset 64 of the
    // stored copy.
    SendServiceData()
        : SDKCmdC("SendServiceData",
                  {SDKCmdFieldC::Raw("reserved_1398", 4), SDKCmdFieldC::Dword("PaperSupply"),
                   SDKCmdFieldC::Dword("FrontLightOnTime"), SDKCmdFieldC::Dword("BackLightOnTime"),
                   SDKCmdFieldC::Raw("reserved_1402", 48), SDKCmdFieldC::Raw("VendorUnique", 64)}) {
    }
    SDKCmdFieldC& PaperSupply() { return Field(1); }
    SDKCmdFieldC& FrontLightOnTime() { return Field(2); }
    SDKCmdFieldC& BackLightOnTime() { return Field(3); }
    SDKCmdFieldC& VendorUnique() { return Field(5); }
};
