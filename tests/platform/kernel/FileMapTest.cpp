// File mappings backed by memory: views of one mapping share their bytes (a copy-on-write
// view keeps its writes to itself), a named mapping lives while a handle or a view holds it,
// and bad requests fail with the Windows error.
#include <cstring>
#include <functional>
#include <string>

#include "SyncTestMachine.h"
#include "errhandlingapi.h"
#include "filemapapi.h"
#include "handleapi.h"
#include "synchapi.h"
#include "winerror.h"

namespace {

// This is 131072 bytes, so 64 * 1024 is a valid view offset that still lies inside the mapping and
// leaves 65536 bytes after it.
constexpr DWORD kBytes = 128 * 1024;  // two allocation-granularity steps

// INVALID_HANDLE_VALUE asks for memory instead of a file, and a null name makes the mapping
// unnamed. The result goes back unchecked, with the last error as the call left it, because the
// refusal cases below need to see both.
HANDLE CreateMapping(const char* name, DWORD bytes = kBytes, DWORD protection = PAGE_READWRITE) {
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protection, 0, bytes, name);
}

// Zero bytes means from the offset to the end of the mapping, so an offset of 64 * 1024 gives a
// view of the second half. A null result is passed on, and a view that was made belongs to the
// caller, who unmaps it.
char* View(HANDLE mapping, DWORD access = FILE_MAP_ALL_ACCESS, DWORD offset = 0, SIZE_T bytes = 0) {
    return static_cast<char*>(MapViewOfFile(mapping, access, 0, offset, bytes));
}

}  // namespace

using FileMappings = SyncTestMachine;

TEST_F(FileMappings, ViewsOfOneMappingShareTheirBytes) {
    for (const char* name :
         {static_cast<const char*>(nullptr), "Local\\TarsinGlobalSolenoidState"}) {
        SCOPED_TRACE(name != nullptr ? name : "unnamed");
        HANDLE mapping = CreateMapping(name);
        ASSERT_NE(mapping, nullptr);
        char* whole = View(mapping);
        char* second = View(mapping, FILE_MAP_READ, 64 * 1024);  // the second half
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(whole[0], 0) << "new memory is zeroed";
        // Byte 65536 of the whole view is byte 0 of the second one, which is why the text is read
        // back from the start of that view.
        std::strcpy(whole + 64 * 1024, "written through the first view");
        EXPECT_STREQ(second, "written through the first view");

        // A copy-on-write view sees the bytes but keeps its own writes.
        char* copy = View(mapping, FILE_MAP_COPY);
        ASSERT_NE(copy, nullptr);
        // The write lands on the very bytes that the second view shows, so a copy that leaked
        // would turn its text into "private".
        std::strcpy(copy + 64 * 1024, "private");
        EXPECT_STREQ(second, "written through the first view");
        // Flushing takes an address inside a view, here byte 10, whereas unmapping needs the start
        // of the view.
        EXPECT_TRUE(FlushViewOfFile(whole + 10, 100));

        for (char* view : {whole, second, copy})
            EXPECT_TRUE(UnmapViewOfFile(view));
        CloseHandle(mapping);
    }
}

TEST_F(FileMappings, NamedMappingIsOneMemoryForEveryHandle) {
    HANDLE created = CreateMapping("words");
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "words");
    // Creating an existing mapping opens it with its own size: a bigger request changes nothing.
    HANDLE again = CreateMapping("words", 4 * kBytes);
    // The error must be read before the next call on mappings, which may set its own.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    char* first = View(created);
    char* second = View(opened);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Index 131071 is the last byte, so this also shows that both views reach the end of the
    // mapping.
    first[kBytes - 1] = 42;
    EXPECT_EQ(second[kBytes - 1], 42);
    SetLastError(0);
    // 262144 bytes would fit the 524288 that the second creation asked for, but not the 131072 of
    // the first. The refusal therefore shows that the first size still holds.
    EXPECT_EQ(View(again, FILE_MAP_READ, 0, 2 * kBytes), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    UnmapViewOfFile(first);
    UnmapViewOfFile(second);
    for (HANDLE handle : {created, opened, again})
        CloseHandle(handle);
}

