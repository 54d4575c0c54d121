// The cases of the Win32 comparison: each calls Windows functions only (no addition of the
// stand-in) and answers with a line of text: results, last errors and what came back. The same
// program built against the stand-in and against Windows' own headers must give the same lines,
// except where Wine itself departs from Windows (docs/platform/wine-departures.md).
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

struct Win32Case {
    const char* name;  // family.case, as the comparison and the departures list name it
    std::string (*run)();
};

std::vector<Win32Case> RegistryCases();
std::vector<Win32Case> ProfileCases();
std::vector<Win32Case> KernelObjectCases();
std::vector<Win32Case> ThreadCases();
std::vector<Win32Case> FileCases();
std::vector<Win32Case> WindowCases();
std::vector<Win32Case> PaintCases();
std::vector<Win32Case> TextCases();
std::vector<Win32Case> ModuleCases();
std::vector<Win32Case> DialogCases();
std::vector<Win32Case> ControlCases();
std::vector<Win32Case> SheetCases();

// "name=value" pairs joined by spaces: Answer("result", 0, "error", 234).
inline void AppendAnswer(std::string&) {}
template <class Value, class... Rest>
void AppendAnswer(std::string& text, const char* name, const Value& value, const Rest&... rest) {
    if (!text.empty())
        text += ' ';
    text += name;
    text += '=';
    if constexpr (std::is_convertible_v<Value, std::string>)
        text += std::string(value);
    else
        text += std::to_string(value);
    AppendAnswer(text, rest...);
}
template <class... Pairs>
std::string Answer(const Pairs&... pairs) {
    std::string text;
    AppendAnswer(text, pairs...);
    return text;
}

// The folder for the cases' files, with a trailing backslash: the temporary folder.
std::string CaseFolder();
