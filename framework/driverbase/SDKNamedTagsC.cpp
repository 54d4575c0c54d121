// The named tags and the order in which the open and the start bind them.
#include "driverbase/SDKNamedTagsC.h"

#include "driverbase/SDKDriverBaseC.h"

namespace {

// One row of the open's table. There is no id and no required flag, because each row is looked up
// by name and a tag that is absent simply leaves a null slot.
struct OpenLookUp {
    // Picks the element of m_Tags that receives the result, so a row's place in the table decides
    // when it is looked up, not where it is stored.
    SDKNamedTag slot;
    const char* name;
};

// A look-up by name (without regard to case) when `name` is set, else by ISIS id.
struct StartLookUp {
    // The slot is written even when the look-up answers null, so a pointer from an earlier start
    // does not survive for an optional tag that is now absent.
    SDKNamedTag slot;
    // Null selects the look-up by id. A row that sets both fields would use the name and ignore
    // the id.
    const char* name;
    // Read only when the name is null. The rows that carry a name put 0 here as a filler.
    WORD id;
    // True sends the look-up through the Get functions, which throw for a missing tag; false sends
    // it through the Find functions, which answer null.
    bool required;
};

// A connection tag added to SDKNamedTag needs a row here as well, or its slot keeps the null it
// was initialised with. Code that calls Get for one of these slots has to allow for null.
constexpr OpenLookUp OpenLookUps[] = {
    {SDKNamedTag::WiaHandle, "WiaHandle"},
    {SDKNamedTag::Config1, "Config_1"},
    {SDKNamedTag::NetworkNetworkConfig, "NetworkNetworkConfig"},
    {SDKNamedTag::NetworkLocalConfig, "NetworkLocalConfig"},
    {SDKNamedTag::NetworkSharedConfig, "NetworkSharedConfig"},
    {SDKNamedTag::NetworkAddServerType, "NetworkAddServerType"},
    {SDKNamedTag::NetworkAddServerName, "NetworkAddServerName"},
    {SDKNamedTag::NetworkAddShareName, "NetworkAddShareName"},
    {SDKNamedTag::NetworkAddServerPort, "NetworkAddServerPort"},
    {SDKNamedTag::NetworkAddServerIP, "NetworkAddServerIP"},
    {SDKNamedTag::NetworkAddUserName, "NetworkAddUserName"},
    {SDKNamedTag::NetworkAddTimeout, "NetworkAddTimeout"},
    {SDKNamedTag::NetworkDisableNetworking, "NetworkDisableNetworking"},
    {SDKNamedTag::NetworkDisableNetworkingDialog, "NetworkDisableNetworkingDialog"},
};

// The order matters when a required tag is missing. Without tag 277, for example, the rows from
// Window to PreviewSpeed are already bound when SamplesPerPixel throws, while BitsPerSample and
// everything below it keep their former pointers. Window comes first and is required, so a driver
// without it fails before any slot changes.
constexpr StartLookUp StartLookUps[] = {
    {SDKNamedTag::Window, "Window", 0, true},
    {SDKNamedTag::SubWindow, "SubWindow", 0, false},
    {SDKNamedTag::WindowCountFront, "WindowCountFront", 0, false},
    {SDKNamedTag::WindowCountBack, "WindowCountBack", 0, false},
    {SDKNamedTag::SubWindowCount, "SubWindowCount", 0, false},
    {SDKNamedTag::SnapCoords, "SnapCoords", 0, false},
    {SDKNamedTag::Tag5780, nullptr, 5780, false},
    {SDKNamedTag::Tag5955, nullptr, 5955, false},
    {SDKNamedTag::ScanType, nullptr, 1300, false},
    {SDKNamedTag::ScanOrientation, nullptr, 275, false},
    {SDKNamedTag::DataOrientation, nullptr, 276, false},
    {SDKNamedTag::TotalOrientation, "TotalOrientation", 0, false},
    {SDKNamedTag::Tag5409, nullptr, 5409, false},
    {SDKNamedTag::Tag5408, nullptr, 5408, false},
    {SDKNamedTag::AnyFilterEnabled, "AnyFilterEnabled", 0, false},
    {SDKNamedTag::AnyFilterConfigureDlg, "AnyFilterConfigureDlg", 0, false},
    {SDKNamedTag::BarcodeEnabled, "BarcodeEnabled", 0, false},
    {SDKNamedTag::BarcodeParameters, "BarcodeParameters", 0, false},
    {SDKNamedTag::Tag1692, nullptr, 1692, false},
    {SDKNamedTag::PatchcodeEnabled, "PatchcodeEnabled", 0, false},
    {SDKNamedTag::PatchcodeParameters, "PatchcodeParameters", 0, false},
    {SDKNamedTag::PreviewSpeed, "PreviewSpeed", 0, false},
    {SDKNamedTag::SamplesPerPixel, nullptr, 277, true},
    {SDKNamedTag::BitsPerSample, nullptr, 258, true},
    {SDKNamedTag::Mode, "Mode", 0, true},
    {SDKNamedTag::Compression, nullptr, 259, true},
    {SDKNamedTag::Tag292, nullptr, 292, false},
    {SDKNamedTag::PhotoMetric, nullptr, 262, true},
    {SDKNamedTag::ColorReductMethod, nullptr, 4159, false},
    {SDKNamedTag::ScanBitsPerPixel, nullptr, 5412, false},
    {SDKNamedTag::ModeLimit, nullptr, 5371, false},
    {SDKNamedTag::UseOldAffects, nullptr, 5374, false},
    {SDKNamedTag::NopageTimeout, nullptr, 5361, false},
    {SDKNamedTag::JobSepDetected, nullptr, 1448, false},
    {SDKNamedTag::DetectJobSep, nullptr, 1447, false},
    {SDKNamedTag::XResolution, nullptr, 282, true},
    {SDKNamedTag::YResolution, nullptr, 283, true},
    {SDKNamedTag::Units, "Units", 0, true},
    {SDKNamedTag::PageSize, nullptr, 1294, true},
    {SDKNamedTag::XPosition, nullptr, 286, true},
    {SDKNamedTag::YPosition, nullptr, 287, true},
    {SDKNamedTag::ImageWidth, nullptr, 256, true},
    {SDKNamedTag::ImageLength, nullptr, 257, true},
    {SDKNamedTag::XPositionInch, "XPositionInch", 0, true},
    {SDKNamedTag::YPositionInch, "YPositionInch", 0, true},
    {SDKNamedTag::ImageWidthInch, "ImageWidthInch", 0, true},
    {SDKNamedTag::ImageLengthInch, "ImageLengthInch", 0, true},
    {SDKNamedTag::Brightness, nullptr, 1282, true},
    {SDKNamedTag::BrightnessAuto, "BrightnessAuto", 0, true},
    {SDKNamedTag::BrightnessManual, "BrightnessManual", 0, true},
    {SDKNamedTag::Contrast, nullptr, 1281, true},
    {SDKNamedTag::ContrastAuto, "ContrastAuto", 0, true},
    {SDKNamedTag::ContrastManual, "ContrastManual", 0, true},
    {SDKNamedTag::DisableTimer, nullptr, 5632, false},
    {SDKNamedTag::Tag5777, nullptr, 5777, false},
    {SDKNamedTag::Tag1412, nullptr, 1412, false},
    {SDKNamedTag::Tag1770, nullptr, 1770, false},
    {SDKNamedTag::Tag1771, nullptr, 1771, false},
    {SDKNamedTag::Tag1772, nullptr, 1772, false},
    {SDKNamedTag::BlackBorderRemoval, "BlackBorderRemoval", 0, false},
    {SDKNamedTag::Deskew, "Deskew", 0, false},
    {SDKNamedTag::DeskewFillColor, "DeskewFillColor", 0, false},
    {SDKNamedTag::DeskewDirection, "DeskewDirection", 0, false},
    {SDKNamedTag::BlackBorderColorThreshold, "BlackBorderColorThreshold", 0, false},
    {SDKNamedTag::BlackBorderColorContrast, "BlackBorderColorContrast", 0, false},
    {SDKNamedTag::BlackBorderGreyThreshold, "BlackBorderGreyThreshold", 0, false},
    {SDKNamedTag::BlackBorderGreyContrast, "BlackBorderGreyContrast", 0, false},
    {SDKNamedTag::ScannerID, nullptr, 1290, false},
    {SDKNamedTag::ProfileNameSelectUpdate, "ProfileNameSelectUpdate", 0, false},
    {SDKNamedTag::ProfileNameSelect, "ProfileNameSelect", 0, false},
    {SDKNamedTag::ProfileNewDescription, "ProfileNewDescription", 0, false},
    {SDKNamedTag::ProfileNewName, "ProfileNewName", 0, false},
    {SDKNamedTag::ProfileSetupName, "ProfileSetupName", 0, false},
    {SDKNamedTag::ProfileDialogUpdate, "ProfileDialogUpdate", 0, false},
    {SDKNamedTag::CustomPageSizeWidthInch, "CustomPageSizeWidthInch", 0, false},
    {SDKNamedTag::CustomPageSizeLengthInch, "CustomPageSizeLengthInch", 0, false},
    {SDKNamedTag::MyGamma, "MyGamma", 0, false},
    {SDKNamedTag::GammaSelection, "GammaSelection", 0, false},
    {SDKNamedTag::Tag4204, nullptr, 4204, false},
    {SDKNamedTag::Tag1411, nullptr, 1411, false},
    {SDKNamedTag::Tag5878, nullptr, 5878, false},
    {SDKNamedTag::Tag5879, nullptr, 5879, false},
    {SDKNamedTag::Tag5880, nullptr, 5880, false},
    {SDKNamedTag::Tag5876, nullptr, 5876, false},
    {SDKNamedTag::Tag5874, nullptr, 5874, false},
    {SDKNamedTag::Tag5881, nullptr, 5881, false},
    {SDKNamedTag::Tag5883, nullptr, 5883, false},
    {SDKNamedTag::Tag5882, nullptr, 5882, false},
    {SDKNamedTag::Tag5420, nullptr, 5420, false},
};

// Turns one row into one of four driver calls: the name decides between name and id, and the
// required flag between throwing and answering null.
SDKTagBaseC* LookUp(SDKDriverBaseC& driver, const StartLookUp& lookUp) {
    if (lookUp.name != nullptr) {
        // The Window row, for instance, ends in GetTagByName("Window") and SubWindow in
        // FindTagByName("SubWindow").
        return lookUp.required ? driver.GetTagByName(lookUp.name)
                               : driver.FindTagByName(lookUp.name);
    }
    // Reached only by rows without a name: Compression ends in GetTag(259), ScanType in
    // FindTag(1300).
    return lookUp.required ? driver.GetTag(lookUp.id) : driver.FindTag(lookUp.id);
}

}  // namespace

// Nothing here depends on the start's slots, and those are not touched. A missing connection tag
// does not fail the open.
void SDKNamedTagsC::BindOpenTags(SDKDriverBaseC& driver) {
    for (const OpenLookUp& lookUp : OpenLookUps) {
        m_Tags[static_cast<int>(lookUp.slot)] = driver.FindTagByName(lookUp.name);
    }
}

// Writes straight into m_Tags without a roll-back, so after an exception the slots are a mix of
// new and former bindings and should not be used as a complete set.
void SDKNamedTagsC::BindStartTags(SDKDriverBaseC& driver) {
    for (const StartLookUp& lookUp : StartLookUps) {
        // The look-up is finished before the slot is assigned, so the slot of the required tag
        // that throws also keeps its former pointer.
        m_Tags[static_cast<int>(lookUp.slot)] = LookUp(driver, lookUp);
    }
}
