// The test side of our logging library stand-in (qorinfolog.dll).
//
// Every level is enabled until a test switches one off. Each line goes to the library's own
// log file (QorInfoGetLogPathA: "qorinfolog.log" in the user's temporary folder) and is kept
// by the loaded copy of the library for tests:
//
//     auto testing = QorInfoLogTesting::Of(GetModuleHandleA("qorinfolog.dll"));
#pragma once

#include <string>
#include <vector>

#include "windows.h"

struct QorInfoLogLine {
    std::string module;  // the registered module name, else the module's file name
    std::string thread;  // the thread's name, else its id in decimal
    DWORD level = 0;
    std::string text;
};

class QorInfoLogTesting {
public:
    static constexpr LPCSTR kEntryName = "QorInfoLogTestingInterface";
    using Entry = QorInfoLogTesting* (*)();

    static QorInfoLogTesting* Of(HMODULE module) {
        FARPROC address = module != nullptr ? GetProcAddress(module, kEntryName) : nullptr;
        if (address == nullptr)
            return nullptr;
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address))();
    }

    // Every line written since the library was loaded (or since the last Clear), in order.
    virtual std::vector<QorInfoLogLine> Lines() = 0;
    virtual void Clear() = 0;
    virtual void SetLevelEnabled(DWORD level, bool enabled) = 0;
    // How many information handles are live, and how often the dialog was asked for.
    virtual int LiveHandles() = 0;
    virtual int DialogsShown() = 0;

protected:
    ~QorInfoLogTesting() = default;
};
