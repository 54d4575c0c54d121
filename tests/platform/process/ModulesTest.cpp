// Modules: a library is loaded by its Windows file name (found ignoring case in the program's
// folder, the Windows folders and TOVEX_LIBRARY_PATH, never on the dynamic loader's own path)
// or by Windows path, counted, and unloaded at its last FreeLibrary. Entry points are found by
// plain name, by decorated name and through the library's ordinal table, and only among the
// library's own. A library finds its own Windows path from an address inside it. A library's
// DllMain is called with DLL_PROCESS_ATTACH at its first load and DLL_PROCESS_DETACH at its last
// FreeLibrary; an attach that answers FALSE is followed by the detach and fails the load with
// ERROR_DLL_INIT_FAILED.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TemporaryMachine.h"
#include "shlobj.h"
#include "tovex/module_testing.h"
#include "windows.h"

namespace {

using AddFunction = int (*)(int, int);
using TwiceFunction = int (*)(int);
using CountFunction = int (*)();
using OwnPathFunction = DWORD (*)(char*, DWORD);

class Modules : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        SetEnvironment("TOVEX_LIBRARY_PATH", FixtureFolder().string());
        SetEnvironment("FIXTURE_ENTRY_CALLS", "");
        SetEnvironment("FIXTURE_ENTRY_REFUSES", "0");
    }

    void TearDown() override {
        // Nothing a test loaded stays loaded for the next one.
        for (int load = 0; load < 100; ++load) {
            HMODULE module = GetModuleHandleA("Fixture.dll");
            if (module == nullptr)
                break;
            FreeLibrary(module);
        }
        EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);
    }

    // Where the build put the test library (Fixture.dll) and program (FixtureChild).
    static std::filesystem::path FixtureFolder() { return TOVEX_PLATFORM_FIXTURES; }

    // An entry point as the function it is (through void (*)(), which matches any type).
    template <class Function>
    static Function Call(FARPROC entry) {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
    }

    template <class Function>
    static Function Entry(HMODULE module, LPCSTR name) {
        return Call<Function>(GetProcAddress(module, name));
    }

    static std::string FileName(HMODULE module) {
        char path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(module, path, sizeof path);
        return std::string(path, length);
    }

    // The Windows path of a host path outside the machine's drives.
    static std::string HostDrivePath(const std::filesystem::path& host) {
        std::string path = "Z:" + host.string();
        for (char& character : path) {
            if (character == '/')
                character = '\\';
        }
        return path;
    }

    // Copies the fixture library into a folder of the machine, under `fileName`.
    static void InstallFixtureLibrary(const std::string& windowsFolder,
                                      const std::string& fileName) {
        std::filesystem::copy_file(FixtureFolder() / "Fixture.dll",
                                   MachineFolder(windowsFolder) / fileName,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // What the fixture's DllMain noted since the test began ("A<handle>;" or "D<handle>;").
    static std::string EntryCalls() {
        const char* calls = std::getenv("FIXTURE_ENTRY_CALLS");
        return calls != nullptr ? calls : "";
    }
    static std::string EntryCall(char kind, HMODULE module) {
        char call[64];
        std::snprintf(call, sizeof call, "%c%p;", kind, static_cast<void*>(module));
        return call;
    }

    static DWORD LoadError(const std::string& name) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
        return GetLastError();
    }
};

