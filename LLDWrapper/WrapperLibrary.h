// What the wrapper holds from its load to its unload: its own module, the logging library's
// binding with the information handle, the real driver's binding, the power-off policy and the
// log. Attach builds it (and fails when the real driver or one of its required entries is
// missing); detach takes it down. The one instance is never destroyed (Instance says why).
#pragma once

#include <memory>

#include "CInfoLogDll.h"
#include "CLLDDll.h"
#include "PowerOffPolicy.h"
#include "WrapperLog.h"

namespace lldwrapper {

class WrapperLibrary {
public:
    static WrapperLibrary& Instance();

    // The library's attach; false makes the load fail.
    bool Attach(HMODULE module);
    void Detach();

    // The real driver's binding; null outside attach and detach.
    CLLDDll* Driver() { return driver_.get(); }
    WrapperLog& Log() { return log_; }
    PowerOffPolicy& PowerOff() { return powerOff_; }

private:
    WrapperLibrary() = default;
    void StartLog();

    HMODULE module_ = nullptr;
    CInfoLogDll infoLog_;
    HQORINFO infoHandle_ = nullptr;
    std::unique_ptr<CLLDDll> driver_;
    WrapperLog log_;
    PowerOffPolicy powerOff_{log_};
};

}  // namespace lldwrapper
