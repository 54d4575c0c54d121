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
// - The maker's scanner utility program goes to the shared folder as utility.exe, where the
//   driver's About box starts it.
#include "InstallTable.h"

#include "files/MakerRegistryKeys.h"

namespace tovex::installer {

const InstallTable& DefaultInstallTable() {
    static const InstallTable table = {
        "Tovex.pxn",
        {
            {"Tovex.pxn", InstallFolder::Driver, "Tovex.pxn"},
            {"Wrex1.dll", InstallFolder::System, "Wrex1.dll"},
            {"qorpanel.dll", InstallFolder::SharedFiles, "qorpanel.dll"},
            {"qorchkap.dll", InstallFolder::SharedFiles, "qorchkap.dll"},
            {"qordlg.dll", InstallFolder::SharedFiles, "qordlg.dll"},
            {"Pradlet.dll", InstallFolder::SharedFiles, "Pradlet.dll"},
            {"qorlang.lst", InstallFolder::SharedFiles, "qorlang.lst"},
            {"utility", InstallFolder::SharedFiles, "utility.exe"},
        },
        {
            {HKEY_LOCAL_MACHINE, kMakerKey, "", InstallFolder::Maker, ""},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "", InstallFolder::SharedFiles, ""},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qorpanel.dll", InstallFolder::SharedFiles,
             "qorpanel.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qorchkap.dll", InstallFolder::SharedFiles,
             "qorchkap.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "qordlg.dll", InstallFolder::SharedFiles,
             "qordlg.dll"},
            {HKEY_LOCAL_MACHINE, kSharedFilesKey, "Pradlet.dll", InstallFolder::SharedFiles,
             "Pradlet.dll"},
        },
    };
    return table;
}

std::string BaseNameOf(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.'));
}

}  // namespace tovex::installer
