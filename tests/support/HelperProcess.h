// Other programs in a test: a helper process that shares the test's machine (it inherits
// TOVEX_ROOT and TOVEX_RUNTIME_DIR) and talks to the test through its standard input and
// output, and a program run to its end with what it printed. Every wait for them is bounded, so
// that a helper that hangs fails its test instead of stopping the run; a helper the test leaves
// running is killed with the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tovex::test {

// How long a test waits for a helper to say something or to end.
inline constexpr std::chrono::seconds kHelperPatience{60};

// Waits, within the helpers' patience, until `condition` holds: it is asked at once and again
// at each change in `folder` (a file made, written or moved in), as another process works there.
// False when the patience runs out or the folder cannot be watched.
bool WaitForFolderChange(const std::filesystem::path& folder,
                         const std::function<bool()>& condition);

// What a program run to its end did.
struct ProgramRun {
    int exitCode = -1;  // -1 when it did not exit normally within the patience
    std::string output;
    std::string errors;
};

class HelperProcess {
public:
    // Starts `program` (a bare name is a program of the build folder) with `arguments`; its
    // standard input and output are pipes to the test, its errors go where the test's go.
    HelperProcess(const std::filesystem::path& program, std::vector<std::string> arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool Started() const { return id_ > 0; }
    // Its process id, also once it has ended.
    pid_t Id() const { return id_; }

    // The next line the helper writes, or what came of it when the helper ends or stays silent
    // for kHelperPatience.
    std::string ReadLine();
    // Writes a line (a newline is added) to the helper's input; false once the helper is gone.
    bool WriteLine(const std::string& line);
    // Ends the helper's input, which lets a helper that reads it end normally.
    void CloseInput();
    // Sends SIGKILL. The dead helper stays a zombie until Wait.
    void Kill();
    // Waits at most kHelperPatience for the helper to end, and reaps it; its exit status, or -1
    // when it was killed, never started or did not end in time. Asked again, the same answer.
    int Wait();

private:
    friend ProgramRun RunProgram(const std::filesystem::path&, std::vector<std::string>,
                                 std::chrono::milliseconds);
    using Deadline = std::chrono::steady_clock::time_point;

    // With `captureErrors`, its errors come through a pipe of their own as well.
    HelperProcess(const std::filesystem::path& program, std::vector<std::string> arguments,
                  bool captureErrors);
    int WaitUntil(Deadline deadline);

    pid_t id_ = -1;
    int processDescriptor_ = -1;  // becomes readable when the process ends
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool reaped_ = false;
    int exitStatus_ = -1;
};

// Runs `program` (a bare name is a program of the build folder) with `arguments` and no input,
// and collects everything it writes to its standard output and errors. One that has not ended
// after `patience` is killed.
ProgramRun RunProgram(const std::filesystem::path& program, std::vector<std::string> arguments,
                      std::chrono::milliseconds patience = kHelperPatience);

}  // namespace tovex::test
