// The tags that the driver's code reaches directly rather than through the tag list: the
// connection tags that the open binds and the scan, image and area tags that the start binds, in
// a fixed order. A tag the driver does not have stays null, except that a required one ends the
// start with PIX_ERR_NOTAG (-4502) at its look-up.
#pragma once

#include <windows.h>

class SDKDriverBaseC;
class SDKTagBaseC;

enum class SDKNamedTag : int {
    // Bound by the open.
    WiaHandle,
    Config1,
    NetworkNetworkConfig,
    NetworkLocalConfig,
    NetworkSharedConfig,
    NetworkAddServerType,
    NetworkAddServerName,
    NetworkAddShareName,
    NetworkAddServerPort,
    NetworkAddServerIP,
    NetworkAddUserName,
    NetworkAddTimeout,
    NetworkDisableNetworking,
    NetworkDisableNetworkingDialog,
    // Bound by the start, in this order.
    Window,
    SubWindow,
    WindowCountFront,
    WindowCountBack,
    SubWindowCount,
    SnapCoords,
    Tag5780,
    Tag5955,
    ScanType,
    ScanOrientation,
    DataOrientation,
    TotalOrientation,
    Tag5409,
    Tag5408,
    AnyFilterEnabled,
    AnyFilterConfigureDlg,
    BarcodeEnabled,
    BarcodeParameters,
    Tag1692,
    PatchcodeEnabled,
    PatchcodeParameters,
    PreviewSpeed,
    SamplesPerPixel,
    BitsPerSample,
    Mode,
    Compression,
    Tag292,
    PhotoMetric,
    ColorReductMethod,
    ScanBitsPerPixel,
    ModeLimit,
    UseOldAffects,
    NopageTimeout,
    JobSepDetected,
    DetectJobSep,
    XResolution,
    YResolution,
    Units,
    PageSize,
    XPosition,
    YPosition,
    ImageWidth,
    ImageLength,
    XPositionInch,
    YPositionInch,
    ImageWidthInch,
    ImageLengthInch,
    Brightness,
    BrightnessAuto,
    BrightnessManual,
    Contrast,
    ContrastAuto,
    ContrastManual,
    DisableTimer,
    Tag5777,
    Tag1412,
    Tag1770,
    Tag1771,
    Tag1772,
    BlackBorderRemoval,
    Deskew,
    DeskewFillColor,
    DeskewDirection,
    BlackBorderColorThreshold,
    BlackBorderColorContrast,
    BlackBorderGreyThreshold,
    BlackBorderGreyContrast,
    ScannerID,
    ProfileNameSelectUpdate,
    ProfileNameSelect,
    ProfileNewDescription,
    ProfileNewName,
    ProfileSetupName,
    ProfileDialogUpdate,
    CustomPageSizeWidthInch,
    CustomPageSizeLengthInch,
    MyGamma,
    GammaSelection,
    Tag4204,
    Tag1411,
    Tag5878,
    Tag5879,
    Tag5880,
    Tag5876,
    Tag5874,
    Tag5881,
    Tag5883,
    Tag5882,
    Tag5420,
    Count,
};

class SDKNamedTagsC {
public:
    // The connection tags, by name.
    void BindOpenTags(SDKDriverBaseC& driver);
    // The start's tags, one look-up after the other; a missing required tag throws
    // PIX_ERR_NOTAG and leaves every later binding as it was.
    void BindStartTags(SDKDriverBaseC& driver);

    SDKTagBaseC* Get(SDKNamedTag which) const { return m_Tags[static_cast<int>(which)]; }
    // True when the Window tag offers more than one window.
    bool IsMultiWindow() const { return m_bMultiWindow; }
    void SetMultiWindow(bool multiWindow) { m_bMultiWindow = multiWindow; }

private:
    SDKTagBaseC* m_Tags[static_cast<int>(SDKNamedTag::Count)] = {};
    bool m_bMultiWindow = false;
};
