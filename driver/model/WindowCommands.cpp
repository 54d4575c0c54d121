// The Tovex's SET WINDOW: one window of a side built from the settings of its window and the
// page flow's request, the transfer plan of the side and the values the data reads keep; the
// plain window of the units set-up.
#include "model/WindowCommands.h"

#include <cstdlib>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/WindowSetup.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "object/CurrentWindowGuard.h"

namespace {

constexpr BYTE CompositionLineArt = 0;
constexpr BYTE CompositionHalftone = 1;
constexpr BYTE CompositionGrey = 2;
constexpr BYTE CompositionColour = 5;
constexpr LONG JpegCompression = 6;
constexpr DWORD CompressedTransfer = 0x80;
constexpr DWORD AscExposure = 3;

void SetLevels(VobCommands::SetWindowData& data, LONG brightness, LONG contrast) {
    data.Brightness().SetByte(static_cast<DWORD>(brightness));
    data.Threshold().SetByte(static_cast<DWORD>(brightness));
    data.Contrast().SetByte(static_cast<DWORD>(contrast));
}

void SetImage(VobCommands::SetWindowData& data, BYTE composition, LONG bits) {
    data.ImageComposition().SetByte(composition);
    data.BitsPerPixel().SetByte(static_cast<DWORD>(bits));
}

}  // namespace

LONG SDK_VobC::SetWindowData(ScanConditionRecord* record) {
    if (record == nullptr) {
        tovex::commands::LogThrowLine("SetWindowData", __LINE__, PIX_ERR_PARAM);
        throw static_cast<LONG>(PIX_ERR_PARAM);
    }
    const bool back = record->side != 0;
    const bool reverse = ReverseScanType.GetLong(0) != 0;
    // The scanner's back side is the front window's when the scan type is reversed.
    const bool settingsBack = back != reverse;
    CurrentWindowGuard window(*this);
    const LONG current = Window.GetLong(0);
    const LONG n = current == 0 ? 1 : std::abs(current);
    if ((TagReadPage.GetLong(0) & 4) == 0)
        window.Select(settingsBack ? -n : n);

    SetWindowCDB cdb;
    VobCommands::SetWindowData data;
    const LONG xResolution =
        record->xResolution != 0 ? record->xResolution : WindowValues::WholeValue(XResolution);
    const LONG yResolution =
        record->yResolution != 0 ? record->yResolution : WindowValues::WholeValue(YResolution);
    const WindowPlacement place = PlaceWindow(back, xResolution, yResolution, GetDeskewAreaValue());
    data.XAxisUpperLeft().SetDword(static_cast<DWORD>(place.x));
    data.YAxisUpperLeft().SetDword(static_cast<DWORD>(place.y));
    data.WindowWidth().SetDword(static_cast<DWORD>(place.width));
    data.WindowLength().SetDword(static_cast<DWORD>(place.length));
    data.XAxisResolution().SetWord(static_cast<DWORD>(xResolution));
    data.YAxisResolution().SetWord(static_cast<DWORD>(yResolution));

    SetVobWindowLevels(data, *record, settingsBack);
    SetVobWindowImageKind(data, *record, settingsBack);
    data.WindowIdentifier().SetByte((back ? 1u : 0u) + (m_Commands.m_ScannerState.bScan ? 2u : 0u));
    const bool gamma = Gamma.GetLong(0) != 0 || (FilterTextEnhanced.GetLong(0) != 0 &&
                                                 FilterTextEnhancedMode.GetLong(0) == 3);
    data.GRC().SetBits(gamma ? 1u : 0u);

    // What the data reads of the page keep of this window.
    RememberLastWindow(data, back);
    m_Commands.m_TransferPlan[back ? 1 : 0].Compute(
        static_cast<LONG>(data.XAxisResolution().GetWord()),
        static_cast<LONG>(data.WindowWidth().GetDword()),
        static_cast<LONG>(data.WindowLength().GetDword()), m_Commands.m_lLastWindowRotation,
        m_Commands.m_lLastWindowBitsPerPixel, m_Commands.m_lLastWindowImageComposition,
        m_Vob.m_lBaseResolution);

    ExecuteWriteData(&cdb, &data, 0);
    WriteDriverLog("ReScanSetWindow End");
    return 0;
}

