// The still-image side of the passthrough: the still-image service, the list of its devices,
// the created device, its lock, and the escapes sent to it (SCSI commands, the probe, custom
// escapes).
//
// This platform is native 64-bit: IsWow64 is false, no worker thread is started, and the
// buffers are always the form the 64-bit device object answers: a command travels as packed
// input and output buffers, the probe's answer comes in a 4-byte output, and custom escapes
// pass the caller's plain input and output buffers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "devicecommands/StiDeviceRecord.h"
#include "devicecommands/StiRequest.h"
#include "sti.h"

// Whether this process runs as a 32-bit process on 64-bit Windows: "IsWow64Process" of
// kernel32 when it exists, else false. Always false here.
bool IsWow64();

class ScsiIoTypeSTI {
public:
    ScsiIoTypeSTI();
    ~ScsiIoTypeSTI();
    ScsiIoTypeSTI(const ScsiIoTypeSTI&) = delete;
    ScsiIoTypeSTI& operator=(const ScsiIoTypeSTI&) = delete;

    void SelectDevice(const WCHAR* internalName);
    void OpenDevice();
    void CloseDevice();
    bool LockDevice(DWORD timeout);
    void UnlockDevice();
    bool Probe();
    // Sends one command; its outcome is in the request's status block (left alone when nothing
    // could be sent or the reply was short).
    void Execute(StiRequest& request);
    HRESULT CustomEscape(void* input, DWORD inputSize, DWORD code, void* output, DWORD outputSize,
                         DWORD* returned = nullptr);

    size_t RecordCount() const { return records_.size(); }
    const StiDeviceRecord& Record(size_t index) const { return records_[index]; }
    bool IsCreated() const { return created_; }
    bool IsSelected() const { return selected_; }
    bool IsLocked() const { return locked_; }

private:
    void Initialize();
    void Uninitialize();
    void AddRecord(const STI_DEVICE_INFORMATIONW& information);

    bool created_ = false;
    bool selected_ = false;
    bool locked_ = false;
    IStillImageW* stillImage_ = nullptr;
    IStiDevice* device_ = nullptr;
    std::vector<StiDeviceRecord> records_;
    WCHAR selectedName_[STI_MAX_INTERNAL_NAME_LENGTH] = {};
    bool nameChanged_ = false;
    bool probeAnswer_ = false;
    bool probed_ = false;
};
