// Reading the capability fields from a model's capability table.
#include "capabilities/SDKCapabilitiesC.h"

#include <cstdint>
#include <cstring>

#include "tags/values/SDKParseRational.h"
#include "runtime/KitText.h"

namespace {

// Keys read here, with their meaning.
enum : LONG {
    KeyBitonal = 1000,
    KeyBitonalPhotometric = 1003,
    // Also the base of a per-type key: ReadCompressions adds 100 * type, so grey is read from 1104
    // and colour from 1204.
    KeyCompressionBitonal = 1004,
    KeyPreviewResolutionBitonal = 1007,
    KeyPreviewModeBitonal = 1008,
    KeyFirstDither = 1050,
    KeyGrey = 1100,
    KeyGreyPhotometric = 1103,
    KeyGreyDepths = 1105,
    KeyColour = 1200,
    KeyColourPhotometric = 1203,
    KeyColourDepths = 1205,
    KeyPlanar = 1206,
    KeyDefaultPageSize = 3000,
    KeyFirstPageSize = 3001,
    KeyMinWidth = 3100,
    KeyMinWidthPixels = 3101,
    KeyMaxWidth = 3102,
    KeyMaxWidthPixels = 3103,
    KeyMinLength = 3104,
    KeyMinLengthPixels = 3105,
    KeyMaxLength = 3106,
    KeyMaxLengthPixels = 3107,
    KeyMaxImageWidthPixels = 3108,
    KeyMaxImageLengthPixels = 3109,
    KeyAlignXPosition = 3200,
    KeyAlignWidth = 3201,
    KeyAlignYPosition = 3202,
    KeyAlignLength = 3203,
    KeyOption3300 = 3300,
    KeyFillOrder = 3301,
    KeyBrightnessMax = 4000,
    KeyBrightnessMinus2 = 4001,
    KeyBrightnessDefault = 4002,
    KeyBrightnessZero = 4003,
    KeyBrightnessAutoMax = 4005,
    KeyContrastMax = 4100,
    KeyContrastAutoMax = 4101,
    // The six groups start at 5000, 6000 and so on up to 10000, just below the scan-ahead keys at
    // 11000.
    KeyFirstResolutionGroup = 5000,
    KeyScanAheadPages = 11000,
    KeyScanAheadKilobytes = 11001,
    KeyOptions = 11100,
    KeyMaxPages = 11101,
    KeyManualTimeoutMin = 11102,
    KeyManualTimeoutMax = 11103,
    KeyManualTimeoutDefault = 11104,
    KeyWindowQuirk = 11105,
    KeyAddonSwitch = 12050,
    KeyOrientation = 13000,
    KeyRotationMode = 13001,
    KeyDeviceWindowMode = 13002,
    KeyAddon13100 = 13100,
    KeyAddonMode = 13150,
    KeyAddon13200 = 13200,
    KeyPaletteFlags = 13300,
    KeyAddon13400 = 13400,
    KeyGrey4Forced = 13500,
    KeyPlatenLength = 15000,
    KeyForward15001 = 15001,
};

// Option flags (key 11100).
enum : LONG {
    OptionFeederOnly = 0x1,
    OptionTransparency = 0x2,
    OptionFlatbed = 0x4,
    OptionFlatbedAndFeeder = 0x8,
    OptionFeeder80000 = 0x10,
    OptionFeeder10000 = 0x20,
    OptionFeeder50000 = 0x40,
    OptionDuplex = 0x80,
    OptionBackThenFront = 0x100,
    OptionBackOnly = 0x200,
    OptionFeeder8000000 = 0x400,
    OptionFeeder200000 = 0x800,
    OptionManualFeed = 0x1000,
};

// Page-size texts are handled in a buffer of this size: longer texts are cut.
constexpr DWORD PageSizeTextSize = 80;
constexpr LONG UnlimitedScanAheadBytes = 0x7FFFFFFF;

// True when at least one of `bits` is set, not only when they all are; calls with a combined mask
// rely on this.
bool Has(LONG flags, LONG bits) {
    return (flags & bits) != 0;
}

const SDKRatC PageSizeResolution(200, 1);
const SDKRatC PixelsAsInches(1, 1);

// A key that counts as present: a non-empty text.
bool HasText(const SDKPropertyTableC& table, LONG key, const char* defaultText) {
    // The default goes through the same test, so an absent key with a non-empty default counts as
    // present.
    const char* text = table.GetAscii(key, defaultText);
    return text != nullptr && text[0] != '\0';
}

// One "name,width,length" text as a page-size item.
SDKAsciiChoiceItemC PageSizeItem(const char* entry) {
    char text[PageSizeTextSize] = {};
    // The split below writes terminators into the text, and the entry may belong to the read-only
    // table, so it works on a copy. Only the first 79 characters survive, which can cut the length
    // or lose it.
    SDKStrCopyN(text, entry, PageSizeTextSize);
    // The first two commas split the entry, so a name cannot contain one. "Letter - 8.5 x 11 in,8
    // 1/2 in,11 in" gives that name up to "in", then "8 1/2 in" and "11 in". Where a comma is
    // missing, the pointer stays null and is passed on as null.
    char* width = std::strchr(text, ',');
    char* length = nullptr;
    if (width != nullptr) {
        *width++ = '\0';
        length = std::strchr(width, ',');
        if (length != nullptr) {
            *length++ = '\0';
        }
    }
    const SDKRatC widthInches = SDKParseRational(width, SDKUnitInches, PageSizeResolution);
    const SDKRatC lengthInches = SDKParseRational(length, SDKUnitInches, PageSizeResolution);
    return SDKAsciiChoiceItemC(text, SDKPackRational(widthInches), SDKPackRational(lengthInches));
}

}  // namespace

