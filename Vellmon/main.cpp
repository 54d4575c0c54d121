// The program's thin entry: `main` here, `WinMain` on Windows. Both hand the first argument, the
// program's folder and its base name to the application object (app/CVellmonApp.h).
#include <cstdlib>
#include <string>

#include "app/CVellmonApp.h"
#include "windows.h"

namespace {

int RunWith(const char* firstArgument) {
    vellmon::VellmonStart start;
    if (firstArgument != nullptr)
        start.firstArgument = firstArgument;
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return 1;
    const std::string program(path, length);
    const auto separator = program.find_last_of('\\');
    start.programFolder =
        separator == std::string::npos ? std::string() : program.substr(0, separator);
    std::string name = separator == std::string::npos ? program : program.substr(separator + 1);
    const auto dot = name.find_last_of('.');
    start.programBaseName = dot == std::string::npos ? name : name.substr(0, dot);
    start.instance = GetModuleHandleA(nullptr);
    return vellmon::RunVellmon(start);
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        return RunWith(__argc > 1 ? __argv[1] : nullptr);
    } catch (...) {
        return 1;
    }
}
#else
int main(int argc, char** argv) {
    try {
        return RunWith(argc > 1 ? argv[1] : nullptr);
    } catch (...) {
        return 1;
    }
}
#endif