TEST_F(Modules, BareNameIsFoundIgnoringCaseAndCounted) {
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);
    const char* names[] = {"Fixture.dll", "FIXTURE.DLL", "fixture", "Fixture"};
    HMODULE first = LoadLibraryA(names[0]);
    ASSERT_NE(first, nullptr);
    for (const char* name : names) {
        EXPECT_EQ(LoadLibraryA(name), first) << name;
        EXPECT_EQ(GetModuleHandleA(name), first) << name;
    }
    auto count = Entry<CountFunction>(first, "FixtureCountCalls");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);

    // Five loads: the library stays until the fifth FreeLibrary.
    for (int load = 0; load < 4; ++load) {
        ASSERT_TRUE(FreeLibrary(first));
        EXPECT_EQ(GetModuleHandleA("Fixture.dll"), first);
    }
    ASSERT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Loaded again, it starts afresh.
    HMODULE again = LoadLibraryA("Fixture.dll");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Entry<CountFunction>(again, "FixtureCountCalls")(), 1);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(Modules, LibrariesThatCannotBeLoadedGiveTheirError) {
    const auto scratch = Scratch() / "libraries";
    std::filesystem::create_directories(scratch / "Folder.dll");
    std::ofstream(scratch / "Text.dll") << "not a library";
    std::ofstream(scratch / "Empty.dll");
    std::filesystem::copy_file(FixtureFolder() / "FixtureChild", scratch / "Program.dll");
    SetEnvironment("TOVEX_LIBRARY_PATH", FixtureFolder().string() + ":" + scratch.string());

    struct Case {
        std::string name;
        DWORD error;
    };
    const Case cases[] = {
        {"NoSuchLibrary.dll", ERROR_MOD_NOT_FOUND},
        {"Fixture.", ERROR_MOD_NOT_FOUND},  // a trailing dot: the file "Fixture", no extension
        {"Folder.dll", ERROR_MOD_NOT_FOUND},
        // The dynamic loader would find this one on its own search path.
        {"libresolv.so.2", ERROR_MOD_NOT_FOUND},
        {"", ERROR_MOD_NOT_FOUND},
        {"Text.dll", ERROR_BAD_EXE_FORMAT},
        {"Empty.dll", ERROR_BAD_EXE_FORMAT},
        {"Program.dll", ERROR_BAD_EXE_FORMAT},  // a program is no library
        {"C:\\No\\Such\\Fixture.dll", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError(c.name), c.error) << c.name;

    // Without the library path, a bare name is not found outside the search folders.
    SetEnvironment("TOVEX_LIBRARY_PATH", "");
    EXPECT_EQ(LoadError("Fixture.dll"), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, EntryPointsAreFoundByNameDecoratedNameAndOrdinal) {
    HMODULE module = LoadLibraryA("Fixture.dll");
    ASSERT_NE(module, nullptr);
    const FARPROC add = GetProcAddress(module, "FixtureAdd");
    const FARPROC twice = GetProcAddress(module, "FixtureTwice");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(Call<AddFunction>(add)(2, 3), 5);
    EXPECT_EQ(Call<TwiceFunction>(twice)(21), 42);

    struct Case {
        LPCSTR name;
        FARPROC expected;
    };
    const Case cases[] = {
        {"_FixtureAdd@8", add},
        {"FixtureAdd@8", add},
        {"_FixtureTwice@4", twice},
        {MAKEINTRESOURCEA(1), add},
        {MAKEINTRESOURCEA(7), twice},
        {MAKEINTRESOURCEA(9), nullptr},  // the table names a function the library lacks
        {MAKEINTRESOURCEA(2), nullptr},  // not in the table
        {nullptr, nullptr},              // ordinal 0
        {"fixtureadd", nullptr},         // names are exact
        {"_FixtureAdd", nullptr},
        {"_FixtureAdd@x", nullptr},
        {"NoSuchFunction", nullptr},
        {"_NoSuchFunction@12", nullptr},
        // The library uses the stand-in, but does not export the stand-in's functions.
        {"GetTickCount", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<UINT_PTR>(c.name))
                                            : std::string(c.name));
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, c.name), c.expected);
        if (c.expected == nullptr) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        }
    }
    EXPECT_TRUE(FreeLibrary(module));
}

