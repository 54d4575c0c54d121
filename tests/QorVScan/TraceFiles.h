// Reading the virtual scanner's files on the test's machine through the Win32 calls: the
// temporary folder, a whole file, and the lines of a trace file without their prefixes.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace qorvs_test {

inline std::string TempFolder() {
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// The file's bytes; empty when it cannot be opened.
inline std::string ReadMachineFile(const std::string& windowsPath) {
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string contents;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        contents.append(chunk, read);
    CloseHandle(file);
    return contents;
}

inline bool MachineFileExists(const std::string& windowsPath) {
    return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's lines (CR LF ended), each whole.
inline std::vector<std::string> MachineFileLines(const std::string& windowsPath) {
    const std::string contents = ReadMachineFile(windowsPath);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = contents.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(contents.substr(start, end - start));
    return lines;
}

// The text after a line's prefix ("...]  ").
inline std::string LineText(const std::string& line) {
    const std::size_t bracket = line.find("]  ");
    return bracket == std::string::npos ? line : line.substr(bracket + 3);
}

}  // namespace qorvs_test
