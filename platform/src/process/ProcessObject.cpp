// Process objects: reaping started programs, watching other processes, exit codes.
#include "process/ProcessObject.h"

#include <chrono>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "tovex/process_testing.h"

namespace tovex::platform {
namespace {

// Windows status codes a failing program ends with.
constexpr DWORD kAccessViolation = 0xC0000005u;
constexpr DWORD kIllegalInstruction = 0xC000001Du;
constexpr DWORD kIntegerDivideByZero = 0xC0000094u;
constexpr DWORD kControlCExit = 0xC000013Au;
constexpr DWORD kAbortExit = 3;          // what abort() ends a Windows program with
constexpr DWORD kTerminatedExit = 1;     // what a forced end by another tool gives
constexpr DWORD kStatusUnknownExit = 1;  // the status was collected by someone else

// Live children by id, so that OpenProcess of one shares the object that knows its exit code.
struct ChildTable {
    std::mutex lock;
    std::unordered_map<pid_t, std::weak_ptr<ProcessObject>> children;
};

ChildTable& Children() {
    static ChildTable* table = new ChildTable;  // reaper threads may outlive static destructors
    return *table;
}

void ForgetChild(pid_t id) {
    ChildTable& table = Children();
    std::lock_guard lock(table.lock);
    table.children.erase(id);
}

}  // namespace

// Through the system calls themselves: the C library's declarations of these two lack C
// linkage in some versions.
int OpenProcessDescriptor(pid_t id) {
    return static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
}

namespace {
int SignalThroughDescriptor(int descriptor, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
}
}  // namespace

DWORD ExitCodeForSignal(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
            return kAccessViolation;
        case SIGILL:
            return kIllegalInstruction;
        case SIGFPE:
            return kIntegerDivideByZero;
        case SIGABRT:
            return kAbortExit;
        case SIGINT:
        case SIGTERM:
        case SIGHUP:
            return kControlCExit;
        default:
            return kTerminatedExit;
    }
}

ProcessObject::ProcessObject(pid_t id, int descriptor, Relation relation)
    : KernelObject(ObjectKind::Process), id_(id), descriptor_(descriptor), relation_(relation) {
    if (relation_ == Relation::Child) {
        firstThread_ = std::make_shared<ThreadObject>(/*inAnotherProcess=*/true);
        // A program's first thread has the id of its process.
        firstThread_->SetId(static_cast<DWORD>(id));
    }
}

ProcessObject::~ProcessObject() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::shared_ptr<ProcessObject> ProcessObject::AdoptChild(pid_t id, int descriptor) {
    auto process = std::make_shared<ProcessObject>(id, descriptor, Relation::Child);
    {
        ChildTable& table = Children();
        std::lock_guard lock(table.lock);
        table.children[id] = process;
    }
    process->StartReaper();
    return process;
}

std::shared_ptr<ProcessObject> ProcessObject::FindChild(pid_t id) {
    ChildTable& table = Children();
    std::lock_guard lock(table.lock);
    auto it = table.children.find(id);
    return it == table.children.end() ? nullptr : it->second.lock();
}

std::shared_ptr<ProcessObject> ProcessObject::Watch(pid_t id, int descriptor) {
    return std::make_shared<ProcessObject>(id, descriptor, Relation::Other);
}

std::shared_ptr<ProcessObject> ProcessObject::Self() {
    static auto* self =
        new std::shared_ptr<ProcessObject>(new ProcessObject(::getpid(), -1, Relation::Self));
    return *self;
}

// The reaper first waits without collecting the status, so that the id stays taken while the
// child is dropped from the table. The status is then collected under the kernel lock, in the
// same step that marks the object ended: whoever holds the lock and sees the child running
// knows that its id is still its own.
void ProcessObject::StartReaper() {
    std::thread([process = shared_from_this()] {
        const auto id = static_cast<id_t>(process->id_);
        siginfo_t info{};
        int result;
        do {
            result = ::waitid(P_PID, id, &info, WEXITED | WNOWAIT);
        } while (result != 0 && errno == EINTR);
        ForgetChild(process->id_);
        std::lock_guard lock(KernelLock());
        if (result != 0) {
            process->FinishLocked(kStatusUnknownExit);
            return;
        }
        siginfo_t collected{};
        while (::waitid(P_PID, id, &collected, WEXITED) != 0 && errno == EINTR) {
        }
        process->FinishLocked(process->ExitCodeFromStatus(info));
    }).detach();
}