// How a driver finds its own name: from an address inside it to its module, then to the
// module's Windows path.
TEST_F(Modules, LibraryFindsItsOwnWindowsPath) {
    InstallFixtureLibrary("C:\\Program Files\\Tovex Test", "Fixture.dll");
    HMODULE installed = LoadLibraryA("C:\\Program Files\\tovex test\\FIXTURE.DLL");
    ASSERT_NE(installed, nullptr);
    const std::string expected = "C:\\Program Files\\Tovex Test\\Fixture.dll";
    EXPECT_EQ(FileName(installed), expected);
    auto ownPath = Entry<OwnPathFunction>(installed, "FixtureOwnPath");
    ASSERT_NE(ownPath, nullptr);
    char path[MAX_PATH] = {};
    EXPECT_EQ(ownPath(path, sizeof path), expected.size());
    EXPECT_EQ(std::string(path), expected);
    // The same Windows path, or the bare name of a loaded module, leads back to it.
    EXPECT_EQ(LoadLibraryA(expected.c_str()), installed);
    EXPECT_EQ(GetModuleHandleA(expected.c_str()), installed);
    EXPECT_EQ(LoadLibraryA("Fixture.dll"), installed);
    for (int load = 0; load < 3; ++load)
        EXPECT_TRUE(FreeLibrary(installed));
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);

    // A library outside the machine's drives is on drive Z:, the host's "/".
    HMODULE built = LoadLibraryA("Fixture.dll");
    ASSERT_NE(built, nullptr);
    const std::string builtPath = HostDrivePath(FixtureFolder() / "Fixture.dll");
    EXPECT_EQ(FileName(built), builtPath);
    EXPECT_EQ(Entry<OwnPathFunction>(built, "FixtureOwnPath")(path, sizeof path), builtPath.size());
    EXPECT_EQ(LoadLibraryA(builtPath.c_str()), built);
    EXPECT_TRUE(FreeLibrary(built));
    EXPECT_TRUE(FreeLibrary(built));
}

TEST_F(Modules, FileNameIsCutToTheBufferAndTerminated) {
    HMODULE module = LoadLibraryA("Fixture.dll");
    ASSERT_NE(module, nullptr);
    const std::string full = FileName(module);
    ASSERT_GT(full.size(), 10u);
    const DWORD length = static_cast<DWORD>(full.size());
    struct Case {
        DWORD size;
        DWORD result;
        DWORD error;  // 0: the last error is left alone
    };
    const Case cases[] = {
        {length + 1, length, 0},           {length, length, ERROR_INSUFFICIENT_BUFFER},
        {5, 5, ERROR_INSUFFICIENT_BUFFER}, {1, 1, ERROR_INSUFFICIENT_BUFFER},
        {0, 0, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string buffer(length + 8, '#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(module, buffer.data(), c.size), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.size > 0) {
            const std::size_t kept = std::min<std::size_t>(c.size - 1, full.size());
            EXPECT_EQ(buffer.substr(0, kept), full.substr(0, kept));
            EXPECT_EQ(buffer[kept], '\0');
        }
        // Nothing written past the terminator.
        const std::size_t end = c.size == 0 ? 0 : std::min<std::size_t>(c.size, length + 1);
        EXPECT_EQ(buffer[end], '#');
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Modules, ProgramAndSystemLibrariesAreModulesToo) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    HMODULE fromAddress = nullptr;
    static const char insideTheProgram = 0;
    ASSERT_TRUE(GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        &insideTheProgram, &fromAddress));
    EXPECT_EQ(fromAddress, program);
    // The program's Windows name ends in ".exe", which leads back to it through CreateProcessA.
    const std::string name = FileName(nullptr);
    EXPECT_EQ(name, FileName(program));
    EXPECT_EQ(name.substr(name.size() - 19), "\\platform_tests.exe");
    EXPECT_EQ(GetModuleHandleA("platform_tests.exe"), program);

    // The system's libraries are the stand-in, which offers their functions.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(LoadLibraryA("KERNEL32"), kernel);
    for (const char* system : {"user32.dll", "SHELL32.DLL", "SHFolder.dll", "shfolder"}) {
        EXPECT_EQ(GetModuleHandleA(system), kernel) << system;
        EXPECT_EQ(LoadLibraryA(system), kernel) << system;
        EXPECT_TRUE(FreeLibrary(kernel));
    }
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "GlobalMemoryStatusEx")),
              reinterpret_cast<void*>(&GlobalMemoryStatusEx));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "SHGetFolderPathA")),
              reinterpret_cast<void*>(&SHGetFolderPathA));
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);  // never unloaded
}