// A width of 17/2 packs to (2 << 16) | 17 = 0x20011. Numerator and denominator each keep only
// their low 16 bits. The conversion to DWORD comes first so that the shift works on an unsigned
// value.
LONG SDKPackRational(const SDKRatC& value) {
    const DWORD packed = (static_cast<DWORD>(value.Denominator()) << 16) |
                         (static_cast<DWORD>(value.Numerator()) & 0xFFFFu);
    return static_cast<LONG>(packed);
}

// Undoes SDKPackRational for parts from 0 to 65535: 0x20011 gives 17/2 again. The numerator comes
// back unsigned, so a packed -1 would return as 65535.
SDKRatC SDKUnpackRational(LONG packed) {
    const auto bits = static_cast<DWORD>(packed);
    return SDKRatC(static_cast<LONG>(bits & 0xFFFFu), static_cast<LONG>(bits >> 16));
}

// A mode holds the depth in bits 0-7, the samples in bits 8-11 and the kind in bits 16-23. Thus
// 0x108 is one sample of 8 bits and passes, while 0x304, three samples of 4 bits, does not.
// 0x0C030108 passes by its kind 3 alone, because the top byte is masked off.
bool SDKCapabilitiesC::IsStandardMode(LONG mode) {
    const auto bits = static_cast<DWORD>(mode);
    if (((bits >> 16) & 0xFFu) >= 2) {
        return true;
    }
    const DWORD samples = (bits >> 8) & 0xFu;
    const DWORD depth = bits & 0xFFu;
    return (samples == 1 && (depth == 1 || depth == 4 || depth == 8)) ||
           (samples == 3 && depth == 8);
}

// Rebuilds the format fields from nothing. The order of the steps matters: ReadBitonalAndGrey
// resets the mode mask that ReadColour extends, and ReadColour resets m_bJpegGrey, which
// ReadCompressions then sets. Clearing m_ModeList also drops the palette modes, so ReadScanOptions
// has to run afterwards to put them back.
void SDKCapabilitiesC::ReadImageFormats(const SDKPropertyTableC& table) {
    m_ModeList.clear();
    m_GreyBitsList.clear();
    m_ColorBitsList.clear();
    m_GreyBitsAppList.clear();
    m_ColorBitsAppList.clear();
    m_SamplesPerPixelList.clear();
    for (auto& list : m_CompressionList) {
        list.clear();
    }
    ReadBitonalAndGrey(table);
    ReadColour(table);
    const LONG planar = table.GetLong(KeyPlanar, 1);
    m_PlanarList.clear();
    // Either of the two low bits offers configuration 1, but only bit 0x1 makes it native. A value
    // of 2 therefore lists 1 and leaves m_bChunkyNative false.
    if (Has(planar, 3)) {
        m_PlanarList.emplace_back(1);
    }
    if (Has(planar, 4)) {
        m_PlanarList.emplace_back(2);
    }
    m_bChunkyNative = Has(planar, 1);
    ReadCompressions(table);
    m_FillOrder = table.GetLong(KeyFillOrder, 1);
    ReadDithers(table);
    m_AppModeList.clear();
    // Filtered last, when the bitonal, grey and colour modes are all in m_ModeList; the order of
    // the modes is kept.
    for (const SDKLongC& mode : m_ModeList) {
        if (IsStandardMode(mode)) {
            m_AppModeList.push_back(mode);
        }
    }
}