DWORD ProcessObject::ExitCodeFromStatus(const siginfo_t& status) const {
    if (status.si_code == CLD_EXITED)
        return static_cast<DWORD>(status.si_status);
    if (terminatedWith_ && status.si_status == SIGKILL)
        return *terminatedWith_;
    return ExitCodeForSignal(status.si_status);
}

void ProcessObject::FinishLocked(DWORD exitCode) {
    finished_ = true;
    exitCode_ = exitCode;
    WakeWaiters();
    if (firstThread_)
        firstThread_->FinishLocked(exitCode);
}

bool ProcessObject::HasEndedLocked() const {
    if (finished_ || relation_ != Relation::Other)
        return finished_;
    // A process descriptor becomes readable when its process has ended.
    pollfd ready{descriptor_, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1)
        finished_ = true;
    return finished_;
}

bool ProcessObject::IsSignaledFor(DWORD /*threadId*/) const {
    return HasEndedLocked();
}

std::optional<DWORD> ProcessObject::ExitCode() const {
    std::lock_guard lock(KernelLock());
    if (!HasEndedLocked())
        return STILL_ACTIVE;
    if (relation_ == Relation::Child)
        return exitCode_;
    if (terminatedWith_)
        return *terminatedWith_;
    return std::nullopt;
}

bool ProcessObject::Terminate(UINT exitCode) {
    if (relation_ == Relation::Self)
        ::_exit(static_cast<int>(exitCode));
    std::lock_guard lock(KernelLock());
    if (HasEndedLocked())
        return false;
    // A child not yet marked ended has not been collected, so its id is still its own.
    const int result =
        descriptor_ >= 0 ? SignalThroughDescriptor(descriptor_, SIGKILL) : ::kill(id_, SIGKILL);
    if (result != 0)
        return false;
    terminatedWith_ = exitCode;
    return true;
}

bool ProcessObject::EndsWithin(int timeoutMs) const {
    if (descriptor_ < 0)
        return false;
    // A process descriptor becomes readable when its process has ended.
    pollfd ready{descriptor_, POLLIN, 0};
    int result;
    do {
        result = ::poll(&ready, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result == 1;
}

std::vector<std::shared_ptr<ProcessObject>> ProcessObject::RunningChildren() {
    std::vector<std::shared_ptr<ProcessObject>> running;
    ChildTable& table = Children();
    std::lock_guard lock(table.lock);
    for (const auto& [id, entry] : table.children)
        if (auto child = entry.lock(); child && !child->EndsWithin(0))
            running.push_back(std::move(child));
    return running;
}

std::vector<DWORD> RunningStartedPrograms() {
    std::vector<DWORD> ids;
    for (const auto& child : ProcessObject::RunningChildren())
        ids.push_back(static_cast<DWORD>(child->Id()));
    return ids;
}

namespace {

// Each running started program killed first when `kill`; true when all have ended within
// `timeoutMs` real milliseconds in all.
bool AwaitStartedPrograms(DWORD timeoutMs, bool kill) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool allEnded = true;
    for (const auto& child : ProcessObject::RunningChildren()) {
        if (kill)
            child->Terminate(kTerminatedExit);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!child->EndsWithin(static_cast<int>(std::max<std::int64_t>(left.count(), 0))))
            allEnded = false;
    }
    return allEnded;
}

}  // namespace

bool WaitForStartedPrograms(DWORD timeoutMs) {
    return AwaitStartedPrograms(timeoutMs, false);
}

bool EndStartedPrograms(DWORD timeoutMs) {
    return AwaitStartedPrograms(timeoutMs, true);
}

}  // namespace tovex::platform