// LOAD_LIBRARY_SEARCH_SYSTEM32 looks in C:\\Windows\\System32 and nowhere else: not on the
// library path, and not at a module of that name loaded from elsewhere. The system libraries'
// names stand for the stand-in there too, unless a test has made one missing.
TEST_F(Modules, SearchingTheSystemFolderOnly) {
    auto loadFromSystem = [](const char* name) {
        SetLastError(0);
        return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    };
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    EXPECT_EQ(loadFromSystem("shell32.dll"), kernel);

    // Fixture.dll is on the library path and loaded from there; the system folder has none.
    HMODULE fromPath = LoadLibraryA("Fixture.dll");
    ASSERT_NE(fromPath, nullptr);
    EXPECT_EQ(loadFromSystem("Fixture.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    FreeLibrary(fromPath);

    InstallFixtureLibrary("C:\\Windows\\System32", "Fixture.dll");
    HMODULE fromSystem = loadFromSystem("fixture");
    ASSERT_NE(fromSystem, nullptr);
    EXPECT_EQ(FileName(fromSystem), "C:\\Windows\\System32\\Fixture.dll");
    FreeLibrary(fromSystem);

    // A system library that is missing is looked for like any other.
    tovex::platform::SetSystemLibraryMissing("SHELL32.dll", true);
    EXPECT_EQ(loadFromSystem("shell32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    InstallFixtureLibrary("C:\\Windows\\System32", "shell32.dll");
    HMODULE shell = loadFromSystem("shell32.dll");
    EXPECT_NE(shell, nullptr);
    EXPECT_NE(shell, kernel);
    EXPECT_NE(GetProcAddress(shell, "FixtureAdd"), nullptr);
    FreeLibrary(shell);
    tovex::platform::SetSystemLibraryMissing("shell32.dll", false);
    EXPECT_EQ(loadFromSystem("shell32.dll"), kernel);

    // The flag does not go with the altered search path.
    EXPECT_EQ(LoadLibraryExA("shell32.dll", nullptr,
                             LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_WITH_ALTERED_SEARCH_PATH),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Modules, WrongModuleHandlesAreRefused) {
    HMODULE module = LoadLibraryA("Fixture.dll");
    ASSERT_NE(module, nullptr);
    int onStack = 0;
    const HMODULE bad[] = {reinterpret_cast<HMODULE>(0x1234),
                           reinterpret_cast<HMODULE>(reinterpret_cast<char*>(module) + 16),
                           reinterpret_cast<HMODULE>(&onStack)};
    for (HMODULE handle : bad) {
        SCOPED_TRACE(handle);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(handle, "FixtureAdd"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        char path[MAX_PATH];
        EXPECT_EQ(GetModuleFileNameA(handle, path, sizeof path), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        EXPECT_FALSE(FreeLibrary(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(module));
    // Once unloaded, its handle is refused too.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, ModuleHandleExCountsUnlessToldNotTo) {
    HMODULE module = LoadLibraryA("Fixture.dll");
    ASSERT_NE(module, nullptr);
    HMODULE counted = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(0, "Fixture.dll", &counted));
    EXPECT_EQ(counted, module);
    HMODULE uncounted = nullptr;
    ASSERT_TRUE(
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, "fixture", &uncounted));
    EXPECT_EQ(uncounted, module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), module);  // held by GetModuleHandleExA
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);

    struct Case {
        DWORD flags;
        LPCSTR name;
        bool withOutput;
        DWORD error;
    };
    int onStack = 0;
    const Case cases[] = {
        {GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr,
         true, ERROR_INVALID_PARAMETER},
        {0x8, nullptr, true, ERROR_INVALID_PARAMETER},
        {0, nullptr, false, ERROR_INVALID_PARAMETER},
        {0, "Fixture.dll", true, ERROR_MOD_NOT_FOUND},  // unloaded now
        {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&onStack), true,
         ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HMODULE found = reinterpret_cast<HMODULE>(0x1);
        SetLastError(0);
        EXPECT_FALSE(GetModuleHandleExA(c.flags, c.name, c.withOutput ? &found : nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        if (c.withOutput) {
            EXPECT_EQ(found, nullptr);
        }
    }
}

TEST_F(Modules, PinnedLibraryStaysLoaded) {
    // A copy under a name and path of its own, so the pin holds nothing another test uses.
    const char* path = "C:\\Pinned\\Pinned.dll";
    InstallFixtureLibrary("C:\\Pinned", "Pinned.dll");
    HMODULE module = LoadLibraryA(path);
    ASSERT_NE(module, nullptr);
    HMODULE pinned = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, path, &pinned));
    EXPECT_EQ(pinned, module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA(path), module);
    EXPECT_NE(GetProcAddress(module, "FixtureAdd"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // Attached once and never detached, nor attached again by a later load.
    EXPECT_EQ(LoadLibraryA(path), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EntryCalls(), EntryCall('A', module));
}

TEST_F(Modules, EntryIsCalledAtTheFirstLoadAndTheLastFree) {
    HMODULE module = LoadLibraryA("Fixture.dll");
    ASSERT_NE(module, nullptr);
    const std::string attach = EntryCall('A', module);
    EXPECT_EQ(EntryCalls(), attach);
    HMODULE counted = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(0, "Fixture.dll", &counted));
    EXPECT_EQ(LoadLibraryA("fixture"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EntryCalls(), attach);  // one reference left
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(EntryCalls(), attach + EntryCall('D', module));
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);

    // Opened as data, nothing runs.
    HMODULE data = LoadLibraryExA("Fixture.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_EQ(EntryCalls(), attach + EntryCall('D', module));
}

DWORD WINAPI EndWhenSet(LPVOID event) {
    return WaitForSingleObject(static_cast<HANDLE>(event), 60000);
}

TEST_F(Modules, AThreadEndingWhileALibraryUnloadsTellsTheOtherLibrariesAtOnce) {
    // Two libraries with a DllMain; the second one's unload lets a thread end and waits for it,
    // and that end tells the first library while the system loader is unloading the second.
    InstallFixtureLibrary("C:\\Program Files\\Tovex Test", "Twin.dll");
    HMODULE first = LoadLibraryA("Fixture.dll");
    HMODULE twin = LoadLibraryA("C:\\Program Files\\Tovex Test\\Twin.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(first, twin);
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, EndWhenSet, end, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    using EndAtUnloadFunction = void (*)(HANDLE, HANDLE);
    auto endAtUnload = Entry<EndAtUnloadFunction>(twin, "FixtureEndThreadAtUnload");
    ASSERT_NE(endAtUnload, nullptr);
    endAtUnload(end, thread);
    SetEnvironment("FIXTURE_UNLOAD_THREAD", "");
    EXPECT_TRUE(FreeLibrary(twin));
    const char* outcome = std::getenv("FIXTURE_UNLOAD_THREAD");
    EXPECT_STREQ(outcome, "ended");
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(end);
    EXPECT_TRUE(FreeLibrary(first));
}

TEST_F(Modules, RefusedAttachUnloadsTheLibraryAndFailsTheLoad) {
    SetEnvironment("FIXTURE_ENTRY_REFUSES", "1");
    EXPECT_EQ(LoadError("Fixture.dll"), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);
    // Attached, then detached at once (as on Windows), and gone.
    const std::string calls = EntryCalls();
    ASSERT_EQ(calls.size() % 2, 0u) << calls;
    const std::string attach = calls.substr(0, calls.size() / 2);
    EXPECT_EQ(attach.front(), 'A') << calls;
    EXPECT_EQ(calls, attach + "D" + attach.substr(1)) << calls;

    // Once it accepts, the next load is a first load again.
    SetEnvironment("FIXTURE_ENTRY_REFUSES", "0");
    HMODULE module = LoadLibraryA("Fixture.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(EntryCalls(), calls + EntryCall('A', module));
    EXPECT_EQ(Entry<CountFunction>(module, "FixtureCountCalls")(), 1);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Modules, LibraryOpenedAsDataRunsNothingAndOffersNothing) {
    const auto text = Scratch() / "Notes.dll";
    std::ofstream(text) << "plain text";
    const std::string textPath = HostDrivePath(text);
    for (const std::string& name : {std::string("Fixture.dll"), textPath}) {
        SCOPED_TRACE(name);
        HMODULE data = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);  // not mapped as code
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(data, "FixtureAdd"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        char path[MAX_PATH];
        EXPECT_EQ(GetModuleFileNameA(data, path, sizeof path), 0u);
        EXPECT_TRUE(FreeLibrary(data));
        EXPECT_FALSE(FreeLibrary(data));
    }
    // The other accepted flags load code as usual.
    HMODULE module = LoadLibraryExA("Fixture.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "FixtureAdd"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));

    int file = 0;
    for (const auto& [handle, flags] :
         {std::pair<HANDLE, DWORD>{&file, 0}, std::pair<HANDLE, DWORD>{nullptr, 0x00800000}}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExA("Fixture.dll", handle, flags), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
