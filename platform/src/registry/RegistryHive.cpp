// Registry hives kept in files shared between processes.
#include "registry/RegistryHive.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "files/FileLock.h"
#include "registry/HiveFormat.h"
#include "tovex/root.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// Keeps a registry hive's key tree in memory in step with its file on disk. Read and Modify both
// take the mutex, work out the path and go through Refresh, which calls Load only when the path or
// the file's version differs from what was last read. Modify also holds the folder lock from
// before that check until the new file is in place. Load hands damaged content to Repair, and
// Forget drops the cached state after a failure so that the next call starts from the file.
void ReportFailure(const char* what, const std::filesystem::path& file, int error) {
    std::fprintf(stderr, "tovex registry: %s %s: %s\n", what, file.c_str(), std::strerror(error));
}

void ReportProblems(const std::filesystem::path& file, const ParsedHive& parsed) {
    for (const auto& problem : parsed.problems)
        std::fprintf(stderr, "tovex registry: %s:%zu: %s; the line is left out\n", file.c_str(),
                     problem.line, problem.reason.c_str());
}

// Gives the damaged file a second name beside the hive, so that replacing the hive keeps it.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file) {
    // link() refuses a name that is taken, so an earlier kept file is not overwritten. For
    // HKEY_USERS.reg the names tried are HKEY_USERS.reg.damaged, then HKEY_USERS.reg.damaged.2, up
    // to .1000; an error other than EEXIST ends the search at once.
    for (int number = 1; number <= 1000; ++number) {
        auto aside = file;
        aside += number == 1 ? std::string(".damaged") : ".damaged." + std::to_string(number);
        if (::link(file.c_str(), aside.c_str()) == 0)
            return aside;
        if (errno != EEXIST) {
            ReportFailure("cannot keep aside the damaged file", file, errno);
            return std::nullopt;
        }
    }
    ReportFailure("cannot keep aside the damaged file", file, EEXIST);
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> RegistryHive::File() const {
    try {
        return RootFolder() / "registry" / (name_ + ".reg");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

LONG RegistryHive::Read(const std::function<LONG(const RegistryKey& root)>& read) {
    std::lock_guard guard(mutex_);
    const auto file = File();
    if (!file || !Refresh(*file, false))
        return ERROR_REGISTRY_IO_FAILED;
    // The callback runs with mutex_ held, and std::mutex is not recursive, so it must not call
    // Read or Modify on the same hive. Pointers into the tree must not outlive the call, since a
    // later reload replaces it.
    return read(*root_);
}

LONG RegistryHive::Modify(const Change& change) {
    std::lock_guard guard(mutex_);
    const auto found = File();
    if (!found)
        return ERROR_REGISTRY_IO_FAILED;
    const std::filesystem::path& file = *found;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    FileLock lock(file.parent_path());
    if (!lock.Held()) {
        ReportFailure("cannot lock the folder of", file, lock.Error());
        return ERROR_REGISTRY_IO_FAILED;
    }
    // The check has to come after the lock is taken: a tree read earlier could lack another
    // process's commit, and writing it back would lose that change.
    if (!Refresh(file, true))
        return ERROR_REGISTRY_IO_FAILED;
    bool changed = false;
    // The change counts on a copy, so serial numbers taken by a change that fails do not advance
    // nextSerial_.
    std::uint64_t nextSerial = nextSerial_;
    const LONG result = change(*root_, nextSerial, changed);
    // Nothing is rolled back here, so a change that returns an error or leaves `changed` false
    // must have left the tree as it was.
    if (result != ERROR_SUCCESS || !changed)
        return result;
    nextSerial_ = nextSerial;
    FileSnapshot written;
    const int error = FileSnapshot::Replace(file, FormatHive(*root_, nextSerial_, name_), written);
    if (error != 0) {
        ReportFailure("cannot write", file, error);
        Forget();  // the change is not kept: the next call reads the file again
        return ERROR_REGISTRY_IO_FAILED;
    }
    // Keeping the written file's snapshot lets the next Refresh recognise this version without
    // parsing it again.
    snapshot_ = std::move(written);
    return ERROR_SUCCESS;
}

bool RegistryHive::Refresh(const std::filesystem::path& file, bool holdingLock) {
    int error = 0;
    const FileVersion version = CurrentVersion(file, error);
    if (error != 0) {
        ReportFailure("cannot look at", file, error);
        Forget();
        return false;
    }
    // The path is compared too, because File() is worked out at each call and may name another
    // file than the one loaded.
    if (root_ && file == loadedFile_ && version == snapshot_.Version())
        return true;
    return Load(file, holdingLock);
}

bool RegistryHive::Load(const std::filesystem::path& file, bool holdingLock) {
    FileSnapshot snapshot;
    const int error = FileSnapshot::Read(file, snapshot);
    if (error != 0 && error != ENOENT) {
        ReportFailure("cannot read", file, error);
        Forget();
        return false;
    }
    // A missing file is an empty hive.
    auto parsed = error == ENOENT ? ParsedHive{std::make_unique<RegistryKey>("", 0), 1, {}}
                                  : ParseHive(snapshot.Content());
    if (!parsed.problems.empty()) {
        if (!holdingLock) {
            // Read again under the lock: another process may be repairing the file now.
            FileLock lock(file.parent_path());
            // The second pass has holdingLock true, so it cannot recurse again. Without the lock
            // the sound part is still loaded, but the file is not rewritten.
            if (lock.Held())
                return Load(file, true);
            ReportProblems(file, parsed);
        } else {
            snapshot = Repair(file, std::move(snapshot), parsed);
        }
    }
    // The members are set only once parsing and repair are done. After a failed repair snapshot_
    // describes the damaged file, so it is not parsed and reported again until its version
    // changes.
    loadedFile_ = file;
    snapshot_ = std::move(snapshot);
    root_ = std::move(parsed.root);
    nextSerial_ = parsed.nextSerial;
    return true;
}

FileSnapshot RegistryHive::Repair(const std::filesystem::path& file, FileSnapshot damaged,
                                  const ParsedHive& parsed) {
    ReportProblems(file, parsed);
    const auto aside = KeepAside(file);
    if (!aside)
        return damaged;  // without a copy the damaged file stays as it is
    std::fprintf(stderr, "tovex registry: the damaged file is kept as %s\n", aside->c_str());
    FileSnapshot written;
    const int error =
        FileSnapshot::Replace(file, FormatHive(*parsed.root, parsed.nextSerial, name_), written);
    if (error != 0) {
        ReportFailure("cannot write the repaired hive", file, error);
        return damaged;
    }
    return written;
}

// With root_ null, Refresh cannot take its shortcut and must load the file.
void RegistryHive::Forget() {
    loadedFile_.clear();
    snapshot_ = FileSnapshot();
    root_.reset();
    nextSerial_ = 1;
}

}  // namespace tovex::platform
