// What the dynamic loader has mapped into this process, seen as Windows modules: each object
// is known by its base address (its HMODULE) and has a Windows file name and path.
#pragma once

#include <link.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovex::platform {

struct LoadedObject {
    void* base = nullptr;        // the module handle
    link_map* map = nullptr;     // the loader's record of it
    std::filesystem::path file;  // its host file
    bool isProgram = false;      // the running program rather than a library
};

// Every program and library file mapped now (the loader's virtual objects left out).
std::vector<LoadedObject> LoadedObjects();

// The object whose base is exactly `base`.
std::optional<LoadedObject> ObjectAtBase(const void* base);
// The object that holds `address`.
std::optional<LoadedObject> ObjectHolding(const void* address);
// The object a dlopen handle stands for.
std::optional<LoadedObject> ObjectOfHandle(void* handle);

// The object's name as Windows reports it: a library's file name as it is; a program's with
// ".exe" added when it has no extension, so that the name leads back to the program through
// CreateProcessA.
std::string WindowsModuleName(const LoadedObject& object);
// The object's full Windows path, named that way.
std::string WindowsModulePath(const LoadedObject& object);

}  // namespace tovex::platform
