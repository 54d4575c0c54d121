// Windows paths on the host.
//
// Drive X: is the folder "drive_x" under the machine root (RootFolder()); "C:\Windows" is
// <root>/drive_c/Windows. Both separators are accepted, "." and ".." are resolved by name, and
// relative paths start from the current directory (GetCurrentDirectoryA, "C:\" at first).
// Windows names are case-insensitive: an existing file or folder is found whatever the case
// asked for ("C:\WINDOWS\setscan.INI" finds drive_c/Windows/setscan.ini); a name that does
// not exist yet keeps the case given. Names are ANSI (Windows-1252) text on the Windows side
// and UTF-8 on the host.
//
// A path can never leave its drive: ".." above a drive's root is refused with
// ERROR_ACCESS_DENIED rather than stopped at the root as Windows would, so a name that comes
// from outside cannot reach anything but what it names. Symbolic links inside the root are
// followed when reading; a file that is created or opened for writing is never reached
// through a symbolic link as its last name.
//
// The standard folders (C:\Windows, C:\Windows\System32, the user's profile
// C:\Users\<login name> with AppData\Roaming, AppData\Local, AppData\Local\Temp and
// Documents, C:\ProgramData, C:\Program Files and its Common Files) are created the first
// time a path of the machine is mapped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tovex/export.h"

namespace tovex::platform {

// The host path a Windows path stands for. On failure gives nothing and sets the thread's
// last error: ERROR_PATH_NOT_FOUND (empty path), ERROR_INVALID_NAME (a character Windows
// forbids: <>:"|?* or a control character; a name of dots only; a device path "\\.\..."),
// ERROR_BAD_NETPATH (a network path "\\server\share"), ERROR_ACCESS_DENIED (climbing above
// the drive's root), ERROR_FILENAME_EXCED_RANGE (MAX_PATH characters or more).
TOVEX_EXPORT std::optional<std::filesystem::path> HostPath(std::string_view windowsPath);

// The Windows path of a host path: on one of the machine's drives when it lies there
// ("C:\Windows\setscan.ini"), else on drive Z:, which stands for the host's "/"
// ("/opt/x/Fixture.dll" is "Z:\opt\x\Fixture.dll"), as HostPath maps it back.
TOVEX_EXPORT std::string WindowsPath(const std::filesystem::path& hostPath);

// The full form of a Windows path ("C:\Folder\Name"), resolved as HostPath does but without
// looking at the disk; the same errors.
TOVEX_EXPORT std::optional<std::string> FullWindowsPath(std::string_view windowsPath);

// For names that come from outside (a preset name, a file name in a setting): true when
// `name` is a single valid file or folder name, so that folder + "\" + name stays directly
// inside the folder. False for "", ".", "..", names with separators, drives or characters
// Windows forbids, and names longer than 255 characters.
TOVEX_EXPORT bool IsPlainFileName(std::string_view name);

// True when `folder` + "\" + `relativeName` resolves to a path strictly inside `folder`
// (sub-folders allowed, "..\" that leaves the folder not).
TOVEX_EXPORT bool IsInsideFolder(std::string_view folder, std::string_view relativeName);

}  // namespace tovex::platform
