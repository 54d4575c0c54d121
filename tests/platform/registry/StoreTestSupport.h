// What the registry and profile suites share: whole host files read and written as bytes, and
// writers in several processes that start at one instant.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

inline void WriteWholeFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Runs `work` in `count` child processes that start together; true when every child
// succeeded. Children call nothing but the store under test and leave with _exit.
inline bool RunInChildProcesses(int count, const std::function<bool(int)>& work) {
    int gate[2];
    if (pipe(gate) != 0)
        return false;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            close(gate[1]);
            char ignored;
            (void)!read(gate[0], &ignored, 1);  // returns when the parent closes the gate
            _exit(work(i) ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    bool allSucceeded = true;
    for (pid_t child : children) {
        int status = 0;
        allSucceeded = waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0 && allSucceeded;
    }
    return allSucceeded;
}
