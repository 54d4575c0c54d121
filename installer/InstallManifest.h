// The record of what the install step added to a machine: each folder, file, registry key and
// registry value it made, in the order it made them. It lies in the machine's root folder,
// beside the registry and the drives, and is written again after every addition, so that a run
// that stops half-way still knows what it added. Uninstalling removes what it lists, newest
// first, and nothing else.
//
// The file is text, one record a line, fields separated by tabs:
//
//   tovexinstall-manifest 1
//   folder<TAB>C:\Program Files\Varkon Electronics
//   file<TAB>C:\Program Files\Varkon Electronics\Tovex\Tovex.pxn
//   key<TAB>HKEY_LOCAL_MACHINE<TAB>SOFTWARE\Varkon Electronics Inc.
//   value<TAB>HKEY_LOCAL_MACHINE<TAB>SOFTWARE\Varkon Electronics Inc.<TAB>
//
// (a value's last field is its name, empty for the key's default value).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovex::installer {

enum class RecordKind { Folder, File, Key, Value };

struct InstallRecord {
    RecordKind kind = RecordKind::File;
    std::string root;  // keys and values: the root key's name
    std::string path;  // a Windows path, or a key path below the root key
    std::string valueName;

    friend bool operator==(const InstallRecord&, const InstallRecord&) = default;
};

class InstallManifest {
public:
    // The manifest of the current machine root.
    static std::filesystem::path Location();
    // The machine's manifest; an empty one when there is none. InstallError when it cannot be
    // read or holds a line it does not understand (then nothing may be removed by guesswork).
    static InstallManifest Load();

    const std::vector<InstallRecord>& Records() const { return m_records; }
    // Whether it lists the record; Windows paths and key paths compare without case.
    bool Holds(const InstallRecord& record) const;

    // Each change is saved at once; InstallError when the file cannot be written. The file is
    // removed when no record is left.
    void Add(const InstallRecord& record);
    void RemoveLast();

private:
    void Save() const;

    std::vector<InstallRecord> m_records;
};

}  // namespace tovex::installer
