// Modules: loading libraries by Windows name or path, counting their loads, calling a library's
// DllMain at its first load and its last unload, and finding entry points by name, by decorated
// name and by ordinal.
//
// A bare name is looked up in the folder of the running program, then in C:\Windows\System32
// and C:\Windows, then in the folders of TOVEX_LIBRARY_PATH (only in C:\Windows\System32 with
// LOAD_LIBRARY_SEARCH_SYSTEM32); never on the dynamic loader's own search path, which is why
// the loader is always given a full path. The names of the
// system's own libraries (kernel32.dll, user32.dll, shfolder.dll, ...) stand for this
// stand-in library, which offers their functions. A module's handle is its base address, as on
// Windows.
#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TextCopy.h"
#include "text/AnsiCodePage.h"
#include "system/CallFailure.h"
#include "files/FileSearch.h"
#include "process/LoadedObjects.h"
#include "process/ModuleResources.h"
#include "process/ModuleSymbols.h"
#include "process/PathBridge.h"
#include "process/ThreadObject.h"
#include "errhandlingapi.h"
#include "libloaderapi.h"
#include "tovex/module_testing.h"
#include "tovex/modules.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

constexpr std::string_view kDefaultExtension = ".dll";
constexpr const char* kOrdinalTableSymbol = "TovexOrdinalTable";
constexpr const char* kEntrySymbol = "DllMain";
constexpr std::array<std::string_view, 13> kSystemLibraries = {
    "kernel32.dll", "kernelbase.dll", "user32.dll",   "advapi32.dll", "gdi32.dll",
    "msimg32.dll",  "shell32.dll",    "shfolder.dll", "sti.dll",      "wtsapi32.dll",
    "comctl32.dll", "comdlg32.dll",   "hhctrl.ocx"};
// Handles of libraries opened as data are odd, so never the base of a loaded module.
constexpr UINT_PTR kFirstDataHandle = 0x10001;
constexpr UINT_PTR kDataHandleStep = 0x10000;

// The loads made through LoadLibrary, each one a dlopen that FreeLibrary undoes.
struct CountedModule {
    void* handle = nullptr;
    int count = 0;
    bool pinned = false;  // stays loaded and attached for good
};

struct ModuleTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, CountedModule> loaded;  // by base address
    std::unordered_map<UINT_PTR, std::filesystem::path> dataFiles;
    UINT_PTR nextDataHandle = kFirstDataHandle;
};

ModuleTable& Modules() {
    static ModuleTable* table = new ModuleTable;  // outlives every static destructor
    return *table;
}

// The loader lock: one load or unload at a time, held across a library's DllMain so that no
// other thread sees a library whose attach has not finished. A DllMain may load and free other
// libraries on its own thread, hence recursive.
std::recursive_mutex& LoaderLock() {
    static auto* lock = new std::recursive_mutex;  // outlives every static destructor
    return *lock;
}

UINT_PTR Key(const void* pointer) {
    return reinterpret_cast<UINT_PTR>(pointer);
}

bool HasFolder(std::string_view name) {
    return name.find_first_of("\\/") != std::string_view::npos ||
           (name.size() >= 2 && name[1] == ':');
}

// Windows adds ".dll" to a file name without an extension; a trailing dot means "no
// extension" and is dropped.
std::string WithDefaultExtension(std::string_view name) {
    const std::string_view file = WindowsFileName(name);
    if (!file.empty() && file.back() == '.')
        return std::string(name.substr(0, name.size() - 1));
    if (file.find('.') == std::string_view::npos)
        return std::string(name) + std::string(kDefaultExtension);
    return std::string(name);
}

// The system libraries a test has made missing (SetSystemLibraryMissing).
struct MissingLibraries {
    std::mutex lock;
    std::vector<std::string> names;
};

MissingLibraries& Missing() {
    static auto* missing = new MissingLibraries;  // outlives every static destructor
    return *missing;
}

