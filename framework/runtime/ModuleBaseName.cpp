// Finding the driver library's own file name and cutting it to its base name.
#include "runtime/ModuleBaseName.h"

#include <algorithm>
#include <cstring>

#include "IsisDefinitions.h"
#include "runtime/KitText.h"

// Cuts a path to the part between its last separator and the next dot; SDKGetModuleBaseName feeds
// it the path of the module that holds this code. Dots in folder names do not matter, since the
// separator is settled first: "C:\a.b\Kit.x.dll" gives "Kit".
void SDKBaseNameOfPath(const char* path, char* buffer, DWORD size) {
    const char* start = path;
    for (const char* place = path; *place != '\0'; ++place) {
        if (*place == '\\' || *place == ':' || *place == '/') {
            start = place + 1;
        }
    }
    const size_t length = std::strcspn(start, ".");
    char name[MAX_PATH + 1] = {};
    // At most MAX_PATH characters go into a zeroed array one longer, so the name stays terminated.
    std::memcpy(name, start, std::min<size_t>(length, MAX_PATH));
    SDKStrCopyN(buffer, name, size);
}

void SDKGetModuleBaseName(char* buffer, DWORD size) {
    HMODULE module = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    char path[MAX_PATH + 1] = {};
    // The address of a function in this library finds the library itself, not the program that
    // loaded it. The reference count is left alone, so no FreeLibrary is owed.
    if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&SDKGetModuleBaseName), &module) ||
        GetModuleFileNameA(module, path, MAX_PATH) == 0) {
        throw PIX_ERR_SOFTWARE;
    }
    SDKBaseNameOfPath(path, buffer, size);
}
