// MODE SELECT and SET WINDOW of the maker's driver: the window of a side built from the
// settings, the scan geometry and the page flow's request, kept inside the rectangle sent
// before the scan started once it has.
#include "commands/WindowSetup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "commands/ScannerInformation.h"
#include "object/CurrentWindowGuard.h"
#include "object/SDK_DRIVERC.h"
#include "tags/values/SDKChoiceBaseC.h"

namespace {

constexpr BYTE CompositionLineArt = 0;
constexpr BYTE CompositionHalftone = 1;
constexpr BYTE CompositionGrey = 2;
constexpr BYTE CompositionColour = 5;

void LogWindow(LONG x, LONG y, LONG width, LONG length, LONG xResolution, LONG yResolution) {
    if (GetWriteLog() == 0)
        return;
    DriverLogPrintf(
        "SetWindowData  XAxisUpperLeft=%d, YAxisUpperLeft=%d, WindowWidth=%d, "
        "WindowLength=%d, XAxisResolution=%d, YAxisResolution=%d",
        static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(length),
        static_cast<int>(xResolution), static_cast<int>(yResolution));
}

// The Marginmm tag held at 0 for a while (its value comes back afterwards).
class MarginHeldAtZero {
public:
    MarginHeldAtZero(SDKTagBaseC& margin, bool hold) : m_Margin(margin) {
        if (hold && margin.GetLong(0) < 0) {
            m_lSaved = margin.GetLong(0);
            m_bHeld = true;
            margin.SetLong(0, 0);
        }
    }
    ~MarginHeldAtZero() {
        if (m_bHeld) {
            try {
                m_Margin.SetLong(0, m_lSaved);
            } catch (LONG) {
                // The value was the tag's own a moment ago.
            }
        }
    }
    MarginHeldAtZero(const MarginHeldAtZero&) = delete;
    MarginHeldAtZero& operator=(const MarginHeldAtZero&) = delete;

private:
    SDKTagBaseC& m_Margin;
    LONG m_lSaved = 0;
    bool m_bHeld = false;
};

// An edge before 0 moved to 0, its overshoot taken off the size (never below 0).
void ClampToOrigin(LONG& edge, LONG& size) {
    if (edge < 0) {
        size = static_cast<LONG>(std::max<std::int64_t>(std::int64_t{size} + edge, 0));
        edge = 0;
    }
    if (size < 0)
        size = 0;
}

// The brightness, threshold and contrast bytes of the window block (the threshold is the
// brightness).
void SetLevels(::SetWindowData& data, LONG brightness, LONG contrast) {
    data.Brightness().SetByte(static_cast<DWORD>(brightness));
    data.Threshold().SetByte(static_cast<DWORD>(brightness));
    data.Contrast().SetByte(static_cast<DWORD>(contrast));
}

// The image composition and bits per pixel of the window block.
void SetImage(::SetWindowData& data, BYTE composition, LONG bits) {
    data.ImageComposition().SetByte(composition);
    data.BitsPerPixel().SetByte(static_cast<DWORD>(bits));
}

}  // namespace

namespace WindowValues {

LONG ContrastValue(LONG step) {
    return 254 * (step - 1) / 6 + 1;
}

LONG WholeValue(SDKTagBaseC& tag) {
    return tag.GetRational(0).ToLong();
}

bool IsErrorDiffusion(SDKTagBaseC& dither) {
    SDKChoicePtrC choice = dither.GetChoice();
    if (!choice || choice->GetCount() < 2)
        return false;
    const char* current = dither.GetAscii();
    const char* diffusion = choice->GetAscii(1);
    return current != nullptr && diffusion != nullptr && std::strcmp(current, diffusion) == 0;
}

LONG AscBrightness(LONG level, LONG upper) {
    if (upper <= 1)
        return 1;
    SDKRatC fraction;
    fraction.SetFrom64(254LL * (level - 1), upper - 1);
    return fraction.ToLong() + 1;
}

LONG TextEnhanceBrightness(LONG value, LONG mode) {
    if (mode != 1)
        return value;
    return 50 - static_cast<LONG>((static_cast<LONGLONG>(value) - 1) * 101 / 255);
}

}  // namespace WindowValues