bool IsSystemLibrary(std::string_view name) {
    for (std::string_view library : kSystemLibraries) {
        if (!AnsiCodePage::EqualIgnoringCase(name, library))
            continue;
        MissingLibraries& missing = Missing();
        std::lock_guard lock(missing.lock);
        return std::none_of(missing.names.begin(), missing.names.end(), [&](const auto& gone) {
            return AnsiCodePage::EqualIgnoringCase(name, gone);
        });
    }
    return false;
}

// This stand-in library: what the system libraries' names stand for.
LoadedObject PlatformObject() {
    static const char anchor = 0;
    return *ObjectHolding(&anchor);
}

std::optional<LoadedObject> ProgramObject() {
    void* program = dlopen(nullptr, RTLD_NOW);
    auto object = ObjectOfHandle(program);
    dlclose(program);
    return object;
}

std::optional<LoadedObject> LoadedByName(std::string_view name) {
    const std::string wanted = WithDefaultExtension(name);
    if (IsSystemLibrary(wanted))
        return PlatformObject();
    // The loader's records are read under the loader lock, as a module lookup is on Windows: an
    // unload on another thread would free a record while it is read.
    std::lock_guard loader(LoaderLock());
    if (HasFolder(wanted)) {
        const auto file = MapToHostPath(wanted);
        if (!file)
            return std::nullopt;
        std::error_code error;
        for (auto& object : LoadedObjects()) {
            if (std::filesystem::equivalent(object.file, *file, error))
                return object;
        }
        return std::nullopt;
    }
    for (auto& object : LoadedObjects()) {
        if (AnsiCodePage::EqualIgnoringCase(WindowsModuleName(object), wanted))
            return object;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> LibraryFolders() {
    std::vector<std::filesystem::path> folders{ProgramFolder()};
    for (const char* windowsFolder : {"C:\\Windows\\System32", "C:\\Windows"}) {
        if (auto folder = MapToHostPath(windowsFolder))
            folders.push_back(*folder);
    }
    for (auto& folder : FoldersFromEnvironment("TOVEX_LIBRARY_PATH"))
        folders.push_back(std::move(folder));
    return folders;
}

std::vector<std::filesystem::path> SystemFolderOnly() {
    std::vector<std::filesystem::path> folders;
    if (auto folder = MapToHostPath("C:\\Windows\\System32"))
        folders.push_back(*folder);
    return folders;
}

// The host file a library name or path stands for; a bare name is looked for in `folders`.
std::optional<std::filesystem::path> FindLibraryFile(
    std::string_view name, const std::vector<std::filesystem::path>& folders) {
    const std::string wanted = WithDefaultExtension(name);
    if (HasFolder(wanted)) {
        const auto file = MapToHostPath(wanted);
        if (!file)
            return std::nullopt;
        return FindFileIgnoringCase(file->parent_path(), file->filename().string());
    }
    for (const auto& folder : folders) {
        if (auto file = FindFileIgnoringCase(folder, wanted))
            return file;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> FindLibraryFile(std::string_view name) {
    return FindLibraryFile(name, LibraryFolders());
}

// The machine the stand-in was built for, as an ELF header names it.
constexpr unsigned kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#else
    EM_NONE;
#endif

// True for an ELF shared object built for this machine and word size. The header is read
// field by field in the byte order it declares.
bool IsLoadableLibrary(const std::filesystem::path& file) {
    constexpr std::size_t kTypeOffset = EI_NIDENT;
    constexpr std::size_t kMachineOffset = EI_NIDENT + 2;
    std::array<unsigned char, EI_NIDENT + 4> header{};
    std::ifstream input(file, std::ios::binary);
    if (!input.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false;
    const bool littleEndian = header[EI_DATA] == ELFDATA2LSB;
    auto half = [&](std::size_t offset) {
        const unsigned low = header[littleEndian ? offset : offset + 1];
        const unsigned high = header[littleEndian ? offset + 1 : offset];
        return low | (high << 8);
    };
    const unsigned wordClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    return std::equal(header.begin(), header.begin() + SELFMAG, ELFMAG) &&
           header[EI_CLASS] == wordClass && half(kTypeOffset) == ET_DYN &&
           (kOwnMachine == EM_NONE || half(kMachineOffset) == kOwnMachine);
}

DWORD ErrorForFailedLoad() {
    const char* reason = dlerror();
    const std::string text = reason != nullptr ? reason : "";
    if (text.find("undefined symbol") != std::string::npos)
        return ERROR_PROC_NOT_FOUND;
    if (text.find("cannot open shared object file") != std::string::npos)
        return ERROR_MOD_NOT_FOUND;  // a library this one needs is missing
    return ERROR_BAD_EXE_FORMAT;
}

using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

bool CallEntry(const LoadedObject& object, DWORD reason);
bool CallEntryAt(EntryPoint entry, const void* base, DWORD reason);
EntryPoint FindEntry(const LoadedObject& object);

HMODULE AsModule(const void* base) {
    return reinterpret_cast<HMODULE>(const_cast<void*>(base));
}

// The libraries that hear of thread ends: each attached library with its entry point, found
// once at its attach, and the number of thread calls into it in progress. A library whose
// detach has begun ("closing") gets no new calls, and its detach waits until those in progress
// have returned.
struct ThreadCallState {
    EntryPoint entry = nullptr;
    int calls = 0;
    bool closing = false;
};
struct ThreadCallTable {
    std::mutex lock;
    std::condition_variable idle;
    std::unordered_map<UINT_PTR, ThreadCallState> attached;  // by base address
};

ThreadCallTable& ThreadCalls() {
    static auto* table = new ThreadCallTable;  // outlives every static destructor
    return *table;
}

void AllowThreadCalls(const LoadedObject& object) {
    const EntryPoint entry = FindEntry(object);
    if (entry == nullptr)
        return;  // nothing to tell of a thread's end
    ThreadCallTable& table = ThreadCalls();
    std::lock_guard lock(table.lock);
    table.attached[Key(object.base)] = ThreadCallState{entry};
}

// Before a library's detach: no new thread calls, and those in progress end first.
void EndThreadCalls(const void* base) {
    ThreadCallTable& table = ThreadCalls();
    std::unique_lock lock(table.lock);
    auto it = table.attached.find(Key(base));
    if (it == table.attached.end())
        return;
    it->second.closing = true;
    table.idle.wait(lock, [&] { return it->second.calls == 0; });
    table.attached.erase(it);
}

// A thread's end as Windows reports it: every attached library with a DllMain hears
// DLL_THREAD_DETACH on the ending thread, before the thread's handle is signalled. Not under
// the loader lock: a library's detach may wait for its own threads to end (the low-level
// driver's does), and those ends must not wait for the loader lock that the detach holds. Nor
// does it ask the system's loader anything (the entry points were found at the attach): a
// library's unload runs its destructors under that loader's own lock, and a destructor that
// frees another library waits here for the calls in progress into it.
void DetachEndingThreadFromLibraries() {
    ThreadCallTable& table = ThreadCalls();
    std::vector<std::pair<UINT_PTR, EntryPoint>> entries;
    {
        std::lock_guard lock(table.lock);
        entries.reserve(table.attached.size());
        for (auto& [base, state] : table.attached) {
            if (state.closing)
                continue;
            ++state.calls;
            entries.emplace_back(base, state.entry);
        }
    }
    for (const auto& [base, entry] : entries) {
        CallEntryAt(entry, reinterpret_cast<const void*>(base), DLL_THREAD_DETACH);
        std::lock_guard lock(table.lock);
        auto it = table.attached.find(base);
        if (it != table.attached.end() && --it->second.calls == 0)
            table.idle.notify_all();
    }
}

// One more load of a library file; its handle is its base address. The first load in the
// process calls the library's DllMain with DLL_PROCESS_ATTACH; FALSE calls it with
// DLL_PROCESS_DETACH, unloads the library again and fails with ERROR_DLL_INIT_FAILED.
HMODULE LoadLibraryFile(const std::filesystem::path& file) {
    if (!IsLoadableLibrary(file))
        return FailWith<HMODULE>(ERROR_BAD_EXE_FORMAT);
    std::lock_guard loader(LoaderLock());
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return FailWith<HMODULE>(ErrorForFailedLoad());
    const auto object = ObjectOfHandle(handle);
    if (!object) {
        dlclose(handle);
        return FailWith<HMODULE>(ERROR_BAD_EXE_FORMAT);
    }
    ModuleTable& table = Modules();
    bool first = false;
    {
        std::lock_guard lock(table.lock);
        CountedModule& counted = table.loaded[Key(object->base)];
        first = counted.count == 0 && !counted.pinned;
        counted.handle = handle;
        ++counted.count;
    }
    if (first) {
        [[maybe_unused]] static const bool threadEndsReported =
            (AddThreadEndStep(&DetachEndingThreadFromLibraries), true);
    }
    if (first && !CallEntry(*object, DLL_PROCESS_ATTACH)) {
        // As on Windows, the library hears of its detach before it goes, so that it can let go
        // of what its attach made. Every reference taken meanwhile (the library's own
        // GetModuleHandleEx, say) goes too.
        CallEntry(*object, DLL_PROCESS_DETACH);
        int references = 0;
        {
            std::lock_guard lock(table.lock);
            auto it = table.loaded.find(Key(object->base));
            if (it != table.loaded.end()) {
                references = it->second.count;
                table.loaded.erase(it);
            }
        }
        for (int i = 0; i < references; ++i)
            dlclose(handle);
        return FailWith<HMODULE>(ERROR_DLL_INIT_FAILED);
    }
    if (first)
        AllowThreadCalls(*object);
    return AsModule(object->base);
}

// Opened as data: the file must exist; nothing in it runs and no entry point is found.
HMODULE OpenDataFile(std::string_view name) {
    const auto file = FindLibraryFile(name);
    if (!file)
        return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND);
    ModuleTable& table = Modules();
    std::lock_guard lock(table.lock);
    const UINT_PTR handle = table.nextDataHandle;
    table.nextDataHandle += kDataHandleStep;
    table.dataFiles.emplace(handle, *file);
    return reinterpret_cast<HMODULE>(handle);
}

bool IsDataFile(HMODULE module) {
    ModuleTable& table = Modules();
    std::lock_guard lock(table.lock);
    return table.dataFiles.count(Key(module)) != 0;
}

// The module a handle names; NULL names the program.
std::optional<LoadedObject> ModuleObject(HMODULE module) {
    return module == nullptr ? ProgramObject() : ObjectAtBase(module);
}

// A dlopen handle for looking up symbols of a loaded object; closed by the holder.
class SymbolScope {
public:
    explicit SymbolScope(const LoadedObject& object)
        : handle_(object.isProgram ? dlopen(nullptr, RTLD_NOW)
                                   : dlopen(object.file.c_str(), RTLD_NOW | RTLD_NOLOAD)),
          map_(object.map) {}
    ~SymbolScope() {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    SymbolScope(const SymbolScope&) = delete;
    SymbolScope& operator=(const SymbolScope&) = delete;

    // The symbol if this object itself defines it; a library it depends on does not count,
    // as a Windows module exports only its own entry points.
    void* OwnSymbol(const char* name) const {
        if (handle_ == nullptr)
            return nullptr;
        void* address = dlsym(handle_, name);
        if (address == nullptr)
            return nullptr;
        const auto holder = ObjectHolding(address);
        return holder && holder->map == map_ ? address : nullptr;
    }

private:
    void* handle_;
    link_map* map_;
};

// "_Name@8" is also found as "Name" and "Name@8": the names a 32-bit build decorates.
std::vector<std::string> NameCandidates(std::string_view name) {
    std::vector<std::string> names{std::string(name)};
    const std::size_t at = name.rfind('@');
    const bool decorated = at != std::string_view::npos && at + 1 < name.size() &&
                           name.find_first_not_of("0123456789", at + 1) == std::string_view::npos;
    if (!decorated)
        return names;
    const std::size_t start = name.front() == '_' ? 1 : 0;
    if (at > start)
        names.emplace_back(name.substr(start, at - start));
    if (start == 1)
        names.emplace_back(name.substr(1));
    return names;
}

// The stand-in's own ordinals: a table inside it rather than an exported one, which would
// meet the libraries' own tables of the same name.
constexpr TovexOrdinalEntry kPlatformOrdinals[] = {
    {14, "HtmlHelpA"},  // of "hhctrl.ocx"
    {0, nullptr},
};

void* FindByOrdinal(const SymbolScope& scope, WORD ordinal, bool platform) {
    const auto* table =
        platform ? kPlatformOrdinals
                 : static_cast<const TovexOrdinalEntry*>(scope.OwnSymbol(kOrdinalTableSymbol));
    if (table == nullptr || ordinal == 0)
        return nullptr;
    for (const TovexOrdinalEntry* entry = table; entry->ordinal != 0; ++entry) {
        if (entry->ordinal == ordinal)
            return entry->name != nullptr ? scope.OwnSymbol(entry->name) : nullptr;
    }
    return nullptr;
}

void* FindByName(const SymbolScope& scope, std::string_view name) {
    for (const auto& candidate : NameCandidates(name)) {
        if (void* address = scope.OwnSymbol(candidate.c_str()))
            return address;
    }
    return nullptr;
}

// The library's DllMain, or null when it has none.
EntryPoint FindEntry(const LoadedObject& object) {
    return reinterpret_cast<EntryPoint>(SymbolScope(object).OwnSymbol(kEntrySymbol));
}

// Calls `entry`, the DllMain of the library at `base`, when there is one, for `reason`; the
// answer of an attach counts. No exception of the library's gets into the caller: it counts as
// FALSE.
bool CallEntryAt(EntryPoint entry, const void* base, DWORD reason) {
    if (entry == nullptr)
        return true;
    try {
        return entry(reinterpret_cast<HINSTANCE>(const_cast<void*>(base)), reason, nullptr) !=
               FALSE;
    } catch (...) {
        return false;
    }
}

bool CallEntry(const LoadedObject& object, DWORD reason) {
    return CallEntryAt(FindEntry(object), object.base, reason);
}

// GetModuleHandleEx's reference counting: one more load unless asked not to; a pinned module
// stays loaded for good.
void CountReference(const LoadedObject& object, DWORD flags) {
    if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)
        return;
    ModuleTable& table = Modules();
    {
        std::lock_guard lock(table.lock);
        if (table.loaded.count(Key(object.base)) == 0)
            return;  // loaded with the program; never unloaded anyway
    }
    const int mode =
        RTLD_NOW | RTLD_NOLOAD | ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) ? RTLD_NODELETE : 0);
    void* handle = dlopen(object.file.c_str(), mode);
    if (handle == nullptr)
        return;
    std::lock_guard lock(table.lock);
    auto it = table.loaded.find(Key(object.base));
    if (it == table.loaded.end()) {
        dlclose(handle);
        return;
    }
    ++it->second.count;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)
        it->second.pinned = true;
}

DWORD CopyPath(const std::string& path, LPSTR buffer, DWORD size) {
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const size_t copied = tovex::base::CopyText(buffer, size, path);
    if (copied < path.size()) {
        // Cut to fit, still terminated, and reported as not fitting.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(copied);
}

}  // namespace

namespace tovex::platform {

const void* ModuleOwnExport(HMODULE module, const char* name) {
    if (IsDataFile(module))
        return nullptr;
    const auto object = ModuleObject(module);
    if (!object)
        return nullptr;
    return SymbolScope(*object).OwnSymbol(name);
}

}  // namespace tovex::platform

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) try {
    return LoadLibraryExA(lpLibFileName, nullptr, 0);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HMODULE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) try {
    constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    constexpr DWORD kAccepted = kAsData | DONT_RESOLVE_DLL_REFERENCES |
                                LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_SEARCH_SYSTEM32;
    const bool systemFolderOnly = (dwFlags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
    if (lpLibFileName == nullptr || hFile != nullptr || (dwFlags & ~kAccepted) != 0 ||
        (systemFolderOnly && (dwFlags & LOAD_WITH_ALTERED_SEARCH_PATH) != 0))
        return FailWith<HMODULE>(ERROR_INVALID_PARAMETER);
    const std::string_view name = lpLibFileName;
    if (name.empty())
        return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND);
    if (dwFlags & kAsData)
        return OpenDataFile(name);
    if (IsSystemLibrary(WithDefaultExtension(name)))
        return AsModule(PlatformObject().base);
    if (systemFolderOnly) {
        // Only the system folder: a module of that name loaded from elsewhere does not count.
        const auto file = FindLibraryFile(name, SystemFolderOnly());
        return file ? LoadLibraryFile(*file) : FailWith<HMODULE>(ERROR_MOD_NOT_FOUND);
    }
    // A bare name of a module already loaded is that module, wherever it came from.
    if (!HasFolder(name)) {
        if (auto loaded = LoadedByName(name)) {
            if (loaded->isProgram)
                return AsModule(loaded->base);
            return LoadLibraryFile(loaded->file);
        }
    }
    const auto file = FindLibraryFile(name);
    if (!file)
        return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND);
    return LoadLibraryFile(*file);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HMODULE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI FreeLibrary(HMODULE hLibModule) try {
    ModuleTable& table = Modules();
    std::lock_guard loader(LoaderLock());
    void* handle = nullptr;
    bool last = false;
    {
        std::lock_guard lock(table.lock);
        if (table.dataFiles.erase(Key(hLibModule)) != 0)
            return TRUE;
        auto it = table.loaded.find(Key(hLibModule));
        if (it != table.loaded.end()) {
            if (it->second.count == 0)
                return TRUE;  // pinned, and every load of it freed already
            handle = it->second.handle;
            if (--it->second.count == 0 && !it->second.pinned) {
                table.loaded.erase(it);
                last = true;
            }
        }
    }
    if (handle != nullptr) {
        // Outside the table's lock: the library's DllMain and destructors may load and free.
        if (last) {
            EndThreadCalls(hLibModule);
            if (const auto object = ObjectAtBase(hLibModule))
                CallEntry(*object, DLL_PROCESS_DETACH);
        }
        dlclose(handle);
        if (last)
            ForgetLockedResources(hLibModule);
        return TRUE;
    }
    if (hLibModule != nullptr && ObjectAtBase(hLibModule))
        return TRUE;  // loaded with the program, so it stays
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) try {
    if (IsDataFile(hModule)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const auto object = ModuleObject(hModule);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const SymbolScope scope(*object);
    void* address =
        IS_INTRESOURCE(lpProcName)
            ? FindByOrdinal(scope, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName)),
                            object->map == PlatformObject().map)
            : FindByName(scope, lpProcName);
    if (address == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<FARPROC>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

namespace tovex::platform {

void SetSystemLibraryMissing(const char* name, bool missing) {
    if (name == nullptr)
        return;
    MissingLibraries& libraries = Missing();
    std::lock_guard lock(libraries.lock);
    std::erase_if(libraries.names, [&](const std::string& gone) {
        return AnsiCodePage::EqualIgnoringCase(gone, name);
    });
    if (missing)
        libraries.names.emplace_back(name);
}

}  // namespace tovex::platform

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) try {
    const auto object = lpModuleName == nullptr ? ProgramObject() : LoadedByName(lpModuleName);
    if (!object)
        return FailWith<HMODULE>(ERROR_MOD_NOT_FOUND);
    return AsModule(object->base);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HMODULE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) try {
    constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    constexpr DWORD kContradicting =
        GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (phModule != nullptr)
        *phModule = nullptr;
    if (phModule == nullptr || (dwFlags & ~kKnown) != 0 ||
        (dwFlags & kContradicting) == kContradicting) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<LoadedObject> object;
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
        object = ObjectHolding(lpModuleName);
    else
        object = lpModuleName == nullptr ? ProgramObject() : LoadedByName(lpModuleName);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    CountReference(*object, dwFlags);
    *phModule = AsModule(object->base);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) try {
    if (lpFilename == nullptr && nSize != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto object = IsDataFile(hModule) ? std::nullopt : ModuleObject(hModule);
    if (!object) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyPath(WindowsModulePath(*object), lpFilename, nSize);
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)
