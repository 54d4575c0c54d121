// The install step: lays the built deliverables and stand-ins into the folders of the machine
// (TOVEX_ROOT) where the drivers look for them, writes the registry values that point there,
// and removes exactly that again.
//
// Installing first checks everything (every built file is there, every target lies inside the
// machine's root, nothing in the way belongs to someone else) and changes nothing when a check
// fails. A file or value already as it should be is left alone ("up to date"); one the install
// step added earlier is brought up to date; one it did not add and that differs is never
// touched: the run fails instead. Everything it adds is recorded in the manifest
// (InstallManifest.h), which uninstalling works through. Tests install into their own machine
// with the same call.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "InstallTable.h"

namespace tovex::installer {

enum class Outcome {
    Installed,  // added, or brought up to date
    UpToDate,   // already as it should be
    Removed,
    Kept,     // not removed: it holds what the install step did not add
    Missing,  // to be removed, but already gone
};

struct InstallStep {
    Outcome outcome;
    std::string item;  // "file C:\...", "value HKEY_LOCAL_MACHINE\...", ...
};

struct InstallReport {
    std::vector<InstallStep> steps;  // what was done, in order
    std::string error;               // why the run failed; empty when it succeeded

    bool Succeeded() const { return error.empty(); }
    // Whether the run changed anything on the machine.
    bool Changed() const;
};

// Installs into the current machine root (tovex::platform::RootFolder()) from `sourceFolder`,
// the folder that holds the built files (a build's bin folder). Never throws.
InstallReport Install(const std::filesystem::path& sourceFolder,
                      const InstallTable& table = DefaultInstallTable());

// Removes what the manifest of the current machine root lists, newest first; a folder or key
// that now holds something else is kept. Never throws.
InstallReport Uninstall();

// "installed", "up to date", "removed", "kept", "missing".
const char* OutcomeText(Outcome outcome);

}  // namespace tovex::installer
