// A small program that tests start as a second process, to show what one process sees of
// another's kernel objects: `platform_helper <command> <arguments>...`. Each command reports on
// standard output, one line per step, and commands that hold something hold it until their
// standard input is closed (or they are killed).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "errhandlingapi.h"
#include "fileapi.h"
#include "filemapapi.h"
#include "handleapi.h"
#include "synchapi.h"
#include "sysinfoapi.h"
#include "winerror.h"

namespace {

using Arguments = std::span<char* const>;

void Report(const char* step, unsigned long value) {
    std::printf("%s %lu\n", step, value);
    std::fflush(stdout);
}

// Blocks until the starting process closes our standard input.
void HoldUntilReleased() {
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

// create <event|mutex|semaphore|mapping> <name>: creates (or opens) the object and reports
// the last error; exits 1 when no handle came back.
int Create(Arguments arguments) {
    const std::string_view kind = arguments[0];
    const char* name = arguments[1];
    HANDLE handle = nullptr;
    if (kind == "event")
        handle = CreateEventA(nullptr, FALSE, FALSE, name);
    else if (kind == "mutex")
        handle = CreateMutexA(nullptr, FALSE, name);
    else if (kind == "semaphore")
        handle = CreateSemaphoreA(nullptr, 1, 1, name);
    else if (kind == "mapping")
        handle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
    else
        return 2;
    Report("created", GetLastError());
    return handle != nullptr ? 0 : 1;
}

// hold-mutex <name>: creates the mutex owned (or takes an existing one) and holds it.
int HoldMutex(Arguments arguments) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, arguments[0]);
    if (mutex == nullptr)
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        Report("took", WaitForSingleObject(mutex, INFINITE));
    Report("holding", 0);
    HoldUntilReleased();
    return 0;
}

// take-semaphore <name>: takes one count of the semaphore (made with count and maximum 1
// if it does not exist) and keeps it.
int TakeSemaphore(Arguments arguments) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, arguments[0]);
    if (semaphore == nullptr)
        return 1;
    Report("taken", WaitForSingleObject(semaphore, 10000));
    HoldUntilReleased();
    return 0;
}

// wait-event <name> <milliseconds>: opens the event and reports the wait's result.
int WaitEvent(Arguments arguments) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, arguments[0]);
    if (event == nullptr)
        return 1;
    Report("waiting", 0);
    Report("result", WaitForSingleObject(event, static_cast<DWORD>(std::atoll(arguments[1]))));
    return 0;
}

// sleep <milliseconds>: sleeps and reports the milliseconds the tick count moved meanwhile.
int SleepFor(Arguments arguments) {
    const ULONGLONG start = GetTickCount64();
    Sleep(static_cast<DWORD>(std::atoll(arguments[0])));
    Report("slept", static_cast<unsigned long>(GetTickCount64() - start));
    return 0;
}

// set-event <name>: opens the event and sets it.
int SetNamedEvent(Arguments arguments) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, arguments[0]);
    if (event == nullptr || !SetEvent(event))
        return 1;
    Report("set", 0);
    return 0;
}

// write-mapping <name> <text>: writes the text, with its terminating zero, at the start of
// the named mapping.
int WriteMapping(Arguments arguments) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, arguments[0]);
    if (mapping == nullptr)
        return 1;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (view == nullptr)
        return 1;
    std::memcpy(view, arguments[1], std::strlen(arguments[1]) + 1);
    UnmapViewOfFile(view);
    Report("written", 0);
    return 0;
}

// A lock between processes: a named semaphore with count and maximum 1, or a named auto-reset
// event made signalled (each made if it does not exist yet).
HANDLE OpenLock(std::string_view kind, const char* name) {
    if (kind == "semaphore")
        return CreateSemaphoreA(nullptr, 1, 1, name);
    if (kind == "event")
        return CreateEventA(nullptr, FALSE, TRUE, name);
    return nullptr;
}

bool ReleaseLock(std::string_view kind, HANDLE lock) {
    return kind == "semaphore" ? ReleaseSemaphore(lock, 1, nullptr) != FALSE
                               : SetEvent(lock) != FALSE;
}

// count <semaphore|event> <lock> <mapping> <start event> <rounds>: once the named start event
// is set, adds one to the 32-bit counter at the start of the named mapping, `rounds` times,
// each time as a read and a later write under the lock (see OpenLock). Lost additions show
// that two processes held the lock at once.
int Count(Arguments arguments) {
    const std::string_view kind = arguments[0];
    HANDLE lock = OpenLock(kind, arguments[1]);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, arguments[2]);
    HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, arguments[3]);
    if (lock == nullptr || mapping == nullptr || start == nullptr)
        return 1;
    auto* counter = static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (counter == nullptr)
        return 1;
    Report("ready", 0);
    if (WaitForSingleObject(start, 10000) != WAIT_OBJECT_0)
        return 1;
    const long rounds = std::atol(arguments[4]);
    for (long i = 0; i < rounds; ++i) {
        if (WaitForSingleObject(lock, 10000) != WAIT_OBJECT_0)
            return 1;
        const LONG seen = *counter;
        Sleep(0);
        *counter = seen + 1;
        if (!ReleaseLock(kind, lock))
            return 1;
    }
    Report("counted", static_cast<unsigned long>(rounds));
    return 0;
}

// lock-file <path> <flags> <offset> <length>: opens the file for reading and writing, tries
// once to lock the range with LockFileEx (flags: the LOCKFILE_* bits as a number) and
// reports the error (0 when locked); a lock taken is held until released.
int LockFileRange(Arguments arguments) {
    HANDLE file =
        CreateFileA(arguments[0], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const auto flags = static_cast<DWORD>(std::strtoul(arguments[1], nullptr, 0));
    const unsigned long long offset = std::strtoull(arguments[2], nullptr, 0);
    const unsigned long long length = std::strtoull(arguments[3], nullptr, 0);
    OVERLAPPED at{};
    at.u.s.Offset = static_cast<DWORD>(offset);
    at.u.s.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const BOOL locked =
        LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                   static_cast<DWORD>(length >> 32), &at);
    Report("locked", locked ? 0 : GetLastError());
    if (locked)
        HoldUntilReleased();
    return 0;
}

struct Command {
    std::string_view name;
    std::size_t argumentCount;
    int (*run)(Arguments);
};

constexpr Command kCommands[] = {
    {"create", 2, Create},
    {"hold-mutex", 1, HoldMutex},
    {"take-semaphore", 1, TakeSemaphore},
    {"wait-event", 2, WaitEvent},
    {"set-event", 1, SetNamedEvent},
    {"sleep", 1, SleepFor},
    {"write-mapping", 2, WriteMapping},
    {"count", 5, Count},
    {"lock-file", 4, LockFileRange},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const Arguments arguments(argv + 2, static_cast<std::size_t>(argc - 2));
        for (const Command& command : kCommands) {
            if (command.name == argv[1] && command.argumentCount == arguments.size())
                return command.run(arguments);
        }
    }
    std::fprintf(stderr, "usage: platform_helper <command> <arguments>...; commands:\n");
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  %.*s (%zu arguments)\n", static_cast<int>(command.name.size()),
                     command.name.data(), command.argumentCount);
    return 2;
}
