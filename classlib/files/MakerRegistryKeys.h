// Where the maker's installers record their folders: the registry keys under the local machine
// and the folder names below Program Files and Common Files that the loader, the maker-folder
// lookup and the help-file lookup share.
#pragma once

// Default value: the maker folder.
inline constexpr const char* kMakerKey = "SOFTWARE\\Varkon Electronics Inc.";
// Default value: the shared folder; every other value is named after a library file and holds
// that library's full path.
inline constexpr const char* kSharedFilesKey = "SOFTWARE\\Varkon Electronics Inc.\\Shared Files";
// Default value: the help folder.
inline constexpr const char* kHelpKey = "SOFTWARE\\Varkon Electronics Inc.\\Help";

// The system's own record of the Program Files and Common Files folders.
inline constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kProgramFilesValue = "ProgramFilesDir";
inline constexpr const char* kCommonFilesValue = "CommonFilesDir";

// The maker's folder below Program Files and Common Files, and its shared-files subfolder.
inline constexpr const char* kMakerFolderName = "Varkon Electronics";
inline constexpr const char* kSharedFilesFolderName = "Shared Files";
inline constexpr const char* kHelpFolderName = "Help";
