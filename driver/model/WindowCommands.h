// The Tovex's SET WINDOW parameter data: the 52 bytes of one window descriptor with its header,
// in the form SetWindowData builds from the settings and in the plain form that the units set-up
// sends with its defaults (the command block is the driver class's SetWindowCDB).
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace VobCommands {

class SetWindowData : public SDKCmdC {
public:
    SetWindowData()
        : SDKCmdC("SetWindowData", {SDKCmdFieldC::Raw("reserved_1187", 6),
                                    SDKCmdFieldC::Word("WindowDescripterLength", 44),
                                    SDKCmdFieldC::Byte("WindowIdentifier"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("Auto", 0x01),
                                    SDKCmdFieldC::Word("XAxisResolution", 100),
                                    SDKCmdFieldC::Word("YAxisResolution", 100),
                                    SDKCmdFieldC::Dword("XAxisUpperLeft"),
                                    SDKCmdFieldC::Dword("YAxisUpperLeft"),
                                    SDKCmdFieldC::Dword("WindowWidth", 826),
                                    SDKCmdFieldC::Dword("WindowLength", 1169),
                                    SDKCmdFieldC::Byte("Brightness"),
                                    SDKCmdFieldC::Byte("Threshold"),
                                    SDKCmdFieldC::Byte("Contrast"),
                                    SDKCmdFieldC::Byte("ImageComposition", 2),
                                    SDKCmdFieldC::Byte("BitsPerPixel", 8),
                                    SDKCmdFieldC::Word("HalftonePattern"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("PaddingType", 0x07),
                                    SDKCmdFieldC::Bits("RGBFormat", 0x70, 2),
                                    SDKCmdFieldC::Bits("RIF", 0x80),
                                    SDKCmdFieldC::Word("BitOrdering"),
                                    SDKCmdFieldC::Byte("CompressionType"),
                                    SDKCmdFieldC::Byte("CompressionArgument"),
                                    SDKCmdFieldC::Raw("reserved_1213", 6),
                                    SDKCmdFieldC::Word("Rotation"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("GRC", 0x08),
                                    SDKCmdFieldC::Bits("AEmode", 0x03),
                                    SDKCmdFieldC::Raw("reserved_1219", 1)}) {}
    SDKCmdFieldC& WindowIdentifier() { return Field(2); }
    SDKCmdFieldC& XAxisResolution() { return Field(5); }
    SDKCmdFieldC& YAxisResolution() { return Field(6); }
    SDKCmdFieldC& XAxisUpperLeft() { return Field(7); }
    SDKCmdFieldC& YAxisUpperLeft() { return Field(8); }
    SDKCmdFieldC& WindowWidth() { return Field(9); }
    SDKCmdFieldC& WindowLength() { return Field(10); }
    SDKCmdFieldC& Brightness() { return Field(11); }
    SDKCmdFieldC& Threshold() { return Field(12); }
    SDKCmdFieldC& Contrast() { return Field(13); }
    SDKCmdFieldC& ImageComposition() { return Field(14); }
    SDKCmdFieldC& BitsPerPixel() { return Field(15); }
    SDKCmdFieldC& CompressionType() { return Field(22); }
    SDKCmdFieldC& Rotation() { return Field(25); }
    SDKCmdFieldC& GRC() { return Field(27); }
    SDKCmdFieldC& AEmode() { return Field(28); }
};

// The plain form: no RGB format (byte 37 goes out as 0), two reserved bytes where the rotation
// is, only the gamma bit in byte 50, and the largest page as the window's size.
class SetWindowPlainData : public SDKCmdC {
public:
    SetWindowPlainData()
        : SDKCmdC("SetWindowData", {SDKCmdFieldC::Raw("reserved_1095", 6),
                                    SDKCmdFieldC::Word("WindowDescripterLength", 44),
                                    SDKCmdFieldC::Byte("WindowIdentifier"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("Auto", 0x01),
                                    SDKCmdFieldC::Word("XAxisResolution", 100),
                                    SDKCmdFieldC::Word("YAxisResolution", 100),
                                    SDKCmdFieldC::Dword("XAxisUpperLeft"),
                                    SDKCmdFieldC::Dword("YAxisUpperLeft"),
                                    SDKCmdFieldC::Dword("WindowWidth", 10221),
                                    SDKCmdFieldC::Dword("WindowLength", 14028),
                                    SDKCmdFieldC::Byte("Brightness"),
                                    SDKCmdFieldC::Byte("Threshold"),
                                    SDKCmdFieldC::Byte("Contrast"),
                                    SDKCmdFieldC::Byte("ImageComposition", 2),
                                    SDKCmdFieldC::Byte("BitsPerPixel", 8),
                                    SDKCmdFieldC::Word("HalftonePattern"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("PaddingType", 0x07),
                                    SDKCmdFieldC::Bits("RIF", 0x80),
                                    SDKCmdFieldC::Word("BitOrdering"),
                                    SDKCmdFieldC::Byte("CompressionType"),
                                    SDKCmdFieldC::Byte("CompressionArgument"),
                                    SDKCmdFieldC::Raw("reserved_1120", 6),
                                    SDKCmdFieldC::Raw("reserved_1121", 1),
                                    SDKCmdFieldC::Raw("reserved_1122", 1),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("GRC", 0x08),
                                    SDKCmdFieldC::Raw("reserved_1126", 1)}) {}
};

}  // namespace VobCommands
