// Loading and freeing the wrapper's library bindings.
#include "CQorDll.h"

#include "files/LoadSharedLibrary.h"

namespace lldwrapper {

// Call this straight after the failing call, before another one changes the last error. A last
// error of 0 would read as success, so it becomes ERROR_GEN_FAILURE (31), returned as 0x8007001F.
WrapperResult LastErrorResult() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)
                                  : HRESULT_FROM_WIN32(error);
}

CQorDll::~CQorDll() {
    if (module_ != nullptr)
        FreeLibrary(module_);
}

WrapperResult CQorDll::LoadLibraryAndEntries() {
    if (module_ == nullptr) {
        module_ = LoadLibraryA(GetPath().c_str());
        if (module_ == nullptr)
            return LastErrorResult();
    }
    // A failed Load leaves module_ set, so a later call skips the loading and only resolves the
    // entries again.
    return Load();
}

CQorDll2::~CQorDll2() {
    Unload();
}

void CQorDll2::Unload() {
    if (module_ != nullptr)
        FreeLibrary(module_);
    // Without this, the destructor would free the module a second time after an explicit Unload.
    module_ = nullptr;
}

WrapperResult CQorDll2::LoadLibraryAndEntries() {
    if (module_ == nullptr) {
        module_ = LoadSharedLibrary(GetPath().c_str(), nullptr, 0);
        if (module_ == nullptr)
            return LastErrorResult();
    }
    const WrapperResult result = Load();
    if (result != 0)
        Unload();
    return result;
}

}  // namespace lldwrapper
