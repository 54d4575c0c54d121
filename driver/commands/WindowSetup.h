// The scan window set-up before each page: MODE SELECT (the unit of window coordinates) and SET
// WINDOW (one window descriptor per side: resolution, position and size in 1/1200 inch,
// brightness, threshold, contrast, image composition, bits per pixel, gamma and automatic
// exposure), and the records the window is built from.
#pragma once

#include <windows.h>

#include <cstdint>

#include "devicecommands/SDKCmdC.h"

class ModeSelectCDB : public SDKCmdC {
public:
    ModeSelectCDB()
        : SDKCmdC("ModeSelectCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x15), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("PF", 0x10, 1), SDKCmdFieldC::Bits("LUN", 0xE0),
                   SDKCmdFieldC::Raw("reserved_421", 2), SDKCmdFieldC::Byte("AllocationLength", 12),
                   SDKCmdFieldC::Raw("reserved_423", 1)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& AllocationLength() { return Field(5); }
};

class ModeSelectUnitsPage : public SDKCmdC {
public:
    ModeSelectUnitsPage()
        : SDKCmdC("ModeSelectUnitsPage",
                  {SDKCmdFieldC::Raw("reserved_427", 4), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("PageCode", 0x3F, 3), SDKCmdFieldC::Bits("PS", 0x80),
                   SDKCmdFieldC::Byte("ParameterLength", 6),
                   SDKCmdFieldC::Byte("BasicMeasurementUnit"), SDKCmdFieldC::Raw("reserved_434", 1),
                   SDKCmdFieldC::Word("MeasurementUnitDivisor", 1200),
                   SDKCmdFieldC::Raw("reserved_436", 1), SDKCmdFieldC::Raw("reserved_437", 1)}) {}
    SDKCmdFieldC& PageCode() { return Field(2); }
    SDKCmdFieldC& MeasurementUnitDivisor() { return Field(7); }
};

class SetWindowCDB : public SDKCmdC {
public:
    SetWindowCDB()
        : SDKCmdC("SetWindowCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x24), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Raw("reserved_497", 1),
                   SDKCmdFieldC::Raw("reserved_498", 1), SDKCmdFieldC::Raw("reserved_499", 1),
                   SDKCmdFieldC::Raw("reserved_500", 1), SDKCmdFieldC::Triple("TransferLength", 52),
                   SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& TransferLength() { return Field(7); }
};

// One window descriptor of SET WINDOW. Its defaults are 300 dpi and a letter page; the model's
// descriptor takes its own.
class SetWindowData : public SDKCmdC {
public:
    explicit SetWindowData(DWORD resolution = 300, DWORD width = 2544, DWORD length = 3300)
        : SDKCmdC("SetWindowData", {SDKCmdFieldC::Raw("reserved_506", 6),
                                    SDKCmdFieldC::Word("WindowDescripterLength", 44),
                                    SDKCmdFieldC::Byte("WindowIdentifier"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("Auto", 0x01),
                                    SDKCmdFieldC::Word("XAxisResolution", resolution),
                                    SDKCmdFieldC::Word("YAxisResolution", resolution),
                                    SDKCmdFieldC::Dword("XAxisUpperLeft"),
                                    SDKCmdFieldC::Dword("YAxisUpperLeft"),
                                    SDKCmdFieldC::Dword("WindowWidth", width),
                                    SDKCmdFieldC::Dword("WindowLength", length),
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
                                    SDKCmdFieldC::Raw("reserved_532", 6),
                                    SDKCmdFieldC::Word("Rotation"),
                                    SDKCmdFieldC::BitField(),
                                    SDKCmdFieldC::Bits("GRC", 0x08),
                                    SDKCmdFieldC::Bits("AEmode", 0x03),
                                    SDKCmdFieldC::Raw("reserved_538", 1)}) {}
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

// The page flow's request of a window.
struct ScanConditionRecord {
    BYTE side;  // 0 front, else back
    BYTE secondFlag;
    std::int32_t compositionRequest;  // 0 with bits 0: the tags; 1 monochrome; other colour
    std::int32_t bitsRequest;
    std::int32_t xResolution;  // 0: the XResolution tag
    std::int32_t yResolution;  // 0: the YResolution tag
    std::int32_t value5;
    std::int32_t brightness;  // 0: the Brightness tag; else its low byte
    std::int32_t value7;
};

// A scan area in pixels: page width and length, maximum width and length.
struct ScanAreaPixels {
    LONG lPageWidth;
    LONG lPageLength;
    LONG lMaxWidth;
    LONG lMaxLength;
};

// The image territory of one side at one resolution, in pixels: the image area (what the
// scanner reads, with the margins) and the true image area inside it (the page asked for; the
// model's SET WINDOW takes it as its window). The ninth word stays 0.
struct ImageTerritory {
    LONG ImageXPositionPLUS;
    LONG ImageYPositionPLUS;
    LONG ImageWidthPLUS;
    LONG ImageLengthPLUS;
    LONG TrueImageXPositionPLUS;
    LONG TrueImageYPositionPLUS;
    LONG TrueImageWidthPLUS;
    LONG TrueImageLengthPLUS;
    LONG lReserved;
};

// A side's scan area in pixels and whether a detected size is held for the side (the size
// notice); the resolutions of those pixels, and whether the driver's own image detection found
// the area relative to the scan window (bGuide). Written by the size detection and the size
// notice, and by SET WINDOW's remembered area.
struct SideScanArea {
    LONG lX = 0;
    LONG lY = 0;
    LONG lWidth = 0;
    LONG lLength = 0;
    bool bSizeDetected = false;
    LONG lXResolution = 0;
    LONG lYResolution = 0;
    bool bGuide = false;
};

// The window last sent for a side before the scan started, in 1/1200 inch.
struct WindowRectangle {
    LONG lLeft = 0;
    LONG lTop = 0;
    LONG lRight = 0;
    LONG lBottom = 0;
};

class SDKTagBaseC;

// The values both forms of SET WINDOW derive from the settings.
namespace WindowValues {
// The scanner's contrast steps 1 to 7 spread over 1 to 255: 254 (step - 1) / 6 + 1.
LONG ContrastValue(LONG step);
// The whole number of a rational tag's value (truncated).
LONG WholeValue(SDKTagBaseC& tag);
// The current Dither text selects error diffusion: the second entry of its choice.
bool IsErrorDiffusion(SDKTagBaseC& dither);
// 254 (level - 1) / (upper - 1) + 1, truncated; 1 when the range has no upper step.
LONG AscBrightness(LONG level, LONG upper);
// TextEnhanceBrightness as the scanner takes it: in text-enhancement mode 1 the 1..255 value
// becomes 50 - (value - 1) x 101 / 255, truncated (128 gives 0, 1 gives 50, 255 gives -50); in
// the other modes the value itself.
LONG TextEnhanceBrightness(LONG value, LONG mode);
}  // namespace WindowValues

// The unit of window coordinates: 1/1200 inch.
inline constexpr LONG BasicWindowResolution = 1200;
// The deskew margin ImageTerritoryPLUS_Margin adds to a window while deskew is on.
inline constexpr LONG DeskewMargin = 10;