LONG SDK_DRIVERC::ModeSelect() {
    ModeSelectCDB cdb;
    ModeSelectUnitsPage page;
    page.MeasurementUnitDivisor().SetWord(
        static_cast<DWORD>(WindowValues::WholeValue(XResolution)));
    ExecuteWriteData(&cdb, &page, 0);
    WriteDriverLog("ModeSelect");
    return 0;
}

LONG SDK_DRIVERC::SetWindowValues(BYTE side, BYTE secondFlag, LONG composition, LONG bits,
                                  LONG xResolution, LONG yResolution, LONG value5, LONG brightness,
                                  LONG value7) {
    ScanConditionRecord record{side,        secondFlag, composition, bits,  xResolution,
                               yResolution, value5,     brightness,  value7};
    return SetWindowData(&record);
}

LONG SDK_DRIVERC::SetWindow() {
    return 0;
}

void SDK_DRIVERC::ModeSelectAndSetWindow() {}

LONG SDK_DRIVERC::GetMaxLengthPixels(LONG resolution) {
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    if (info.Basic_Y_Resolution == 0)
        return 0;
    const std::int64_t pixels =
        static_cast<std::int64_t>(resolution) * info.WindowLength / info.Basic_Y_Resolution;
    return static_cast<LONG>(std::clamp<std::int64_t>(pixels, 0, 0x7FFFFFFF));
}

LONG SDK_DRIVERC::SetWindowData(ScanConditionRecord* record) {
    if (record == nullptr) {
        DriverLogPrintf("SCSICmd(560) : throw %d", static_cast<int>(PIX_ERR_NOMEM));
        throw static_cast<LONG>(PIX_ERR_NOMEM);
    }
    const bool back = record->side != 0;
    const bool reverse = ReverseScanType.GetLong(0) != 0;
    // The side's window, selected for the rest of the operation.
    CurrentWindowGuard window(*this);
    const LONG current = Window.GetLong(0);
    const LONG n = current == 0 ? 1 : std::abs(current);
    if ((TagReadPage.GetLong(0) & 4) == 0)
        window.Select(back != reverse ? -n : n);

    SetWindowCDB cdb;
    ::SetWindowData data;  // the block, not this operation
    // The resolutions: the request's, else the settings'.
    const LONG xResolution =
        record->xResolution != 0 ? record->xResolution : WindowValues::WholeValue(XResolution);
    const LONG yResolution =
        record->yResolution != 0 ? record->yResolution : WindowValues::WholeValue(YResolution);
    data.XAxisResolution().SetWord(static_cast<DWORD>(xResolution));
    data.YAxisResolution().SetWord(static_cast<DWORD>(yResolution));

    const bool started = m_Commands.m_ScannerState.bScan;
    const WindowPlacement place =
        PlaceWindow(back, xResolution, yResolution, QorDeskew.GetLong(0) != 0 ? DeskewMargin : 0);
    data.XAxisUpperLeft().SetDword(static_cast<DWORD>(place.x));
    data.YAxisUpperLeft().SetDword(static_cast<DWORD>(place.y));
    data.WindowWidth().SetDword(static_cast<DWORD>(place.width));
    data.WindowLength().SetDword(static_cast<DWORD>(place.length));

    SetWindowLevels(data, *record, back != reverse);
    SetWindowImageKind(data, *record);
    // The window's identity (side, and whether the scanner already scans) and the gamma
    // switch.
    data.WindowIdentifier().SetByte((back ? 1u : 0u) + (started ? 2u : 0u));
    data.GRC().SetBits(Gamma.GetLong(0) != 0 ? 1 : 0);
    RememberLastWindow(data, back);

    ExecuteWriteData(&cdb, &data, 0);
    WriteDriverLog("SetWindow");
    return 0;
}

