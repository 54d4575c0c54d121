// The folders every Windows machine has (the Windows folder, the user's profile with its
// application data and temporary folders, the program folders). They are created under the
// machine root the first time anything looks at the machine's files, so code that writes to
// "C:\Windows\setscan.ini" finds the folder there as it would on Windows.
#pragma once

#include <string>

#include "paths/WindowsPathName.h"

namespace tovex::platform {

class StandardFolders {
public:
    // Creates the folders under the current machine root once per root.
    static void EnsureCreated();

    // The login name of the user, as the profile folder's name.
    static std::string UserName();

    static WindowsPathName Windows();       // C:\Windows
    static WindowsPathName System();        // C:\Windows\System32
    static WindowsPathName Profile();       // C:\Users\<user>
    static WindowsPathName AppData();       // <profile>\AppData\Roaming
    static WindowsPathName LocalAppData();  // <profile>\AppData\Local
    static WindowsPathName Temp();          // <profile>\AppData\Local\Temp
    static WindowsPathName Documents();     // <profile>\Documents
    static WindowsPathName ProgramData();   // C:\ProgramData
    static WindowsPathName ProgramFiles();  // C:\Program Files
    static WindowsPathName CommonFiles();   // C:\Program Files\Common Files
};

}  // namespace tovex::platform
