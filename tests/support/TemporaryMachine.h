// A Windows machine of a test's own: a fresh folder that holds the machine's root (registry,
// drives, profile folders), its runtime folder (named objects, window records, device sockets)
// and a scratch folder, made for the test and removed after it. The root and runtime folders
// are set for this process and, through TOVEX_ROOT and TOVEX_RUNTIME_DIR, for the programs it
// starts. Message boxes, held keys and the clock's speed start and end at their defaults, and
// environment variables set through the machine get their old values back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tovex::test {

class TemporaryMachine {
public:
    TemporaryMachine();
    ~TemporaryMachine();
    TemporaryMachine(const TemporaryMachine&) = delete;
    TemporaryMachine& operator=(const TemporaryMachine&) = delete;

    // The test's own folder, everything below included.
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path RootFolder() const { return folder_ / "root"; }
    std::filesystem::path RuntimeFolder() const { return folder_ / "runtime"; }
    // Empty at first, outside the machine's drives: for files the test writes and reads itself.
    std::filesystem::path Scratch() const { return folder_ / "scratch"; }

    // The host folder of a Windows folder of the machine ("C:\Windows"), created.
    static std::filesystem::path MachineFolder(const std::string& windowsFolder);

    // Sets a variable of this process, and so of the programs it starts, until the machine goes.
    void SetEnvironment(const std::string& name, const std::string& value);

    // A program started on the machine that still runs as it goes is ended then (it would
    // write into the folder being removed); with this, its test fails too.
    void RequireProgramsEnded() { requireProgramsEnded_ = true; }

private:
    std::filesystem::path folder_;
    bool requireProgramsEnded_ = false;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

// A test on a machine of its own, made in SetUp (a fixture that adds to SetUp calls this
// version first). The machine goes with the fixture, after everything the fixture holds, so that
// what a test's objects do as they end still lands on its own machine.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;

    TemporaryMachine& Machine() { return *machine_; }
    const std::filesystem::path& Folder() const { return machine_->Folder(); }
    std::filesystem::path RootFolder() const { return machine_->RootFolder(); }
    std::filesystem::path RuntimeFolder() const { return machine_->RuntimeFolder(); }
    std::filesystem::path Scratch() const { return machine_->Scratch(); }
    static std::filesystem::path MachineFolder(const std::string& windowsFolder) {
        return TemporaryMachine::MachineFolder(windowsFolder);
    }
    void SetEnvironment(const std::string& name, const std::string& value) {
        machine_->SetEnvironment(name, value);
    }

private:
    std::optional<TemporaryMachine> machine_;
};

}  // namespace tovex::test
