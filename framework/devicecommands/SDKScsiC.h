// The SCSI transport over ASPI (wnaspi32.dll): host adapters, the walk over SCSI addresses,
// INQUIRY, opening by address name ("SCSI 3", "SCSI 1-3:2") and commands sent as ASPI request
// blocks that complete on an event. It is the still-image passthrough's second path. Without
// the library (production installs none) it stays idle: no adapters, an empty walk, no match.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <vector>

#include "devicecommands/AspiInterface.h"
#include "devicecommands/SDKDevC.h"

class SDKCmdC;
class SDKMsgDataBaseC;

class SDKScsiC : public virtual SDKDevC {
public:
    static constexpr LONG DefaultTimeout = 5000;
    static constexpr LONG DefaultSenseLength = 14;
    static constexpr size_t MaximumAdapters = 8;
    static constexpr size_t InquiryAreaSize = 405;

    SDKScsiC();
    ~SDKScsiC() override;

    virtual bool SetTransferBufferSize(LONG size);

    void Initialize(DWORD options) override;
    void Uninitialize() override;
    void Reset() override;
    void Open(const char* deviceName) override;
    void Close() override;
    LONG SetTimeout(LONG milliseconds) override;
    void IterateBegin() override;
    bool IterateNext(char* deviceName, char* deviceDescription) override;
    bool Match(const char* inquiryPattern, const char* mask, LONG length) override;
    LONG CheckError(LONG code, void* request) override;
    LONG GetAspiVersion() override;
    void StoreScsiId() override;
    void RestoreScsiId() override;

    void SetSenseLength(LONG length) { senseLength_ = length; }
    LONG GetSenseLength() const { return senseLength_; }
    // Reads `length` INQUIRY bytes of the current address into the inquiry buffer; -4501 when
    // they do not fit it.
    void Inquire(LONG length);

    // flags: SRB_DIR_IN (8), SRB_DIR_OUT (16) or 0. cdbLength 0: by the opcode's group.
    void Execute(const BYTE* cdb, LONG cdbLength, void* buffer, LONG length, DWORD flags);
    void ExecuteData(const BYTE* cdb, void* buffer, LONG length, DWORD flags);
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

    DWORD GetMaxTransfer() const { return maxTransfer_; }
    WORD GetAlignment() const { return alignment_; }
    BYTE GetAdapterCount() const { return adapterCount_; }
    bool IsAspiAvailable() const { return aspiLibrary_ != nullptr; }
    BYTE GetHostAdapter() const { return hostAdapter_; }
    BYTE GetTarget() const { return target_; }
    BYTE GetLun() const { return lun_; }
    // The device's SCSI id (its target number): what names the device's busy mutex and what the
    // driver's match logs.
    BYTE GetID() const { return target_; }
    // The INQUIRY bytes of the last walk test or match.
    const BYTE* GetInquiryBuffer() const;
    LONG GetInquiryLength() const { return inquiryLength_; }
    // Transfer buffer obtained from ASPI (null without one) and its size.
    BYTE* GetTransferBuffer() const { return transferBuffer_; }
    LONG GetTransferBufferSize() const { return transferBufferSize_; }

private:
    // A command on its way through ASPI: its request block, its own copy of the data and its
    // completion event. A command the user gave up on keeps all three until ASPI ends it, so
    // that ASPI never writes into memory that was handed back or reused.
    struct PendingCommand;

    BYTE* InquiryBufferStart();
    size_t InquiryCapacity() const;
    bool ShiftAndControlHeld() const;
    void LoadAspi();
    void ReadAspiVersion();
    void FreeAspi();
    void InquireAdapters();
    DWORD SendRequest(void* request);
    void SendTimeoutIfChanged();
    void WaitForCompletion(PendingCommand& command);
    void ForgetFinishedAbandoned();
    bool StepToNextAddress();
    LONG CheckAs(LONG code, void* request);

    BYTE* transferBuffer_ = nullptr;
    LONG transferBufferSize_ = 0;
    DWORD options_ = 0;
    LONG timeout_ = DefaultTimeout;
    LONG timeoutSent_ = 0;
    LONG senseLength_ = DefaultSenseLength;
    WORD alignment_ = 1;
    bool walkTest_ = false;
    std::array<bool, MaximumAdapters> adapterPresent_{};
    BYTE adapterCount_ = 0;
    BYTE hostAdapter_ = 0;
    BYTE target_ = 0;
    BYTE lun_ = 0;
    BYTE inquiryArea_[InquiryAreaSize] = {};
    LONG inquiryLength_ = 0;
    AspiRequestBlock request_{};  // adapter inquiries, rescans, time-outs
    SendASPI32CommandFunction sendCommand_ = nullptr;
    GetASPI32SupportInfoFunction getSupportInfo_ = nullptr;
    GetASPI32BufferFunction getBuffer_ = nullptr;
    FreeASPI32BufferFunction freeBuffer_ = nullptr;
    ASPI32BUFF bufferRequest_{};
    HANDLE completionEvent_ = nullptr;
    HMODULE aspiLibrary_ = nullptr;
    DWORD maxTransfer_ = 0xFFFFFFFFu;
    bool firstEntryPending_ = false;
    LONG aspiVersion_ = 0;
    // The library is version 4.5 or later, which reports its largest transfer.
    bool newerAspi_ = false;
    DWORD storedAddress_ = 0;
    std::unique_ptr<PendingCommand> lastCommand_;  // for GetSenseData
    std::vector<std::unique_ptr<PendingCommand>> abandoned_;
};
