// The environment as Windows code reads it. The variables that name the machine's folders
// answer with its Windows paths: the host's own (TMP=/tmp, HOME) would mean nothing to code
// that builds Windows paths from them.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "text/AnsiCodePage.h"
#include "text/AnsiBuffer.h"
#include "paths/StandardFolders.h"
#include "errhandlingapi.h"
#include "winbase.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

// The value is a function rather than a string, so a folder is looked up when a caller asks and
// not while static objects are being initialized.
struct MachineVariable {
    const char* name;
    std::string (*value)();
};

std::string FolderText(const WindowsPathName& folder) {
    StandardFolders::EnsureCreated();
    return folder.Text();
}

// The count must equal the number of rows: a larger one would compile and leave trailing entries
// with a null name and a null function, which VariableValue would then use.
const std::array<MachineVariable, 13> kMachineVariables = {{
    {"TEMP", [] { return FolderText(StandardFolders::Temp()); }},
    {"TMP", [] { return FolderText(StandardFolders::Temp()); }},
    {"USERPROFILE", [] { return FolderText(StandardFolders::Profile()); }},
    {"APPDATA", [] { return FolderText(StandardFolders::AppData()); }},
    {"LOCALAPPDATA", [] { return FolderText(StandardFolders::LocalAppData()); }},
    {"ProgramData", [] { return FolderText(StandardFolders::ProgramData()); }},
    {"ALLUSERSPROFILE", [] { return FolderText(StandardFolders::ProgramData()); }},
    {"windir", [] { return FolderText(StandardFolders::Windows()); }},
    {"SystemRoot", [] { return FolderText(StandardFolders::Windows()); }},
    {"SystemDrive", [] { return std::string("C:"); }},
    {"ProgramFiles", [] { return FolderText(StandardFolders::ProgramFiles()); }},
    {"CommonProgramFiles", [] { return FolderText(StandardFolders::CommonFiles()); }},
    {"USERNAME", [] { return StandardFolders::UserName(); }},
}};

// Windows variable names ignore case; the host's do not, so an exact match wins.
std::optional<std::string> HostVariable(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise.
    const std::string exact(name);
    if (const char* value = std::getenv(exact.c_str()))
        return AnsiCodePage::FromUtf8(value);
    // Reached only when the exact spelling is not set: asking for PATH finds a host's Path here.
    // The first match wins.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Split at the first '=', so A=b=c gives the value b=c; an entry without one is skipped.
        const size_t equals = text.find('=');
        if (equals != std::string_view::npos &&
            AnsiCodePage::EqualIgnoringCase(text.substr(0, equals), name))
            return AnsiCodePage::FromUtf8(text.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<std::string> VariableValue(std::string_view name) {
    // The table comes first, so a host variable whose name matches a row in any case is never
    // reached.
    for (const MachineVariable& variable : kMachineVariables) {
        if (AnsiCodePage::EqualIgnoringCase(variable.name, name))
            return variable.value();
    }
    return HostVariable(name);
}

}  // namespace

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) try {
    // An empty name is turned away here, since it would match an entry that begins with '='.
    const auto value =
        lpName != nullptr && lpName[0] != '\0' ? VariableValue(lpName) : std::nullopt;
    // Only an unset variable fails here; one set to an empty string goes on to the copy.
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return AnsiBuffer::CopyOrRequiredSize(*value, lpBuffer, nSize);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<DWORD>(0), ERROR_NOT_ENOUGH_MEMORY)
