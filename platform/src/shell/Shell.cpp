// Help and shell calls, with nothing to show: WinHelpA and HtmlHelpA (also as ordinal 14 of
// "hhctrl.ocx", from the stand-in's ordinals in process/modules.cpp) record each request, write
// it to stderr as one line and answer as a shown help does; ShellExecuteA and ShellExecuteExA
// record verb, file, parameters and folder, start a file that names a program of the machine as
// CreateProcessA starts it (the parameters as separate arguments, never through a command
// interpreter) and take anything else (a document, an address) as opened.
#include "shell/Shell.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errhandlingapi.h"
#include "handleapi.h"
#include "htmlhelp.h"
#include "processthreadsapi.h"
#include "shellapi.h"
#include "tovex/ui_testing.h"
#include "winerror.h"
#include "winuser.h"
#include "system/ExportBoundary.h"
#include "text/AnsiCodePage.h"
#include "text/TextLines.h"

namespace tovex::platform::user {
namespace shell {
namespace {

// What a shell request that was done answers (any value above 32 means done).
constexpr int kOpened = 42;
constexpr const char* kViewerClass = "HH Parent";

struct ShellLog {
    std::mutex lock;
    std::vector<HelpRequestRecord> help;
    std::vector<ShellRequestRecord> shell;
    std::deque<int> failures;
    std::vector<HWND> viewers;  // the hidden windows of HH_DISPLAY_TOPIC
};

ShellLog& Log() {
    static auto* log = new ShellLog;  // outlives every static destructor
    return *log;
}

std::string Text(LPCSTR text) {
    return text != nullptr ? std::string(text) : std::string();
}

void RecordHelp(const char* call, HWND owner, LPCSTR file, UINT command, ULONG_PTR data) {
    HelpRequestRecord record;
    record.call = call;
    record.owner = owner;
    record.file = Text(file);
    record.command = command;
    record.data = data;
    {
        ShellLog& log = Log();
        std::lock_guard lock(log.lock);
        log.help.push_back(record);
    }
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %u 0x%llX\n", command,
                  static_cast<unsigned long long>(data));
    const std::string line =
        std::string(call) + " [" + TextLines::AsOneLine(record.file) + "]" + numbers;
    std::fputs(line.c_str(), stderr);
}

HWND MakeViewer() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA viewer{};
        viewer.lpfnWndProc = DefWindowProcA;
        viewer.lpszClassName = kViewerClass;
        RegisterClassA(&viewer);
    });
    HWND window = CreateWindowExA(0, kViewerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window != nullptr) {
        ShellLog& log = Log();
        std::lock_guard lock(log.lock);
        log.viewers.push_back(window);
    }
    return window;
}

void CloseViewers() {
    std::vector<HWND> viewers;
    {
        ShellLog& log = Log();
        std::lock_guard lock(log.lock);
        viewers.swap(log.viewers);
    }
    for (HWND viewer : viewers) {
        // A viewer another thread made is asked to close on its own thread.
        if (IsWindow(viewer) && !DestroyWindow(viewer))
            PostMessageA(viewer, WM_CLOSE, 0, 0);
    }
}

// A program of the machine is named by a path or name ending in ".exe" or ".com", or without
// an extension; an address ("scheme://...", "mailto:") and a document are not.
bool NamesProgram(const std::string& file) {
    if (file.empty() || file.find("://") != std::string::npos ||
        AnsiCodePage::EqualIgnoringCase(std::string_view(file).substr(0, 7), "mailto:"))
        return false;
    const std::size_t slash = file.find_last_of("\\/");
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return true;
    const std::string_view extension = std::string_view(file).substr(dot);
    return AnsiCodePage::EqualIgnoringCase(extension, ".exe") ||
           AnsiCodePage::EqualIgnoringCase(extension, ".com");
}

// Starts the program with the parameters as its further arguments; SE_ERR_FNF when it cannot
// be found, kOpened when started (its process handle kept in `process` when asked for).
int StartProgram(const ShellRequestRecord& request, HANDLE* process) {
    std::string commandLine = "\"" + request.file + "\"";
    if (!request.parameters.empty())
        commandLine += " " + request.parameters;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        request.directory.empty() ? nullptr : request.directory.c_str(), &startup,
                        &started)) {
        const DWORD error = GetLastError();
        return error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF;
    }
    CloseHandle(started.hThread);
    if (process != nullptr)
        *process = started.hProcess;
    else
        CloseHandle(started.hProcess);
    return kOpened;
}

