// The Tovex's SET WINDOW parameter data: the 52 bytes of one window descriptor with its header,
// in the form SetWindowData builds from the settings and in the plain form that the units set-up
// sends with its defaults (the command block is the driver class's SetWindowCDB).
#pragma once

#include "commands/WindowSetup.h"
#include "devicecommands/SDKCmdC.h"

namespace VobCommands {

// The model's descriptor: the driver class's layout with the model's defaults (100 dpi,
// 826 x 1169).
class SetWindowData : public ::SetWindowData {
public:
    SetWindowData() : ::SetWindowData(100, 826, 1169) {}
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
