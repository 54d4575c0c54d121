// Our event-notification library of the scanner's still-image device object. The device object
// starts it with the device's parameters and port name and polls it for scanner events while
// the still-image service asks for them. This machine starts no program on a scanner event (the
// service never launches one), so the library reports none: it starts for any device with a
// port, answers "no event" to every poll and stops when told.
#include "guiddef.h"
#include "tovex/export.h"
#include "windef.h"

extern "C" TOVEX_EXPORT BOOL InitializeEx(DWORD, HKEY, LPCSTR portName, DWORD) try {
    return portName != nullptr && portName[0] != '\0';
}
TOVEX_EXPORT_FAILS(FALSE)

extern "C" TOVEX_EXPORT GUID GetNotification(DWORD) {
    return GUID{};
}

extern "C" TOVEX_EXPORT void Terminate(DWORD, DWORD) {}