TEST_F(FileMappings, ViewKeepsANamedMappingAfterItsHandleIsClosed) {
    HANDLE mapping = CreateMapping("kept");
    char* view = View(mapping);
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "still here");
    // From here the view alone keeps the name alive, until the mapping is opened again.
    CloseHandle(mapping);

    HANDLE reopened = OpenFileMappingA(FILE_MAP_READ, FALSE, "kept");
    ASSERT_NE(reopened, nullptr) << "the view holds the mapping";
    char* readBack = View(reopened, FILE_MAP_READ);
    EXPECT_STREQ(readBack, "still here");
    UnmapViewOfFile(readBack);
    CloseHandle(reopened);
    EXPECT_STREQ(view, "still here");
    // This drops the last hold: both handles are closed and the other view is unmapped. Were it
    // done later, the open below would still find the name.
    UnmapViewOfFile(view);

    SetLastError(0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "kept"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE fresh = CreateMapping("kept");
    char* freshView = View(fresh, FILE_MAP_READ);
    ASSERT_NE(freshView, nullptr);
    // The old memory began with the letter s, so a zero here tells new memory from old memory
    // found again.
    EXPECT_EQ(freshView[0], 0) << "a new mapping under the old name starts zeroed";
    UnmapViewOfFile(freshView);
    CloseHandle(fresh);
}

TEST_F(FileMappings, BadRequestsFailWithTheWindowsError) {
    HANDLE mapping = CreateMapping(nullptr);
    HANDLE readOnly = CreateMapping(nullptr, kBytes, PAGE_READONLY);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The call returns void* so that creations, which give a HANDLE, and views, which give a
    // char*, fit in one table.
    struct Case {
        const char* title;
        std::function<void*()> call;
        DWORD error;
    };
    // Several calls refer to the three handles above, so those stay open until the loop is done.
    // The offset kBytes is a multiple of 64 KiB and passes the alignment rule, which leaves the
    // range as the one reason to refuse it; kBytes + 1 is a single byte too many.
    const Case cases[] = {
        {"no size", [] { return CreateMapping(nullptr, 0); }, ERROR_INVALID_PARAMETER},
        {"no page protection", [] { return CreateMapping(nullptr, kBytes, 0); },
         ERROR_INVALID_PARAMETER},
        {"unknown protection", [] { return CreateMapping(nullptr, kBytes, 0x3); },
         ERROR_INVALID_PARAMETER},
        {"a file that is not open",
         [] {
             return CreateFileMappingA(reinterpret_cast<HANDLE>(0x7770), nullptr, PAGE_READWRITE, 0,
                                       kBytes, nullptr);
         },
         ERROR_INVALID_HANDLE},
        {"a handle that is not a file (file mappings are not offered)",
         [&] { return CreateFileMappingA(event, nullptr, PAGE_READWRITE, 0, kBytes, nullptr); },
         ERROR_NOT_SUPPORTED},
        {"a view of no mapping", [&] { return View(event); }, ERROR_INVALID_HANDLE},
        {"a view off the 64 KiB grid", [&] { return View(mapping, FILE_MAP_READ, 4096); },
         ERROR_MAPPED_ALIGNMENT},
        {"a view past the end", [&] { return View(mapping, FILE_MAP_READ, 0, kBytes + 1); },
         ERROR_ACCESS_DENIED},
        {"a view starting at the end", [&] { return View(mapping, FILE_MAP_READ, kBytes); },
         ERROR_ACCESS_DENIED},
        {"a writable view of a read-only mapping", [&] { return View(readOnly, FILE_MAP_WRITE); },
         ERROR_ACCESS_DENIED},
        {"a view without access", [&] { return View(mapping, 0); }, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Neighbouring cases expect equal errors, so a call that set none could pass on the value
        // left by the case before it.
        SetLastError(0);
        EXPECT_EQ(c.call(), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    for (HANDLE handle : {mapping, readOnly, event})
        CloseHandle(handle);
}

TEST_F(FileMappings, UnmapAndFlushAcceptOnlyTheirViews) {
    HANDLE mapping = CreateMapping(nullptr);
    char* view = View(mapping);
    ASSERT_NE(view, nullptr);
    // A valid address of this process that lies in no view.
    int local = 0;
    struct Case {
        const char* title;
        std::function<BOOL()> call;
    };
    // view + 4096 belongs to the view but is not its start, which is what unmapping needs. view +
    // kBytes is the first address after the view, so even one byte from there is refused.
    const Case cases[] = {
        {"unmapping inside a view", [&] { return UnmapViewOfFile(view + 4096); }},
        {"unmapping what is no view", [&] { return UnmapViewOfFile(&local); }},
        {"flushing what is no view", [&] { return FlushViewOfFile(&local, 4); }},
        {"flushing just past the view", [&] { return FlushViewOfFile(view + kBytes, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    }
    // The last byte of the view is still a valid start. A length of zero means up to the end,
    // which is one byte here.
    EXPECT_TRUE(FlushViewOfFile(view + kBytes - 1, 0));
    EXPECT_TRUE(UnmapViewOfFile(view));
    SetLastError(0);
    // The mapping handle is still open, so the refusal comes from the view being gone and not from
    // the mapping.
    EXPECT_FALSE(UnmapViewOfFile(view)) << "already unmapped";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    CloseHandle(mapping);
}
