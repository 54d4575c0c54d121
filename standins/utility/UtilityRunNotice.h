// What the scanner utility stand-in leaves behind when it has run: one line with the program
// name it was started under, appended to "utility-runs.txt" in the machine's temporary folder,
// and a signal of the named event below, which a test creates to wait for the run.
#pragma once

#include <string>

#include "windows.h"

inline constexpr const char* kUtilityRunsFile = "utility-runs.txt";

// The event's name for the machine whose temporary folder is `temporaryFolder`.
inline std::string UtilityRanEventName(const std::string& temporaryFolder) {
    std::string name = "TovexUtilityRan-" + temporaryFolder;
    for (char& character : name) {
        if (character == '\\' || character == ':' || character == '/') {
            character = '_';
        }
    }
    return name;
}