void SDKCapabilitiesC::ReadBitonalAndGrey(const SDKPropertyTableC& table) {
    m_lModeMask = 0;
    const bool grey = table.GetLong(KeyGrey, 0) != 0;
    // A model with grey gets the bitonal mode too, even when key 1000 is absent or 0.
    if (table.GetLong(KeyBitonal, 0) != 0 || grey) {
        m_SamplesPerPixelList.emplace_back(1);
        m_ModeList.emplace_back(0x101);
        m_GreyBitsList.emplace_back(1);
        m_GreyBitsAppList.emplace_back(1);
        m_Photometric[SDKImageBitonal] = table.GetLong(KeyBitonalPhotometric, 0);
        m_lModeMask |= 1;
    }
    // Read before the early return, so that the flag is refreshed for a model without grey as
    // well.
    m_bGrey4Forced = table.GetLong(KeyGrey4Forced, 0) != 0;
    if (!grey) {
        return;
    }
    const auto depths = static_cast<DWORD>(table.GetLong(KeyGreyDepths, 0));
    // Bit depth - 1 of the key stands for a depth: 0x88 offers 4 and 8, giving modes 0x104 and
    // 0x108 and mask bits 0x8 and 0x80. The bits are unsigned so that depth 32 can use the top
    // one.
    for (LONG depth = 1; depth <= 32; ++depth) {
        const DWORD bit = 1u << (depth - 1);
        // The forced switch adds depth 4 when the key lacks its bit, and the depth then also
        // enters the lists and the mask like a listed one.
        if ((depths & bit) == 0 && !(depth == 4 && m_bGrey4Forced)) {
            continue;
        }
        m_GreyBitsList.emplace_back(depth);
        if (IsStandardMode(depth | 0x100)) {
            m_GreyBitsAppList.emplace_back(depth);
        }
        m_ModeList.emplace_back(depth | 0x100);
        m_lModeMask = static_cast<LONG>(static_cast<DWORD>(m_lModeMask) | bit);
    }
    m_Photometric[SDKImageGrey] = table.GetLong(KeyGreyPhotometric, 1);
}

void SDKCapabilitiesC::ReadColour(const SDKPropertyTableC& table) {
    // These flags are cleared before the colour test, so a model without colour offers no palette
    // modes later and gets no flag bits in the mask.
    m_bColor1Bit = false;
    m_bColor2Or4Bit = false;
    m_bColor2Bit = false;
    m_bJpegGrey = false;
    if (table.GetLong(KeyColour, 0) != 0) {
        m_SamplesPerPixelList.emplace_back(3);
        const auto depths = static_cast<DWORD>(table.GetLong(KeyColourDepths, 0));
        for (LONG depth = 1; depth <= 31; ++depth) {
            const DWORD bit = 1u << (depth - 1);
            if ((depths & bit) == 0) {
                continue;
            }
            m_bColor1Bit = m_bColor1Bit || depth == 1;
            m_bColor2Or4Bit = m_bColor2Or4Bit || depth == 2 || depth == 4;
            // Two-bit colour gets no entry in the depth list, the mode list or the shifted mask.
            // It lives on in m_bColor2Or4Bit and m_bColor2Bit, from which ReadPaletteModes makes a
            // palette mode.
            if (depth != 2) {
                m_ColorBitsList.emplace_back(depth);
            }
            // With three samples only depth 8 passes, so the application's colour list holds at
            // most that depth.
            if (IsStandardMode(depth | 0x300)) {
                m_ColorBitsAppList.emplace_back(depth);
            }
            if (depth == 2) {
                m_bColor2Bit = true;
                continue;
            }
            m_ModeList.emplace_back(depth | 0x300);
            // Colour depths use the upper half of the mask: depth 8 is 0x80 << 16 = 0x800000.
            // Depths above 16 shift past bit 31 and leave no mark in the mask, though they stay in
            // the lists.
            const auto maskBit = static_cast<DWORD>(std::uint64_t{bit} << 16);
            m_lModeMask = static_cast<LONG>(static_cast<DWORD>(m_lModeMask) | maskBit);
        }
    }
    DWORD mask = static_cast<DWORD>(m_lModeMask);
    mask |= m_bColor2Or4Bit ? 0xC0000000u : 0u;
    mask |= m_bColor1Bit ? 0x20000000u : 0u;
    m_lModeMask = static_cast<LONG>(mask);
    m_Photometric[SDKImageColour] = table.GetLong(KeyColourPhotometric, 1);
}

