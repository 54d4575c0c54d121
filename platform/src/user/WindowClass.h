// Window classes: what RegisterClassA records, and the registry that finds a class by name
// or atom for CreateWindowExA.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winuser.h"

namespace tovex::platform::user {

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtraBytes = 0;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    // A menu named by a number keeps the number; a named one points into menuNameText.
    LPCSTR menuName = nullptr;
    std::string menuNameText;
    int windowCount = 0;  // guarded by the registry's lock
};

class WindowClassRegistry {
public:
    static WindowClassRegistry& Instance();

    // Returns the new class's atom, or 0 with the Windows error in `error`.
    ATOM Register(WindowClass windowClass, DWORD& error);
    // ERROR_SUCCESS, ERROR_CLASS_DOES_NOT_EXIST or ERROR_CLASS_HAS_WINDOWS.
    DWORD Unregister(LPCSTR nameOrAtom, HINSTANCE instance);
    // The class registered by `instance` under that name or atom; failing that, one
    // registered by any module (modules here do not always agree on their instance handle).
    std::shared_ptr<WindowClass> Find(LPCSTR nameOrAtom, HINSTANCE instance) const;

    void AddWindow(WindowClass& windowClass);
    void RemoveWindow(WindowClass& windowClass);

private:
    bool Matches(const WindowClass& windowClass, LPCSTR nameOrAtom) const;

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<WindowClass>> classes_;
    ATOM nextAtom_ = 0xC000;
};

}  // namespace tovex::platform::user
