// Process identity and liveness, from /proc.
#include "process/ProcessRecord.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tovex::platform {
namespace {

struct ProcessStatus {
    char state = '?';
    std::uint64_t startTime = 0;
};

// Reads the state and start time of a process from /proc/<id>/stat. The command name in
// that line is in parentheses and may hold spaces or parentheses, so the fields are counted
// from the last ')'.
std::optional<ProcessStatus> ReadStatus(std::int32_t id) {
    const std::string path = "/proc/" + std::to_string(id) + "/stat";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    char buffer[1024];
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer - 1);
    ::close(descriptor);
    if (length <= 0)
        return std::nullopt;
    const std::string_view line(buffer, static_cast<std::size_t>(length));
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;

    // After ") " come field 3 (state) ... field 22 (start time).
    constexpr int kStartTimeField = 22;
    constexpr int kFirstFieldAfterName = 3;
    ProcessStatus status;
    std::size_t position = close + 1;
    for (int field = kFirstFieldAfterName; field <= kStartTimeField; ++field) {
        position = line.find_first_not_of(' ', position);
        if (position == std::string_view::npos)
            return std::nullopt;
        const std::size_t end = std::min(line.find(' ', position), line.size());
        const std::string_view value = line.substr(position, end - position);
        if (field == kFirstFieldAfterName)
            status.state = value.front();
        if (field == kStartTimeField)
            status.startTime = std::strtoull(std::string(value).c_str(), nullptr, 10);
        position = end;
    }
    return status;
}

}  // namespace

ProcessRecord CurrentProcessRecord() {
    static const ProcessRecord self = [] {
        ProcessRecord record{};
        record.id = static_cast<std::int32_t>(::getpid());
        if (auto status = ReadStatus(record.id))
            record.startTime = status->startTime;
        return record;
    }();
    return self;
}

bool IsProcessAlive(const ProcessRecord& process) {
    if (process.id <= 0)
        return false;
    if (process == CurrentProcessRecord())
        return true;
    auto status = ReadStatus(process.id);
    if (!status) {
        // Without /proc to read, only the id can be asked about. Better to wait on a process
        // that reuses the id than to take an object from one that is still running.
        return ::kill(process.id, 0) == 0 || errno == EPERM;
    }
    const bool ended = status->state == 'Z' || status->state == 'X' || status->state == 'x';
    return !ended && status->startTime == process.startTime;
}

}  // namespace tovex::platform
