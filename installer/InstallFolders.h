// The folders of an installation on this machine, found the way the drivers find them: the
// maker's folder and shared folder as the maker's registry keys record them (a folder an earlier
// installation recorded is used as it is), else the maker's folder below Program Files; the
// driver's own folder inside the maker's folder; the Windows and system folders of the machine.
#pragma once

#include <string>

#include "InstallTable.h"

namespace tovex::installer {

class InstallFolders {
public:
    // Reads the machine's registry and folders; InstallError when a folder cannot be had.
    explicit InstallFolders(const std::string& driverLibrary);

    // The folder's text as it is recorded or would be recorded (a recorded folder keeps its
    // spelling, a final backslash included).
    const std::string& Text(InstallFolder folder) const;
    // The Windows path of a file in the folder; the folder itself for an empty name.
    std::string PathOf(InstallFolder folder, const std::string& fileName) const;

private:
    std::string m_maker;
    std::string m_driver;
    std::string m_sharedFiles;
    std::string m_windows;
    std::string m_system;
};

// The Windows path of the installed driver library, when the maker's key names a folder whose
// driver folder holds it; empty otherwise.
std::string InstalledDriverLibrary(const std::string& driverLibrary = "Tovex.pxn");

}  // namespace tovex::installer
