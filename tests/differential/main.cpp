// win32cases: runs the Win32 comparison's cases and prints one line per case, "name: answer".
// With arguments, runs only the cases whose names start with one of them; an argument that starts
// with "-" leaves out the cases whose names start with the rest of it.
#include <cstdio>
#include <cstring>
#include <exception>

#include "Win32Cases.h"

std::string CaseFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH ? std::string(folder) : std::string(".\\");
}

int main(int argc, char** argv) {
    std::vector<Win32Case> cases;
    for (auto family :
         {RegistryCases, ProfileCases, KernelObjectCases, ThreadCases, FileCases, WindowCases,
          PaintCases, TextCases, ModuleCases, DialogCases, ControlCases, SheetCases}) {
        for (const Win32Case& c : family())
            cases.push_back(c);
    }
    for (const Win32Case& c : cases) {
        bool named = false;
        bool wanted = false;
        bool left = false;
        for (int i = 1; i < argc; ++i) {
            const bool except = argv[i][0] == '-';
            const char* prefix = except ? argv[i] + 1 : argv[i];
            const bool match = std::strncmp(c.name, prefix, std::strlen(prefix)) == 0;
            named = named || !except;
            wanted = wanted || (!except && match);
            left = left || (except && match);
        }
        wanted = (wanted || !named) && !left;
        if (!wanted)
            continue;
        std::string answer;
        try {
            answer = c.run();
        } catch (const std::exception& error) {
            answer = std::string("exception ") + error.what();
        }
        std::printf("%s: %s\n", c.name, answer.c_str());
        std::fflush(stdout);
    }
    return 0;
}
