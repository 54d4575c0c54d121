// The bindings of libraries the wrapper loads: CQorDll for a library loaded by its full path
// (the real low-level driver beside the wrapper), CQorDll2 for one of the maker's libraries
// found through the shared-folder loader (the logging library). Each holds the module and
// frees it when it goes; a derived binding names the library (GetPath) and resolves its
// entries (Load).
#pragma once

#include <string>

#include "windows.h"

namespace lldwrapper {

// The form the wrapper reports errors in: 0, or a system error as 0x8007xxxx.
using WrapperResult = HRESULT;

class CQorDll {
public:
    CQorDll() = default;
    virtual ~CQorDll();
    CQorDll(const CQorDll&) = delete;
    CQorDll& operator=(const CQorDll&) = delete;

    // Resolves the entries; 0 or the error of the first required entry missing.
    virtual WrapperResult Load() = 0;
    virtual std::string GetPath() = 0;

    // Unless loaded already: loads the library by GetPath, then Load.
    WrapperResult LoadLibraryAndEntries();
    bool IsLoaded() const { return module_ != nullptr; }

protected:
    HMODULE module_ = nullptr;
};

class CQorDll2 {
public:
    CQorDll2() = default;
    virtual ~CQorDll2();
    CQorDll2(const CQorDll2&) = delete;
    CQorDll2& operator=(const CQorDll2&) = delete;

    virtual WrapperResult Load() = 0;
    virtual std::string GetPath() = 0;

    // Unless loaded already: the shared-folder loader with GetPath, then Load. A library whose
    // entries are incomplete is freed again.
    WrapperResult LoadLibraryAndEntries();
    bool IsLoaded() const { return module_ != nullptr; }
    void Unload();

protected:
    HMODULE module_ = nullptr;
};

// The last error as the wrapper reports it.
WrapperResult LastErrorResult();

// Binds an entry of `module` to a typed pointer; null when missing.
template <class Proc>
void Resolve(HMODULE module, Proc& entry, const char* name) {
    const FARPROC address = GetProcAddress(module, name);
    entry = reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
}

}  // namespace lldwrapper
