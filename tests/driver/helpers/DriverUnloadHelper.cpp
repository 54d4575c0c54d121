// The program of the driver library's unload tests: it shares the test's machine (root and
// runtime folders come through the environment), loads Tovex.pxn, opens and starts a driver on
// it and unloads the library without ending the driver, then returns from main.
//
//   driver_unload_helper loader   LoadLibraryA and FreeLibrary (the library's DllMain runs)
//   driver_unload_helper dlopen   dlopen and dlclose of the same file (no DllMain)
//
// It prints "started", then "unloaded; QorVSTarsin.dll loaded" or "... gone" (whether the
// virtual scanner is still loaded in the process). Exit status: 0 done, 2 the library or the
// driver could not be reached.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "IsisDefinitions.h"
#include "IsisHandleBlock.h"
#include "windows.h"

namespace {

void Say(const std::string& line) {
    std::puts(line.c_str());
    std::fflush(stdout);
}

std::filesystem::path ProgramFolder() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0
               ? std::filesystem::path(std::string(path, static_cast<size_t>(length))).parent_path()
               : std::filesystem::path();
}

bool OpenAndStart(PIXMSGFUNC zirAdar) {
    IsisModuleLink opener = {};
    if (zirAdar(nullptr, PIX_DRV_NDRIVER, 0, reinterpret_cast<LONG_PTR>(&opener)) < 0 ||
        opener.moduleHandle == nullptr)
        return false;
    const LONG started = zirAdar(opener.moduleHandle, PIX_DRV_SDRIVER, 0, 0);
    Say(started == 0 ? "started" : "start failed " + std::to_string(started));
    return started == 0;
}

void SayWhetherTheVirtualScannerStays() {
    Say(std::string("unloaded; QorVSTarsin.dll ") +
        (GetModuleHandleA("QorVSTarsin.dll") != nullptr ? "loaded" : "gone"));
}

int ThroughTheLoader() {
    HMODULE library = LoadLibraryA("Tovex.pxn");
    if (library == nullptr)
        return 2;
    const auto zirAdar = reinterpret_cast<PIXMSGFUNC>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "ZirAdar")));
    if (zirAdar == nullptr || !OpenAndStart(zirAdar))
        return 2;
    FreeLibrary(library);
    SayWhetherTheVirtualScannerStays();
    return 0;
}

int ThroughDlopen() {
    const std::string file = (ProgramFolder() / "Tovex.pxn").string();
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return 2;
    PIXMSGFUNC zirAdar = nullptr;
    void* symbol = dlsym(library, "ZirAdar");
    std::memcpy(&zirAdar, &symbol, sizeof zirAdar);
    if (zirAdar == nullptr || !OpenAndStart(zirAdar))
        return 2;
    dlclose(library);
    SayWhetherTheVirtualScannerStays();
    return 0;
}

}  // namespace

// The driver is left open on purpose: what its object holds stays behind when its library goes,
// which the leak check would report at the end.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "loader") == 0)
        return ThroughTheLoader();
    if (std::strcmp(argv[1], "dlopen") == 0)
        return ThroughDlopen();
    return 2;
}