// The TIFF compression codes that ISIS uses, by the bits of keys 1004, 1104 and 1204.
void SDKCapabilitiesC::ReadCompressions(const SDKPropertyTableC& table) {
    // m_bJpegGrey is not reset here but in ReadColour, which therefore has to run first.
    m_bG4 = m_bG3OneD = m_bG3TwoD = m_bJbigGrey = m_bJbigBitonal = m_bJpeg = false;
    for (int type = 0; type < SDKImageTypeCount; ++type) {
        // An absent key means uncompressed only. A value of 0xF lists 1, 3 and 4 and sets both
        // Group 3 flags and m_bG4.
        const LONG bits = table.GetLong(KeyCompressionBitonal + 100 * type, 1);
        std::vector<SDKLongC>& list = m_CompressionList[type];
        if (Has(bits, 0x1)) {
            list.emplace_back(1);
        }
        // One- and two-dimensional Group 3 share TIFF code 3, so either bit adds a single entry
        // and the flags keep the two apart.
        if (Has(bits, 0x6)) {
            list.emplace_back(3);
            m_bG3OneD = m_bG3OneD || Has(bits, 0x2);
            m_bG3TwoD = m_bG3TwoD || Has(bits, 0x4);
        }
        if (Has(bits, 0x8)) {
            list.emplace_back(4);
            m_bG4 = true;
        }
        if (Has(bits, 0x10)) {
            list.emplace_back(5);
        }
        if (Has(bits, 0x20)) {
            list.emplace_back(34661);
            // JBIG for colour is listed but sets neither flag; the flags cover grey and bitonal
            // only.
            m_bJbigGrey = m_bJbigGrey || type == SDKImageGrey;
            m_bJbigBitonal = m_bJbigBitonal || type == SDKImageBitonal;
        }
        if (Has(bits, 0x40)) {
            list.emplace_back(6);
            m_bJpeg = true;
            m_bJpegGrey = m_bJpegGrey || type == SDKImageGrey;
        }
    }
}

// The dither names run from key 1050 to the first absent or empty one; 1050 defaults to "None".
void SDKCapabilitiesC::ReadDithers(const SDKPropertyTableC& table) {
    m_Dithers.clear();
    for (LONG index = 0;; ++index) {
        const char* defaultText = index == 0 ? "None" : "";
        const LONG key = KeyFirstDither + index;
        // With key 1050 absent the list is just "None". A table that holds an empty text there
        // ends the loop at once and leaves the list empty.
        if (!HasText(table, key, defaultText)) {
            break;
        }
        // The item's value is its position counted from 1, so a gap in the keys hides the names
        // after it and never shifts the numbers.
        m_Dithers.emplace_back(table.GetAscii(key, defaultText), index + 1, 0);
    }
}

