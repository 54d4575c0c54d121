// The test side of our stand-in of the maker's one-touch library Trellvane.dll. The library
// hears that a driver takes (0) or gives back (1) the scanner; the stand-in records each notice
// as "Trellvane3 <model> <flag>":
//
//     auto testing = TrellvaneTesting::Of(GetModuleHandleA("Trellvane.dll"));
#pragma once

#include <string>
#include <vector>

#include "windows.h"

class TrellvaneTesting {
public:
    static constexpr LPCSTR kEntryName = "TrellvaneTestingInterface";
    using Entry = TrellvaneTesting* (*)();

    static TrellvaneTesting* Of(HMODULE module) {
        FARPROC address = module != nullptr ? GetProcAddress(module, kEntryName) : nullptr;
        if (address == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address))();
    }

    // The notices heard, in order ("Trellvane3 Tovex 0", ...).
    virtual std::vector<std::string> Calls() = 0;
    virtual void Clear() = 0;

protected:
    ~TrellvaneTesting() = default;
};
