// The registry of window classes.
#include "user/WindowClass.h"

#include <algorithm>

#include "text/AnsiCodePage.h"
#include "winerror.h"

namespace tovex::platform::user {

// Holds the registered window classes in order of registration, all under one lock. Register
// assigns an atom and stores the class behind a shared pointer, which Find hands out; AddWindow
// and RemoveWindow keep the count that makes Unregister refuse a class still in use. The registry
// is never destroyed, so it can still be used while the process exits.
WindowClassRegistry& WindowClassRegistry::Instance() {
    static auto* registry = new WindowClassRegistry;
    return *registry;
}

// A pointer value below 0x10000 is an atom, not a string, and is compared as a number.
bool WindowClassRegistry::Matches(const WindowClass& windowClass, LPCSTR nameOrAtom) const {
    if (IS_INTRESOURCE(nameOrAtom))
        return windowClass.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    return AnsiCodePage::EqualIgnoringCase(windowClass.name, nameOrAtom);
}

ATOM WindowClassRegistry::Register(WindowClass windowClass, DWORD& error) {
    std::lock_guard lock(lock_);
    // Only the pair of instance and name must be unique; another instance may register the same
    // name.
    for (const auto& existing : classes_) {
        if (existing->instance == windowClass.instance &&
            AnsiCodePage::EqualIgnoringCase(existing->name, windowClass.name)) {
            error = ERROR_CLASS_ALREADY_EXISTS;
            return 0;
        }
    }
    if (nextAtom_ == 0) {  // wrapped: all 16384 class atoms are taken
        error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
    // Atoms run from 0xC000 to 0xFFFF; the next increment gives 0, which stays. Unregistering does
    // not free an atom for reuse.
    windowClass.atom = nextAtom_++;
    if (!IS_INTRESOURCE(windowClass.menuName)) {
        windowClass.menuNameText = windowClass.menuName;
        windowClass.menuName = nullptr;
    }
    auto stored = std::make_shared<WindowClass>(std::move(windowClass));
    // Set only now that the text is in its final place: moving a string may move its characters.
    if (!stored->menuNameText.empty())
        stored->menuName = stored->menuNameText.c_str();
    classes_.push_back(stored);
    error = ERROR_SUCCESS;
    return stored->atom;
}

DWORD WindowClassRegistry::Unregister(LPCSTR nameOrAtom, HINSTANCE instance) {
    std::lock_guard lock(lock_);
    auto it = std::find_if(classes_.begin(), classes_.end(), [&](const auto& windowClass) {
        return windowClass->instance == instance && Matches(*windowClass, nameOrAtom);
    });
    if (it == classes_.end())
        return ERROR_CLASS_DOES_NOT_EXIST;
    if ((*it)->windowCount > 0)
        return ERROR_CLASS_HAS_WINDOWS;
    // A pointer that Find returned earlier keeps the class alive.
    classes_.erase(it);
    return ERROR_SUCCESS;
}

std::shared_ptr<WindowClass> WindowClassRegistry::Find(LPCSTR nameOrAtom,
                                                       HINSTANCE instance) const {
    if (nameOrAtom == nullptr)
        return nullptr;
    std::lock_guard lock(lock_);
    std::shared_ptr<WindowClass> anyModule;
    for (const auto& windowClass : classes_) {
        if (!Matches(*windowClass, nameOrAtom))
            continue;
        if (windowClass->instance == instance)
            return windowClass;
        // Without an exact instance match, the earliest registered class wins.
        if (!anyModule)
            anyModule = windowClass;
    }
    return anyModule;
}

void WindowClassRegistry::AddWindow(WindowClass& windowClass) {
    std::lock_guard lock(lock_);
    ++windowClass.windowCount;
}

void WindowClassRegistry::RemoveWindow(WindowClass& windowClass) {
    std::lock_guard lock(lock_);
    --windowClass.windowCount;
}

}  // namespace tovex::platform::user