// Brightness, threshold and contrast: the ASC level over its range, the text enhancement's
// own values, else the request's or the side's brightness with the side's contrast.
void SDK_VobC::SetVobWindowLevels(VobCommands::SetWindowData& data,
                                  const ScanConditionRecord& record, bool settingsBack) {
    if (FilterAsc.GetLong(0) != 0) {
        SetLevels(data,
                  WindowValues::AscBrightness(FilterAscBrightness.GetLong(0),
                                              m_Caps.m_AscBrightness.lMax),
                  0);
    } else if (FilterTextEnhancedEx.GetLong(0) != 0) {
        // The scanner takes these two as they are in the fast and advanced modes.
        const LONG mode = FilterTextEnhancedMode.GetLong(0);
        if (mode == 2 || mode == 3)
            SetLevels(data,
                      WindowValues::TextEnhanceBrightness(TextEnhanceBrightness.GetLong(0), mode),
                      TextEnhanceContrast.GetLong(0));
        else
            SetLevels(data, 0, 0);
    } else {
        const bool backBrightness = settingsBack && BrightnessBackEnabled.GetLong(0) != 0;
        const bool backContrast = settingsBack && ContrastBackEnabled.GetLong(0) != 0;
        const LONG brightness = record.brightness != 0 ? (record.brightness & 0xFF)
                                : backBrightness       ? BrightnessBack.GetLong(0)
                                                       : Brightness.GetLong(0);
        const LONG contrast = backContrast ? ContrastBack.GetLong(0) : Contrast.GetLong(0);
        SetLevels(data, brightness, WindowValues::ContrastValue(contrast));
    }
}

// The image composition and bits per pixel, from the settings (with the compressed transfer of
// grey and colour and the automatic exposure) or from the request.
void SDK_VobC::SetVobWindowImageKind(VobCommands::SetWindowData& data,
                                     const ScanConditionRecord& record, bool settingsBack) {
    const LONG samples = record.compositionRequest;
    const LONG bits = record.bitsRequest;
    if (samples == 0 && bits == 0) {
        if (BitsPerSample.GetLong(0) != 1 && TagPreScan.GetLong(0) == 0 &&
            (m_Commands.m_lCompressionOfBatch == JpegCompression || TransferMode.GetLong(0) == 1))
            data.CompressionType().SetByte(CompressedTransfer);
        // A one-bit page with text enhancement: the driver binarises an 8-bit grey image itself.
        SetWindowImageFromSettings(data);
        data.AEmode().SetBits(FilterAsc.GetLong(0) == 1 ? AscExposure : 0u);
        return;
    }
    if (samples == 1 && bits == 1) {
        const LONG binaryMode = record.value5;
        if (binaryMode == 1) {
            SetImage(data, CompositionGrey, 8);
            SetLevels(data, GetTextEnhancedBrightness(),
                      WindowValues::ContrastValue(GetTextEnhancedContrast()));
        } else if (binaryMode == 2) {
            SetImage(data, CompositionHalftone, 1);
        } else {
            SetImage(data, CompositionLineArt, 1);
            const bool backBrightness = settingsBack && BrightnessBackEnabled.GetLong(0) != 0;
            const bool backContrast = settingsBack && ContrastBackEnabled.GetLong(0) != 0;
            const LONG brightness = record.brightness != 0 ? (record.brightness & 0xFF)
                                    : backBrightness       ? BrightnessManualBack.GetLong(0)
                                                           : BrightnessManual.GetLong(0);
            const LONG contrast =
                backContrast ? ContrastManualBack.GetLong(0) : ContrastManual.GetLong(0);
            SetLevels(data, brightness, WindowValues::ContrastValue(contrast));
        }
    } else if (samples == 1) {
        SetImage(data, CompositionGrey, bits);
    } else {
        SetImage(data, CompositionColour, bits);
    }
}

LONG SDK_VobC::SetWindow() {
    SetWindowCDB cdb;
    VobCommands::SetWindowPlainData data;
    ExecuteWriteData(&cdb, &data, 0);
    WriteDriverLog("SetWindow");
    return 0;
}

void SDK_VobC::ModeSelectAndSetWindow() {
    ModeSelect();
    SetWindow();
}

LONG SDK_VobC::GetWidestWindowAtBase() {
    return GetMaxWidthPixelsAt(m_Vob.m_lBaseResolution);
}