void SDKCapabilitiesC::ReadPageSizes(const SDKPropertyTableC& table) {
    LONG count = 0;
    while (HasText(table, KeyFirstPageSize + count, "")) {
        ++count;
    }
    // Without any page-size key the loop still runs once, and its default text yields the Letter
    // entry.
    count = count > 0 ? count : 1;
    std::vector<SDKAsciiChoiceItemC> pageSizes;
    pageSizes.reserve(static_cast<size_t>(count) + 1);
    for (LONG index = 0; index < count; ++index) {
        pageSizes.push_back(
            PageSizeItem(table.GetAscii(KeyFirstPageSize + index, SDKDefaultPageSizeText)));
    }
    // Parsed from its own key rather than picked from the list, so it need not equal one of the
    // listed sizes.
    m_DefaultPageSize = PageSizeItem(table.GetAscii(KeyDefaultPageSize, SDKDefaultPageSizeText));

    m_lMinWidthPixels = table.GetLong(KeyMinWidthPixels, 0);
    m_MinWidth =
        SDKParseRational(table.GetAscii(KeyMinWidth, "0"), SDKUnitInches, PageSizeResolution);
    m_lMaxWidthPixels = table.GetLong(KeyMaxWidthPixels, 0);
    m_MaxWidth =
        SDKParseRational(table.GetAscii(KeyMaxWidth, "0"), SDKUnitInches, PageSizeResolution);
    m_lMinLengthPixels = table.GetLong(KeyMinLengthPixels, 0);
    m_MinLength =
        SDKParseRational(table.GetAscii(KeyMinLength, "0"), SDKUnitInches, PageSizeResolution);
    m_lMaxLengthPixels = table.GetLong(KeyMaxLengthPixels, 0);
    // Unlike the other three limits, this one is parsed with the pixel unit and the 1/1
    // resolution.
    m_MaxLength =
        SDKParseRational(table.GetAscii(KeyMaxLength, "0"), SDKUnitPixels, PixelsAsInches);
    m_lMaxImageWidthPixels = table.GetLong(KeyMaxImageWidthPixels, 0);
    m_lMaxImageLengthPixels = table.GetLong(KeyMaxImageLengthPixels, 0);

    // Built from the maximum width and length, so it must come after both are read. It goes last,
    // where the list's users expect it.
    pageSizes.emplace_back(SDKScannersMaximumName, SDKPackRational(m_MaxWidth),
                           SDKPackRational(m_MaxLength));
    m_PageSizes = std::move(pageSizes);
}

void SDKCapabilitiesC::ReadScanOptions(const SDKPropertyTableC& table, bool optionBitTest) {
    // The fields run X, Y, width, length but the keys run X, width, Y, length, so a loop over
    // consecutive keys would swap two of them.
    m_lAlign[0] = table.GetLong(KeyAlignXPosition, 1);
    m_lAlign[1] = table.GetLong(KeyAlignYPosition, 1);
    m_lAlign[2] = table.GetLong(KeyAlignWidth, 1);
    m_lAlign[3] = table.GetLong(KeyAlignLength, 1);
    m_lOption3300 = table.GetLong(KeyOption3300, 1);
    ReadBrightnessAndContrast(table);
    ReadResolutions(table);
    for (int type = 0; type < SDKImageTypeCount; ++type) {
        m_PreviewResolution[type] =
            SDKRatC(table.GetLong(KeyPreviewResolutionBitonal + 100 * type, 0), 1);
        m_PreviewMode[type] = table.GetLong(KeyPreviewModeBitonal + 100 * type, 0);
    }
    m_nScanAheadPages = table.GetLong(KeyScanAheadPages, 5);
    // Multiplied in 64 bits because the kilobytes may exceed 32 bits as bytes. The default 2048
    // gives 2097152 bytes; 2097152 kilobytes would be 2^31 and is capped. Zero means no limit.
    const std::int64_t bytes = std::int64_t{table.GetLong(KeyScanAheadKilobytes, 2048)} * 1024;
    m_lScanAheadBytes = bytes == 0 || bytes > UnlimitedScanAheadBytes ? UnlimitedScanAheadBytes
                                                                      : static_cast<LONG>(bytes);
    ReadOptions(table, optionBitTest);
    m_PlatenLength =
        SDKParseRational(table.GetAscii(KeyPlatenLength, "0"), SDKUnitPixels, PixelsAsInches);
    m_bForward15001 = table.GetLong(KeyForward15001, 0) == 1;
    m_bOrientationSupported = table.GetLong(KeyOrientation, 1) != 0;
    m_lRotationMode = table.GetLong(KeyRotationMode, 1);
    // Rotation mode 1, which is also the default, forces the window mode to 0 and ignores key
    // 13002.
    m_lDeviceWindowMode = m_lRotationMode == 1 ? 0 : table.GetLong(KeyDeviceWindowMode, 1);
    m_lCapability13100 = table.GetLong(KeyAddon13100, 0);
    m_lCapability13200 = table.GetLong(KeyAddon13200, 0);
    m_lCapability12050 = table.GetLong(KeyAddonSwitch, 1);
    m_lCapability13150 = table.GetLong(KeyAddonMode, 1);
    m_bCapability13200Bit1 = Has(m_lCapability13200, 0x2);
    m_bCapability13400 = table.GetLong(KeyAddon13400, 0) != 0;
    // Needs the colour flags and the mode list that ReadImageFormats left behind.
    ReadPaletteModes(table);
}

