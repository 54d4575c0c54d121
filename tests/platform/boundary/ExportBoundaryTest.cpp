// The export boundary: when memory runs out inside an exported function that allocates, the
// function fails the way Windows documents for it (its failure value with the last error, or
// its error number) instead of letting the shortage leave it as an exception. The test program's
// operator new fails the next allocation when a case asks for it (FailingAllocation).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "FailingAllocation.h"
#include "shlobj.h"
#include "support/TemporaryMachine.h"
#include "windows.h"

namespace {

struct Case {
    const char* name;
    // Runs the function; whether its answer is its failure value.
    std::function<bool()> fails;
};

// A full path, so that the profile functions' own allocations meet the failure (a bare name
// first asks for the Windows folder, whose own boundary would answer it).
constexpr const char* kProfile = "C:\\Windows\\boundary.ini";

class ExportBoundary : public tovex::test::MachineTest {};

// Each function is called once without a failure first, so that what it sets up once per
// process (a table, a folder) is there and the armed failure meets the call's own allocation.
TEST_F(ExportBoundary, FunctionsThatAllocateFailTheDocumentedWay) {
    ASSERT_TRUE(WritePrivateProfileStringA("Section", "Key", "value", kProfile));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Boundary", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(
        RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
        ERROR_SUCCESS);
    WNDCLASSA windows{};
    windows.lpfnWndProc = DefWindowProcA;
    windows.lpszClassName = "BoundaryWindows";
    ASSERT_NE(RegisterClassA(&windows), 0);
    char text[MAX_PATH] = {};
    const Case lastErrorCases[] = {
        {"WritePrivateProfileStringA",
         [] { return !WritePrivateProfileStringA("Section", "Key", "other", kProfile); }},
        {"GetPrivateProfileStringA",
         [&] {
             return GetPrivateProfileStringA("Section", "Key", "", text, sizeof text, kProfile) ==
                    0;
         }},
        {"GetPrivateProfileIntA",
         [] { return GetPrivateProfileIntA("Section", "Key", 77, kProfile) == 77; }},
        {"CreateFileA",
         [] {
             return CreateFileA("created.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                nullptr) == INVALID_HANDLE_VALUE;
         }},
        {"CreateDirectoryA", [] { return !CreateDirectoryA("made", nullptr); }},
        {"GetFileAttributesA",
         [] { return GetFileAttributesA(kProfile) == INVALID_FILE_ATTRIBUTES; }},
        {"GetFullPathNameA",
         [&] { return GetFullPathNameA("relative.txt", sizeof text, text, nullptr) == 0; }},
        {"GetTempPathA", [&] { return GetTempPathA(sizeof text, text) == 0; }},
        {"LoadLibraryA", [] { return LoadLibraryA("nothing-of-that-name.dll") == nullptr; }},
        {"PostThreadMessageA",
         [] { return !PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0); }},
        {"CreateEventA", [] { return CreateEventA(nullptr, TRUE, FALSE, nullptr) == nullptr; }},
        {"CreateMutexA", [] { return CreateMutexA(nullptr, FALSE, "BoundaryMutex") == nullptr; }},
        {"CreateWindowExA",
         [] {
             return CreateWindowExA(0, "BoundaryWindows", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr) == nullptr;
         }},
        {"RegisterClassA",
         [] {
             WNDCLASSA windowClass{};
             windowClass.lpfnWndProc = DefWindowProcA;
             windowClass.lpszClassName = "BoundaryClass";
             return RegisterClassA(&windowClass) == 0;
         }},
    };
    for (const Case& entry : lastErrorCases) {
        SCOPED_TRACE(entry.name);
        SetLastError(0);
        FailNextAllocation();
        EXPECT_TRUE(entry.fails());
        EXPECT_FALSE(DisarmAllocationFailure()) << "the function allocated nothing";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    // The registry functions answer with their error number.
    DWORD size = sizeof text;
    HKEY opened = nullptr;
    const std::pair<const char*, std::function<LSTATUS()>> registryCases[] = {
        {"RegOpenKeyExA",
         [&] {
             return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Boundary", 0, KEY_READ, &opened);
         }},
        {"RegQueryValueExA",
         [&] {
             return RegQueryValueExA(key, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                                     &size);
         }},
        {"RegSetValueExA",
         [&] {
             return RegSetValueExA(key, "Other", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
         }},
    };
    for (const auto& [name, call] : registryCases) {
        SCOPED_TRACE(name);
        SetLastError(0);
        FailNextAllocation();
        EXPECT_EQ(call(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_FALSE(DisarmAllocationFailure()) << "the function allocated nothing";
        EXPECT_EQ(GetLastError(), 0u) << "the registry leaves the last error alone";
    }
    // The shell's folder look-up answers an HRESULT.
    FailNextAllocation();
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, text), E_OUTOFMEMORY);
    EXPECT_FALSE(DisarmAllocationFailure()) << "SHGetFolderPathA allocated nothing";
    // Without a failure they work again.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Boundary", 0, KEY_READ, &opened),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    RegCloseKey(key);
    EXPECT_TRUE(WritePrivateProfileStringA("Section", "Key", "again", kProfile));
}

}  // namespace
