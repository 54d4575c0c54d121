// The folder that stands for the Windows machine, and the per-user runtime folder that
// holds the named kernel objects shared between processes.
#pragma once

#include <filesystem>

#include "tovex/export.h"

namespace tovex::platform {

// TOVEX_ROOT if set, else "$XDG_DATA_HOME/tovex" (default "~/.local/share/tovex").
// Created on first use. Beneath it:
//   registry/   the registry hives
//   drive_c/    what "C:\" paths map to (Windows folder, user profile, temporary folder)
TOVEX_EXPORT std::filesystem::path RootFolder();

// TOVEX_RUNTIME_DIR if set, else "$XDG_RUNTIME_DIR/tovex", else "/tmp/tovex-<uid>".
// Created with mode 0700; a folder owned by someone else or open to others is refused.
TOVEX_EXPORT std::filesystem::path RuntimeFolder();

// Tests give each test its own machine. Both also set the environment variables, so that
// programs the test starts share the same folders.
TOVEX_EXPORT void SetRootFolder(const std::filesystem::path& folder);
TOVEX_EXPORT void SetRuntimeFolder(const std::filesystem::path& folder);

}  // namespace tovex::platform
