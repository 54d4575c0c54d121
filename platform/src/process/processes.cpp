// Processes: starting programs by their Windows names, opening, waiting for, ending and
// leaving processes. A Windows program "X.exe" is the native program "X", looked up beside
// the running program, then in the folder its Windows path names, then in the folders of
// TOVEX_PROGRAM_PATH. Programs are started directly, never through a shell.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "text/AnsiCodePage.h"
#include "process/CommandLine.h"
#include "files/FileSearch.h"
#include "process/PathBridge.h"
#include "process/ProcessObject.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

extern char** environ;

using namespace tovex::platform;

namespace {

// GetCurrentProcess() stands for this process's object wherever a handle is looked up.
[[maybe_unused]] const bool currentProcessResolves = [] {
    RegisterPseudoHandle(GetCurrentProcess(), [] {
        return std::static_pointer_cast<KernelObject>(ProcessObject::Self());
    });
    return true;
}();

constexpr std::string_view kProgramSuffix = ".exe";

// The file names a Windows program name stands for: "X" for "X.exe" first, then the name as
// given.
std::vector<std::string> NativeNames(std::string_view windowsFileName) {
    std::vector<std::string> names;
    if (windowsFileName.size() > kProgramSuffix.size()) {
        const std::size_t stem = windowsFileName.size() - kProgramSuffix.size();
        if (AnsiCodePage::EqualIgnoringCase(windowsFileName.substr(stem), kProgramSuffix))
            names.emplace_back(windowsFileName.substr(0, stem));
    }
    names.emplace_back(windowsFileName);
    return names;
}

std::vector<std::filesystem::path> ProgramFolders(std::string_view windowsName) {
    std::vector<std::filesystem::path> folders{ProgramFolder()};
    const std::string_view fileName = WindowsFileName(windowsName);
    const std::string_view folder = windowsName.substr(0, windowsName.size() - fileName.size());
    if (!folder.empty()) {
        if (auto mapped = MapToHostPath(folder))
            folders.push_back(*mapped);
    }
    for (auto& entry : FoldersFromEnvironment("TOVEX_PROGRAM_PATH"))
        folders.push_back(std::move(entry));
    return folders;
}

std::optional<std::filesystem::path> FindProgram(std::string_view windowsName) {
    const std::string_view fileName = WindowsFileName(windowsName);
    if (fileName.empty())
        return std::nullopt;
    const std::vector<std::string> names = NativeNames(fileName);
    for (const auto& folder : ProgramFolders(windowsName)) {
        for (const auto& name : names) {
            auto file = FindFileIgnoringCase(folder, name);
            if (file && ::access(file->c_str(), X_OK) == 0)
                return file;
        }
    }
    return std::nullopt;
}

struct ProgramStart {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// Which program to start and with which arguments, from CreateProcessA's two names.
std::optional<ProgramStart> ResolveStart(LPCSTR applicationName, LPCSTR commandLine) {
    ProgramStart start;
    if (applicationName != nullptr) {
        auto program = FindProgram(applicationName);
        if (!program)
            return std::nullopt;
        start.program = *program;
        start.arguments = commandLine != nullptr ? SplitCommandLine(commandLine)
                                                 : std::vector<std::string>{applicationName};
        return start;
    }
    for (const auto& candidate : ProgramNameCandidates(commandLine)) {
        if (auto program = FindProgram(candidate)) {
            start.program = *program;
            start.arguments = SplitCommandLine(commandLine);
            return start;
        }
    }
    return std::nullopt;
}

// The entries of an environment block: "NAME=value\0...\0\0".
std::vector<char*> EnvironmentEntries(LPVOID block) {
    std::vector<char*> entries;
    if (block == nullptr) {
        for (char** entry = environ; *entry != nullptr; ++entry)
            entries.push_back(*entry);
    } else {
        for (char* entry = static_cast<char*>(block); *entry != '\0';
             entry += std::strlen(entry) + 1)
            entries.push_back(entry);
    }
    entries.push_back(nullptr);
    return entries;
}

DWORD ErrorForSpawnFailure(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// Starts the program; returns its id, or sets the last error and returns nullopt.
std::optional<pid_t> Spawn(const ProgramStart& start, LPVOID environment,
                           const std::optional<std::filesystem::path>& folder) {
    std::vector<char*> arguments;
    for (const auto& argument : start.arguments)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> entries = EnvironmentEntries(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    // The new program starts with no signal blocked, whatever this thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t id = 0;
    const int result = posix_spawn(&id, start.program.c_str(), &actions, &attributes,
                                   arguments.data(), entries.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        SetLastError(ErrorForSpawnFailure(result));
        return std::nullopt;
    }
    return id;
}

// The host folder a new program starts in; the caller's when not given.
bool StartFolder(LPCSTR windowsFolder, std::optional<std::filesystem::path>& folder) {
    if (windowsFolder == nullptr)
        return true;
    folder = MapToHostPath(windowsFolder);
    std::error_code error;
    if (!folder || !std::filesystem::is_directory(*folder, error)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

bool IsAcceptedRequest(LPCSTR applicationName, LPCSTR commandLine, DWORD creationFlags,
                       LPVOID environment, LPPROCESS_INFORMATION information) {
    // A started program cannot be held before its first instruction here, and environment
    // blocks are ANSI only.
    const bool unsupported = (creationFlags & CREATE_SUSPENDED) ||
                             ((creationFlags & CREATE_UNICODE_ENVIRONMENT) && environment);
    return !unsupported && information != nullptr &&
           (applicationName != nullptr || commandLine != nullptr);
}

std::shared_ptr<ProcessObject> LookupProcess(HANDLE handle) {
    auto process = LookupHandleAs<ProcessObject>(handle, ObjectKind::Process);
    if (!process)
        SetLastError(ERROR_INVALID_HANDLE);
    return process;
}

}  // namespace

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(::getpid());
}

HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES /*lpProcessAttributes*/,
                           LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, BOOL /*bInheritHandles*/,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA /*lpStartupInfo*/,
                           LPPROCESS_INFORMATION lpProcessInformation) try {
    if (!IsAcceptedRequest(lpApplicationName, lpCommandLine, dwCreationFlags, lpEnvironment,
                           lpProcessInformation)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto start = ResolveStart(lpApplicationName, lpCommandLine);
    if (!start) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::optional<std::filesystem::path> folder;
    if (!StartFolder(lpCurrentDirectory, folder))
        return FALSE;
    const auto id = Spawn(*start, lpEnvironment, folder);
    if (!id)
        return FALSE;
    // The descriptor is taken before anyone can collect the child, so it names this child.
    const int descriptor = OpenProcessDescriptor(*id);
    auto process = ProcessObject::AdoptChild(*id, descriptor);
    lpProcessInformation->hProcess = InsertHandle(process);
    lpProcessInformation->hThread = InsertHandle(process->FirstThread());
    lpProcessInformation->dwProcessId = static_cast<DWORD>(*id);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(*id);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

HANDLE WINAPI OpenProcess(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/,
                          DWORD dwProcessId) try {
    if (dwProcessId == GetCurrentProcessId())
        return InsertHandle(ProcessObject::Self());
    const auto id = static_cast<pid_t>(dwProcessId);
    if (auto child = ProcessObject::FindChild(id))
        return InsertHandle(child);
    const int descriptor = id > 0 ? OpenProcessDescriptor(id) : -1;
    if (descriptor < 0) {
        SetLastError(id <= 0 || errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER
                                                                  : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Only the user's own processes may be opened.
    if (::kill(id, 0) != 0 && errno == EPERM) {
        ::close(descriptor);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return InsertHandle(ProcessObject::Watch(id, descriptor));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto process = LookupProcess(hProcess);
    if (!process)
        return FALSE;
    if (lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto code = process->ExitCode();
    if (!code) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *lpExitCode = *code;
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    auto process = LookupProcess(hProcess);
    if (!process)
        return FALSE;
    if (!process->Terminate(uExitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

void WINAPI ExitProcess(UINT uExitCode) {
    // Only the low 8 bits of the code reach the parent, as with any exit status here.
    std::exit(static_cast<int>(uExitCode));
}
