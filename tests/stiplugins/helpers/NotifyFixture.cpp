// An event-notification library for the device object's tests (NotifyFixture.dll): it starts,
// reports one event after the test raises it, and counts how often it was polled.
#include <atomic>

#include "guiddef.h"
#include "tovex/export.h"
#include "windef.h"

namespace {

std::atomic<bool> pending{false};
std::atomic<int> polls{0};
std::atomic<int> terminated{0};

// {0D0C5E2A-1B3C-4D5E-8F90-A1B2C3D4E5F6}
constexpr GUID ScanButtonEvent = {
    0x0D0C5E2A, 0x1B3C, 0x4D5E, {0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};

}  // namespace

extern "C" TOVEX_EXPORT BOOL InitializeEx(DWORD, HKEY, LPCSTR portName, DWORD) {
    return portName != nullptr && portName[0] != '\0';
}

extern "C" TOVEX_EXPORT GUID GetNotification(DWORD) {
    ++polls;
    return pending.exchange(false) ? ScanButtonEvent : GUID{};
}

extern "C" TOVEX_EXPORT void Terminate(DWORD, DWORD) {
    ++terminated;
}

extern "C" TOVEX_EXPORT void RaiseFixtureEvent() {
    pending = true;
}
extern "C" TOVEX_EXPORT int FixturePolls() {
    return polls;
}
extern "C" TOVEX_EXPORT int FixtureTerminations() {
    return terminated;
}
