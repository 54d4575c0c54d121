// The test side of our stand-in of the maker's helper library Pradlet.dll. The stand-in keeps
// the exchange record the driver saves and gives it back when the driver restores, answers the
// multi-start question as the test scripts it (checked unless told otherwise), and records
// every call by its entry point's name:
//
//     auto testing = PradletTesting::Of(GetModuleHandleA("Pradlet.dll"));
#pragma once

#include <string>
#include <vector>

#include "windows.h"

class PradletTesting {
public:
    static constexpr LPCSTR kEntryName = "PradletTestingInterface";
    using Entry = PradletTesting* (*)();

    static PradletTesting* Of(HMODULE module) {
        FARPROC address = module != nullptr ? GetProcAddress(module, kEntryName) : nullptr;
        if (address == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address))();
    }

    // The entry points called, in order ("SuSaveBuffer", "SuSetExceptionHandler 1 1 1", ...).
    virtual std::vector<std::string> Calls() = 0;
    // SuIsMultiStartChecked's answer from now on.
    virtual void SetMultiStartChecked(BOOL checked) = 0;
    // The last record saved (its two 32-bit values).
    virtual std::vector<DWORD> SavedRecord() = 0;

protected:
    ~PradletTesting() = default;
};
