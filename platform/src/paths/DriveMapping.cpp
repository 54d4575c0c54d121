// The machine's drives on the host.
#include "paths/DriveMapping.h"

#include <system_error>

#include "text/AnsiCodePage.h"
#include "tovex/root.h"

namespace fs = std::filesystem;

namespace tovex::platform {
namespace {

// Translates resolved Windows paths to host paths and back. ToHost starts at the drive's folder
// and adds one name at a time, letting FindEntry supply the spelling found on disk. ToWindows
// tries the machine root by text, then with symbolic links resolved, and finally falls back to the
// host drive. Names pass through AnsiCodePage in both directions, and nothing is cached here, so
// each call looks at the disk again.
constexpr std::string_view kDrivePrefix = "drive_";
// Drive Z: stands for the host's "/", so that modules and programs outside the machine root
// (a build folder, a system library) have a Windows name that leads back to them.
constexpr char kHostDrive = 'z';

bool Exists(const fs::path& path) {
    // symlink_status does not follow a link, so a link whose target is gone still counts as an
    // entry. The error_code form keeps a failed lookup from throwing.
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The drive letter a folder name under the root stands for ("drive_c" is 'c').
std::optional<char> DriveOfFolder(const std::string& name) {
    // The length test comes down to exactly one character after the prefix: "drive_c" passes,
    // "drive_" and "drive_cd" do not.
    if (name.size() != kDrivePrefix.size() + 1 || !name.starts_with(kDrivePrefix))
        return std::nullopt;
    const char letter = name.back();
    if (letter < 'a' || letter > 'z')
        return std::nullopt;
    return letter;
}

std::optional<WindowsPathName> RelativeToRoot(const fs::path& relative) {
    // The first part must be a drive folder. A path outside the root starts with ".." and the root
    // itself is ".", so both give nothing here.
    auto part = relative.begin();
    if (part == relative.end())
        return std::nullopt;
    const auto drive = DriveOfFolder(part->string());
    if (!drive)
        return std::nullopt;
    std::vector<std::string> components;
    for (++part; part != relative.end(); ++part) {
        const std::string name = part->string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return std::nullopt;
        components.push_back(AnsiCodePage::FromUtf8(name));
    }
    return WindowsPathName(*drive, std::move(components));
}

// "/a/b" is "Z:\a\b".
std::optional<WindowsPathName> OnHostDrive(const fs::path& absolute) {
    std::vector<std::string> components;
    for (const fs::path& part : absolute.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return std::nullopt;
        components.push_back(AnsiCodePage::FromUtf8(name));
    }
    return WindowsPathName(kHostDrive, std::move(components));
}

}  // namespace

fs::path DriveMapping::DriveFolder(char drive) {
    // The letter must be lower case, as WindowsPathName::Drive gives it.
    if (drive == kHostDrive)
        return "/";
    return RootFolder() / (std::string(kDrivePrefix) + drive);
}

std::optional<std::string> DriveMapping::FindEntry(const fs::path& folder,
                                                   const std::string& name) {
    // The exact name wins without reading the folder.
    if (Exists(folder / name))
        return name;
    std::error_code error;
    std::optional<std::string> found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string candidate = it->path().filename().string();
        // Directory order is unspecified, so the smallest match is kept to make the answer stable:
        // of "Readme" and "README", a search for "readme" finds "README".
        if (Utf8::EqualIgnoringCase(candidate, name) && (!found || candidate < *found))
            found = std::move(candidate);
    }
    return found;
}

fs::path DriveMapping::ToHost(const WindowsPathName& path) {
    fs::path host = DriveFolder(path.Drive());
    bool existing = Exists(host);
    for (const std::string& component : path.Components()) {
        std::string name = AnsiCodePage::ToUtf8(component);
        // Once one component is missing, nothing below it can exist, so the remaining names are
        // added as given without further searches.
        if (existing) {
            auto entry = FindEntry(host, name);
            existing = entry.has_value();
            if (entry)
                name = std::move(*entry);
        }
        host /= name;
    }
    return host;
}

std::optional<WindowsPathName> DriveMapping::ToWindows(const fs::path& hostPath) {
    const fs::path root = RootFolder().lexically_normal();
    const fs::path absolute = fs::absolute(hostPath).lexically_normal();
    fs::path relative = absolute.lexically_relative(root);
    // Text comes first, so a link inside a drive folder keeps its name on that drive even when it
    // points elsewhere. With the root "/m", "/m/drive_c/a" becomes "C:\a".
    if (auto result = RelativeToRoot(relative))
        return result;
    // The same folders reached through a symbolic link.
    std::error_code error;
    // weakly_canonical resolves the part of a path that exists and keeps the rest, so a file not
    // yet created can be mapped too.
    const fs::path canonicalRoot = fs::weakly_canonical(root, error);
    const fs::path canonicalPath = fs::weakly_canonical(absolute, error);
    if (!error) {
        if (auto result = RelativeToRoot(canonicalPath.lexically_relative(canonicalRoot)))
            return result;
    }
    return OnHostDrive(absolute);
}

}  // namespace tovex::platform