// Position and size in units of the basic resolution: the detected size with its margins
// under automatic size, the scanner's whole window while the size is not detected yet, else
// the settings' area (the side's area at the window's resolutions is remembered). Once the
// scanner scans, a window stays inside the side's rectangle remembered before; before, the
// rectangle is remembered.
SDK_DRIVERC::WindowPlacement SDK_DRIVERC::PlaceWindow(bool back, LONG xResolution, LONG yResolution,
                                                      LONG deskew) {
    SideScanArea& sideArea = m_Commands.m_SideScanArea[back ? 1 : 0];
    WindowRectangle& rectangle = m_Commands.m_WindowRectangle[back ? 1 : 0];
    const bool resampling =
        m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
    const bool started = m_Commands.m_ScannerState.bScan;
    const bool autoSize = TagAutoSize.GetLong(0) != 0;
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG length = 0;
    if (autoSize && sideArea.bSizeDetected) {
        ScanAreaPixels area{};
        GetScanAreaPixels(&area, BasicWindowResolution, 0);
        ImageTerritory territory{};
        ImageTerritoryPLUS_Margin(&territory, area, deskew, back, BasicWindowResolution,
                                  xResolution, 0);
        x = territory.TrueImageXPositionPLUS, y = territory.TrueImageYPositionPLUS,
        width = territory.TrueImageWidthPLUS, length = territory.TrueImageLengthPLUS;
    } else if (autoSize) {
        width = GetWidestWindowAtBase();
        length = GetMaxLengthPixels(BasicWindowResolution);
    } else {
        const bool beforeResample = resampling && !started;
        ScanAreaPixels area{};
        GetScanAreaPixels(&area, BasicWindowResolution, 0);
        ImageTerritory territory{};
        {
            MarginHeldAtZero margin(Marginmm, beforeResample);
            ImageTerritoryPLUS_Margin(&territory, area, deskew, back, BasicWindowResolution,
                                      beforeResample ? 0 : xResolution, 0);
        }
        x = territory.TrueImageXPositionPLUS, y = territory.TrueImageYPositionPLUS,
        width = territory.TrueImageWidthPLUS, length = territory.TrueImageLengthPLUS;
        auto scaled = [](LONG value, LONG resolution) {
            return static_cast<LONG>(static_cast<std::int64_t>(value) * resolution /
                                     BasicWindowResolution);
        };
        sideArea.lX = scaled(x, xResolution);
        sideArea.lY = scaled(y, yResolution);
        sideArea.lWidth = scaled(width, xResolution);
        sideArea.lLength = scaled(length, yResolution);
    }
    // The scanner takes no negative edge: an overshoot left of or above 0 comes off the size
    // (the territory and the side's area keep their values).
    ClampToOrigin(x, width);
    ClampToOrigin(y, length);
    LogWindow(x, y, width, length, xResolution, yResolution);

    if (!started) {
        rectangle = {x, y, x + width, y + length};
    } else if (!autoSize || sideArea.bSizeDetected) {
        // A window larger than the rectangle is cut to it, so that it never starts before the
        // rectangle's edge.
        width = std::min(width, rectangle.lRight - rectangle.lLeft);
        length = std::min(length, rectangle.lBottom - rectangle.lTop);
        x = std::max(x, rectangle.lLeft);
        if (x + width > rectangle.lRight)
            x = rectangle.lRight - width;
        y = std::max(y, rectangle.lTop);
        if (y + length > rectangle.lBottom)
            y = rectangle.lBottom - length;
        LogWindow(x, y, width, length, xResolution, yResolution);
    }
    return {x, y, width, length};
}

LONG SDK_DRIVERC::GetWidestWindowAtBase() {
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    return static_cast<LONG>(std::min<DWORD>(info.WindowWidth, 0x7FFFFFFF));
}

