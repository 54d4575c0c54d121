// What the configured model's scanner can do, read from its capability table: the image types
// and depths, compressions, dithers, page sizes and area limits, alignments, brightness and
// contrast limits, resolutions, scan-ahead limits, option flags and add-on switches. The
// standard tags build their choices from these fields and the geometry operations compute the
// device window from them.
//
// The fields are empty (counts 0, flags false) until the driver's start reads them; every later
// read rebuilds what it fills. Fields keep the names by which the driver's code knows them.
#pragma once

#include <windows.h>

#include <vector>

#include "capabilities/SDKPropertyTableC.h"
#include "tags/values/SDKAsciiChoiceItemC.h"
#include "tags/values/SDKLongC.h"
#include "tags/values/SDKRatC.h"

// Image types of the per-type fields.
constexpr int SDKImageBitonal = 0;
constexpr int SDKImageGrey = 1;
constexpr int SDKImageColour = 2;
constexpr int SDKImageTypeCount = 3;

// Resolution groups: the X resolutions of a bitonal, grey and colour image, then their Y
// resolutions.
constexpr int SDKResolutionGroupCount = 6;
constexpr LONG SDKResolutionRange = 0;
constexpr LONG SDKResolutionList = 1;

// The default page-size entry: "name,width,length".
constexpr const char* SDKDefaultPageSizeText = "Letter - 8.5 x 11 in,8 1/2 in,11 in";
constexpr const char* SDKScannersMaximumName = "Scanner's Maximum";

// A page dimension as page-size items carry it: (denominator << 16) | (numerator & 0xFFFF).
LONG SDKPackRational(const SDKRatC& value);
SDKRatC SDKUnpackRational(LONG packed);

class SDKCapabilitiesC {
public:
    // A palette mode (kind 2 or more), or bitonal, 4-bit grey, 8-bit grey or 24-bit colour.
    static bool IsStandardMode(LONG mode);

    // The image formats: depths and modes, photometric values, planar configurations,
    // compressions, fill order, dithers and the standard lists.
    void ReadImageFormats(const SDKPropertyTableC& table);
    // The page-size list, the default page size and the area limits.
    void ReadPageSizes(const SDKPropertyTableC& table);
    // Everything after the page sizes: alignments, brightness and contrast, resolutions,
    // previews, scan-ahead limits, options, scan types, feeder value, platen, orientation,
    // add-ons and palette modes. `optionBitTest` is the driver's test of the option flags.
    void ReadScanOptions(const SDKPropertyTableC& table, bool optionBitTest);

    LONG m_lModeMask = 0;
    std::vector<SDKLongC> m_SamplesPerPixelList;
    std::vector<SDKLongC> m_GreyBitsList;
    std::vector<SDKLongC> m_ColorBitsList;
    std::vector<SDKLongC> m_GreyBitsAppList;
    std::vector<SDKLongC> m_ColorBitsAppList;
    std::vector<SDKLongC> m_ModeList;
    LONG m_nPaletteModes = 0;
    std::vector<SDKLongC> m_AppModeList;
    bool m_bColor1Bit = false;
    bool m_bColor2Or4Bit = false;
    bool m_bJpegGrey = false;
    std::vector<SDKLongC> m_CompressionList[SDKImageTypeCount];
    bool m_bG4 = false;
    bool m_bG3OneD = false;
    bool m_bG3TwoD = false;
    bool m_bJbigGrey = false;
    bool m_bJbigBitonal = false;
    bool m_bJpeg = false;
    SDKLongC m_FillOrder;
    SDKLongC m_Photometric[SDKImageTypeCount];
    std::vector<SDKAsciiChoiceItemC> m_Dithers;
    std::vector<SDKLongC> m_PlanarList;
    bool m_bChunkyNative = false;
    bool m_bGrey4Forced = false;
    LONG m_lPaletteFlags = 0;
    // The page sizes, the last one "Scanner's Maximum"; value = packed width, extra = packed
    // length.
    std::vector<SDKAsciiChoiceItemC> m_PageSizes;
    SDKAsciiChoiceItemC m_DefaultPageSize;
    LONG m_lMinWidthPixels = 0;
    SDKRatC m_MinWidth{0, 1};
    LONG m_lMaxWidthPixels = 0;
    SDKRatC m_MaxWidth{0, 1};
    LONG m_lMinLengthPixels = 0;
    SDKRatC m_MinLength{0, 1};
    LONG m_lMaxLengthPixels = 0;
    SDKRatC m_MaxLength{0, 1};
    LONG m_lMaxImageWidthPixels = 0;
    LONG m_lMaxImageLengthPixels = 0;
    // Alignment of the X position, Y position, width and length: pixels, or bytes when negative.
    LONG m_lAlign[4] = {};
    LONG m_lOption3300 = 0;
    bool m_bOrientationSupported = false;
    LONG m_lRotationMode = 0;
    LONG m_lDeviceWindowMode = 0;
    LONG m_lCapability13100 = 0;
    LONG m_lCapability13200 = 0;
    LONG m_lCapability12050 = 0;
    LONG m_lCapability13150 = 0;
    bool m_bCapability13200Bit1 = false;
    bool m_bCapability13400 = false;
    bool m_bColor2Bit = false;
    bool m_bAutoBrightness[SDKImageTypeCount] = {};
    SDKLongC m_BrightnessAutoMax;
    SDKLongC m_BrightnessMax;
    SDKLongC m_BrightnessMinus2;
    SDKLongC m_BrightnessDefault;
    SDKLongC m_BrightnessZero;
    bool m_bAutoContrast[SDKImageTypeCount] = {};
    SDKLongC m_ContrastAutoMax;
    SDKLongC m_ContrastMax;
    // Per group: the type, the number of listed resolutions, and the values: {default,
    // minimum, maximum, step} for a range, {default, listed ...} for a list, none otherwise.
    LONG m_lResolutionType[SDKResolutionGroupCount] = {};
    LONG m_nResolutions[SDKResolutionGroupCount] = {};
    std::vector<SDKRatC> m_pResolutions[SDKResolutionGroupCount];
    SDKRatC m_PreviewResolution[SDKImageTypeCount];
    SDKLongC m_PreviewMode[SDKImageTypeCount];
    LONG m_nScanAheadPages = 0;
    LONG m_lScanAheadBytes = 0;
    LONG m_lOptions = 0;
    LONG m_lMaxPages = 0;
    LONG m_lManualTimeoutMin = 0;
    LONG m_lManualTimeoutMax = 0;
    LONG m_lManualTimeoutDefault = 0;
    LONG m_lFeederValue = 0;
    std::vector<SDKLongC> m_ScanTypeList;
    bool m_bWindowQuirk = false;
    bool m_bFlatbedAndFeeder = false;
    SDKRatC m_PlatenLength{0, 1};
    bool m_bForward15001 = false;

private:
    void ReadBitonalAndGrey(const SDKPropertyTableC& table);
    void ReadColour(const SDKPropertyTableC& table);
    void ReadCompressions(const SDKPropertyTableC& table);
    void ReadDithers(const SDKPropertyTableC& table);
    void ReadBrightnessAndContrast(const SDKPropertyTableC& table);
    void ReadResolutions(const SDKPropertyTableC& table);
    void ReadOptions(const SDKPropertyTableC& table, bool optionBitTest);
    void ReadFeederValue();
    void ReadPaletteModes(const SDKPropertyTableC& table);
};
