// The still-image passthrough: the transport of the driver object. It lists the still-image
// devices the driver accepts (MatchSTI), opens one by its name ("STI - 0000"), locks it
// between commands and sends each SCSI command as a still-image escape; after a failed command
// it fetches the sense data itself. Names that are not still-image names go to the SCSI
// transport it contains, and so does the walk when no still-image device was found.
#pragma once

#include <windows.h>

#include <memory>

#include "devicecommands/SDKScsiC.h"
#include "devicecommands/ScsiIoTypeSTI.h"
#include "devicecommands/StiRequest.h"

class SDKCmdC;
class SDKMsgDataBaseC;

class SDKSTIPassthroughC : public virtual SDKScsiC, public virtual SDKDevC {
public:
    static constexpr DWORD DefaultLockTimeout = 1000;

    SDKSTIPassthroughC();
    ~SDKSTIPassthroughC() override;

    void Initialize(DWORD options) override;
    void Uninitialize() override;
    void Reset() override;
    void Open(const char* deviceName) override;
    void Close() override;
    LONG SetTimeout(LONG milliseconds) override;
    void IterateBegin() override;
    bool IterateNext(char* deviceName, char* deviceDescription) override;
    bool Match(const char* inquiryPattern, const char* mask, LONG length) override;
    bool MatchSTI(const StiDeviceRecord* record) override = 0;
    LONG Read(void* buffer, LONG length) override;
    void Send(const void* buffer, LONG length) override;
    LONG CheckError(LONG code, void* request) override;
    LONG GetAspiVersion() override;
    void StoreScsiId() override;
    void RestoreScsiId() override;
    void DoLockDevice() override;
    void DoUnlockDevice() override;
    bool SetTransferBufferSize(LONG size) override;

    virtual void ExecuteData(const BYTE* cdb, void* buffer, LONG length, DWORD flags);
    // flags: 8 data in, 16 data out, 0 none. cdbLength 0: by the opcode's group.
    virtual void Execute(const BYTE* cdb, LONG cdbLength, void* buffer, LONG length, DWORD flags);

    void ExecuteRaw(const BYTE* cdb, LONG cdbLength);
    void ExecuteCommand(SDKCmdC& cdb);
    void ReadRaw(const BYTE* cdb, void* buffer, LONG length);
    void ReadCommand(SDKCmdC& cdb, SDKCmdC& data, LONG length);
    void ReadData(SDKCmdC& cdb, void* buffer, LONG length);
    // Reads into a data message; length 0: the message's size. More than its capacity: -4501.
    void ReadBuffer(SDKCmdC& cdb, SDKMsgDataBaseC& message, LONG length);
    void WriteRaw(const BYTE* cdb, const void* buffer, LONG length);
    void WriteCommand(SDKCmdC& cdb, SDKCmdC& data, LONG length);
    void WriteData(SDKCmdC& cdb, const void* buffer, LONG length);
    void GetSenseData(SDKCmdC& block);
    void SetIoOption(LONG lockTimeout) { lockTimeout_ = lockTimeout; }
    void SetSenseLength(LONG length);
    void Inquire(LONG length);

    // The still-image I/O object, null before the first walk, match or open.
    ScsiIoTypeSTI* GetIoObject() { return io_.get(); }
    // The custom escapes of the driver and the model layer, with their plain buffers.
    HRESULT CustomEscape(void* input, DWORD inputSize, DWORD code, void* output, DWORD outputSize,
                         DWORD* returned = nullptr);
    bool IsAspiPath() const { return aspiPath_; }
    const StiStatusBlock& GetStatusBlock() const { return status_; }

private:
    ScsiIoTypeSTI& IoObject();
    bool TestDevice(const char* name);

    BYTE inquiry_[112] = {};
    LONG inquiryLength_ = 0;
    bool firstEntryPending_ = false;
    bool stillImageListed_ = false;
    bool initialising_ = false;
    bool scsiInitialising_ = false;
    std::unique_ptr<ScsiIoTypeSTI> io_;
    StiRequest request_{};
    StiStatusBlock status_{};
    bool aspiPath_ = false;
    size_t entryCount_ = 0;
    size_t walkPosition_ = 0;
    bool aspiWalkBegun_ = false;
    bool aspiWalkEnded_ = false;
    LONG lockTimeout_ = DefaultLockTimeout;
    char entryName_[SDKDevC::IterateBufferSize] = {};
};
