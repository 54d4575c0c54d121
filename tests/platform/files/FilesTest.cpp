// Plain files: creation dispositions and their error numbers, reading, writing and the file
// pointer, overlapped requests on files, sharing violations, deletion on close, the
// read-only attribute, links planted in the drive, folders, searching with wildcards,
// moving, copying, temporary file names and file times.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "FileTestMachine.h"
#include "tovex/paths.h"

namespace fs = std::filesystem;
using tovex::platform::HostPath;

namespace {

// The tests work from two sides: they call the Win32 functions with Windows paths, and they
// prepare and inspect the same files through host paths under DriveC(). A wrong result in one view
// therefore cannot hide behind the same mistake in the other.
class Files : public filestest::FileTestMachine {
protected:
    // Attributes and flags share the last parameter, as in CreateFileA. A failure gives
    // INVALID_HANDLE_VALUE and leaves the last error for the caller, who has to read it before
    // making another call.
    HANDLE Open(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
        return CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
    }

    // One read from the current file pointer, which it moves forward, so a second call returns
    // only what follows. It takes at most 4096 bytes, and the string is cut to the count that was
    // read; at the end of the file that gives an empty string.
    static std::string ReadAll(HANDLE file) {
        std::string content(4096, '\0');
        DWORD read = 0;
        EXPECT_TRUE(
            ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr));
        content.resize(read);
        return content;
    }

    // A write that stores fewer bytes than asked counts as a failure, so callers need to check one
    // result only.
    static bool Write(HANDLE file, std::string_view text) {
        DWORD written = 0;
        return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }

    // The names go into a set, so the order in which the search returns them does not matter. A
    // search that finds nothing gives an empty set and leaves the reason in the last error.
    static std::set<std::string> Find(const char* pattern) {
        std::set<std::string> names;
        WIN32_FIND_DATAA data{};
        const HANDLE search = FindFirstFileA(pattern, &data);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileA has already filled in the first entry, so it is stored before
        // FindNextFileA is asked for another.
        do
            names.insert(data.cFileName);
        while (FindNextFileA(search, &data));
        // Checked before FindClose, which could change the last error. Any other number would mean
        // the search broke off early.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

TEST_F(Files, CreationDispositionsWithAndWithoutTheFile) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;          // the last error afterwards
        const char* content;  // what the file holds afterwards
    };
    // A null content means that no file may exist afterwards. CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS even though they succeed; the difference between them is that the first
    // empties the file and the second keeps "old".
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << " exists " << c.exists);
        const fs::path host = DriveC() / "file.txt";
        // Every case begins from a known state, because the one before may have created, emptied
        // or kept the file. Removing a file that is not there is no error.
        fs::remove(host);
        if (c.exists)
            WriteHostFile(host, "old");
        // A number that none of the cases expects. It shows that a successful open sets the last
        // error to 0 itself instead of leaving the old value.
        SetLastError(12345);
        const HANDLE file = Open("C:\\file.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE) {
            // Closed before the next case, whose open shares nothing and would clash with a handle
            // left open.
            EXPECT_TRUE(CloseHandle(file));
        }
        EXPECT_EQ(fs::exists(host), c.content != nullptr);
        if (c.content != nullptr) {
            EXPECT_EQ(ReadHostFile(host), c.content);
        }
    }
}

