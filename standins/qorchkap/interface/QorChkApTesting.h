// The test side of our application-information library stand-in (qorchkap.dll).
//
// The stand-in recognises an application by its file name: the section of that name in
// "qorchkap.ini" beside the library gives the values it reports, one key per field of the
// record, named after the field's offset ("Value468=1", "Value504=0", ... up to "Value584").
// The record's path field (offset 8) is the application's path. GetApplicationInformationA
// gives 1 for a known application, 0 for an unknown one (record left as the driver set it,
// but for the path), -1 for a record whose size is not sizeof(ApplicationInformation).
//
// The notices (SetMultiStreamApp, SetBatchSepApp) are kept by the loaded copy of the library
// and read through its test side:
//
//     auto testing = QorChkApTesting::Of(GetModuleHandleA("qorchkap.dll"));
#pragma once

#include <vector>

#include "windows.h"

inline constexpr LPCSTR kQorChkApSettingsFile = "qorchkap.ini";
inline constexpr DWORD kFirstReportedOffset = 468;

class QorChkApTesting {
public:
    static constexpr LPCSTR kEntryName = "QorChkApTestingInterface";
    using Entry = QorChkApTesting* (*)();

    static QorChkApTesting* Of(HMODULE module) {
        FARPROC address = module != nullptr ? GetProcAddress(module, kEntryName) : nullptr;
        if (address == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address))();
    }

    // The values of every SetMultiStreamApp / SetBatchSepApp call, in order.
    virtual std::vector<LONG> MultiStreamNotices() = 0;
    virtual std::vector<LONG> BatchSeparationNotices() = 0;

protected:
    ~QorChkApTesting() = default;
};
