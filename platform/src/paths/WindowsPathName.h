// A Windows path name taken apart into its drive and its folder and file names, resolved
// without touching the disk: separators either way, "." and ".." applied, relative names
// joined to a base folder. Nothing here may climb above a drive's root.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace tovex::platform {

class WindowsPathName {
public:
    WindowsPathName() = default;
    WindowsPathName(char drive, std::vector<std::string> components);

    // Resolves `text` against `base` (the current directory). On failure gives nothing and
    // sets `error`:
    //   ERROR_PATH_NOT_FOUND         empty text
    //   ERROR_INVALID_NAME           a character Windows forbids in a name (<>:"|?* and the
    //                                control characters), a name of dots and spaces only, or
    //                                a device ("\\.\...", "\\?\...") rather than a file
    //   ERROR_BAD_NETPATH            a network name ("\\server\share")
    //   ERROR_ACCESS_DENIED          ".." that would climb above the drive's root
    //   ERROR_FILENAME_EXCED_RANGE   MAX_PATH or more characters, or a name over 255
    // Like Windows, trailing dots and spaces of a name are dropped ("a.txt." is "a.txt").
    static std::optional<WindowsPathName> Resolve(std::string_view text,
                                                  const WindowsPathName& base, DWORD& error);

    // True for a name that is valid as one entry of a folder: not empty, no separator, no
    // character Windows forbids, not made of dots and spaces only, at most 255 characters.
    static bool IsValidName(std::string_view name);
    // True for "\\.\..." and "\\?\..." (devices, not files).
    static bool IsDevicePath(std::string_view text);

    char Drive() const { return drive_; }  // lower case
    const std::vector<std::string>& Components() const { return components_; }
    bool IsDriveRoot() const { return components_.empty(); }
    // The folder that holds this path (a drive root is its own parent).
    WindowsPathName Parent() const;
    WindowsPathName Child(std::string_view name) const;
    // "C:\Folder\Name", or "C:\" for a drive root.
    std::string Text() const;
    // True when `other` is this folder itself or lies beneath it (case-insensitively).
    bool Contains(const WindowsPathName& other) const;

private:
    char drive_ = 'c';
    std::vector<std::string> components_;
};

}  // namespace tovex::platform
