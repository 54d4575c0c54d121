// File and path cases: Windows' error numbers for missing files and folders, creation
// dispositions, sharing, reading past the end, sizes, moves, folders that are not empty, full
// path names and temporary file names.
#include "Win32Cases.h"

namespace {

// No separator is added between the two parts, so CaseFolder() has to end in a backslash. The
// cases here share that folder, which is why they use file names of their own and delete leftovers
// before relying on a name being free.
std::string Path(const char* name) {
    return CaseFolder() + name;
}

// Failure comes back as INVALID_HANDLE_VALUE, not null, with the reason in the last error. Nothing
// here may touch that error, because Opened reads it next.
HANDLE Open(const std::string& file, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileA(file.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The handle's state and the last error right after the call.
std::string Opened(HANDLE handle) {
    // Read before CloseHandle, which may set an error of its own. A path temporary in the caller's
    // expression lives until that expression ends, so its destructor cannot run in between either.
    const DWORD error = GetLastError();
    const bool valid = handle != INVALID_HANDLE_VALUE;
    if (valid)
        CloseHandle(handle);
    // The error is kept for valid handles too, since some dispositions report through it on
    // success: "valid/183" is a file that was opened because it already existed.
    return std::string(valid ? "valid" : "invalid") + "/" + std::to_string(error);
}

std::string OpenMissing() {
    DeleteFileA(Path("missing.txt").c_str());
    const std::string file = Opened(Open(Path("missing.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    // A missing folder is told apart from a missing file: 3 (ERROR_PATH_NOT_FOUND) here against 2
    // (ERROR_FILE_NOT_FOUND) above.
    const std::string folder =
        Opened(Open(Path("no-folder\\missing.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    // CREATE_ALWAYS makes the file but not the folders leading to it, so this fails with 3 as
    // well.
    const std::string create =
        Opened(Open(Path("no-folder\\new.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS));
    return Answer("file", file, "folder", folder, "create", create);
}

// The steps are a chain on one file: each finds what the step before left, so their order decides
// the answers. Opened closes each handle at once; otherwise the share mode of 0 would make the
// next open fail with a sharing violation.
std::string Dispositions() {
    const std::string file = Path("dispositions.txt");
    DeleteFileA(file.c_str());
    // A successful open need not set the last error, so it is cleared to keep the number of an
    // earlier call out of the answer.
    SetLastError(0);
    const std::string createNew = Opened(Open(file, GENERIC_WRITE, 0, CREATE_NEW));
    // The file now exists, so CREATE_NEW fails with 80 (ERROR_FILE_EXISTS). A failing call sets
    // the error itself, so no clearing is needed.
    const std::string again = Opened(Open(file, GENERIC_WRITE, 0, CREATE_NEW));
    SetLastError(0);
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still set 183
    // (ERROR_ALREADY_EXISTS).
    const std::string always = Opened(Open(file, GENERIC_WRITE, 0, CREATE_ALWAYS));
    SetLastError(0);
    const std::string openAlways = Opened(Open(file, GENERIC_WRITE, 0, OPEN_ALWAYS));
    SetLastError(0);
    const std::string truncate = Opened(Open(file, GENERIC_WRITE, 0, TRUNCATE_EXISTING));
    // With the file gone, OPEN_ALWAYS has to create it and reports 0 instead of 183.
    DeleteFileA(file.c_str());
    SetLastError(0);
    const std::string openAlwaysNew = Opened(Open(file, GENERIC_WRITE, 0, OPEN_ALWAYS));
    DeleteFileA(file.c_str());
    return Answer("new", createNew, "new_again", again, "always", always, "open_always", openAlways,
                  "truncate", truncate, "open_always_new", openAlwaysNew);
}

std::string Sharing() {
    const std::string file = Path("sharing.txt");
    // This handle stays open over the next two opens and lets others read but not write.
    HANDLE first = Open(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    // Sharing is checked both ways: the reader must itself allow writing, because the first handle
    // holds write access.
    const std::string reader =
        Opened(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    // Fails with 32 (ERROR_SHARING_VIOLATION). The reader's handle is already closed, so the first
    // handle alone causes it.
    const std::string writer =
        Opened(Open(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    CloseHandle(first);
    const std::string afterClose = Opened(Open(file, GENERIC_WRITE, 0, OPEN_EXISTING));
    DeleteFileA(file.c_str());
    return Answer("reader", reader, "writer", writer, "after_close", afterClose);
}

std::string ReadPastEnd() {
    const std::string file = Path("short.txt");
    HANDLE handle = Open(file, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    DWORD written = 0;
    WriteFile(handle, "abc", 3, &written, nullptr);
    char buffer[8];
    // 99 is a marker: a count of 0 afterwards shows that ReadFile wrote it.
    DWORD read = 99;
    // The write left the file pointer at 3, the end. A synchronous read there succeeds with 0
    // bytes instead of failing.
    const BOOL atEnd = ReadFile(handle, buffer, sizeof buffer, &read, nullptr);
    const DWORD readAtEnd = read;
    // Moving past the end is allowed and does not grow the file: the pointer is 10 while the size
    // stays 3.
    const DWORD moved = SetFilePointer(handle, 10, nullptr, FILE_BEGIN);
    read = 99;
    const BOOL past = ReadFile(handle, buffer, sizeof buffer, &read, nullptr);
    const DWORD size = GetFileSize(handle, nullptr);
    // The end is set at the pointer, so the size goes from 3 to 10.
    const BOOL extended = SetEndOfFile(handle);
    const DWORD newSize = GetFileSize(handle, nullptr);
    SetLastError(0);
    // 10 - 20 would be a position of -10, so the call fails with 131 (ERROR_NEGATIVE_SEEK) and
    // leaves the pointer alone.
    const DWORD before = SetFilePointer(handle, -20, nullptr, FILE_CURRENT);
    const DWORD beforeError = GetLastError();
    CloseHandle(handle);
    DeleteFileA(file.c_str());
    // Going through LONG makes the failure value 0xFFFFFFFF show as -1.
    return Answer("at_end", atEnd, "read", readAtEnd, "moved", moved, "past", past, "read", read,
                  "size", size, "extended", extended, "new_size", newSize, "before",
                  static_cast<long long>(static_cast<LONG>(before)), "error", beforeError);
}

std::string AttributesAndDeletes() {
    const std::string file = Path("attributes.txt");
    CloseHandle(Open(file, GENERIC_WRITE, 0, CREATE_ALWAYS));
    const DWORD attributes = GetFileAttributesA(file.c_str());
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    SetLastError(0);
    // A read-only file cannot be deleted: the error is 5 (ERROR_ACCESS_DENIED), and the file is
    // still there for the next steps.
    const BOOL readOnlyDelete = DeleteFileA(file.c_str());
    const DWORD readOnlyError = GetLastError();
    // The read-only attribute has to go before the delete can succeed.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    const BOOL deleted = DeleteFileA(file.c_str());
    SetLastError(0);
    const DWORD missing = GetFileAttributesA(file.c_str());
    const DWORD missingError = GetLastError();
    SetLastError(0);
    const BOOL again = DeleteFileA(file.c_str());
    const DWORD againError = GetLastError();
    return Answer("attributes", attributes, "readonly_delete", readOnlyDelete, "error",
                  readOnlyError, "deleted", deleted, "missing", missing, "error", missingError,
                  "again", again, "error", againError);
}

std::string Folders() {
    const std::string folder = Path("cases-folder");
    const std::string inside = folder + "\\inside.txt";
    // Leftovers go in this order because RemoveDirectoryA takes only an empty folder; a folder
    // left behind would make the first creation fail.
    DeleteFileA(inside.c_str());
    RemoveDirectoryA(folder.c_str());
    const BOOL created = CreateDirectoryA(folder.c_str(), nullptr);
    SetLastError(0);
    const BOOL again = CreateDirectoryA(folder.c_str(), nullptr);
    const DWORD againError = GetLastError();
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    CloseHandle(Open(inside, GENERIC_WRITE, 0, CREATE_ALWAYS));
    SetLastError(0);
    // Fails with 145 (ERROR_DIR_NOT_EMPTY) because of inside.txt.
    const BOOL notEmpty = RemoveDirectoryA(folder.c_str());
    const DWORD notEmptyError = GetLastError();
    SetLastError(0);
    // Only the last level of a path is created. The folder exists but "a" in it does not, so the
    // error is 3.
    const BOOL deep = CreateDirectoryA((folder + "\\a\\b").c_str(), nullptr);
    const DWORD deepError = GetLastError();
    DeleteFileA(inside.c_str());
    const BOOL removed = RemoveDirectoryA(folder.c_str());
    return Answer("created", created, "again", again, "error", againError, "attributes", attributes,
                  "not_empty", notEmpty, "error", notEmptyError, "deep", deep, "error", deepError,
                  "removed", removed);
}

std::string Moves() {
    const std::string from = Path("move-from.txt");
    const std::string to = Path("move-to.txt");
    CloseHandle(Open(from, GENERIC_WRITE, 0, CREATE_ALWAYS));
    CloseHandle(Open(to, GENERIC_WRITE, 0, CREATE_ALWAYS));
    SetLastError(0);
    // MoveFileA does not replace an existing target: it fails with 183 and leaves both files, so
    // the replacing move below still has its source.
    const BOOL plain = MoveFileA(from.c_str(), to.c_str());
    const DWORD plainError = GetLastError();
    const BOOL replace = MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    SetLastError(0);
    // The replacing move used up the source, so this fails with 2.
    const BOOL missing = MoveFileA(from.c_str(), to.c_str());
    const DWORD missingError = GetLastError();
    SetLastError(0);
    // TRUE forbids overwriting, and the target is the source itself, so the copy has to fail.
    const BOOL copyOver = CopyFileA(to.c_str(), to.c_str(), TRUE);
    const DWORD copyError = GetLastError();
    DeleteFileA(to.c_str());
    return Answer("plain", plain, "error", plainError, "replace", replace, "missing", missing,
                  "error", missingError, "copy_over", copyOver, "error", copyError);
}

// A pattern without a match in an existing folder gives 2, a folder that does not exist gives 3.
std::string FindMissing() {
    WIN32_FIND_DATAA found;
    SetLastError(0);
    HANDLE file = FindFirstFileA(Path("no-such-*.none").c_str(), &found);
    const DWORD fileError = GetLastError();
    SetLastError(0);
    HANDLE folder = FindFirstFileA(Path("no-such-folder\\*").c_str(), &found);
    const DWORD folderError = GetLastError();
    return Answer("file", file == INVALID_HANDLE_VALUE ? "invalid" : "valid", "error", fileError,
                  "folder", folder == INVALID_HANDLE_VALUE ? "invalid" : "valid", "error",
                  folderError);
}

// `size` is what the call is told, not the real buffer length, so it can be made too small on
// purpose but must not exceed MAX_PATH.
std::string FullPath(const char* path, DWORD size) {
    char buffer[MAX_PATH] = {};
    char* part = nullptr;
    const DWORD length = GetFullPathNameA(path, size, buffer, &part);
    // On success the length leaves out the terminating null and is below `size`; when the buffer
    // is too small it is the size needed, null included. Only in the first case are the buffer and
    // `part` used.
    return Answer("length", length, "path", length < size ? std::string(buffer) : "-", "part",
                  part != nullptr && length < size ? std::string(part) : "-");
}

std::string FullPathDots() {
    // Gives C:\one\three.txt, length 16, with three.txt as the file part.
    return FullPath("C:\\one\\two\\..\\.\\three.txt", MAX_PATH);
}
std::string FullPathSlashes() {
    return FullPath("C:/one//two/", MAX_PATH);
}
std::string FullPathSmallBuffer() {
    // The path has 14 characters, so the call returns 15, which is not below 5, and both texts
    // become "-".
    return FullPath("C:\\one\\two.txt", 5);
}
std::string FullPathAboveRoot() {
    // ".." cannot climb above the root, which leaves C:\x.txt.
    return FullPath("C:\\..\\..\\x.txt", MAX_PATH);
}

std::string TempFileName() {
    char name[MAX_PATH] = {};
    // A number other than 0 is used as given: the call returns it (6699), makes no file and does
    // not check whether the name is taken. Three characters of the prefix are used, giving
    // tvx1A2B.tmp.
    const UINT unique = GetTempFileNameA(CaseFolder().c_str(), "tvxcase", 0x1A2B, name);
    const std::string full = name;
    const std::string base = full.substr(full.find_last_of('\\') + 1);
    const DWORD attributes = GetFileAttributesA(name);
    return Answer("unique", unique, "name", base, "exists", attributes != INVALID_FILE_ATTRIBUTES);
}

}  // namespace

// The entries are functions without parameters, which is why the FullPath cases have a wrapper for
// each input.
std::vector<Win32Case> FileCases() {
    return {
        {"files.open_missing", OpenMissing},
        {"files.dispositions", Dispositions},
        {"files.sharing", Sharing},
        {"files.read_past_end", ReadPastEnd},
        {"files.attributes_and_deletes", AttributesAndDeletes},
        {"files.folders", Folders},
        {"files.moves", Moves},
        {"files.find_missing", FindMissing},
        {"paths.full_path_dots", FullPathDots},
        {"paths.full_path_slashes", FullPathSlashes},
        {"paths.full_path_small_buffer", FullPathSmallBuffer},
        {"paths.full_path_above_root", FullPathAboveRoot},
        {"paths.temp_file_name", TempFileName},
    };
}
