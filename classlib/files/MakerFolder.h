// The maker's folders: the maker folder, its shared-files folder and its help folder, as the
// maker's installers record them in the registry, with Program Files as the fallback.
#pragma once

#include "windows.h"

enum MakerFolderKind : DWORD {
    kMakerFolderKind = 0,        // the maker folder
    kSharedFilesFolderKind = 1,  // the shared-files folder
    kHelpFolderKind = 2,         // the help folder
};

// The default value of the kind's key under "SOFTWARE\Varkon Electronics Inc." (the key
// itself, "\Shared Files" or "\Help"); for the shared-files and help kinds, when their own key
// fails, the maker folder's value followed by "\Shared Files" or "\Help". No backslash is added
// at the end. 0, ERROR_INVALID_PARAMETER for another kind, ERROR_INSUFFICIENT_BUFFER when the
// folder does not fit, or the registry read's error. The buffer is empty after a failure.
LONG ReadMakerFolderKey(LPSTR buffer, DWORD size, DWORD kind);

// The kind's folder, ending in a backslash: ReadMakerFolderKey's, else
// "<ProgramFilesDir>\Varkon Electronics\" with "Shared Files\" or "Help\" for those kinds.
// 0, ERROR_INVALID_PARAMETER for another kind, ERROR_INSUFFICIENT_BUFFER when the folder does
// not fit (a cut folder would name another folder), or the error of reading ProgramFilesDir.
// The buffer is empty after a failure. `reserved` is not used.
LONG GetMakerFolder(LPSTR buffer, DWORD size, DWORD kind, DWORD reserved);
