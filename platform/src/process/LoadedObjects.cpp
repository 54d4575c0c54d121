// Loaded objects, from the dynamic loader's own records.
#include "process/LoadedObjects.h"

#include <dlfcn.h>

#include "files/FileSearch.h"
#include "process/PathBridge.h"

namespace tovex::platform {
namespace {

// An address inside each object, collected while the loader's list is locked; the objects
// are looked up only after, since dladdr takes another lock of the loader.
int CollectAddress(dl_phdr_info* info, size_t /*size*/, void* data) {
    auto* addresses = static_cast<std::vector<const void*>*>(data);
    for (int index = 0; index < info->dlpi_phnum; ++index) {
        if (info->dlpi_phdr[index].p_type == PT_LOAD) {
            addresses->push_back(
                reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[index].p_vaddr));
            break;
        }
    }
    return 0;
}

std::optional<LoadedObject> Describe(const Dl_info& info, link_map* map) {
    if (map == nullptr || info.dli_fbase == nullptr)
        return std::nullopt;
    LoadedObject object;
    object.base = info.dli_fbase;
    object.map = map;
    const std::string name = map->l_name != nullptr ? map->l_name : "";
    // The program's record has no name; virtual objects (the kernel's vDSO) have no file.
    if (name.empty()) {
        object.isProgram = true;
        object.file = ProgramFile();
    } else if (name.front() == '/') {
        object.file = name;
    } else {
        std::error_code error;
        object.file = std::filesystem::absolute(name, error);
        if (error || !std::filesystem::exists(object.file, error))
            return std::nullopt;
    }
    return object;
}

}  // namespace

std::optional<LoadedObject> ObjectHolding(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return std::nullopt;
    return Describe(info, map);
}

std::optional<LoadedObject> ObjectAtBase(const void* base) {
    auto object = ObjectHolding(base);
    if (!object || object->base != base)
        return std::nullopt;
    return object;
}

std::optional<LoadedObject> ObjectOfHandle(void* handle) {
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return std::nullopt;
    // The dynamic section lies inside the object, whatever its load address.
    return ObjectHolding(map->l_ld);
}

std::vector<LoadedObject> LoadedObjects() {
    std::vector<const void*> addresses;
    dl_iterate_phdr(CollectAddress, &addresses);
    std::vector<LoadedObject> objects;
    for (const void* address : addresses) {
        if (auto object = ObjectHolding(address))
            objects.push_back(std::move(*object));
    }
    return objects;
}

std::string WindowsModuleName(const LoadedObject& object) {
    std::string name = object.file.filename().string();
    if (object.isProgram && name.find('.') == std::string::npos)
        name += ".exe";
    return name;
}

std::string WindowsModulePath(const LoadedObject& object) {
    std::string path = MapToWindowsPath(object.file);
    if (object.isProgram && object.file.filename().string().find('.') == std::string::npos)
        path += ".exe";
    return path;
}

}  // namespace tovex::platform