// Brightness, threshold and contrast: the ASC level, the text enhancement's, else the
// request's or the settings' brightness with the contrast of the scanner's side.
void SDK_DRIVERC::SetWindowLevels(::SetWindowData& data, const ScanConditionRecord& record,
                                  bool scannerBack) {
    const bool textEnhancedEx = FilterTextEnhancedEx.GetLong(0) != 0;
    const LONG textEnhancedMode = FilterTextEnhancedMode.GetLong(0);
    if (FilterAsc.GetLong(0) != 0) {
        const LONG upper = FilterAscBrightness.GetChoice()->GetLong(-2);
        SetLevels(data, WindowValues::AscBrightness(FilterAscBrightness.GetLong(0), upper), 0);
    } else if (textEnhancedEx) {
        if (textEnhancedMode == 2)
            SetLevels(data,
                      WindowValues::TextEnhanceBrightness(TextEnhanceBrightness.GetLong(0),
                                                          textEnhancedMode),
                      TextEnhanceContrast.GetLong(0));
        else
            SetLevels(data, 0, 0);
    } else {
        const LONG brightness =
            record.brightness != 0 ? (record.brightness & 0xFF) : Brightness.GetLong(0);
        const LONG contrast = scannerBack && ContrastBackEnabled.GetLong(0) != 0
                                  ? ContrastBack.GetLong(0)
                                  : Contrast.GetLong(0);
        SetLevels(data, brightness, WindowValues::ContrastValue(contrast & 0xFF));
    }
}

// The automatic exposure of a one-bit window from the settings, then the image composition
// and bits per pixel: the request's, else the settings' (a one-bit page may become grey for
// text enhancement, with its levels, or halftone for error diffusion).
void SDK_DRIVERC::SetWindowImageKind(::SetWindowData& data, const ScanConditionRecord& record) {
    const bool textEnhancedEx = FilterTextEnhancedEx.GetLong(0) != 0;
    const LONG textEnhancedMode = FilterTextEnhancedMode.GetLong(0);
    const bool fromTags = record.compositionRequest == 0 && record.bitsRequest == 0;
    if (fromTags && BitsPerSample.GetLong(0) == 1) {
        LONG mode = 0;
        if (FilterAsc.GetLong(0) == 1)
            mode = 1;
        else if (textEnhancedEx && textEnhancedMode == 2)
            mode = 3;
        data.AEmode().SetBits(static_cast<DWORD>(mode));
    }

    if (!fromTags) {
        if (record.compositionRequest == 1 && record.bitsRequest == 1) {
            SetImage(data, CompositionLineArt, 1);
            SetLevels(data, BrightnessManual.GetLong(0),
                      WindowValues::ContrastValue(ContrastManual.GetLong(0)));
        } else if (record.compositionRequest == 1) {
            SetImage(data, CompositionGrey, record.bitsRequest);
        } else {
            SetImage(data, CompositionColour, record.bitsRequest);
        }
    } else {
        SetWindowImageFromSettings(data);
    }
}

void SDK_DRIVERC::SetWindowImageFromSettings(::SetWindowData& data) {
    if (SamplesPerPixel.GetLong(0) == 1 && BitsPerSample.GetLong(0) == 1) {
        SetImage(data, CompositionLineArt, 1);
        if (m_Commands.m_lPageBitsPerSample == 1) {
            if (FilterTextEnhanced.GetLong(0) != 0) {
                SetImage(data, CompositionGrey, 8);
                SetLevels(data, GetTextEnhancedBrightness(),
                          WindowValues::ContrastValue(GetTextEnhancedContrast()));
            } else if (WindowValues::IsErrorDiffusion(Dither)) {
                data.ImageComposition().SetByte(CompositionHalftone);
            }
        }
    } else if (SamplesPerPixel.GetLong(0) == 1) {
        SetImage(data, CompositionGrey, 8);
    } else {
        SetImage(data, CompositionColour, 8);
    }
}

// The values of the window sent last that the image read uses.
void SDK_DRIVERC::RememberLastWindow(::SetWindowData& data, bool back) {
    const LONG rotation = static_cast<LONG>(data.Rotation().GetWord());
    (back ? m_Commands.m_lLastWindowRotationBack : m_Commands.m_lLastWindowRotationFront) =
        rotation;
    m_Commands.m_lLastWindowRotation = rotation;
    m_Commands.m_lLastWindowBitsPerPixel = data.BitsPerPixel().GetByte();
    m_Commands.m_lLastWindowImageComposition = data.ImageComposition().GetByte();
    m_Commands.m_lLastWindowCompressionType = data.CompressionType().GetByte();
}
