// The second processor's thread, one of the machine's own threads.
#include "SecondProcessor.h"

#include <windows.h>

namespace tovex::imaging {

namespace {

DWORD WINAPI BesideBody(LPVOID work) {
    const auto& beside = *static_cast<const detail::BesideWork*>(work);
    beside.body(beside.context);
    return 0;
}

}  // namespace

bool HasSecondProcessor() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 1;
}

namespace detail {

bool StartBeside(BesideWork& work) {
    work.thread = CreateThread(nullptr, 0, &BesideBody, &work, 0, nullptr);
    return work.thread != nullptr;
}

// The thread only computes, with no lock or device to wait on, so it ends within the time of
// its part of the pass.
void WaitBeside(BesideWork& work) {
    WaitForSingleObject(static_cast<HANDLE>(work.thread), INFINITE);
    CloseHandle(static_cast<HANDLE>(work.thread));
    work.thread = nullptr;
}

}  // namespace detail

}  // namespace tovex::imaging
