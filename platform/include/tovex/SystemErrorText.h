// SystemErrorText: the system's message for a Windows error code, as a program prints it in a
// one-line error: FormatMessageA's text without its line end, each "%1" filled with `insert`
// (the file or library the message is about), or empty where the system has no text for the
// code. It uses only FormatMessageA, so it builds against Windows' own headers too.
#pragma once

#include "windows.h"

#include <string>

namespace tovex::base {

inline std::string SystemErrorText(DWORD error, const std::string& insert = std::string()) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, sizeof text, nullptr);
    std::string result = text;
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    for (auto at = result.find("%1"); at != std::string::npos;
         at = result.find("%1", at + insert.size()))
        result.replace(at, 2, insert);
    return result;
}

}  // namespace tovex::base
