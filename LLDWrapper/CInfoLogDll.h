// The binding of the maker's logging library, qorinfolog.dll, found through the shared-folder
// loader. Its nine entries are all required; the wrapper calls four of them.
#pragma once

#include "CQorDll.h"
#include "QorInfoLog.h"

namespace lldwrapper {

struct InfoLogEntries {
    qorinfolog::CreateInfoHandleProc QorInfoCreateInfoHandle = nullptr;
    qorinfolog::ReleaseInfoHandleProc QorInfoReleaseInfoHandle = nullptr;
    qorinfolog::RemoveThreadNameProc QorInfoRemoveThreadName = nullptr;
    qorinfolog::ShowDialogProc QorInfoShowDialog = nullptr;
    qorinfolog::WriteLogProc QorInfoWriteLogA = nullptr;
    qorinfolog::GetLogPathProc QorInfoGetLogPathA = nullptr;
    qorinfolog::SetThreadNameProc QorInfoSetThreadNameA = nullptr;
    qorinfolog::GetThreadNameProc QorInfoGetThreadNameA = nullptr;
    qorinfolog::RegisterModuleProc QorInfoRegisterModuleA = nullptr;
};

class CInfoLogDll : public CQorDll2 {
public:
    WrapperResult Load() override;
    std::string GetPath() override { return qorinfolog::kLibraryName; }

    const InfoLogEntries& Entries() const { return entries_; }

private:
    InfoLogEntries entries_;
};

}  // namespace lldwrapper
