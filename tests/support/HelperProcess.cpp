// Helper processes and programs run to their end, with bounded waits: the end of a process is
// waited for through its process descriptor, the output through poll.
#include "support/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "support/BuildFolder.h"

// Starts other programs with posix_spawn, talks to them through pipes and reaps them, with
// deadlines on reading and on waiting for their end. The constructor keeps the test's ends of the
// pipes and a process descriptor; ReadLine and WaitUntil poll these through Readable. RunProgram
// builds on the same class: it drains both outputs first, then waits on the same deadline, and
// leaves a program that is still running to the destructor. WaitForFolderChange is separate and
// watches a folder through inotify. The environment declared here is handed to each child.
extern char** environ;

namespace tovex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, for poll (0 once it has passed).
int MillisecondsUntil(Clock::time_point deadline) {
    // The cast drops fractions, so with less than a millisecond left poll gets 0 and only looks
    // once.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until `descriptor` has something to read (or its end), at most until `deadline`.
bool Readable(int descriptor, Clock::time_point deadline) {
    while (true) {
        pollfd ready{descriptor, POLLIN, 0};
        const int result = ::poll(&ready, 1, MillisecondsUntil(deadline));
        // A hang-up or error also counts as ready; the read that follows then reports the end
        // instead of waiting for data that cannot come.
        if (result > 0)
            return true;
        // After a signal the loop works out the remaining time again, so interruptions do not
        // stretch the deadline.
        if (result == 0 || errno != EINTR)
            return false;
    }
}

// Resetting the caller's variable to -1 makes a second close harmless and tells the loops that
// test for a descriptor that it is gone.
void CloseDescriptor(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

}  // namespace

HelperProcess::HelperProcess(const std::filesystem::path& program,
                             std::vector<std::string> arguments)
    : HelperProcess(program, std::move(arguments), false) {}

HelperProcess::HelperProcess(const std::filesystem::path& program,
                             std::vector<std::string> arguments, bool captureErrors) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    // Close-on-exec keeps the child from inheriting the test's pipe ends. If it held the write end
    // of its own input, CloseInput could never bring that input to its end. The copies dup2 makes
    // in the child lose the flag and stay open.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
        (captureErrors && ::pipe2(errors, O_CLOEXEC) != 0)) {
        for (int descriptor : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
        // The process id is still -1 here, so Started is false and Wait answers -1 at once.
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (captureErrors)
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);

    // A bare name goes to the build folder, while a name with a folder part is used as given; PATH
    // is not searched in either case.
    const std::string path =
        (program.has_parent_path() ? program : BuildFolder() / program).string();
    // The insertion may move the strings, so it has to come before their addresses are collected.
    arguments.insert(arguments.begin(), path);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A failed spawn may leave the id undefined, hence the reset that Started relies on.
    if (posix_spawn(&id_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        id_ = -1;
    } else {
        // Through syscall: this C library's header declares pidfd_open without C linkage.
        processDescriptor_ = static_cast<int>(::syscall(SYS_pidfd_open, id_, 0));
    }
    // The child's pipe ends are closed whether or not the spawn worked. While the test itself held
    // the write end, reading the output would never reach its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (captureErrors)
        ::close(errors[1]);
    input_ = input[1];
    output_ = output[0];
    errors_ = errors[0];
}

HelperProcess::~HelperProcess() {
    // Killing first keeps the wait short; the wait then removes the zombie.
    if (Started() && !reaped_) {
        Kill();
        Wait();
    }
    CloseDescriptor(input_);
    CloseDescriptor(output_);
    CloseDescriptor(errors_);
    CloseDescriptor(processDescriptor_);
}

std::string HelperProcess::ReadLine() {
    const auto deadline = Clock::now() + kHelperPatience;
    std::string line;
    char c = 0;
    // Reading byte by byte leaves whatever follows the newline in the pipe for the next call. One
    // deadline covers the whole line, and an empty result can mean a blank line as well as an end
    // or a timeout.
    while (output_ >= 0 && Readable(output_, deadline) && ::read(output_, &c, 1) == 1) {
        if (c == '\n')
            break;
        line += c;
    }
    return line;
}

bool HelperProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (input_ >= 0 && written < text.size()) {
        // A pipe may take only part of the text, so each round goes on from what is already
        // written.
        const ssize_t count = ::write(input_, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return input_ >= 0;
}

void HelperProcess::CloseInput() {
    CloseDescriptor(input_);
}

void HelperProcess::Kill() {
    // Once the process is reaped, the system may give its id to another one, which the signal
    // would then hit.
    if (Started() && !reaped_)
        ::kill(id_, SIGKILL);
}

int HelperProcess::Wait() {
    return WaitUntil(Clock::now() + kHelperPatience);
}

int HelperProcess::WaitUntil(Deadline deadline) {
    if (!Started() || reaped_)
        return exitStatus_;
    int status = 0;
    pid_t ended = 0;
    if (processDescriptor_ >= 0) {
        // The descriptor turns readable when the process ends, so the waitpid after it does not
        // block.
        if (Readable(processDescriptor_, deadline))
            ended = ::waitpid(id_, &status, 0);
    } else {
        // Without process descriptors (an old kernel), look again every millisecond.
        while ((ended = ::waitpid(id_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Nothing is marked as reaped here, so a later call can wait again.
    if (ended == 0)
        return -1;  // still running: the destructor ends it
    reaped_ = true;
    // An exit with 3 gives 3; a death by signal or a failed waitpid gives -1, and that answer is
    // kept for later calls.
    exitStatus_ = ended == id_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    CloseDescriptor(processDescriptor_);
    return exitStatus_;
}

ProgramRun RunProgram(const std::filesystem::path& program, std::vector<std::string> arguments,
                      std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    HelperProcess helper(program, std::move(arguments), true);
    helper.CloseInput();
    ProgramRun run;
    struct Stream {
        // A reference to the helper's own member, so closing the stream sets that member to -1,
        // which ends the loop below and spares the destructor a second close.
        int& descriptor;
        std::string& text;
    };
    Stream streams[] = {{helper.output_, run.output}, {helper.errors_, run.errors}};
    // Both streams are drained together: a program blocked on a full error pipe would never finish
    // the output being waited for.
    while (helper.output_ >= 0 || helper.errors_ >= 0) {
        // Poll skips a descriptor of -1 and reports no events for it, so a closed stream needs no
        // special case.
        pollfd ready[2] = {{helper.output_, POLLIN, 0}, {helper.errors_, POLLIN, 0}};
        const int result = ::poll(ready, 2, MillisecondsUntil(deadline));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        for (int index = 0; index < 2; ++index) {
            if (ready[index].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t length = ::read(streams[index].descriptor, buffer, sizeof buffer);
            if (length > 0)
                streams[index].text.append(buffer, static_cast<size_t>(length));
            else
                CloseDescriptor(streams[index].descriptor);
        }
    }
    // If the patience is used up, this still looks once, so a program that has already ended gives
    // its real exit code.
    run.exitCode = helper.WaitUntil(deadline);
    return run;
}

bool WaitForFolderChange(const std::filesystem::path& folder,
                         const std::function<bool()>& condition) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0) {
        if (watch >= 0)
            close(watch);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kHelperPatience;
    // Asked only after the watch is in place; a change between an earlier check and the watch
    // would go unnoticed.
    bool found = condition();
    while (!found) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready = {watch, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1)
            break;
        char events[4096];
        // The events themselves do not matter: reading clears them so that the next poll waits for
        // new ones.
        if (read(watch, events, sizeof events) <= 0)
            break;
        found = condition();
    }
    close(watch);
    return found;
}

}  // namespace tovex::test
