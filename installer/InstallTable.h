// What the install step lays onto a machine: each built file with the folder it goes to, and
// each registry value that tells the drivers where to find what was laid there. This is the one
// list of the installation; a new deliverable or registration is one more row here.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace tovex::installer {

// The folders of an installation, each found on the machine being installed
// (InstallFolders.h says how).
enum class InstallFolder {
    Maker,        // the maker's folder, the default value of the maker's key
    Driver,       // the driver's own folder: the maker's folder, then the driver's base name
    SharedFiles,  // the maker's shared folder, the default value of its Shared Files key
    Windows,      // the Windows folder
    System,       // the system folder
};

struct InstalledFile {
    std::string builtName;      // the file in the build's bin folder
    InstallFolder folder;       // where it goes
    std::string installedName;  // its name there
};

// A text value (REG_SZ) holding the Windows path of an installation folder, or of a file in it,
// or a fixed text.
struct RegisteredPath {
    HKEY root;
    std::string key;
    std::string valueName;  // empty: the key's default value
    InstallFolder folder;
    std::string fileName;        // empty: the folder itself
    std::string fixedText = {};  // not empty: the value is this text, not a path
};

struct InstallTable {
    // The driver library; its base name (before the first ".") names the driver's own folder.
    std::string driverLibrary;
    std::vector<InstalledFile> files;
    std::vector<RegisteredPath> values;
};

// The installation of this driver set.
const InstallTable& DefaultInstallTable();

// The base name of a library file name: the text before the first ".".
std::string BaseNameOf(const std::string& fileName);

}  // namespace tovex::installer
