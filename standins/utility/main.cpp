// Our stand-in of the maker's scanner utility program ("utility.exe"), which the driver's About
// box starts. It records that it ran, and under which program name, and ends (see
// UtilityRunNotice.h).
#include <fstream>
#include <string>

#include "UtilityRunNotice.h"
#include "tovex/paths.h"

int main(int argc, char** argv) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) {
        return 1;
    }
    const auto file = tovex::platform::HostPath(std::string(folder) + kUtilityRunsFile);
    if (!file) {
        return 1;
    }
    {
        std::ofstream runs(*file, std::ios::app);
        runs << (argc > 0 ? argv[0] : "") << '\n';
        if (!runs) {
            return 1;
        }
    }
    HANDLE ran = OpenEventA(EVENT_MODIFY_STATE, FALSE, UtilityRanEventName(folder).c_str());
    if (ran != nullptr) {
        SetEvent(ran);
        CloseHandle(ran);
    }
    return 0;
}
