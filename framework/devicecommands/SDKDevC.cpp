// The device part's defaults (the simulated device "None") and the counted device lock.
#include "devicecommands/SDKDevC.h"

#include <cstring>
#include <strings.h>

#include "IsisDefinitions.h"
#include "IsisErrorCodes.h"
#include "debuglog/SDKDebugLogC.h"

// Gives each device operation a harmless default, so that a transport overrides just what it
// supports. Choosing a device by name sets simulated_, which derived classes test before doing
// I/O. LockDevice and UnlockDevice share a count under one recursive mutex and call the virtual
// hooks DoLockDevice and DoUnlockDevice. Each lock needs its own unlock: destroying the object
// with a count other than 0 reports the error but does not call the unlock hook.
SDKDevC::~SDKDevC() {
    if (lockCount_ != 0) {
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Error in SDKDevC::~SDKDevC, Lock count not 0.");
        MessageBoxA(nullptr, "Error in SDKDevC::~SDKDevC, Lock count not 0.", "Error", MB_OK);
    }
}

void SDKDevC::Initialize(DWORD) {}

void SDKDevC::Uninitialize() {}

void SDKDevC::Reset() {}

void SDKDevC::Open(const char* deviceName) {
    // The comparison ignores case. A null name gives false here, while OpensSimulatedDevice throws
    // for it.
    simulated_ = deviceName != nullptr && strcasecmp(deviceName, SimulatedDeviceName) == 0;
}

void SDKDevC::Close() {}

LONG SDKDevC::SetTimeout(LONG milliseconds) {
    return milliseconds;
}

// A second walk needs this call first; without it IterateNext keeps returning false.
void SDKDevC::IterateBegin() {
    defaultListed_ = false;
}

// The walk of the device part alone offers the simulated device once.
bool SDKDevC::IterateNext(char* deviceName, char* deviceDescription) {
    if (defaultListed_) {
        return false;
    }
    defaultListed_ = true;
    if (deviceName != nullptr) {
        std::strcpy(deviceName, SimulatedDeviceName);
    }
    if (deviceDescription != nullptr) {
        std::strcpy(deviceDescription, "n/a");
    }
    return true;
}

bool SDKDevC::Match(const char*, const char*, LONG) {
    return true;
}

bool SDKDevC::MatchSTI(const StiDeviceRecord*) {
    return false;
}

LONG SDKDevC::Read(void* buffer, LONG length) {
    if (buffer != nullptr && length > 0) {
        std::memset(buffer, 0, static_cast<size_t>(length));
    }
    // The result is 0, not the number of bytes zeroed.
    return 0;
}

void SDKDevC::Send(const void*, LONG) {}

// Negative codes are thrown as LONG; zero and positive codes come back unchanged, so 3 returns 3.
LONG SDKDevC::CheckError(LONG code, void*) {
    if (code < 0) {
        throw code;
    }
    return code;
}

SDKDevC* SDKDevC::SetDriver(SDKDriverBaseC* driver) {
    driver_ = driver;
    return this;
}

LONG SDKDevC::GetAspiVersion() {
    return 0;
}

void SDKDevC::StoreScsiId() {}

void SDKDevC::RestoreScsiId() {}

LONG SDKDevC::NetworkRespond() {
    return 0;
}

LONG SDKDevC::NetworkOpen() {
    return 0;
}

LONG SDKDevC::NetworkOpenDialog(LONG_PTR, LONG_PTR) {
    return 0;
}

LONG SDKDevC::NotifyScanThread(bool) {
    return 0;
}

// The count rises before the hook runs and stays raised if the hook throws. The hook runs for
// nested locks too.
void SDKDevC::LockDevice() {
    std::lock_guard<std::recursive_mutex> guard(deviceLock_);
    const LONG count = ++lockCount_;
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Locking, new count = %ld\n", static_cast<long>(count));
    DoLockDevice();
}

void SDKDevC::DoLockDevice() {}

void SDKDevC::DoUnlockDevice() {}

// With two holders, the first call takes the count from 2 to 1 and calls no hook; the second takes
// it to 0 and calls DoUnlockDevice.
LONG SDKDevC::UnlockDevice() {
    std::lock_guard<std::recursive_mutex> guard(deviceLock_);
    const LONG count = --lockCount_;
    if (count < 0) {
        // Nobody held the lock: put the count back so that the next lock is counted right.
        ++lockCount_;
        throw PIX_ERR_UNLOCK;
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Unlocking, new count = %ld\n", static_cast<long>(count));
    if (count == 0) {
        DoUnlockDevice();
    }
    return 0;
}

bool SDKDevC::OpensSimulatedDevice(const char* deviceName) {
    if (deviceName == nullptr)
        throw PIX_ERR_PARAM;
    // Set on each call, so opening a real device after the simulated one clears the flag.
    simulated_ = strcasecmp(deviceName, SimulatedDeviceName) == 0;
    return simulated_;
}
