// The machine's standard folders.
#include "paths/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "text/AnsiCodePage.h"
#include "paths/DriveMapping.h"
#include "tovex/root.h"

namespace tovex::platform {
namespace {

// Names the standard folders on drive C and creates them on the host. The path functions build on
// one another, from Windows, Profile and ProgramFiles down, and the profile takes its name from
// UserName, which is worked out once per process. EnsureCreated maps the paths through
// DriveMapping and remembers the root it last prepared, so repeated calls for that root return
// early.
WindowsPathName OnDriveC(std::vector<std::string> components) {
    return WindowsPathName('c', std::move(components));
}

std::string LoginName() {
    std::vector<char> buffer(4096);
    // getpwuid_r puts its strings in the caller's buffer. The return makes a std::string of the
    // name before that buffer goes away.
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives success with a null result, so both are checked before the
    // environment is tried.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return "User";
}

// A login name as a Windows folder name: characters Windows forbids become '_'.
std::string AsFolderName(const std::string& login) {
    std::string name = AnsiCodePage::FromUtf8(login);
    for (char& c : name) {
        // Testing each character as a name of its own also rejects dots and spaces, since a name
        // of only those is invalid: "anna.b" becomes "anna_b".
        if (!WindowsPathName::IsValidName(std::string_view(&c, 1)))
            c = '_';
    }
    // After the replacement only an empty name or one over 255 characters can still fail.
    return WindowsPathName::IsValidName(name) ? name : "User";
}

}  // namespace

void StandardFolders::EnsureCreated() {
    // Allocated and never freed, so that calls made while static objects are being destroyed still
    // find a live mutex and path.
    static std::mutex* lock = new std::mutex;
    static auto* preparedRoot = new std::filesystem::path;
    const std::filesystem::path root = RootFolder();
    // Held while the folders are made, so a second thread returns only after the first has
    // finished.
    std::lock_guard guard(*lock);
    // Only the last root is kept. Going from one root to another and back runs the loop again,
    // which leaves existing folders as they are.
    if (*preparedRoot == root)
        return;
    for (const WindowsPathName& folder :
         {Windows(), System(), AppData(), LocalAppData(), Temp(), Documents(), ProgramData(),
          ProgramFiles(), CommonFiles()}) {
        std::error_code error;
        // Creates missing parents as well, so the order of the list does not matter. With the
        // error_code form, a folder that cannot be made does not keep the others from being tried.
        std::filesystem::create_directories(DriveMapping::ToHost(folder), error);
    }
    *preparedRoot = root;
}

std::string StandardFolders::UserName() {
    // Later changes to USER or LOGNAME have no effect, which keeps the profile path the same for
    // the whole run.
    static const std::string* name = new std::string(AsFolderName(LoginName()));
    return *name;
}

WindowsPathName StandardFolders::Windows() {
    return OnDriveC({"Windows"});
}

WindowsPathName StandardFolders::System() {
    return Windows().Child("System32");
}

WindowsPathName StandardFolders::Profile() {
    return OnDriveC({"Users", UserName()});
}

WindowsPathName StandardFolders::AppData() {
    return Profile().Child("AppData").Child("Roaming");
}

WindowsPathName StandardFolders::LocalAppData() {
    return Profile().Child("AppData").Child("Local");
}

WindowsPathName StandardFolders::Temp() {
    return LocalAppData().Child("Temp");
}

WindowsPathName StandardFolders::Documents() {
    return Profile().Child("Documents");
}

WindowsPathName StandardFolders::ProgramData() {
    return OnDriveC({"ProgramData"});
}

WindowsPathName StandardFolders::ProgramFiles() {
    return OnDriveC({"Program Files"});
}

WindowsPathName StandardFolders::CommonFiles() {
    return ProgramFiles().Child("Common Files");
}

}  // namespace tovex::platform
