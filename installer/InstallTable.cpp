// The installation of the driver set: where each deliverable and stand-in goes and the registry
// values that point there.
//
// - The driver library goes to its own folder below the maker's folder, where the driver looks
//   for its model libraries and where applications find it.
// - The maker's libraries go to the shared folder. Each is also named under the Shared Files
//   key with its full path, the first place the maker's library loader looks.
// - The ISIS run-time module goes to the system folder, where every ISIS driver of the machine
//   finds it by name.
// - qorlang.lst, in the shared folder, lists the languages the driver may show.
// - The scanner's still-image device object goes to the system folder, registered as an
//   in-process COM class, and the scanner is installed as a still-image device (key 0000 of
//   the still-image class) that names that class and the scanner's USB identity, so that the
//   still-image service lists it while the scanner is plugged in. Its parameters (DeviceData)
//   name the device object's event-notification library, in the system folder beside it.
// - The maker's image libraries (QorJpgDC, Skevrin, Pivolt, lumalib32, Tolmaric_Ex, Orvand,
//   Vantrel) go to the shared folder, where the page filters load them by name.
// - The maker's scanner utility program goes to the shared folder as utility.exe, where the
//   driver's About box starts it.
// - The low-level driver's wrapper KLDV3150.dll and the driver itself (KLDV3150.dll.org) go to
//   the driver's folder, where the monitor program Vellmon.exe lives beside them with the
//   still-image utility library Drabnel.dll and the capture application Pemblik.exe it starts.
//   Nothing starts the monitor at log-on; no settings file is installed for it.
// - The text-to-bitmap renderer Glyphbits.dll goes to the shared folder, named under the Shared
//   Files key: the virtual scanner loads it through the maker's library loader for its display
//   texts.
#include "InstallTable.h"

#include "QorVOBUSBClass.h"
#include "files/MakerRegistryKeys.h"
#include "protocol/ControllerProtocol.h"
#include "tovex/sti.h"

namespace {

const std::string kDeviceObjectServerKey =
    std::string("CLSID\\") + QorVOBUSBClassText + "\\InProcServer32";
const std::string kScannerStillImageKey =
    std::string(tovex::platform::kStillImageClassKey) + "\\0000";
const std::string kScannerDeviceDataKey = kScannerStillImageKey + "\\DeviceData";
constexpr const char* kEventLibrary = "StillImageEvents.dll";

}  // namespace

namespace tovex::installer {

const InstallTable& DefaultInstallTable() {
    static const InstallTable table = {
        "Tovex.pxn",
        {
            {"Tovex.pxn", InstallFolder::Driver, "Tovex.pxn"},
            {"QorVSTarsin.dll", InstallFolder::Driver, "QorVSTarsin.dll"},
            {"Wrex1.dll", InstallFolder::System, "Wrex1.dll"},
            {"qorpanel.dll", InstallFolder::SharedFiles, "qorpanel.dll"},
            {"qorchkap.dll", InstallFolder::SharedFiles, "qorchkap.dll"},
            {"qordlg.dll", InstallFolder::SharedFiles, "qordlg.dll"},
            {"Pradlet.dll", InstallFolder::SharedFiles, "Pradlet.dll"},
            {"Trellvane.dll", InstallFolder::SharedFiles, "Trellvane.dll"},
            {"qorinfolog.dll", InstallFolder::SharedFiles, "qorinfolog.dll"},
            {"qorlang.lst", InstallFolder::SharedFiles, "qorlang.lst"},
            {QorVOBUSBLibraryName, InstallFolder::System, QorVOBUSBLibraryName},
            {kEventLibrary, InstallFolder::System, kEventLibrary},
            {"utility", InstallFolder::SharedFiles, "utility.exe"},
            {"KLDV3150.dll", InstallFolder::Driver, "KLDV3150.dll"},
            {"KLDV3150.dll.org", InstallFolder::Driver, "KLDV3150.dll.org"},
            {"Vellmon", InstallFolder::Driver, "Vellmon.exe"},
            {"Drabnel.dll", InstallFolder::Driver, "Drabnel.dll"},
            {"Pemblik", InstallFolder::Driver, "Pemblik.exe"},
            {"qorip.dll", InstallFolder::SharedFiles, "qorip.dll"},
            {"Glyphbits.dll", InstallFolder::SharedFiles, "Glyphbits.dll"},
            // The maker's image libraries beside qorip.dll, which the page filters load by name.
            {"QorJpgDC.dll", InstallFolder::SharedFiles, "QorJpgDC.dll"},
            {"Skevrin.dll", InstallFolder::SharedFiles, "Skevrin.dll"},
            {"Pivolt.dll", InstallFolder::SharedFiles, "Pivolt.dll"},
            {"lumalib32.dll", InstallFolder::SharedFiles, "lumalib32.dll"},
            {"Tolmaric_Ex.dll", InstallFolder::SharedFiles, "Tolmaric_Ex.dll"},
            {"Orvand.dll", InstallFolder::SharedFiles, "Orvand.dll"},
            {"Vantrel.dll", InstallFolder::SharedFiles, "Vantrel.dll"},
        },
        {
            {HKEY_LOCAL_MACHINE, kMakerKey, "", InstallFolder::Maker, ""},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "", InstallFolder::SharedFiles, ""},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qorpanel.dll", InstallFolder::SharedFiles,
             "qorpanel.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qorchkap.dll", InstallFolder::SharedFiles,
             "qorchkap.dll"},
            {HKEY_CLASSES_ROOT, kDeviceObjectServerKey, "", InstallFolder::System,
             QorVOBUSBLibraryName},
            {HKEY_CLASSES_ROOT, kDeviceObjectServerKey, "ThreadingModel", InstallFolder::System, "",
             "Both"},
            {HKEY_LOCAL_MACHINE, kScannerStillImageKey, "DriverDesc", InstallFolder::System, "",
             "VARKON Tovex USB"},
            {HKEY_LOCAL_MACHINE, kScannerStillImageKey, "MatchingDeviceId", InstallFolder::System,
             "",
             tovex::platform::UsbMatchingDeviceId(tovex::protocol::kVendorId,
                                                  tovex::protocol::kProductId)},
            {HKEY_LOCAL_MACHINE, kScannerStillImageKey, "USDClass", InstallFolder::System, "",
             QorVOBUSBClassText},
            {HKEY_LOCAL_MACHINE, kScannerDeviceDataKey, "QueryNotification", InstallFolder::System,
             kEventLibrary},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qordlg.dll", InstallFolder::SharedFiles,
             "qordlg.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Pradlet.dll", InstallFolder::SharedFiles,
             "Pradlet.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Trellvane.dll", InstallFolder::SharedFiles,
             "Trellvane.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qorinfolog.dll", InstallFolder::SharedFiles,
             "qorinfolog.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qorip.dll", InstallFolder::SharedFiles,
             "qorip.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "QorJpgDC.dll", InstallFolder::SharedFiles,
             "QorJpgDC.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Skevrin.dll", InstallFolder::SharedFiles,
             "Skevrin.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Pivolt.dll", InstallFolder::SharedFiles,
             "Pivolt.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "lumalib32.dll", InstallFolder::SharedFiles,
             "lumalib32.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Tolmaric_Ex.dll", InstallFolder::SharedFiles,
             "Tolmaric_Ex.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Orvand.dll", InstallFolder::SharedFiles,
             "Orvand.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Vantrel.dll", InstallFolder::SharedFiles,
             "Vantrel.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Glyphbits.dll", InstallFolder::SharedFiles,
             "Glyphbits.dll"},
        },
    };
    return table;
}

}  // namespace tovex::installer
