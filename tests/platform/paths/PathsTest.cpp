// Windows paths on the host: drives map to folders under the root, names ignore case, "."
// and ".." resolve by name and never climb above a drive, bad names fail with the Windows
// error; the standard folders exist; the current directory and full path names.
#include <gtest/gtest.h>

#include <cstring>

#include "FileTestMachine.h"
#include "shlobj.h"
#include "tovex/paths.h"

namespace fs = std::filesystem;
using tovex::platform::FullWindowsPath;
using tovex::platform::HostPath;
using tovex::platform::IsInsideFolder;
using tovex::platform::IsPlainFileName;
using tovex::platform::WindowsPath;

namespace {

// Compares the Windows view of a path with its place on the host, where drive C: is the folder
// drive_c under RootFolder(). Most tests walk a table of cases through HostPath, WindowsPath or a
// Windows call, and SCOPED_TRACE names the failing row. Failures are read from the last error,
// which is set to 0 just before the call so that an old code cannot pass for a new one. Some tests
// change the current directory and do not put it back, while others count on starting at "C:\", so
// each test needs a fresh state from its fixture.
class Paths : public filestest::FileTestMachine {};

// The call returns the length without the terminating zero when the buffer is large enough, so
// exactly that many characters are copied. A failed call returns 0 and gives an empty string,
// which no test expects.
std::string CurrentDirectory() {
    char buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    return std::string(buffer, length);
}

TEST_F(Paths, MapsDrivesSeparatorsAndDots) {
    struct Case {
        const char* windows;
        const char* host;  // under the root
    };
    // In "C:\a\.\b\..\c.txt" the "." is dropped and ".." takes back "b", leaving a/c.txt. Repeated
    // separators count as one, and a trailing dot and space are cut from a name. A path that
    // starts with a separator but names no drive belongs to the current drive, here C:.
    const Case cases[] = {
        {"C:\\Windows\\setscan.ini", "drive_c/Windows/setscan.ini"},
        {"c:/Data/scan.tif", "drive_c/Data/scan.tif"},
        {"D:\\Images\\page.png", "drive_d/Images/page.png"},
        {"C:\\a\\.\\b\\..\\c.txt", "drive_c/a/c.txt"},
        {"C:\\a\\\\\\b", "drive_c/a/b"},
        {"C:\\notes.txt. ", "drive_c/notes.txt"},
        {"C:\\", "drive_c"},
        {"\\rooted.txt", "drive_c/rooted.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        const auto host = HostPath(c.windows);
        ASSERT_TRUE(host.has_value());
        // Both sides are normalised as text, so a difference in spelling such as a doubled
        // separator does not fail the comparison; the files need not exist.
        EXPECT_EQ(host->lexically_normal(), (RootFolder() / c.host).lexically_normal());
    }
}

TEST_F(Paths, RelativePathsStartFromTheCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Windows"));
    EXPECT_EQ(CurrentDirectory(), "C:\\Windows");
    EXPECT_EQ(*HostPath("System32\\x.dll"), DriveC() / "Windows" / "System32" / "x.dll");
    EXPECT_EQ(*HostPath("..\\top.txt"), DriveC() / "top.txt");
    // Without a separator after the colon, the path starts from the current directory of that
    // drive. C: is in \Windows, so the file lands there; D: was never given a current directory,
    // so the next path starts at its root.
    EXPECT_EQ(*HostPath("C:drive-relative.txt"), DriveC() / "Windows" / "drive-relative.txt");
    EXPECT_EQ(*HostPath("D:elsewhere.txt"), RootFolder() / "drive_d" / "elsewhere.txt");
}

TEST_F(Paths, RefusesBadNamesWithTheWindowsError) {
    struct Case {
        std::string windows;
        DWORD error;
    };
    // The last two rows break different limits. "C:\" and 256 letters make 259 characters, which
    // still fits MAX_PATH, so it is the single name that is too long. In the other, both names are
    // short enough but 3 + 120 + 1 + 140 = 264 characters are too many. In "C:\\tab\there" the
    // "\t" is a real tab, refused as a control character. "C:\Windows\..\..\etc" fails at its
    // second "..", as the first one already reached the drive's root.
    const Case cases[] = {
        {"", ERROR_PATH_NOT_FOUND},
        {"C:\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
        {"C:\\Windows\\..\\..\\etc", ERROR_ACCESS_DENIED},
        {"..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
        {"C:\\a<b.txt", ERROR_INVALID_NAME},
        {"C:\\a>b.txt", ERROR_INVALID_NAME},
        {"C:\\a|b.txt", ERROR_INVALID_NAME},
        {"C:\\a\"b.txt", ERROR_INVALID_NAME},
        {"C:\\a*.txt", ERROR_INVALID_NAME},
        {"C:\\a?.txt", ERROR_INVALID_NAME},
        {"C:\\dir:stream", ERROR_INVALID_NAME},
        {"C:\\tab\there", ERROR_INVALID_NAME},
        {"C:\\...\\x", ERROR_INVALID_NAME},
        {"\\\\.\\usbscan0", ERROR_INVALID_NAME},
        {"\\\\server\\share\\file.txt", ERROR_BAD_NETPATH},
        {"C:\\" + std::string(256, 'n'), ERROR_FILENAME_EXCED_RANGE},
        {"C:\\" + std::string(120, 'a') + "\\" + std::string(140, 'b'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        SetLastError(0);
        EXPECT_FALSE(HostPath(c.windows).has_value());
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(Paths, LongestPathThatFitsIsAccepted) {
    // 259 characters and the terminating zero make MAX_PATH.
    const std::string longest = "C:\\" + std::string(100, 'a') + "\\" + std::string(155, 'b');
    // 3 + 100 + 1 + 155 = 259. Each name stays within 255 characters, so only the length of the
    // whole path is at its limit here.
    ASSERT_EQ(longest.size(), static_cast<size_t>(MAX_PATH - 1));
    EXPECT_TRUE(HostPath(longest).has_value());
}

TEST_F(Paths, ExistingNamesAreFoundWhateverTheirCase) {
    WriteHostFile(DriveC() / "Windows" / "setscan.ini", "[Scanner]\n");
    // The answer carries the case stored on the host, not the case asked for; a host file system
    // that tells cases apart would otherwise miss the file.
    EXPECT_EQ(*HostPath("C:\\WINDOWS\\SETSCAN.INI"), DriveC() / "Windows" / "setscan.ini");
    // Names that do not exist yet keep the case they were given, below the existing part.
    EXPECT_EQ(*HostPath("c:\\windows\\NewFolder\\Page.TIF"),
              DriveC() / "Windows" / "NewFolder" / "Page.TIF");
}

TEST_F(Paths, AnsiNamesAreUtf8OnTheHostAndIgnoreCaseToo) {
    WriteHostFile(DriveC() / "caf\xC3\xA9.txt", "x");  // "café.txt" in UTF-8
    // Byte C9 is "É" in the Windows code page. It has to be folded as a letter to "é" and then
    // written as the UTF-8 bytes C3 A9; folding only A to Z would miss the file.
    EXPECT_EQ(*HostPath("C:\\CAF\xC9.TXT"), DriveC() / "caf\xC3\xA9.txt");
    EXPECT_EQ(*HostPath("C:\\new\x80.txt"), DriveC() / "new\xE2\x82\xAC.txt");  // euro sign
    EXPECT_EQ(WindowsPath(DriveC() / "caf\xC3\xA9.txt"), "C:\\caf\xE9.txt");
}

TEST_F(Paths, HostPathsMapBackToWindowsPathsOnTheDrivesElseOnZ) {
    EXPECT_EQ(WindowsPath(DriveC() / "Windows" / "win.ini"), "C:\\Windows\\win.ini");
    EXPECT_EQ(WindowsPath(DriveC()), "C:\\");
    EXPECT_EQ(WindowsPath(RootFolder() / "drive_e" / "x"), "E:\\x");
    // Outside the drives, drive Z: stands for the host's "/" and leads back to the same file.
    EXPECT_EQ(WindowsPath("/etc/passwd"), "Z:\\etc\\passwd");
    EXPECT_EQ(*HostPath("Z:\\etc\\passwd"), std::filesystem::path("/etc/passwd"));
    // The registry folder lies under the root but in none of the drive folders, so its Windows
    // path goes through Z: and must still come back to the same place.
    EXPECT_EQ(*HostPath(WindowsPath(RootFolder() / "registry" / "hive")),
              RootFolder() / "registry" / "hive");
    SetLastError(0);
    // Z: starts at the host's "/", and climbing above it is refused as on the other drives.
    EXPECT_FALSE(HostPath("Z:\\..\\etc").has_value());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    for (const char* windows : {"C:\\Program Files\\Common Files\\x.dll", "D:\\a\\b"})
        EXPECT_EQ(WindowsPath(*HostPath(windows)), windows);
}

TEST_F(Paths, NamesFromOutsideCannotLeaveTheirFolder) {
    struct Case {
        const char* name;
        bool plain;
        bool inside;
    };
    // A plain name is a single part with no folder, drive or dots-only name. An inside name may
    // have folders and even "..", as long as it ends below the folder: "sub\..\preset.ini" does,
    // "sub\..\..\win.ini" ends one level above. "C:\Presets\x.ini" is refused although it points
    // into the folder, because a name with a drive or a leading separator is not relative to it.
    const Case cases[] = {
        {"Standard.ini", true, true},
        {"sub\\preset.ini", false, true},
        {"sub\\..\\preset.ini", false, true},
        {"..\\Windows\\win.ini", false, false},
        {"sub\\..\\..\\win.ini", false, false},
        {"..", false, false},
        {".", false, false},
        {"", false, false},
        {"C:\\Presets\\x.ini", false, false},
        {"C:x.ini", false, false},
        {"\\x.ini", false, false},
        {"bad|name", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainFileName(c.name), c.plain);
        EXPECT_EQ(IsInsideFolder("C:\\Presets", c.name), c.inside);
    }
    EXPECT_FALSE(IsPlainFileName(std::string(256, 'x')));
}

TEST_F(Paths, FullPathNamesAndTheirFilePart) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Windows"));
    char buffer[MAX_PATH];
    char* filePart = nullptr;
    DWORD length = GetFullPathNameA("System32\\..\\win.ini", MAX_PATH, buffer, &filePart);
    EXPECT_EQ(std::string(buffer, length), "C:\\Windows\\win.ini");
    // The file part points into the buffer itself, so it has to be read before the next call
    // overwrites the buffer.
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, "win.ini");

    // A path that ends in a separator has no file part. The pointer still holds the address from
    // the first call, so finding null proves that this call cleared it.
    length = GetFullPathNameA("D:/folder/", MAX_PATH, buffer, &filePart);
    EXPECT_EQ(std::string(buffer, length), "D:\\folder\\");
    EXPECT_EQ(filePart, nullptr);

    // Too small: the size needed, terminating zero included.
    EXPECT_EQ(GetFullPathNameA("win.ini", 5, buffer, nullptr),
              static_cast<DWORD>(std::strlen("C:\\Windows\\win.ini") + 1));
    SetLastError(0);
    EXPECT_EQ(GetFullPathNameA("C:\\..", MAX_PATH, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(FullWindowsPath("c:/a/./b"), "C:\\a\\b");
}

TEST_F(Paths, CurrentDirectoryMustBeAnExistingFolder) {
    WriteHostFile(DriveC() / "file.txt", "x");
    struct Case {
        const char* folder;
        DWORD error;
    };
    // The error tells which part is wrong: only the last name missing gives "file not found", a
    // missing parent gives "path not found", and a file in place of a folder gives
    // ERROR_DIRECTORY.
    const Case cases[] = {
        {"C:\\Missing", ERROR_FILE_NOT_FOUND},
        {"C:\\Missing\\Deeper", ERROR_PATH_NOT_FOUND},
        {"C:\\file.txt", ERROR_DIRECTORY},
        {"C:\\..", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryA(c.folder));
        EXPECT_EQ(GetLastError(), c.error);
        // A refused change must leave the current directory as it was.
        EXPECT_EQ(CurrentDirectory(), "C:\\");
    }
    char small[3];
    // Three bytes hold the characters but not the zero. The result is then the size needed, 4,
    // where a call that fits would return the length, 3.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), 4u);  // "C:\" and its zero
}

TEST_F(Paths, SystemFoldersExistUnderTheRoot) {
    char buffer[MAX_PATH];
    ASSERT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), std::strlen("C:\\Windows"));
    EXPECT_STREQ(buffer, "C:\\Windows");
    ASSERT_GT(GetSystemDirectoryA(buffer, MAX_PATH), 0u);
    EXPECT_STREQ(buffer, "C:\\Windows\\System32");
    EXPECT_TRUE(fs::is_directory(DriveC() / "Windows" / "System32"));

    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    const std::string temp(buffer, length);
    // The user's folder name differs between hosts, so only the text before and after it is
    // checked.
    EXPECT_TRUE(temp.starts_with("C:\\Users\\"));
    EXPECT_TRUE(temp.ends_with("\\AppData\\Local\\Temp\\"));
    EXPECT_TRUE(fs::is_directory(*HostPath(temp)));
    // The length is the one from the earlier call that fitted, without the zero, hence the 1
    // added. The next line does the same for "C:\Windows": 10 characters do not fit in 10 bytes,
    // so 11 is returned.
    EXPECT_EQ(GetTempPathA(3, buffer), length + 1);
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 10), std::strlen("C:\\Windows") + 1);
}

TEST_F(Paths, SpecialFoldersHaveTheirPlaces) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The profile is what comes before "\AppData\Local\Temp\".
    const std::string profile(temp, std::strlen(temp) - std::strlen("\\AppData\\Local\\Temp\\"));
    struct Case {
        int csidl;
        std::string path;
    };
    const Case cases[] = {
        {CSIDL_APPDATA, profile + "\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, profile + "\\AppData\\Local"},
        {CSIDL_PERSONAL, profile + "\\Documents"},
        {CSIDL_PROFILE, profile},
        {CSIDL_COMMON_APPDATA, "C:\\ProgramData"},
        {CSIDL_PROGRAM_FILES, "C:\\Program Files"},
        {CSIDL_PROGRAM_FILES_COMMON, "C:\\Program Files\\Common Files"},
        {CSIDL_SYSTEM, "C:\\Windows\\System32"},
        {CSIDL_WINDOWS, "C:\\Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char path[MAX_PATH] = {};
        // S_OK also says that the folder exists; a missing one would give S_FALSE with the path
        // still filled in.
        EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(std::string(path), c.path);
        EXPECT_TRUE(fs::is_directory(*HostPath(path)));
        char special[MAX_PATH] = {};
        // This call takes the buffer before the folder's number and answers with a BOOL, but must
        // give the same path.
        EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, special, c.csidl, FALSE));
        EXPECT_STREQ(special, path);
    }
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST_F(Paths, MissingSpecialFolderIsCreatedOnlyWhenAsked) {
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_OK);
    const fs::path host = *HostPath(path);
    // The host path was worked out first, so the folder can be removed here and looked for after
    // each call.
    fs::remove_all(host);

    // S_FALSE counts as success for the SUCCEEDED macro, so a caller that needs the folder has to
    // compare with S_OK. The BOOL variant answers FALSE in the same situation.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_FALSE);
    EXPECT_STREQ(path, "C:\\ProgramData");
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    // Neither of the two questions may have created the folder.
    EXPECT_FALSE(fs::exists(host));

    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path),
              S_OK);
    EXPECT_TRUE(fs::is_directory(host));
    // Removed again, so that the folder found at the end can only come from the second function's
    // create argument.
    fs::remove_all(host);
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));
    EXPECT_TRUE(fs::is_directory(host));
}

}  // namespace
