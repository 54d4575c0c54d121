// Finding the folders of an installation.
#include "InstallFolders.h"

#include "InstallError.h"
#include "MachineRegistry.h"
#include "files/MakerRegistryKeys.h"
#include "shlobj.h"

namespace tovex::installer {

namespace {

// A folder recorded under a maker key counts as the drivers count it: a text of at least one
// character.
std::string RecordedFolder(const char* key) {
    const std::optional<RegistryData> data = ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "");
    if (!data || data->type != REG_SZ) {
        return {};
    }
    std::string text(data->bytes.begin(), data->bytes.end());
    return text.substr(0, text.find('\0'));
}

std::string ShellFolder(int folderNumber) {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, folderNumber, nullptr, SHGFP_TYPE_CURRENT, path)) ||
        path[0] == '\0') {
        throw InstallError("cannot find the machine's folder number " +
                           std::to_string(folderNumber));
    }
    return path;
}

std::string WithoutFinalBackslash(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return name.empty() ? folder : WithoutFinalBackslash(folder) + "\\" + name;
}

}  // namespace

InstallFolders::InstallFolders(const std::string& driverLibrary) {
    m_maker = RecordedFolder(kMakerKey);
    if (m_maker.empty()) {
        m_maker = Joined(ShellFolder(CSIDL_PROGRAM_FILES), kMakerFolderName);
    }
    m_sharedFiles = RecordedFolder(kSharedFilesKey);
    if (m_sharedFiles.empty()) {
        m_sharedFiles = Joined(m_maker, kSharedFilesFolderName);
    }
    m_driver = Joined(m_maker, BaseNameOf(driverLibrary));
    m_windows = ShellFolder(CSIDL_WINDOWS);
    m_system = ShellFolder(CSIDL_SYSTEM);
}

const std::string& InstallFolders::Text(InstallFolder folder) const {
    switch (folder) {
        case InstallFolder::Maker:
            return m_maker;
        case InstallFolder::Driver:
            return m_driver;
        case InstallFolder::SharedFiles:
            return m_sharedFiles;
        case InstallFolder::Windows:
            return m_windows;
        case InstallFolder::System:
            break;
    }
    return m_system;
}

std::string InstallFolders::PathOf(InstallFolder folder, const std::string& fileName) const {
    return Joined(Text(folder), fileName);
}

std::string BaseNameOf(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.'));
}

std::string InstalledDriverLibrary(const std::string& driverLibrary) {
    try {
        const std::string maker = RecordedFolder(kMakerKey);
        if (maker.empty()) {
            return {};
        }
        const std::string path = Joined(Joined(maker, BaseNameOf(driverLibrary)), driverLibrary);
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return {};
        }
        return path;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tovex::installer