TEST_F(Files, OpeningFailsWithTheWindowsError) {
    fs::create_directories(DriveC() / "Folder");
    struct Case {
        const char* name;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    // A missing folder gives a different error from a missing file. The path through ".." would
    // leave the drive and is refused. TRUNCATE_EXISTING needs write access, so with reading alone
    // the parameters are wrong before the file matters, and 0 and 6 lie just outside the valid
    // dispositions 1 to 5.
    const Case cases[] = {
        {"C:\\Missing\\file.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"C:\\Missing\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\Folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\Folder", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {"C:\\bad?.txt", GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
        {"C:\\..\\outside.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"C:\\file.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {"C:\\file.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {"C:\\file.txt", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
        {"\\\\.\\nodevice7", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(Open(c.name, c.access, 0, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The error alone does not show that nothing happened: the refused path must not have created
    // a file above the drive either.
    EXPECT_FALSE(fs::exists(RootFolder() / "outside.txt"));
}

TEST_F(Files, ReadWriteAndTheFilePointer) {
    const HANDLE file = Open("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(file, "hello world"));
    // In "hello world" the second word starts at offset 6, so the read that follows returns
    // "world" and leaves the pointer at 11.
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(ReadAll(file), "world");
    EXPECT_EQ(ReadAll(file), "");  // at the end a plain read reads nothing and succeeds

    // 11 - 5 is 6, and one step back from there is 5. Distances are signed and count from the
    // chosen origin.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_CURRENT), 5u);
    SetLastError(0);
    // From 5 this would lead to -1. The seek is refused and the pointer stays at 5, which the
    // zero-distance seek below reads back.
    EXPECT_EQ(SetFilePointer(file, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 5u);  // did not move
    // 7 is none of the three origins FILE_BEGIN, FILE_CURRENT and FILE_END, which are 0 to 2.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The high part makes a 64-bit position; without it the result must fit in 32 bits.
    LONG high = 1;
    // The position is (1 << 32) + 16: the low half is the return value and the high half goes back
    // into the variable.
    EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // The failed call above left an error behind, so this success must have cleared it. Callers
    // depend on that, because the low half of a valid position can equal INVALID_SET_FILE_POINTER
    // and only the last error tells the two apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The result would be (1 << 32) + 32, which cannot be returned without a high part, so the
    // call fails and the pointer must not move.
    EXPECT_EQ(SetFilePointer(file, 16, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    LARGE_INTEGER distance{};
    LARGE_INTEGER position{};
    distance.QuadPart = 0;
    // Moving by 0 from the current place only asks for the position, and it is still the one set
    // before the refused call.
    ASSERT_TRUE(SetFilePointerEx(file, distance, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, (1LL << 32) + 16);

    // The end of the file moves to the pointer, both ways.
    distance.QuadPart = 5;
    ASSERT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    // Starts at 99 so that the 0 checked below must have been written by GetFileSize.
    DWORD sizeHigh = 99;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);
    distance.QuadPart = 100;
    // The pointer may stand beyond the end, here at 100 in a file of 5 bytes. The file grows only
    // when SetEndOfFile is called.
    ASSERT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 100);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    // Only the first 5 bytes are compared, since the file now has another 95 after them. Cutting
    // and growing it must not have touched what was kept.
    EXPECT_EQ(ReadHostFile(DriveC() / "data.bin").substr(0, 5), "hello");
}

TEST_F(Files, HandlesDoOnlyWhatTheirAccessAllows) {
    WriteHostFile(DriveC() / "a.txt", "abc");
    // Both opens share reading and writing, so reader and writer can exist side by side and a
    // refusal below comes from the handle's own access, not from sharing.
    const HANDLE reader =
        Open("C:\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    const HANDLE writer =
        Open("C:\\a.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buffer[8];
    DWORD moved = 0;
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    };
    // SetEndOfFile and FlushFileBuffers count as writing, so a reader may do neither. A null count
    // is accepted only along with an OVERLAPPED. A null buffer is reported as ERROR_NOACCESS,
    // separately from wrong parameters, and a value that stands for no open handle gives
    // ERROR_INVALID_HANDLE.
    const Case cases[] = {
        {"write on a reader", [&] { return WriteFile(reader, "x", 1, &moved, nullptr); },
         ERROR_ACCESS_DENIED},
        {"read on a writer", [&] { return ReadFile(writer, buffer, 1, &moved, nullptr); },
         ERROR_ACCESS_DENIED},
        {"end of file on a reader", [&] { return SetEndOfFile(reader); }, ERROR_ACCESS_DENIED},
        {"flush of a reader", [&] { return FlushFileBuffers(reader); }, ERROR_ACCESS_DENIED},
        {"no count and no overlapped",
         [&] { return ReadFile(reader, buffer, 1, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
        {"no buffer", [&] { return ReadFile(reader, nullptr, 1, &moved, nullptr); },
         ERROR_NOACCESS},
        {"control of a plain file",
         [&] {
             return DeviceIoControl(reader, 0x80002018, nullptr, 0, buffer, 8, &moved, nullptr);
         },
         ERROR_INVALID_FUNCTION},
        {"a handle that is no file",
         [&] { return ReadFile(reinterpret_cast<HANDLE>(0x7FFF0), buffer, 1, &moved, nullptr); },
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call has to set its own error; without the reset, the same number left by the case
        // before would pass the check.
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(Files, OverlappedRequestsOnFilesTakeTheirOffsetAndFinishAtOnce) {
    WriteHostFile(DriveC() / "page.raw", "0123456789");
    // Files opened this way still finish each request before the call returns. The reads and
    // writes below succeed with offsets such as 4 and a length of 4 although
    // FILE_FLAG_NO_BUFFERING is set.
    const HANDLE file = Open("C:\\page.raw", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Manual reset, so checking the event does not clear it.
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.u.s.Offset = 4;
    overlapped.hEvent = event;
    char buffer[4] = {};
    // The count pointer may be null because an OVERLAPPED is given; the number of bytes is fetched
    // with GetOverlappedResult instead. A result of TRUE, not ERROR_IO_PENDING, shows that the
    // read is already complete.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
    EXPECT_TRUE(HasOverlappedIoCompleted(&overlapped));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    DWORD moved = 0;
    ASSERT_TRUE(GetOverlappedResult(file, &overlapped, &moved, FALSE));
    EXPECT_EQ(moved, 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");

    // The offset in the structure decides where the data goes, not a file pointer: 8 puts "AB"
    // over the "89" at the end. The same structure can be used again because the request before it
    // has finished.
    overlapped.u.s.Offset = 8;
    ASSERT_TRUE(WriteFile(file, "AB", 2, nullptr, &overlapped));
    EXPECT_EQ(ReadHostFile(DriveC() / "page.raw"), "01234567AB");

    // An overlapped read that starts at the end says so.
    overlapped.u.s.Offset = 10;
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    // Asking to wait returns at once, since the failed read is already complete. The stored result
    // repeats the error, and the count, which was 4 from the first read, must be set to 0.
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &moved, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_EQ(moved, 0u);
    CloseHandle(event);
    CloseHandle(file);
}

TEST_F(Files, SharingViolationsBetweenOpeners) {
    constexpr DWORD kRead = GENERIC_READ;
    constexpr DWORD kWrite = GENERIC_WRITE;
    constexpr DWORD kShareRead = FILE_SHARE_READ;
    constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Sharing is checked in both directions: each opener's access must be allowed by the other's
    // share mode.
    struct Opener {
        DWORD access;
        DWORD share;
    };
    struct Case {
        Opener first;
        Opener second;
        bool allowed;
    };
    // In the second case the writer shares everything, but the first opener shares only reading
    // and so keeps it out. In the third the first opener would allow a reader, but the newcomer
    // does not share writing with the writer already there. The last two pairs are not symmetric:
    // sharing nothing fails against an existing reader even without access, while an existing
    // opener without access blocks nobody.
    const Case cases[] = {
        {{kRead, kShareRead}, {kRead, kShareRead}, true},
        {{kRead, kShareRead}, {kWrite, kShareBoth}, false},  // first does not share writing
        {{kWrite, kShareBoth}, {kRead, kShareRead}, false},  // second refuses the writer
        {{kWrite, kShareBoth}, {kRead | kWrite, kShareBoth}, true},
        {{kRead, 0}, {kRead, kShareBoth}, false},
        {{kRead, kShareRead}, {0, 0}, false},          // sharing nothing clashes with any opener...
        {{0, kShareBoth}, {kRead | kWrite, 0}, true},  // ...but an opener without access does not
    };
    WriteHostFile(DriveC() / "shared.ini", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.access << "/" << c.first.share << " then "
                                        << c.second.access << "/" << c.second.share);
        const HANDLE first = Open("C:\\shared.ini", c.first.access, c.first.share, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        SetLastError(0);
        // The name is written in capitals on purpose: the share modes must meet on the file
        // itself, however its name is spelled.
        const HANDLE second =
            Open("C:\\SHARED.INI", c.second.access, c.second.share, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed);
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
        // Once the first is closed nothing stands in the way.
        const HANDLE later = Open("C:\\shared.ini", c.second.access, c.second.share, OPEN_EXISTING);
        EXPECT_NE(later, INVALID_HANDLE_VALUE);
        CloseHandle(later);
    }
}

TEST_F(Files, AFailedOpenDoesNotTruncateASharedFile) {
    WriteHostFile(DriveC() / "keep.txt", "precious");
    const HANDLE holder = Open("C:\\keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
    // truncation. The holder shares reading only, which refuses this writer, and the content must
    // survive.
    EXPECT_EQ(Open("C:\\keep.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadHostFile(DriveC() / "keep.txt"), "precious");
    CloseHandle(holder);
}

TEST_F(Files, DeletionNeedsEveryOpenerToShareIt) {
    WriteHostFile(DriveC() / "victim.txt", "x");
    // Without FILE_SHARE_DELETE this handle blocks deletion, and renaming as well, since moving a
    // file takes its name away in the same manner.
    const HANDLE strict = Open("C:\\victim.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(DeleteFileA("C:\\victim.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA("C:\\victim.txt", "C:\\moved.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(strict);

    const HANDLE lenient =
        Open("C:\\victim.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    // An opener that shares deletion does not stand in the way. The name is gone at once, while
    // the handle is still open.
    EXPECT_TRUE(DeleteFileA("C:\\victim.txt"));
    EXPECT_FALSE(fs::exists(DriveC() / "victim.txt"));
    CloseHandle(lenient);
    // The file has gone but its folder remains, so this is ERROR_FILE_NOT_FOUND; below, the folder
    // is missing too and the error changes to ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(DeleteFileA("C:\\victim.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA("C:\\NoFolder\\victim.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, DeleteOnCloseGoesWithTheLastHandle) {
    // The large-buffer pattern: a unique temporary name, then opened always with deletion
    // on close, sharing reading only.
    char folder[MAX_PATH];
    char name[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    // With 0 as the number the function picks a free name and creates the file, which is why it
    // already exists on the host below.
    ASSERT_NE(GetTempFileNameA(folder, "CA", 0, name), 0u);
    const fs::path host = *HostPath(name);
    ASSERT_TRUE(fs::exists(host));
    // The temporary file is there already, so OPEN_ALWAYS opens it and reports
    // ERROR_ALREADY_EXISTS along with a valid handle.
    const HANDLE file =
        Open(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
             FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(Write(file, "spill"));

    // Later openers must share deletion.
    EXPECT_EQ(Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // The duplicate stands for the same opening of the file. Closing the original must therefore
    // not delete it; only closing the last handle does.
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &duplicate, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(fs::exists(host));
    EXPECT_TRUE(CloseHandle(duplicate));
    EXPECT_FALSE(fs::exists(host));
}

TEST_F(Files, DeleteOnCloseSparesAFileThatReplacedIt) {
    // FILE_SHARE_DELETE is what lets DeleteFileA remove the name while this handle is still open.
    const HANDLE file = Open("C:\\scratch.tmp", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_ALWAYS,
                             FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DeleteFileA("C:\\scratch.tmp"));
    // A different file now has the old name. Closing the handle must not delete it, so deletion on
    // close cannot go by the name alone.
    WriteHostFile(DriveC() / "scratch.tmp", "someone else's");
    CloseHandle(file);
    EXPECT_EQ(ReadHostFile(DriveC() / "scratch.tmp"), "someone else's");
}

TEST_F(Files, ReadOnlyAttributeProtectsTheFile) {
    WriteHostFile(DriveC() / "locked.txt", "x");
    EXPECT_EQ(GetFileAttributesA("C:\\locked.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_TRUE(SetFileAttributesA("C:\\locked.txt", FILE_ATTRIBUTE_READONLY));
    // Asked under another spelling, because attributes belong to the file and names ignore case.
    EXPECT_NE(GetFileAttributesA("C:\\LOCKED.TXT") & FILE_ATTRIBUTE_READONLY, 0u);

    // Write access is refused whatever the disposition, including the two that would empty the
    // file.
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        SetLastError(0);
        EXPECT_EQ(Open("C:\\locked.txt", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(DeleteFileA("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The attribute stops writing and deleting but not reading.
    const HANDLE reader = Open("C:\\locked.txt", GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // FILE_ATTRIBUTE_NORMAL clears the read-only mark; without this step the deletion would be
    // refused as it was above.
    ASSERT_TRUE(SetFileAttributesA("C:\\locked.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("C:\\locked.txt"));

    // A file created read-only stays writable through the handle that created it.
    const HANDLE created =
        Open("C:\\new.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Write(created, "ok"));
    CloseHandle(created);
    // The read-only attribute given at creation is in force once the file exists, and the archive
    // attribute is reported along with it. A plain folder reports only FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(GetFileAttributesA("C:\\new.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA("C:\\Windows"), FILE_ATTRIBUTE_DIRECTORY);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA("C:\\absent.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, WritesNeverGoThroughALinkPlantedInTheDrive) {
    const fs::path outside = RootFolder() / "outside.txt";
    WriteHostFile(outside, "outside");
    fs::create_directories(DriveC());
    // The link lies inside the drive but leads to a file outside it, so a write that followed it
    // would change something beyond the drive.
    fs::create_symlink(outside, DriveC() / "link.txt");

    // Write access is refused for dispositions that would empty the target and for those that
    // would only open it.
    for (DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING, TRUNCATE_EXISTING}) {
        SetLastError(0);
        EXPECT_EQ(Open("C:\\link.txt", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(CopyFileA("C:\\Windows\\..\\nothing.txt", "C:\\link.txt", FALSE));
    // The copy before this one has no source file and fails for that reason too. With a real
    // source, only the link at the destination can stop the copy.
    WriteHostFile(DriveC() / "source.txt", "source");
    EXPECT_FALSE(CopyFileA("C:\\source.txt", "C:\\link.txt", FALSE));
    // The content is checked after all attempts, because a call could report failure and still
    // have emptied the target.
    EXPECT_EQ(ReadHostFile(outside), "outside");

    // Reading follows links.
    const HANDLE reader = Open("C:\\link.txt", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(reader), "outside");
    CloseHandle(reader);
}

TEST_F(Files, FoldersAreCreatedAndRemovedWithTheWindowsErrors) {
    EXPECT_TRUE(CreateDirectoryA("C:\\Scans", nullptr));
    EXPECT_TRUE(fs::is_directory(DriveC() / "Scans"));
    WriteHostFile(DriveC() / "Scans" / "page.tif", "x");
    // The folder call runs while the arguments are evaluated, before the body, so GetLastError in
    // here still sees the number that call left.
    auto check = [](const char* what, BOOL result, DWORD error) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(result);
        EXPECT_EQ(GetLastError(), error);
    };
    check("create existing", CreateDirectoryA("C:\\SCANS", nullptr), ERROR_ALREADY_EXISTS);
    check("create in a missing folder", CreateDirectoryA("C:\\No\\Scans", nullptr),
          ERROR_PATH_NOT_FOUND);
    check("remove a full folder", RemoveDirectoryA("C:\\Scans"), ERROR_DIR_NOT_EMPTY);
    check("remove a missing folder", RemoveDirectoryA("C:\\Gone"), ERROR_FILE_NOT_FOUND);
    check("remove a file", RemoveDirectoryA("C:\\Scans\\page.tif"), ERROR_DIRECTORY);
    check("remove a drive", RemoveDirectoryA("C:\\"), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Scans"));
    // The folder is both current and not empty, and the sharing violation is the error reported.
    check("remove the current folder", RemoveDirectoryA("C:\\Scans"), ERROR_SHARING_VIOLATION);
    // Leaving the folder is needed for the removal at the end, which would otherwise fail with the
    // same sharing violation.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));

    // The folder has to be empty before it can go, so the file is deleted first.
    EXPECT_TRUE(DeleteFileA("C:\\Scans\\page.tif"));
    EXPECT_TRUE(RemoveDirectoryA("c:\\scans"));
    EXPECT_FALSE(fs::exists(DriveC() / "Scans"));
}

TEST_F(Files, SearchesMatchWildcardsIgnoringCase) {
    for (const char* name : {"a.txt", "B.TXT", "c.ini", "data.bin", "README"})
        WriteHostFile(DriveC() / "Find" / name, "12345");
    fs::create_directories(DriveC() / "Find" / "sub");
    using Names = std::set<std::string>;
    struct Case {
        const char* pattern;
        Names found;
    };
    // Case is ignored on both sides, so "*a*" also finds README. "*.*" matches names without a
    // dot, such as README and sub, and gives the same result as "*". Both include "." and ".." in
    // a folder, but the root of the drive has neither.
    const Case cases[] = {
        {"C:\\Find\\*.txt", {"a.txt", "B.TXT"}},
        {"C:\\find\\*.TXT", {"a.txt", "B.TXT"}},
        {"C:\\Find\\?.t?t", {"a.txt", "B.TXT"}},
        {"C:\\Find\\c.in?", {"c.ini"}},
        {"C:\\Find\\d*", {"data.bin"}},
        {"C:\\Find\\*a*", {"a.txt", "data.bin", "README"}},
        {"C:\\Find\\*.*", {".", "..", "a.txt", "B.TXT", "c.ini", "data.bin", "README", "sub"}},
        {"C:\\Find\\*", {".", "..", "a.txt", "B.TXT", "c.ini", "data.bin", "README", "sub"}},
        {"C:\\Find\\readme", {"README"}},
        {"C:\\*", {"Find", "ProgramData", "Program Files", "Users", "Windows"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Find(c.pattern), c.found);
    }

    WIN32_FIND_DATAA data{};
    const HANDLE search = FindFirstFileA("C:\\Find\\data.bin", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The size comes from the five bytes "12345" written above.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // A pattern without wildcards finds one entry, so the next step already reports the end.
    EXPECT_FALSE(FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    // The first close ended the search, so its handle is no longer valid and closing it again is
    // an error.
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Only the folder sub starts with an s, so the attributes checked next are those of a folder.
    ASSERT_NE(FindFirstFileA("C:\\Find\\s*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);

    struct Failure {
        const char* pattern;
        DWORD error;
    };
    // A folder that exists but holds no match gives a different error from a folder that is
    // missing. The character < is not allowed in a name, and a search may not leave the drive
    // through "..".
    const Failure failures[] = {
        {"C:\\Find\\*.xyz", ERROR_FILE_NOT_FOUND},
        {"C:\\Nowhere\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\Find\\a<*", ERROR_INVALID_NAME},
        {"C:\\..\\*", ERROR_ACCESS_DENIED},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.pattern);
        SetLastError(0);
        EXPECT_EQ(FindFirstFileA(f.pattern, &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), f.error);
    }
}

TEST_F(Files, MovingAndCopying) {
    WriteHostFile(DriveC() / "one.txt", "one");
    WriteHostFile(DriveC() / "two.txt", "two");

    // A plain move does not replace an existing file, and both files must remain for the move with
    // MOVEFILE_REPLACE_EXISTING that follows.
    EXPECT_FALSE(MoveFileA("C:\\one.txt", "C:\\two.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA("C:\\one.txt", "C:\\two.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHostFile(DriveC() / "two.txt"), "one");
    EXPECT_FALSE(fs::exists(DriveC() / "one.txt"));
    // Putting a move off until the next start is refused as a wrong parameter, and two.txt stays
    // where it is for the steps below.
    EXPECT_FALSE(MoveFileExA("C:\\two.txt", "C:\\x.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(MoveFileA("C:\\none.txt", "C:\\x.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Renaming to another case of the same name changes the name.
    EXPECT_TRUE(MoveFileA("C:\\two.txt", "C:\\TWO.TXT"));
    EXPECT_TRUE(fs::exists(DriveC() / "TWO.TXT"));
    EXPECT_FALSE(fs::exists(DriveC() / "two.txt"));

    // TRUE means the copy fails if the destination exists. The first copy finds none; the second,
    // with the source spelled in another case, meets copy.txt and is refused.
    EXPECT_TRUE(CopyFileA("C:\\TWO.TXT", "C:\\copy.txt", TRUE));
    EXPECT_EQ(ReadHostFile(DriveC() / "copy.txt"), "one");
    EXPECT_FALSE(CopyFileA("C:\\two.txt", "C:\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    WriteHostFile(DriveC() / "other.txt", "other content");
    // With FALSE the old content is replaced as a whole: "one" becomes the longer "other content".
    EXPECT_TRUE(CopyFileA("C:\\other.txt", "C:\\copy.txt", FALSE));
    EXPECT_EQ(ReadHostFile(DriveC() / "copy.txt"), "other content");
    EXPECT_FALSE(CopyFileA("C:\\missing.txt", "C:\\copy2.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CopyFileA("C:\\Windows", "C:\\copy3.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A refused copy of a folder must not leave an empty destination behind.
    EXPECT_FALSE(fs::exists(DriveC() / "copy3.txt"));
}

TEST_F(Files, TemporaryFileNames) {
    fs::create_directories(DriveC() / "Tmp");
    char first[MAX_PATH];
    char second[MAX_PATH];
    // Only the first three characters of the prefix are used, so "CAXYZ" and "CAX" both give names
    // beginning with CAX. The second folder ends in a backslash, which must not be doubled in the
    // result.
    const UINT a = GetTempFileNameA("C:\\Tmp", "CAXYZ", 0, first);
    const UINT b = GetTempFileNameA("C:\\Tmp\\", "CAX", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    for (const auto& [name, unique] : {std::pair<std::string, UINT>{first, a}, {second, b}}) {
        SCOPED_TRACE(name);
        char expected[MAX_PATH];
        // The returned number appears in the name as capital hexadecimal digits without leading
        // zeros, so the expected name can be built from it.
        std::snprintf(expected, sizeof expected, "C:\\Tmp\\CAX%X.tmp", unique);
        EXPECT_EQ(name, expected);
        EXPECT_TRUE(fs::is_regular_file(*HostPath(name)));
    }
    // A number of the caller's own makes the name only, with the low 16 bits.
    char given[MAX_PATH];
    // The full number 0x12A2B is returned, but the name holds only 2A2B, its low 16 bits. No file
    // is created for it, so keeping the name unique is left to the caller.
    EXPECT_EQ(GetTempFileNameA("C:\\Tmp", "pre", 0x12A2B, given), 0x12A2Bu);
    EXPECT_STREQ(given, "C:\\Tmp\\pre2A2B.tmp");
    EXPECT_FALSE(fs::exists(*HostPath(given)));

    SetLastError(0);
    EXPECT_EQ(GetTempFileNameA("C:\\NoSuchFolder", "CA", 0, given), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    // The folder has 253 characters, and once the file name is added the path would no longer fit
    // in MAX_PATH. The length is reported, not the fact that the folder is missing.
    EXPECT_EQ(GetTempFileNameA(("C:\\" + std::string(250, 'x')).c_str(), "CA", 0, given), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
}

TEST_F(Files, FileTimesCountFrom1601) {
    const HANDLE file = Open("C:\\dated.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2000-01-01 00:00:00 UTC, 946684800 seconds after 1970.
    const ULONGLONG y2k = 116444736000000000ull + 946684800ull * 10000000ull;
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(y2k);
    written.dwHighDateTime = static_cast<DWORD>(y2k >> 32);
    // The null pointers leave the creation and access times alone; only the time of the last write
    // is set.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    FILETIME creation{};
    FILETIME access{};
    FILETIME lastWrite{};
    ASSERT_TRUE(GetFileTime(file, &creation, &access, &lastWrite));
    EXPECT_EQ(lastWrite.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(lastWrite.dwHighDateTime, written.dwHighDateTime);
    CloseHandle(file);
    struct stat info {};
    // The host's own time stamp is read after the handle is closed and must be the same moment in
    // seconds since 1970, so the conversion is checked without relying on GetFileTime.
    ASSERT_EQ(::stat((DriveC() / "dated.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 946684800);

    FILETIME invalid{};
    // With the top bit of the high half set, the 64-bit time is negative when read as a signed
    // number, and SetFileTime refuses it.
    invalid.dwHighDateTime = 0x80000000u;
    const HANDLE again = Open("C:\\dated.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_FALSE(SetFileTime(again, nullptr, nullptr, &invalid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(again);
}

}  // namespace