void SDKCapabilitiesC::ReadBrightnessAndContrast(const SDKPropertyTableC& table) {
    for (int type = 0; type < SDKImageTypeCount; ++type) {
        m_bAutoBrightness[type] = table.GetLong(1001 + 100 * type, 1) != 0;
        // Automatic contrast is off by default for bitonal only; automatic brightness is on for
        // all three types.
        m_bAutoContrast[type] = table.GetLong(1002 + 100 * type, type == 0 ? 0 : 1) != 0;
    }
    m_BrightnessMax = table.GetLong(KeyBrightnessMax, 255);
    m_BrightnessAutoMax = table.GetLong(KeyBrightnessAutoMax, 0);
    m_BrightnessZero = table.GetLong(KeyBrightnessZero, 115);
    m_BrightnessDefault = table.GetLong(KeyBrightnessDefault, 128);
    m_BrightnessMinus2 = table.GetLong(KeyBrightnessMinus2, 150);
    m_ContrastMax = table.GetLong(KeyContrastMax, 255);
    m_ContrastAutoMax = table.GetLong(KeyContrastAutoMax, 0);
}

// Group g has its keys from 5000 + 1000 g: the type, then minimum, maximum, step and default,
// and the listed resolutions from + 10 to the first absent or zero key.
void SDKCapabilitiesC::ReadResolutions(const SDKPropertyTableC& table) {
    for (int group = 0; group < SDKResolutionGroupCount; ++group) {
        // Group 4, the Y resolutions of grey, has its keys from 9000.
        const LONG base = KeyFirstResolutionGroup + 1000 * group;
        std::vector<SDKRatC>& values = m_pResolutions[group];
        values.clear();
        m_nResolutions[group] = 0;
        m_lResolutionType[group] = table.GetLong(base, SDKResolutionRange);
        const SDKRatC defaultValue(table.GetLong(base + 4, 200), 1);
        if (m_lResolutionType[group] == SDKResolutionRange) {
            // The default stands first, although its key comes after the other three. With no keys
            // the group is {200, 100, 1200, 100}.
            values = {defaultValue, SDKRatC(table.GetLong(base + 1, 100), 1),
                      SDKRatC(table.GetLong(base + 2, 1200), 1),
                      SDKRatC(table.GetLong(base + 3, 100), 1)};
        } else if (m_lResolutionType[group] == SDKResolutionList) {
            values.push_back(defaultValue);
            for (LONG key = base + 10; table.GetLong(key, 0) != 0; ++key) {
                values.emplace_back(table.GetLong(key, 0), 1);
            }
            // The leading default is not counted. Listed values 100, 200 and 300 with default 200
            // give {200, 100, 200, 300} and a count of 3.
            m_nResolutions[group] = static_cast<LONG>(values.size()) - 1;
        }
    }
}

