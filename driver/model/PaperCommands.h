// The Tovex's paper and scan-condition commands beside the driver class's: the margin READ of
// the front side and the colour table SEND of a side's drop-out or emphasis colour.
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace VobCommands {

// The transfer length of 16 is the size of AmountOfMarginCDBData, four Dwords of 4 bytes. The two
// must change together.
class AmountOfMarginCDB : public SDKCmdC {
public:
    AmountOfMarginCDB()
        : SDKCmdC("AmountOfMarginCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x80),
                   SDKCmdFieldC::Raw("reserved_2549", 1),
                   SDKCmdFieldC::Word("TransferIdentification", 1),
                   SDKCmdFieldC::Triple("TransferLength", 16), SDKCmdFieldC::Byte("Control")}) {}
};

// ReadAmountOfMargin copies the margins by index through Margin, so the order of these fields
// decides which margin lands in which slot: index 2 is the right one.
class AmountOfMarginCDBData : public SDKCmdC {
public:
    AmountOfMarginCDBData()
        : SDKCmdC("AmountOfMarginCDBData",
                  {SDKCmdFieldC::Dword("LeftMargin"), SDKCmdFieldC::Dword("TopMargin"),
                   SDKCmdFieldC::Dword("RightMargin"), SDKCmdFieldC::Dword("BottomMargin")}) {}
    // The four margins, signed, in order: left, top, right, bottom.
    LONG Margin(size_t index) { return static_cast<LONG>(Field(index).GetDword()); }
};

// The transfer length of 8 covers the two Dwords of ColorSendData. The masks 0x3F, 0x40 and 0x80
// do not overlap and fill one byte, so a colour type must stay at or below 63; SendColorTable's 29
// and 60 both fit.
class ColorSendCDB : public SDKCmdC {
public:
    ColorSendCDB()
        : SDKCmdC("SendCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x2A), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("DataTypeCode", 0x03),
                   SDKCmdFieldC::Raw("reserved_3029", 1), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("ColorType", 0x3F), SDKCmdFieldC::Bits("Back", 0x40),
                   SDKCmdFieldC::Bits("Download", 0x80, 1), SDKCmdFieldC::Raw("reserved_3035", 1),
                   SDKCmdFieldC::Triple("TransferLength", 8), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("VenderUnique", 0xC0), SDKCmdFieldC::Bits("Flag", 0x02),
                   SDKCmdFieldC::Bits("Link", 0x01)}) {}
    // Positions count every entry of the constructor's list, the BitField and Raw ones too:
    // OperationCode is 0, the second BitField 5 and ColorType 6. An entry added before these
    // shifts both accessors' numbers.
    SDKCmdFieldC& ColorType() { return Field(6); }
    SDKCmdFieldC& Back() { return Field(7); }
};

class ColorSendData : public SDKCmdC {
public:
    ColorSendData()
        : SDKCmdC("SendData", {SDKCmdFieldC::Dword("Color"), SDKCmdFieldC::Dword("Range")}) {}
    // The positions follow the constructor's list, so reordering it would swap colour and range in
    // the data sent.
    SDKCmdFieldC& Color() { return Field(0); }
    SDKCmdFieldC& Range() { return Field(1); }
};

}  // namespace VobCommands
