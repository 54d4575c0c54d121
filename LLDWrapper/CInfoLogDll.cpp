// Binding the logging library's nine entries, in the order the wrapper resolves them.
#include "CInfoLogDll.h"

namespace lldwrapper {
namespace {

// Binds one entry; false (with the lookup's error) when the library lacks it.
template <class Proc>
bool Bind(HMODULE module, Proc& entry, const char* name) {
    Resolve(module, entry, name);
    return entry != nullptr;
}

}  // namespace

WrapperResult CInfoLogDll::Load() {
    InfoLogEntries& e = entries_;
    const HMODULE m = module_;
    const bool complete = Bind(m, e.QorInfoCreateInfoHandle, "QorInfoCreateInfoHandle") &&
                          Bind(m, e.QorInfoReleaseInfoHandle, "QorInfoReleaseInfoHandle") &&
                          Bind(m, e.QorInfoRemoveThreadName, "QorInfoRemoveThreadName") &&
                          Bind(m, e.QorInfoShowDialog, "QorInfoShowDialog") &&
                          Bind(m, e.QorInfoWriteLogA, "QorInfoWriteLogA") &&
                          Bind(m, e.QorInfoGetLogPathA, "QorInfoGetLogPathA") &&
                          Bind(m, e.QorInfoSetThreadNameA, "QorInfoSetThreadNameA") &&
                          Bind(m, e.QorInfoGetThreadNameA, "QorInfoGetThreadNameA") &&
                          Bind(m, e.QorInfoRegisterModuleA, "QorInfoRegisterModuleA");
    if (complete)
        return 0;
    const WrapperResult result = LastErrorResult();
    entries_ = {};
    return result;
}

}  // namespace lldwrapper
