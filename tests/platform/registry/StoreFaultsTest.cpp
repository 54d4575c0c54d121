// The registry and the profiles under faults: a writer killed (SIGKILL) at any moment of its
// writes, most of which it spends holding the store's lock, leaves a store that loads whole,
// keeps every change it had confirmed and takes the next writer at once; a save the disk cannot
// take (the file size limit stands for a full disk) is reported as a failure, changes nothing in
// memory and leaves the old file byte for byte, with no temporary file beside it; a temporary
// file a killed writer left does not stop a later writer that happens to get the same id.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "errhandlingapi.h"
#include "profileapi.h"
#include "registry/StoreTestSupport.h"
#include "support/TemporaryMachine.h"
#include "winerror.h"
#include "winreg.h"

namespace {

// One store as the test uses it: named values written and read back, and its file.
struct Store {
    const char* name;
    std::function<bool(const std::string& name, const std::string& value)> write;
    std::function<std::optional<std::string>(const std::string& name)> read;
    std::function<std::filesystem::path()> file;
};

bool RegistryWrite(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Faults", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG status =
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    // The registry answers with its result, not through the last error.
    SetLastError(static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
}

std::optional<std::string> RegistryRead(const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Faults", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[8192];
    DWORD size = sizeof buffer;
    const LONG status = RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size == 0)
        return std::nullopt;
    return std::string(buffer, size - 1);
}

constexpr char kProfile[] = "C:\\faults.ini";

bool ProfileWrite(const std::string& name, const std::string& value) {
    return WritePrivateProfileStringA("Faults", name.c_str(), value.c_str(), kProfile) != FALSE;
}

std::optional<std::string> ProfileRead(const std::string& name) {
    char buffer[8192];
    GetPrivateProfileStringA("Faults", name.c_str(), "\x01", buffer, sizeof buffer, kProfile);
    if (std::string(buffer) == "\x01")
        return std::nullopt;
    return std::string(buffer);
}

class StoreFaultsTest : public tovex::test::MachineTest {
protected:
    std::vector<Store> Stores() const {
        const auto root = RootFolder();
        return {
            {"registry", RegistryWrite, RegistryRead,
             [root] { return root / "registry" / "HKEY_LOCAL_MACHINE.reg"; }},
            {"profile", ProfileWrite, ProfileRead,
             [] { return MachineFolder("C:\\") / "faults.ini"; }},
        };
    }

    // The names in the store file's folder that are not the store file.
    static std::set<std::string> OthersBeside(const std::filesystem::path& file) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path() != file)
                names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// The child writes values v0, v1, ... one after another and tells the parent each index it
// has written; the parent kills it after a number of them and reads what is left to read.
std::vector<std::uint32_t> KillAWriter(const Store& store, std::uint32_t first, int writesFirst) {
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        for (std::uint32_t index = first;; ++index) {
            if (!store.write("v" + std::to_string(index), std::to_string(index)))
                _exit(1);
            if (write(channel[1], &index, sizeof index) != sizeof index)
                _exit(1);
        }
    }
    close(channel[1]);
    std::vector<std::uint32_t> confirmed;
    std::uint32_t index = 0;
    while (static_cast<int>(confirmed.size()) < writesFirst &&
           read(channel[0], &index, sizeof index) == sizeof index)
        confirmed.push_back(index);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // What it confirmed before it died.
    while (read(channel[0], &index, sizeof index) == sizeof index)
        confirmed.push_back(index);
    close(channel[0]);
    return confirmed;
}

TEST_F(StoreFaultsTest, AWriterKilledWhileItWritesLosesNothingItConfirmed) {
    for (const Store& store : Stores()) {
        SCOPED_TRACE(store.name);
        ASSERT_TRUE(store.write("before", "kept"));
        std::vector<std::uint32_t> confirmed;
        // A few kills, each at another moment of the writer's work.
        for (std::uint32_t round = 0; round < 3; ++round) {
            const auto more = KillAWriter(store, round * 1000, 5 + 7 * static_cast<int>(round));
            ASSERT_FALSE(more.empty());
            confirmed.insert(confirmed.end(), more.begin(), more.end());
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(store.read("before"), "kept");
        for (const std::uint32_t index : confirmed)
            EXPECT_EQ(store.read("v" + std::to_string(index)), std::to_string(index)) << index;
        // The lock was given back with the writer: the next write goes through at once.
        EXPECT_TRUE(store.write("after", "written"));
        EXPECT_EQ(store.read("after"), "written");
        // The store loaded without damage: nothing was reported or set aside.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        for (const std::string& name : OthersBeside(store.file()))
            EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
    }
}

TEST_F(StoreFaultsTest, ASaveTheDiskCannotTakeIsReportedAndKeepsTheOldFile) {
    for (const Store& store : Stores()) {
        SCOPED_TRACE(store.name);
        ASSERT_TRUE(store.write("before", "kept"));
        const std::string old = ReadWholeFile(store.file());
        ASSERT_FALSE(old.empty());
        const std::set<std::string> others = OthersBeside(store.file());

        // In a child, whose file size limit lets no file grow beyond the store's size now.
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{old.size(), old.size()};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(10);
            SetLastError(0);
            if (store.write("grown", std::string(4000, 'x')))
                _exit(11);  // reported as saved
            if (GetLastError() == 0)
                _exit(12);  // failed without an error
            if (store.read("grown").has_value())
                _exit(13);  // kept in memory although not saved
            if (store.read("before") != "kept")
                _exit(14);
            _exit(0);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadWholeFile(store.file()), old);
        EXPECT_EQ(OthersBeside(store.file()), others) << "a temporary file was left";
        EXPECT_EQ(store.read("grown"), std::nullopt);
        EXPECT_EQ(store.read("before"), "kept");
    }
}

// The name of the first file made in the folder `watch` watches, or empty.
std::string FirstMade(int watch) {
    alignas(inotify_event) char events[4096];
    const ssize_t length = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_CREATE) != 0 && event->len > 0)
            return event->name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return {};
}

// A writer names its temporary file by its process id and a count of its own, so a process
// killed while it wrote leaves a file that a later process with the same id would name again.
// That later process still saves: the file left behind is of no use to anyone.
TEST_F(StoreFaultsTest, AFileLeftByAKilledWriterWithTheSameIdDoesNotStopASave) {
    for (const Store& store : Stores()) {
        SCOPED_TRACE(store.name);
        ASSERT_TRUE(store.write("before", "kept"));
        const pid_t child = fork();
        if (child == 0) {
            // The child learns its next temporary name from its first save, then finds a file
            // of that name in place, as a killed process of the same id would have left it.
            const int watch = inotify_init1(IN_CLOEXEC);
            if (watch < 0 ||
                inotify_add_watch(watch, store.file().parent_path().c_str(), IN_CREATE) < 0)
                _exit(10);
            if (!store.write("first", "1"))
                _exit(11);
            const std::string made = FirstMade(watch);
            const auto counted = made.rfind('-');
            if (made.find(".tmp-" + std::to_string(getpid()) + "-") == std::string::npos ||
                counted == std::string::npos)
                _exit(12);
            const unsigned next = static_cast<unsigned>(std::stoul(made.substr(counted + 1))) + 1;
            std::ofstream(store.file().parent_path() /
                          (made.substr(0, counted + 1) + std::to_string(next)))
                << "left by a killed writer";
            _exit(store.write("second", "2") ? 0 : 13);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(store.read("second"), "2");
        EXPECT_EQ(store.read("before"), "kept");
    }
}

}  // namespace
