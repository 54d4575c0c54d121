// Installing and uninstalling: a plan made and checked in full before anything changes, then
// carried out one addition at a time, each recorded in the manifest before it is made.
#include "Installer.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "InstallError.h"
#include "InstallFolders.h"
#include "InstallManifest.h"
#include "MachinePath.h"
#include "MachineRegistry.h"
#include "tovex/paths.h"

namespace tovex::installer {

namespace {

namespace fs = std::filesystem;

// One row of the table after its checks. The target is kept twice: the Windows path goes into the
// manifest and the report, the host path is the one used for file operations. upToDate means that
// the same content is already there, so that InstallFile leaves it alone.
struct PlannedFile {
    fs::path source;
    std::string target;  // the Windows path
    fs::path hostTarget;
    bool upToDate = false;
};

// The text is final here, either a full Windows path or the row's fixed text, so that WriteValue
// needs neither the table nor the folders.
struct PlannedValue {
    HKEY root = nullptr;
    std::string key;
    std::string valueName;
    std::string text;
    bool upToDate = false;
};

struct Plan {
    std::vector<PlannedFile> files;
    std::vector<PlannedValue> values;
};

// False whenever equality cannot be shown, including when a file cannot be opened or read; the
// caller then treats the target as different.
bool SameContent(const fs::path& first, const fs::path& second) {
    std::error_code error;
    // A failed size reads as the largest number, so one failure makes the sizes differ; when both
    // fail the sizes agree and the error code decides.
    if (fs::file_size(first, error) != fs::file_size(second, error) || error) {
        return false;
    }
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    std::vector<char> blockA(1 << 16);
    std::vector<char> blockB(1 << 16);
    // A short read sets the end-of-file state and ends the loop after its block was compared. For
    // 100000 bytes the first pass compares 65536 and the second 34464. For exactly 65536 bytes a
    // second pass reads 0 from both and sets it.
    while (a && b) {
        a.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
        b.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
        if (a.gcount() != b.gcount() ||
            !std::equal(blockA.begin(), blockA.begin() + a.gcount(), blockB.begin())) {
            return false;
        }
    }
    // Only two streams that both reached their end count as equal; a stream that failed to open or
    // broke off has no end-of-file state.
    return a.eof() && b.eof();
}

std::string FolderItem(const std::string& path) {
    return "folder " + path;
}
std::string FileItem(const std::string& path) {
    return "file " + path;
}
std::string KeyItem(const std::string& root, const std::string& key) {
    return "key " + root + "\\" + key;
}
std::string ValueItem(const std::string& root, const std::string& key, const std::string& name) {
    return "value " + root + "\\" + key + " [" + (name.empty() ? "(default)" : name) + "]";
}

InstallRecord FileRecord(const std::string& path) {
    return {RecordKind::File, "", path, ""};
}
InstallRecord ValueRecord(HKEY root, const std::string& key, const std::string& name) {
    return {RecordKind::Value, RootKeyName(root), key, name};
}

// The nearest folder above a host path that exists; it must be a folder for the path's
// folders to be made.
bool CanMakeFoldersFor(const fs::path& hostFile) {
    fs::path existing = hostFile.parent_path();
    std::error_code error;
    // Climbs until something exists, a dangling link included, or only the root of the path is
    // left. With /r present, /r/a/b/x.dll tries /r/a/b, then /r/a, and stops at /r. What it stops
    // at must be a folder, so a plain file named a would make the answer false.
    while (!fs::exists(fs::symlink_status(existing, error)) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    return fs::is_directory(existing, error);
}

// The checks of one file; the problem found, or nothing.
std::optional<std::string> PlanFile(const fs::path& sourceFolder, const InstalledFile& entry,
                                    const InstallFolders& folders, const InstallManifest& manifest,
                                    PlannedFile* planned) {
    // Both names are checked because both are joined to a folder: the built name to the source
    // folder, the installed name to the target folder.
    for (const std::string& name : {entry.builtName, entry.installedName}) {
        if (!tovex::platform::IsPlainFileName(name)) {
            return "refused the file name \"" + name + "\": it would leave its folder";
        }
    }
    planned->source = sourceFolder / entry.builtName;
    planned->target = folders.PathOf(entry.folder, entry.installedName);
    std::error_code error;
    if (!fs::is_regular_file(planned->source, error)) {
        return "the built file " + planned->source.string() + " is missing";
    }
    // The refusal becomes a problem text instead of leaving the function, so that MakePlan goes on
    // to check the remaining rows and can list everything at once.
    try {
        planned->hostTarget = HostPathInsideRoot(planned->target);
    } catch (const InstallError& refused) {
        return std::string(refused.what());
    }
    // A link at the target is not followed: it counts as being in the way, even when it leads to a
    // plain file.
    const fs::file_status status = fs::symlink_status(planned->hostTarget, error);
    if (!fs::exists(status)) {
        if (!CanMakeFoldersFor(planned->hostTarget)) {
            return "cannot make the folder of " + planned->target + ": a file is in the way";
        }
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        return planned->target + " is in the way: it is not a plain file";
    }
    // A differing file may be replaced only if the manifest lists it. A file with the same content
    // passes without a record and gets none later, so Uninstall does not remove a file that was
    // already there.
    planned->upToDate = SameContent(planned->source, planned->hostTarget);
    if (!planned->upToDate && !manifest.Holds(FileRecord(planned->target))) {
        return planned->target + " differs and was not installed by tovexinstall; left as it is";
    }
    return std::nullopt;
}

std::optional<std::string> PlanValue(const RegisteredPath& entry, const InstallFolders& folders,
                                     const InstallManifest& manifest, PlannedValue* planned) {
    planned->root = entry.root;
    planned->key = entry.key;
    planned->valueName = entry.valueName;
    // A fixed text such as "Both" wins over the folder, whose column then has no effect. Otherwise
    // an empty file name gives the folder itself.
    planned->text =
        entry.fixedText.empty() ? folders.PathOf(entry.folder, entry.fileName) : entry.fixedText;
    const std::optional<RegistryData> current =
        ReadRegistryValue(entry.root, entry.key, entry.valueName);
    // An absent value compares unequal to any text, so it is planned for writing; the test below
    // lets it pass because there is nothing to overwrite.
    planned->upToDate = current == TextData(planned->text);
    if (current && !planned->upToDate &&
        !manifest.Holds(ValueRecord(entry.root, entry.key, entry.valueName))) {
        return ValueItem(RootKeyName(entry.root), entry.key, entry.valueName) +
               " holds another value and was not written by tovexinstall; left as it is";
    }
    return std::nullopt;
}

// Every problem of the installation at once; InstallError listing them when there is one.
Plan MakePlan(const fs::path& sourceFolder, const InstallTable& table,
              const InstallManifest& manifest) {
    const InstallFolders folders(table.driverLibrary);
    Plan plan;
    std::vector<std::string> problems;
    for (const InstalledFile& entry : table.files) {
        PlannedFile planned;
        if (auto problem = PlanFile(sourceFolder, entry, folders, manifest, &planned)) {
            problems.push_back(*problem);
        }
        // An entry with a problem is added as well, which does no harm: one problem is enough for
        // the throw below, and the plan is then never returned.
        plan.files.push_back(planned);
    }
    for (const RegisteredPath& entry : table.values) {
        PlannedValue planned;
        if (auto problem = PlanValue(entry, folders, manifest, &planned)) {
            problems.push_back(*problem);
        }
        plan.values.push_back(planned);
    }
    if (!problems.empty()) {
        std::string text = "nothing was installed:";
        for (const std::string& problem : problems) {
            text += "\n  " + problem;
        }
        throw InstallError(text);
    }
    return plan;
}

// Carries out a checked plan, recording each addition before making it: a record of something
// that is not there is harmless, something there without a record would be left behind.
class PlanRun {
public:
    // Keeps references only, so the manifest and the report must outlive the run.
    PlanRun(InstallManifest& manifest, InstallReport& report)
        : m_manifest(manifest), m_report(report) {}

    void InstallFile(const PlannedFile& file) {
        if (file.upToDate) {
            m_report.steps.push_back({Outcome::UpToDate, FileItem(file.target)});
            return;
        }
        // Folders come first so that, for a new file, their records precede the file's. Uninstall
        // works from the newest record back and so deletes the file before it tries its folder.
        MakeFolders(file.hostTarget.parent_path());
        if (!m_manifest.Holds(FileRecord(file.target))) {
            m_manifest.Add(FileRecord(file.target));
        }
        // A new file put in place by renaming, so that no half-copied file is ever installed
        // and nothing is written through a link at the target.
        const fs::path copy = file.hostTarget.string() + ".tovexinstall-new";
        // A copy left by a run that stopped half-way has to go first, since copy_file without
        // options fails on an existing target. The copy lies in the target's own folder, so the
        // rename stays within one folder.
        fs::remove(copy);
        fs::copy_file(file.source, copy);
        fs::rename(copy, file.hostTarget);
        m_report.steps.push_back({Outcome::Installed, FileItem(file.target)});
    }

    void WriteValue(const PlannedValue& value) {
        const std::string item =
            ValueItem(RootKeyName(value.root), value.key, value.valueName) + " = " + value.text;
        if (value.upToDate) {
            m_report.steps.push_back({Outcome::UpToDate, item});
            return;
        }
        // Keys are recorded and made one at a time. Uninstall removes a key only while it is empty
        // and goes newest first, so an inner key has to be recorded after the key that holds it.
        for (const std::string& key : MissingKeys(value.root, value.key)) {
            m_manifest.Add({RecordKind::Key, RootKeyName(value.root), key, ""});
            CreateRegistryKey(value.root, key);
            m_report.steps.push_back({Outcome::Installed, KeyItem(RootKeyName(value.root), key)});
        }
        const InstallRecord record = ValueRecord(value.root, value.key, value.valueName);
        // A value rewritten after an earlier installation keeps its old record, so Uninstall
        // handles it once.
        if (!m_manifest.Holds(record)) {
            m_manifest.Add(record);
        }
        WriteRegistryValue(value.root, value.key, value.valueName, TextData(value.text));
        m_report.steps.push_back({Outcome::Installed, item});
    }

private:
    void MakeFolders(const fs::path& hostFolder) {
        std::vector<fs::path> missing;
        for (fs::path folder = hostFolder; !fs::exists(fs::symlink_status(folder));
             folder = folder.parent_path()) {
            missing.push_back(folder);
        }
        // The climb collects the innermost folder first, but create_directory makes a single level
        // and needs the parent to exist. For a missing A\B the list is A\B, A and becomes A, A\B,
        // which is also the order the manifest needs for removal from the end.
        std::reverse(missing.begin(), missing.end());
        for (const fs::path& folder : missing) {
            if (!IsInsideRoot(folder)) {
                throw InstallError("refused to make the folder " + folder.string() +
                                   ": it lies outside the machine's root");
            }
            // Recorded as a Windows path, since RemoveRecorded turns the text back into a host
            // path with HostPathInsideRoot.
            const std::string windowsPath = tovex::platform::WindowsPath(folder);
            m_manifest.Add({RecordKind::Folder, "", windowsPath, ""});
            fs::create_directory(folder);
            m_report.steps.push_back({Outcome::Installed, FolderItem(windowsPath)});
        }
    }

    InstallManifest& m_manifest;
    InstallReport& m_report;
};

Outcome RemovalOutcome(Removal removal) {
    switch (removal) {
        case Removal::Removed:
            return Outcome::Removed;
        case Removal::Missing:
            return Outcome::Missing;
        case Removal::NotEmpty:
            // A key that still holds something is reported as kept, not as an error, so
            // uninstalling goes on with the older records.
            break;
    }
    return Outcome::Kept;
}

// The manifest stores the root key as text. An unknown name throws and stops Uninstall, with this
// record and the older ones still in the manifest.
HKEY RootOfRecord(const InstallRecord& record) {
    const std::optional<HKEY> root = RootKeyOfName(record.root);
    if (!root) {
        throw InstallError("the install manifest names an unknown root key " + record.root);
    }
    return *root;
}

// Removes one recorded addition: a file only while it is still a plain file, a folder or key
// only while it is empty.
InstallStep RemoveRecorded(const InstallRecord& record) {
    switch (record.kind) {
        case RecordKind::File: {
            // The recorded path is checked against the machine's root again, because it comes from
            // a text file and is about to be deleted. A refusal throws and ends the run.
            const fs::path host = HostPathInsideRoot(record.path);
            const fs::file_status status = fs::symlink_status(host);
            if (!fs::exists(status)) {
                return {Outcome::Missing, FileItem(record.path)};
            }
            if (!fs::is_regular_file(status)) {
                return {Outcome::Kept, FileItem(record.path)};
            }
            fs::remove(host);
            return {Outcome::Removed, FileItem(record.path)};
        }
        case RecordKind::Folder: {
            const fs::path host = HostPathInsideRoot(record.path);
            const fs::file_status status = fs::symlink_status(host);
            if (!fs::exists(status)) {
                return {Outcome::Missing, FolderItem(record.path)};
            }
            // is_empty runs only once the path is known to be a real folder. A link to a folder is
            // kept, since the status describes the link itself.
            if (!fs::is_directory(status) || !fs::is_empty(host)) {
                return {Outcome::Kept, FolderItem(record.path)};
            }
            fs::remove(host);
            return {Outcome::Removed, FolderItem(record.path)};
        }
        case RecordKind::Key:
            return {RemovalOutcome(RemoveEmptyRegistryKey(RootOfRecord(record), record.path)),
                    KeyItem(record.root, record.path)};
        case RecordKind::Value:
            break;
    }
    return {
        RemovalOutcome(RemoveRegistryValue(RootOfRecord(record), record.path, record.valueName)),
        ValueItem(record.root, record.path, record.valueName)};
}

}  // namespace

// Up to date, kept and missing items do not count, so a second installation that finds everything
// in place reports no change.
bool InstallReport::Changed() const {
    return std::any_of(steps.begin(), steps.end(), [](const InstallStep& step) {
        return step.outcome == Outcome::Installed || step.outcome == Outcome::Removed;
    });
}

InstallReport Install(const fs::path& sourceFolder, const InstallTable& table) {
    InstallReport report;
    try {
        InstallManifest manifest = InstallManifest::Load();
        const Plan plan = MakePlan(sourceFolder, table, manifest);
        PlanRun run(manifest, report);
        // Files go before values, so that a run stopped among the files has not yet written a
        // registry value that names one of them.
        for (const PlannedFile& file : plan.files) {
            run.InstallFile(file);
        }
        for (const PlannedValue& value : plan.values) {
            run.WriteValue(value);
        }
    } catch (const std::exception& failure) {
        // What was done before the failure is not undone: its steps stay in the report and its
        // records in the manifest. A later Install finds the finished files up to date, and
        // Uninstall can remove them.
        report.error = failure.what();
    }
    return report;
}

InstallReport Uninstall() {
    InstallReport report;
    try {
        InstallManifest manifest = InstallManifest::Load();
        while (!manifest.Records().empty()) {
            // The item is removed before its record, so a stop between the two leaves a record
            // whose item is reported as missing next time. The record is dropped whatever the
            // outcome, kept items included, so each pass shortens the list and the loop ends;
            // dropping the last one deletes the manifest file.
            report.steps.push_back(RemoveRecorded(manifest.Records().back()));
            manifest.RemoveLast();
        }
    } catch (const std::exception& failure) {
        report.error = failure.what();
    }
    return report;
}

const char* OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Installed:
            return "installed";
        case Outcome::UpToDate:
            return "up to date";
        case Outcome::Removed:
            return "removed";
        case Outcome::Kept:
            return "kept";
        case Outcome::Missing:
            break;
    }
    return "missing";
}

}  // namespace tovex::installer