void SDKCapabilitiesC::ReadOptions(const SDKPropertyTableC& table, bool optionBitTest) {
    m_lOptions = table.GetLong(KeyOptions, 0x25);
    // When the driver's test fails, a flatbed model loses flags 0x4 to 0x10000, the flatbed flag
    // included. The default 0x25 becomes 0x1, a feeder-only model.
    if (!optionBitTest && Has(m_lOptions, OptionFlatbed)) {
        m_lOptions &= static_cast<LONG>(0xFFFE0003u);
    }
    m_lMaxPages = table.GetLong(KeyMaxPages, 500);
    m_lManualTimeoutMin = table.GetLong(KeyManualTimeoutMin, 3);
    m_lManualTimeoutMax = table.GetLong(KeyManualTimeoutMax, 60);
    m_lManualTimeoutDefault = table.GetLong(KeyManualTimeoutDefault, 30);

    const LONG options = m_lOptions;
    // Type 0 is offered in every case. Flags 0x4 alone give {0, 3}, 0x1 alone gives {0, 2}, and
    // 0x25 gives just {0}; adding 0x8 brings in both 2 and 3.
    m_ScanTypeList = {0};
    if (Has(options, OptionTransparency)) {
        m_ScanTypeList.emplace_back(1);
    }
    if (!Has(options, OptionFlatbed) || Has(options, OptionFlatbedAndFeeder)) {
        m_ScanTypeList.emplace_back(2);
    }
    if (!Has(options, OptionFeederOnly) || Has(options, OptionFlatbedAndFeeder)) {
        m_ScanTypeList.emplace_back(3);
    }
    if (Has(options, OptionDuplex)) {
        m_ScanTypeList.emplace_back(4);
    }
    if (Has(options, OptionBackThenFront)) {
        m_ScanTypeList.emplace_back(5);
    }
    if (Has(options, OptionBackOnly)) {
        m_ScanTypeList.emplace_back(6);
    }
    // A flatbed without the feeder-only and 10000 flags gains two more: 0x4 becomes 0x64. This
    // must come before ReadFeederValue, which works from m_lOptions.
    if ((m_lOptions & (OptionFeederOnly | OptionFlatbed | OptionFeeder10000)) == OptionFlatbed) {
        m_lOptions |= OptionFeeder10000 | OptionFeeder50000;
    }
    ReadFeederValue();
    m_bWindowQuirk = table.GetLong(KeyWindowQuirk, 0) == 1;
    m_bFlatbedAndFeeder = Has(m_lOptions, OptionFlatbed) && Has(m_lOptions, OptionFeederOnly);
}

// Translates the option flags into the feeder value's own bits. The default 0x25 gives 0x1 | 0x2 |
// 0x10000 | 0x200000 = 0x210003.
void SDKCapabilitiesC::ReadFeederValue() {
    const LONG options = m_lOptions;
    LONG value = 0;
    value |= Has(options, OptionFlatbed) ? 0x1 : 0;
    value |= Has(options, OptionFeederOnly) ? 0x2 : 0;
    // The 50000 flag brings 0x10000 with it, so 0x40000 does not appear without that bit.
    value |= Has(options, OptionFeeder10000 | OptionFeeder50000) ? 0x10000 : 0;
    value |= Has(options, OptionFeeder50000) ? 0x40000 : 0;
    value |= Has(options, OptionFeeder80000) ? 0x80000 : 0;
    value |= Has(options, OptionManualFeed) ? 0x4 : 0;
    value |= Has(options, OptionFeeder8000000) ? 0x8000000 : 0;
    // On a flatbed, 0x200000 is set by default; it is held back only when the 8000000 flag is set
    // without the 200000 flag.
    const bool feeder200000 =
        !Has(options, OptionFeeder8000000) || Has(options, OptionFeeder200000);
    if (Has(value, 0x1) && feeder200000) {
        value |= 0x200000;
    }
    m_lFeederValue = value;
}

// Palette modes come after the standard-mode list was made: they never enter it.
void SDKCapabilitiesC::ReadPaletteModes(const SDKPropertyTableC& table) {
    // The count restarts here but m_ModeList is not cleared, so ReadImageFormats has to rebuild
    // that list before each call.
    m_nPaletteModes = 0;
    m_lPaletteFlags = table.GetLong(KeyPaletteFlags, 0);
    if (!Has(m_lPaletteFlags, 0x1)) {
        return;
    }
    // Collected apart because the loop below walks m_ModeList; appending to that vector during the
    // walk would invalidate its iterators.
    std::vector<SDKLongC> paletteModes;
    if (m_bColor1Bit) {
        paletteModes.emplace_back(0x03030104);
    }
    if (m_bColor2Or4Bit) {
        if (m_bColor2Bit) {
            paletteModes.emplace_back(0x06030108);
        }
        for (const SDKLongC& mode : m_ModeList) {
            // m_bColor2Or4Bit is also true for 2-bit colour alone, so the mode list is searched
            // for real 4-bit colour.
            if (mode == 0x304) {
                paletteModes.emplace_back(0x0C030108);
            }
        }
        if (Has(m_lPaletteFlags, 0x2)) {
            paletteModes.emplace_back(0x00020108);
        }
    }
    // The palette modes end up as the last m_nPaletteModes entries of m_ModeList.
    for (const SDKLongC& mode : paletteModes) {
        m_ModeList.push_back(mode);
        ++m_nPaletteModes;
    }
}
