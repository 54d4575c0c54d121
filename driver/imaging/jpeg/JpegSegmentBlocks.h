// The three JPEG marker segments the driver builds or reads as command blocks: the baseline
// frame header up to its first component (SOF0), the restart interval (DRI) and the JFIF segment
// (APP0). Multi-byte fields are big-endian, as in the stream.
#pragma once

#include <windows.h>

#include "devicecommands/SDKCmdC.h"

// Each class hands SDKCmdC an ordered list of fields, and its accessors pick them out by position.
// A field that is added or moved therefore means renumbering the accessors behind it. In the frame
// header, position 7 is the bit-field entry for the two sampling factors, which is why the
// accessors step from 6 to 8.
class SOF0 : public SDKCmdC {
public:
    // The length has no preset, as it depends on the component count: 8 + 3 * components, so 11
    // for one and 17 for three, even though the block stops after the first. Sampling of 2 across
    // and 1 down packs to 0x21.
    SOF0()
        : SDKCmdC("SOF0", {SDKCmdFieldC::Word("MarkID", 0xFFC0), SDKCmdFieldC::Word("wLen"),
                           SDKCmdFieldC::Byte("DataPrecision"), SDKCmdFieldC::Word("Height"),
                           SDKCmdFieldC::Word("Width"), SDKCmdFieldC::Byte("NumberOfComponent"),
                           SDKCmdFieldC::Byte("ComponentID"), SDKCmdFieldC::BitField(),
                           SDKCmdFieldC::Bits("SamplingFactorVertical", 0x0F),
                           SDKCmdFieldC::Bits("SamplingFactorHorizontal", 0xF0),
                           SDKCmdFieldC::Byte("QuantizationTableNum")}) {}
    SDKCmdFieldC& MarkID() { return Field(0); }
    SDKCmdFieldC& wLen() { return Field(1); }
    SDKCmdFieldC& DataPrecision() { return Field(2); }
    SDKCmdFieldC& Height() { return Field(3); }
    SDKCmdFieldC& Width() { return Field(4); }
    SDKCmdFieldC& NumberOfComponent() { return Field(5); }
    SDKCmdFieldC& ComponentID() { return Field(6); }
    SDKCmdFieldC& SamplingFactorVertical() { return Field(8); }
    SDKCmdFieldC& SamplingFactorHorizontal() { return Field(9); }
    SDKCmdFieldC& QuantizationTableNum() { return Field(10); }
};

class DRI : public SDKCmdC {
public:
    // The length counts itself and the interval, 2 + 2 = 4, but not the marker. An interval of 0
    // means no restart markers.
    DRI()
        : SDKCmdC("DRI", {SDKCmdFieldC::Word("MarkID", 0xFFDD), SDKCmdFieldC::Word("wLen", 4),
                          SDKCmdFieldC::Word("RestartInterval")}) {}
    SDKCmdFieldC& MarkID() { return Field(0); }
    SDKCmdFieldC& wLen() { return Field(1); }
    SDKCmdFieldC& RestartInterval() { return Field(2); }
};

class APP0 : public SDKCmdC {
public:
    // The length 16 is 2 + 5 + 3 single bytes + 2 * 2 for the densities + 2 for the thumbnail
    // sizes, so it holds only without thumbnail pixels. Unit 1 makes the densities dots per inch.
    APP0()
        : SDKCmdC("APP0",
                  {SDKCmdFieldC::Word("MarkID", 0xFFE0), SDKCmdFieldC::Word("wLen", 16),
                   SDKCmdFieldC::Raw("JFIF", 5), SDKCmdFieldC::Byte("MajorVersion", 1),
                   SDKCmdFieldC::Byte("MinorVersion", 1), SDKCmdFieldC::Byte("UnitsForUse", 1),
                   SDKCmdFieldC::Word("XDensity"), SDKCmdFieldC::Word("YDensity"),
                   SDKCmdFieldC::Byte("ThumbnailWidth"), SDKCmdFieldC::Byte("ThumbnailHidth")}) {}
    SDKCmdFieldC& MarkID() { return Field(0); }
    SDKCmdFieldC& wLen() { return Field(1); }
    // The five bytes "JFIF" and its terminating zero.
    BYTE* JFIF() { return Field(2).GetData(); }
    SDKCmdFieldC& MajorVersion() { return Field(3); }
    SDKCmdFieldC& MinorVersion() { return Field(4); }
    SDKCmdFieldC& UnitsForUse() { return Field(5); }
    SDKCmdFieldC& XDensity() { return Field(6); }
    SDKCmdFieldC& YDensity() { return Field(7); }
    SDKCmdFieldC& ThumbnailWidth() { return Field(8); }
    SDKCmdFieldC& ThumbnailHidth() { return Field(9); }
};
