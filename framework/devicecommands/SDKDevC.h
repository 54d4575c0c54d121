// The device part of every driver object: the one place through which the framework finds a
// scanner, selects it by name and locks it between commands. On its own it is the simulated
// device "None": no I/O, reads give zeros, every command is accepted. The transports and the
// maker's driver class replace its operations; the framework reaches them through this table.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

class SDKDriverBaseC;
struct StiDeviceRecord;

class SDKDevC {
public:
    SDKDevC() = default;
    virtual ~SDKDevC();
    SDKDevC(const SDKDevC&) = delete;
    SDKDevC& operator=(const SDKDevC&) = delete;

    // Virtual operations, in their fixed order.
    virtual void Initialize(DWORD options);
    virtual void Uninitialize();
    virtual void Reset();
    virtual void Open(const char* deviceName);
    virtual void Close();
    virtual LONG SetTimeout(LONG milliseconds);
    virtual void IterateBegin();
    // Each output, when given, must hold IterateBufferSize characters; nothing longer is
    // written.
    virtual bool IterateNext(char* deviceName, char* deviceDescription);
    virtual bool Match(const char* inquiryPattern, const char* mask, LONG length);
    // Whether the driver serves this still-image device; the device part alone serves none.
    virtual bool MatchSTI(const StiDeviceRecord* record);
    virtual LONG Read(void* buffer, LONG length);
    virtual void Send(const void* buffer, LONG length);
    virtual LONG CheckError(LONG code, void* request);
    virtual SDKDevC* SetDriver(SDKDriverBaseC* driver);
    virtual LONG GetAspiVersion();
    virtual void StoreScsiId();
    virtual void RestoreScsiId();
    virtual LONG NetworkRespond();
    virtual LONG NetworkOpen();
    virtual LONG NetworkOpenDialog(LONG_PTR parameter1, LONG_PTR parameter2);
    virtual LONG NotifyScanThread(bool starting);
    // Adds one holder of the device lock and calls the lock hook.
    virtual void LockDevice();
    virtual void DoLockDevice();
    virtual void DoUnlockDevice();

    bool IsSimulated() const { return simulated_; }
    // The size of each output buffer of IterateNext, terminating zero included.
    static constexpr size_t IterateBufferSize = MAX_PATH + 1;

    // Removes one holder; the last one calls the unlock hook. Throws -4629 when nobody holds it.
    LONG UnlockDevice();
    LONG LockCount() const { return lockCount_; }

    // The name that selects the simulated device on every transport.
    static constexpr const char* SimulatedDeviceName = "None";

protected:
    // The first step of every transport's Open: a null name is a parameter error (-4501);
    // true (and the device simulated) when the name selects the simulated device.
    bool OpensSimulatedDevice(const char* deviceName);

    SDKDriverBaseC* driver_ = nullptr;
    bool simulated_ = false;

private:
    std::atomic<LONG> lockCount_{0};
    std::recursive_mutex deviceLock_;
    bool defaultListed_ = false;
};
