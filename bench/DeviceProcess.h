// The simulated scanner in a process of its own for a benchmark: `ScannerDevice` started from
// the benchmark's own folder with the machine of the benchmark (it inherits TOVEX_ROOT and
// TOVEX_RUNTIME_DIR), worked through its standard input (--commands), and stopped by its
// process id on every way out. It runs in a process group of its own and dies with the thread
// that started it (PR_SET_PDEATHSIG), so that a benchmark killed on the way leaves nothing
// running. Every wait for it is bounded. Linux only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class DeviceProcess {
public:
    // How long a start, an answer or a stop may take.
    static constexpr std::chrono::seconds kPatience{30};

    // Starts `program` with `arguments` (--commands is added) and waits for its ready line;
    // std::runtime_error, with the device stopped, when it cannot start or does not get ready.
    DeviceProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {program.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        words.push_back("--commands");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            for (int descriptor : {input[0], input[1], output[0], output[1]})
                if (descriptor >= 0)
                    ::close(descriptor);
            throw std::runtime_error("cannot make the pipes to ScannerDevice");
        }
        // A write to a device that has ended fails instead of ending the benchmark.
        ::signal(SIGPIPE, SIG_IGN);
        const pid_t parent = ::getpid();
        // Only async-signal-safe calls between the fork and the exec.
        id_ = ::fork();
        if (id_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);  // the benchmark ended before the line above
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
        if (id_ < 0) {
            Close();
            throw std::runtime_error("cannot start " + program.string());
        }
        ::setpgid(id_, id_);  // also here, so that the group exists whichever runs first
        // Through syscall: this C library's header declares pidfd_open without C linkage.
        processDescriptor_ = static_cast<int>(::syscall(SYS_pidfd_open, id_, 0));
        const std::optional<std::string> ready = ReadLine();
        if (!ready || ready->size() < 6 || ready->compare(ready->size() - 6, 6, " ready") != 0) {
            Stop();
            throw std::runtime_error("ScannerDevice did not get ready" +
                                     (ready ? ": it said \"" + *ready + "\"" : std::string()));
        }
    }
    ~DeviceProcess() { Stop(); }
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;

    pid_t Id() const { return id_; }

    // Carries out one line of the control grammar; true once its answer (the line as the grammar
    // writes it) has come, so that what it did is in force.
    bool Obey(const std::string& line) {
        const std::string text = line + "\n";
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t count = ::write(input_, text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            written += static_cast<std::size_t>(count);
        }
        const std::optional<std::string> answer = ReadLine();
        return answer && *answer == line;
    }

    // The processor time the device has taken so far (user and system, all its threads), from
    // /proc/PID/stat; nothing once it cannot be read.
    std::optional<double> CpuSeconds() const {
        const std::string path = "/proc/" + std::to_string(id_) + "/stat";
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return std::nullopt;
        char stat[1024];
        const ssize_t length = ::read(file, stat, sizeof stat - 1);
        ::close(file);
        if (length <= 0)
            return std::nullopt;
        stat[length] = '\0';
        // The name (field 2) is in parentheses and may hold spaces: count from the last ")".
        const char* field = std::strrchr(stat, ')');
        if (field == nullptr)
            return std::nullopt;
        // Fields 3 to 13 are passed over; then utime (14) and stime (15), in clock ticks.
        for (int index = 3; index <= 13 && field != nullptr; ++index)
            field = std::strchr(field + 1, ' ');
        if (field == nullptr)
            return std::nullopt;
        char* end = nullptr;
        const unsigned long long user = std::strtoull(field + 1, &end, 10);
        if (end == field + 1 || *end != ' ')
            return std::nullopt;
        const char* systemStart = end + 1;
        const unsigned long long system = std::strtoull(systemStart, &end, 10);
        const long ticks = ::sysconf(_SC_CLK_TCK);
        if (end == systemStart || ticks <= 0)
            return std::nullopt;
        return static_cast<double>(user + system) / static_cast<double>(ticks);
    }

private:
    using Clock = std::chrono::steady_clock;

    static int MillisecondsUntil(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    static bool Readable(int descriptor, Clock::time_point deadline) {
        for (;;) {
            pollfd ready{descriptor, POLLIN, 0};
            const int result = ::poll(&ready, 1, MillisecondsUntil(deadline));
            if (result > 0)
                return true;
            if (result == 0 || errno != EINTR)
                return false;
        }
    }

    // The next line of the device's output, within the patience; nothing at its end.
    std::optional<std::string> ReadLine() {
        const auto deadline = Clock::now() + kPatience;
        std::string line;
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (output_ < 0 || !Readable(output_, deadline))
                return std::nullopt;
            char bytes[256];
            const ssize_t count = ::read(output_, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return std::nullopt;
            pending_.append(bytes, static_cast<std::size_t>(count));
        }
    }

    // Waits until the device has ended, at most until `deadline`; true once it is reaped.
    bool Reap(Clock::time_point deadline) {
        int status = 0;
        if (processDescriptor_ >= 0) {
            if (Readable(processDescriptor_, deadline))
                return ::waitpid(id_, &status, 0) == id_;
            return false;
        }
        // Without process descriptors (an old kernel), look again every few milliseconds.
        for (;;) {
            const pid_t ended = ::waitpid(id_, &status, WNOHANG);
            if (ended != 0)
                return ended == id_;
            if (Clock::now() >= deadline)
                return false;
            ::usleep(5000);
        }
    }

    // SIGTERM, which the device answers by unplugging and ending; the whole group is killed
    // when it has not ended within the patience.
    void Stop() {
        if (id_ > 0) {
            ::kill(id_, SIGTERM);
            if (!Reap(Clock::now() + kPatience)) {
                ::kill(-id_, SIGKILL);
                int status = 0;
                ::waitpid(id_, &status, 0);
            }
            id_ = -1;
        }
        Close();
    }
    void Close() {
        for (int* descriptor : {&input_, &output_, &processDescriptor_}) {
            if (*descriptor >= 0)
                ::close(*descriptor);
            *descriptor = -1;
        }
    }

    pid_t id_ = -1;
    int input_ = -1;
    int output_ = -1;
    int processDescriptor_ = -1;  // readable once the process has ended
    std::string pending_;         // output read past the last line taken
};