// One request, recorded and logged whatever it gives.
int Execute(ShellRequestRecord request, HANDLE* process) {
    std::optional<int> failure;
    {
        ShellLog& log = Log();
        std::lock_guard lock(log.lock);
        if (!log.failures.empty()) {
            failure = log.failures.front();
            log.failures.pop_front();
        }
    }
    const bool opens = request.verb.empty() ||
                       AnsiCodePage::EqualIgnoringCase(request.verb, "open") ||
                       AnsiCodePage::EqualIgnoringCase(request.verb, "runas");
    if (failure) {
        request.answer = *failure;
    } else if (!NamesProgram(request.file)) {
        request.answer = kOpened;  // a document or an address: taken as opened
    } else if (!opens) {
        request.answer = SE_ERR_NOASSOC;  // a program has no other verbs here
    } else {
        request.answer = StartProgram(request, process);
        request.started = request.answer > 32;
    }
    {
        ShellLog& log = Log();
        std::lock_guard lock(log.lock);
        log.shell.push_back(request);
    }
    const std::string line = "ShellExecute [" + TextLines::AsOneLine(request.verb) + "] " +
                             TextLines::AsOneLine(request.file) + " " +
                             TextLines::AsOneLine(request.parameters) + " -> " +
                             std::to_string(request.answer) + "\n";
    std::fputs(line.c_str(), stderr);
    return request.answer;
}

DWORD ErrorOf(int answer) {
    switch (answer) {
        case SE_ERR_FNF:
            return ERROR_FILE_NOT_FOUND;
        case SE_ERR_PNF:
            return ERROR_PATH_NOT_FOUND;
        case SE_ERR_ACCESSDENIED:
            return ERROR_ACCESS_DENIED;
        case SE_ERR_OOM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SE_ERR_NOASSOC:
            return ERROR_NO_ASSOCIATION;
        default:
            return ERROR_GEN_FAILURE;
    }
}

}  // namespace
}  // namespace shell

void ResetShellRequests() {
    shell::ShellLog& log = shell::Log();
    std::lock_guard lock(log.lock);
    log.help.clear();
    log.shell.clear();
    log.failures.clear();
    log.viewers.clear();
}

}  // namespace tovex::platform::user

using namespace tovex::platform;
using namespace tovex::platform::user;

BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) try {
    shell::RecordHelp("WinHelp", hWndMain, lpszHelp, uCommand, dwData);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

HWND WINAPI HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData) try {
    shell::RecordHelp("HtmlHelp", hwndCaller, pszFile, uCommand, dwData);
    switch (uCommand) {
        case HH_DISPLAY_TOPIC:
            return shell::MakeViewer();
        case HH_CLOSE_ALL:
            shell::CloseViewers();
            return nullptr;
        default:
            return nullptr;
    }
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HWND>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HINSTANCE WINAPI ShellExecuteA(HWND /*hwnd*/, LPCSTR lpOperation, LPCSTR lpFile,
                               LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd) try {
    ShellRequestRecord request;
    request.verb = shell::Text(lpOperation);
    request.file = shell::Text(lpFile);
    request.parameters = shell::Text(lpParameters);
    request.directory = shell::Text(lpDirectory);
    request.show = nShowCmd;
    const int answer = shell::Execute(request, nullptr);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(answer));
}
TOVEX_FAILS_AT_BOUNDARY(reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_OOM)),
                        ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo) try {
    if (pExecInfo == nullptr || pExecInfo->cbSize != sizeof(SHELLEXECUTEINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShellRequestRecord request;
    request.verb = shell::Text(pExecInfo->lpVerb);
    request.file = shell::Text(pExecInfo->lpFile);
    request.parameters = shell::Text(pExecInfo->lpParameters);
    request.directory = shell::Text(pExecInfo->lpDirectory);
    request.show = pExecInfo->nShow;
    HANDLE process = nullptr;
    const bool keep = (pExecInfo->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    const int answer = shell::Execute(request, keep ? &process : nullptr);
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(answer));
    if (keep)
        pExecInfo->hProcess = process;
    if (answer <= 32) {
        SetLastError(shell::ErrorOf(answer));
        return FALSE;
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

namespace tovex::platform {

std::vector<HelpRequestRecord> HelpRequestsShown() {
    user::shell::ShellLog& log = user::shell::Log();
    std::lock_guard lock(log.lock);
    return log.help;
}

void QueueShellFailure(int seError) {
    user::shell::ShellLog& log = user::shell::Log();
    std::lock_guard lock(log.lock);
    log.failures.push_back(seError);
}

std::vector<ShellRequestRecord> ShellRequestsShown() {
    user::shell::ShellLog& log = user::shell::Log();
    std::lock_guard lock(log.lock);
    return log.shell;
}

}  // namespace tovex::platform
