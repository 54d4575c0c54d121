// A second process for tests of what one process sees of another's objects: platform_helper
// (built beside the test programs, see platform/programs/platform_helper.cpp) with pipes on
// its standard input and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

// A running platform_helper with pipes on its standard input and output.
class PlatformHelper {
public:
    explicit PlatformHelper(std::vector<std::string> arguments) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_helper")
                .string();
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&id_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            id_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }

    ~PlatformHelper() {
        if (id_ > 0) {
            Kill();
            Reap();
        }
        CloseInput();
        if (output_ >= 0)
            ::close(output_);
    }

    bool Started() const { return id_ > 0; }

    // The next line the helper reports, or "" when it ends or says nothing for seconds.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        while (true) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0 || ::read(output_, &c, 1) != 1)
                return line;
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Lets a holding helper end normally.
    void CloseInput() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    void Kill() { ::kill(id_, SIGKILL); }

    // Its exit status (-1 when it did not exit normally).
    int Reap() {
        int status = 0;
        ::waitpid(id_, &status, 0);
        id_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t id_ = -1;
    int input_ = -1;
    int output_ = -1;
};
