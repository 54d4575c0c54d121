// Finding the folders of an installation.
#include "InstallFolders.h"

#include "InstallError.h"
#include "MachineRegistry.h"
#include "files/MakerRegistryKeys.h"
#include "shlobj.h"
#include "tovex/SystemErrorText.h"

namespace tovex::installer {

namespace {

// A folder recorded under a maker key counts as the drivers count it: a text of at least one
// character.
std::string RecordedFolder(const char* key) {
    // An empty result stands for a missing value, one of another type and an empty text alike, so
    // callers test only for emptiness.
    const std::optional<RegistryData> data = ReadRegistryValue(HKEY_LOCAL_MACHINE, key, "");
    if (!data || data->type != REG_SZ) {
        return {};
    }
    std::string text(data->bytes.begin(), data->bytes.end());
    // Registry text usually carries its terminating zero in the data; it and what follows are cut.
    // Without a zero, find gives npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

// The name a user knows a standard folder by.
const char* ShellFolderName(int folderNumber) {
    switch (folderNumber) {
        case CSIDL_PROGRAM_FILES:
            return "Program Files";
        case CSIDL_WINDOWS:
            return "Windows";
        case CSIDL_SYSTEM:
            return "System32";
        default:
            return "standard";
    }
}

// Gives the folder's current path or throws InstallError, so callers never receive an empty path.
std::string ShellFolder(int folderNumber) {
    char path[MAX_PATH] = {};
    const HRESULT result =
        SHGetFolderPathA(nullptr, folderNumber, nullptr, SHGFP_TYPE_CURRENT, path);
    // An empty path is tested too, because FAILED lets success codes other than S_OK through. The
    // low 16 bits of a failure wrapping a Windows error are that error's code: 0x80070005 gives 5,
    // access denied.
    if (FAILED(result) || path[0] == '\0') {
        // The folder is made under the machine root on first use: what stops that is the
        // root's file system (no right to write, no room, a file in the way).
        const std::string text = tovex::base::SystemErrorText(static_cast<DWORD>(result) & 0xFFFF);
        throw InstallError("cannot make or find the machine's " +
                           std::string(ShellFolderName(folderNumber)) + " folder" +
                           (text.empty() ? std::string() : ": " + text) +
                           " (is the machine folder, TOVEX_ROOT, writable?)");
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

// The maker folder has to be settled first, since the driver folder and the fallback for the
// shared files are built on it. A recorded folder wins over the standard one; a standard folder
// that cannot be found makes the constructor throw.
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
    // Stands after the switch so that every path through the function returns a folder.
    return m_system;
}

std::string InstallFolders::PathOf(InstallFolder folder, const std::string& fileName) const {
    return Joined(Text(folder), fileName);
}

std::string BaseNameOf(const std::string& fileName) {
    // Cuts at the first dot, not the last: abc.x.dll gives abc. A name without a dot is returned
    // whole.
    return fileName.substr(0, fileName.find('.'));
}

// Returns the full path of the driver library if it is in place, else an empty text; standard
// exceptions end as empty too. Unlike the constructor it does not fall back to Program Files when
// no maker folder is recorded.
std::string InstalledDriverLibrary(const std::string& driverLibrary) {
    try {
        const std::string maker = RecordedFolder(kMakerKey);
        if (maker.empty()) {
            return {};
        }
        // The same layout as the constructor's driver folder: with C:\Maker recorded, abc.dll is
        // looked for at C:\Maker\abc\abc.dll.
        const std::string path = Joined(Joined(maker, BaseNameOf(driverLibrary)), driverLibrary);
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // The invalid value has all bits set, so it is tested before the directory bit is read; a
        // folder of that name does not count as the library.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return {};
        }
        return path;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace tovex::installer
