// Page image data and shading (calibration) data through READ(10): the image read that fills
// the page buffer (one-bit data inverted, the simulated device's data), and the shading read,
// which allocates its own buffer. Both layouts carry the same block name.
#pragma once

#include <windows.h>

#include "devicecommands/SDKCmdC.h"

namespace ImageRead {

class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x00),
                   SDKCmdFieldC::Raw("reserved_948", 1), SDKCmdFieldC::Word("DataTypeQualifier"),
                   SDKCmdFieldC::Triple("TransferLength"), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& DataTypeQualifier() { return Field(5); }
    SDKCmdFieldC& TransferLength() { return Field(6); }
};

// The marker written into the buffer before a read: where nothing arrives it stays.
inline constexpr BYTE Marker = 0x6A;

}  // namespace ImageRead

namespace ShadingRead {

class ReadCDB : public SDKCmdC {
public:
    ReadCDB()
        : SDKCmdC("ReadCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode"),
                   SDKCmdFieldC::Raw("reserved_1041", 1), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("DataType", 0x0F), SDKCmdFieldC::Byte("Resolution"),
                   SDKCmdFieldC::Triple("TransferLength"), SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& DataTypeCode() { return Field(3); }
    SDKCmdFieldC& DataType() { return Field(6); }
    SDKCmdFieldC& Resolution() { return Field(7); }
    SDKCmdFieldC& TransferLength() { return Field(8); }
};

struct ShadingKind {
    BYTE kind;
    BYTE dataTypeCode;
    BYTE dataType;
};

// The codes a shading kind selects; any other kind selects 0x90 and 0.
inline constexpr ShadingKind ShadingKinds[] = {
    {0, 0x90, 0}, {1, 0x91, 7}, {2, 0x91, 12}, {3, 0x91, 10},  {4, 0x91, 9},
    {5, 0x91, 4}, {6, 0x91, 2}, {7, 0x91, 1},  {100, 0x90, 0}, {101, 0x91, 0},
};

}  // namespace ShadingRead
