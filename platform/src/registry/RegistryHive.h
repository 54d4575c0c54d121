// One registry hive (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, ...) kept in a text file under
// the machine's root folder, registry/<hive name>.reg, and shared by every process of the
// machine.
//
// Every call sees the newest committed content: before each call the hive looks whether the
// file changed since it was read, and reads it again if so. A change is made under an
// exclusive lock on the registry folder (so that writers in several processes never lose each
// other's changes) to the newest content, and the whole file is then replaced atomically
// before the call returns.
//
// A damaged file never stops the registry: what is sound is loaded, each damaged line is
// reported on stderr with the file name and line number, the damaged file is kept beside the
// hive as <hive file>.damaged (then .damaged.2, ...), and the hive is written back without
// the damaged lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "files/FileSnapshot.h"
#include "registry/HiveFormat.h"
#include "registry/RegistryKey.h"
#include "windef.h"

namespace tovex::platform {

class RegistryHive {
public:
    explicit RegistryHive(std::string name) : name_(std::move(name)) {}

    // Calls `read` with the newest content. Returns its result, or ERROR_REGISTRY_IO_FAILED
    // when the hive file cannot be read.
    LONG Read(const std::function<LONG(const RegistryKey& root)>& read);

    // A change to the hive: it gets the root and the next serial number for new keys, and
    // sets `changed` when it changed anything. It changes nothing unless it succeeds.
    using Change = std::function<LONG(RegistryKey& root, std::uint64_t& nextSerial, bool& changed)>;
    // Makes `change` on the newest content and commits it to the file before returning.
    // Returns the change's result, or ERROR_REGISTRY_IO_FAILED when the hive cannot be
    // read or written (the change is then not kept).
    LONG Modify(const Change& change);

    const std::string& Name() const { return name_; }
    // registry/<name>.reg under the current root folder; nothing when the root folder cannot
    // be worked out.
    std::optional<std::filesystem::path> File() const;

private:
    // Brings the content up to date with the file. False when the file cannot be read.
    bool Refresh(const std::filesystem::path& file, bool holdingLock);
    bool Load(const std::filesystem::path& file, bool holdingLock);
    // Reports the damage, keeps the damaged file aside and writes the sound part back.
    // Returns the snapshot now in the file's place.
    FileSnapshot Repair(const std::filesystem::path& file, FileSnapshot damaged,
                        const ParsedHive& parsed);
    void Forget();

    std::mutex mutex_;
    std::string name_;
    std::filesystem::path loadedFile_;
    FileSnapshot snapshot_;
    std::unique_ptr<RegistryKey> root_;
    std::uint64_t nextSerial_ = 1;
};

}  // namespace tovex::platform
