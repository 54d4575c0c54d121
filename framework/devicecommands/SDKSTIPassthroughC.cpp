// The still-image passthrough.
#include "devicecommands/SDKSTIPassthroughC.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "IsisErrorCodes.h"
#include "devicecommands/CdbLength.h"
#include "devicecommands/CommandFlow.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "devicecommands/InquiryBlocks.h"
#include "debuglog/SDKDebugLogC.h"
#include "messages/SDKMsgDataC.h"
#include "devicecommands/DeviceDriverLink.h"

namespace {

// Open chooses one of two paths by the name's prefix and records the choice in aspiPath_; the
// command methods then either forward to SDKScsiC or use the still-image object io_, which is
// created on first use. On the still-image path the command helpers end in Execute, which fills
// the shared request_ and status_, runs the request between LockDevice and UnlockDevice, and lets
// CheckError turn the outcome into a thrown code. After a failure Execute calls itself once
// through ReadData to get the sense bytes. IterateBegin must come before IterateNext, which offers
// still-image devices first and turns to the SCSI walk when there are none.
constexpr char StillImagePrefix[] = "STI - ";
// sizeof counts the terminating zero, so 7 - 1 gives the 6 characters to compare and skip.
constexpr size_t StillImagePrefixLength = sizeof StillImagePrefix - 1;
// Typed LONG so that std::min can compare it with the LONG sense length.
constexpr LONG MostSense = static_cast<LONG>(StiStatusBlock::SenseSize);

// The automatic REQUEST SENSE under way on this thread: a command of another thread still
// fetches its own sense data.
thread_local bool senseInProgress = false;

// The fields add up to a six-byte block: 1 + 1 + 2 + 1 + 1.
class SenseCDB : public SDKCmdC {
public:
    SenseCDB()
        : SDKCmdC("SenseCDB", {SDKCmdFieldC::Byte("OpCode", 3), SDKCmdFieldC::Byte("Lun"),
                               SDKCmdFieldC::Raw("reserved_982", 2), SDKCmdFieldC::Byte("Length"),
                               SDKCmdFieldC::Byte("ControlLink")}) {}
    // The index counts fields, not bytes: the two reserved bytes are one field, so Length is field
    // 3 although it lies at byte offset 4.
    SDKCmdFieldC& Length() { return Field(3); }
};

// The last four characters of a device's internal name as ANSI text, or "" when it is shorter.
std::string NameEnding(const StiDeviceRecord& record) {
    std::string ansi;
    // Stops at a zero or at the end of the array, so a name without a terminator is not overrun.
    // Each character from 0x80 up becomes one '?', which keeps the count of four characters right.
    for (size_t index = 0;
         index < StiDeviceRecord::InternalNameSize && record.internalName[index] != 0; ++index)
        ansi.push_back(record.internalName[index] < 0x80
                           ? static_cast<char>(record.internalName[index])
                           : '?');
    return ansi.size() >= 4 ? ansi.substr(ansi.size() - 4) : std::string();
}

bool ShiftAndControlDown() {
    // The top bit of the result says that the key is down now; the other bits are ignored.
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0 &&
           (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

}  // namespace

SDKSTIPassthroughC::SDKSTIPassthroughC() = default;

SDKSTIPassthroughC::~SDKSTIPassthroughC() {
    io_.reset();
}

// Callers that need the I/O object come through here and create it if need be. Code that tests io_
// directly does its still-image work just when the object already exists.
ScsiIoTypeSTI& SDKSTIPassthroughC::IoObject() {
    if (!io_)
        io_ = std::make_unique<ScsiIoTypeSTI>();
    return *io_;
}

void SDKSTIPassthroughC::Initialize(DWORD options) {
    // Uninitialize is virtual, and this flag makes this class's version drop the I/O object
    // without shutting down the SCSI transport, which is initialised afterwards.
    initialising_ = true;
    Uninitialize();  // the most derived one
    initialising_ = false;
    // For the default length SetSenseLength stores the value in the SCSI transport and sends no
    // notice to a still-image device.
    SetSenseLength(SDKScsiC::DefaultSenseLength);
    scsiInitialising_ = true;
    try {
        SDKScsiC::Initialize(options);
    } catch (...) {
        // The SCSI path is optional.
    }
    scsiInitialising_ = false;
}

void SDKSTIPassthroughC::Uninitialize() {
    // While SDKScsiC::Initialize runs, a call from there to this virtual method must not destroy
    // the I/O object.
    if (!scsiInitialising_)
        io_.reset();
    if (!initialising_) {
        // An exception from the SCSI transport is dropped, so it cannot stop Initialize or a
        // shutdown.
        try {
            SDKScsiC::Uninitialize();
        } catch (...) {
        }
    }
}

void SDKSTIPassthroughC::Reset() {
    SDKScsiC::Reset();
}

void SDKSTIPassthroughC::Open(const char* deviceName) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "SDKSTIPassthroughC::Open(%s)",
                  deviceName != nullptr ? deviceName : "");
    if (OpensSimulatedDevice(deviceName))
        return;
    // Compares the first six characters without regard to case, so "sti - 0000" also takes the
    // still-image path.
    if (strncasecmp(deviceName, StillImagePrefix, StillImagePrefixLength) != 0) {
        aspiPath_ = true;
        SDKScsiC::Open(deviceName);
        return;
    }
    aspiPath_ = false;
    ScsiIoTypeSTI& io = IoObject();
    // For "STI - 0000" this points at "0000", which is compared with the last four characters of
    // each internal name.
    const char* wanted = deviceName + StillImagePrefixLength;
    bool selected = false;
    for (size_t index = 0; index < io.RecordCount() && !selected; ++index) {
        const StiDeviceRecord& record = io.Record(index);
        const std::string ending = NameEnding(record);
        // A record with a name shorter than four characters has an empty ending and is never
        // chosen, even when nothing follows the prefix. MatchSTI has the last word, and the first
        // record that passes wins.
        if (!ending.empty() && strcasecmp(ending.c_str(), wanted) == 0 && MatchSTI(&record)) {
            io.SelectDevice(record.internalName);
            selected = true;
        }
    }
    if (!selected)
        throw PIX_ERR_PARAM;
    // OpenDevice's outcome is read from IsCreated, and a failure is thrown as PIX_ERR_DEVICE_OPEN.
    io.OpenDevice();
    if (!io.IsCreated())
        throw PIX_ERR_DEVICE_OPEN;
}

void SDKSTIPassthroughC::Close() {
    if (aspiPath_)
        SDKScsiC::Close();
}

// The value goes to the SCSI transport. The wait for the still-image lock is a separate setting,
// made with SetIoOption.
LONG SDKSTIPassthroughC::SetTimeout(LONG milliseconds) {
    SDKScsiC::SetTimeout(milliseconds);
    return milliseconds;
}

void SDKSTIPassthroughC::IterateBegin() {
    firstEntryPending_ = true;
    // Unless the driver is just listing, the device counts as simulated until an Open, such as the
    // one in TestDevice, sets the flag anew.
    if (!DriverIsListingDevices(*this))
        simulated_ = true;
    stillImageListed_ = false;
    ScsiIoTypeSTI& io = IoObject();
    // The count is taken once here; IterateNext also checks the current count before it reads a
    // record.
    entryCount_ = io.RecordCount();
    walkPosition_ = 0;
    aspiWalkBegun_ = aspiWalkEnded_ = false;
}

// Opens the device, locks it, probes it (or asks its INQUIRY), and leaves it closed again.
bool SDKSTIPassthroughC::TestDevice(const char* name) {
    try {
        Open(name);
    } catch (LONG) {
        return false;
    }
    try {
        // LockDevice raises the count before its hook can throw, so the handler calls UnlockDevice
        // to bring the count back down.
        LockDevice();
    } catch (LONG) {
        try {
            UnlockDevice();
        } catch (LONG) {
        }
        return false;
    }
    bool failed = false;
    try {
        // A true answer from Probe is enough. Otherwise the device must answer a 36-byte INQUIRY,
        // and a LONG thrown by either step fails the test.
        if (!IoObject().Probe())
            Inquire(36);
    } catch (LONG) {
        failed = true;
    }
    try {
        // A device that cannot be unlocked fails the test as well.
        UnlockDevice();
    } catch (LONG) {
        failed = true;
    }
    Close();
    return !failed;
}

bool SDKSTIPassthroughC::IterateNext(char* deviceName, char* deviceDescription) {
    // The key check is made once per walk, on the first call. Holding Shift and Control then puts
    // the simulated device ahead of the real ones, and the next call goes on with the records.
    if (firstEntryPending_) {
        firstEntryPending_ = false;
        if (ShiftAndControlDown()) {
            if (deviceName != nullptr)
                std::strcpy(deviceName, SimulatedDeviceName);
            if (deviceDescription != nullptr)
                std::strcpy(deviceDescription, "Simulated Connection");
            return true;
        }
    }
    // Without a name buffer the call answers true and leaves the walk where it is.
    if (deviceName == nullptr) {
        if (deviceDescription != nullptr)
            deviceDescription[0] = '\0';
        return true;
    }
    ScsiIoTypeSTI& io = IoObject();
    // Both limits are needed: the list may hold fewer records now than when IterateBegin counted
    // them.
    while (walkPosition_ < entryCount_ && walkPosition_ < io.RecordCount()) {
        const StiDeviceRecord& record = io.Record(walkPosition_);
        if (!MatchSTI(&record)) {
            ++walkPosition_;
            continue;
        }
        // Selecting also affects the end of the walk, since IsSelected is tested below before the
        // SCSI transport is asked.
        io.SelectDevice(record.internalName);
        std::snprintf(entryName_, sizeof entryName_, "%s%s", StillImagePrefix,
                      NameEnding(record).c_str());
        // When the driver is just listing, the first operand is true and the device is neither
        // opened nor tested. Otherwise it must pass TestDevice to be offered.
        const bool passed = DriverIsListingDevices(*this) || TestDevice(entryName_);
        // Moves on before returning, so that the next call starts at the following record whether
        // this one passed or not.
        ++walkPosition_;
        if (passed) {
            stillImageListed_ = true;
            std::strcpy(deviceName, entryName_);
            return true;
        }
    }
    // The SCSI walk begins at most once per IterateBegin, and not at all after a still-image
    // device was listed or while one is selected.
    if (!aspiWalkBegun_ && !stillImageListed_ && !io.IsSelected()) {
        aspiWalkBegun_ = true;
        SDKScsiC::IterateBegin();
        firstEntryPending_ = false;
    }
    if (deviceDescription != nullptr)
        deviceDescription[0] = '\0';
    // The two lists are not mixed: a still-image device found earlier ends the walk here.
    if (stillImageListed_ || io.IsSelected() || aspiWalkEnded_)
        return false;
    if (!SDKScsiC::IterateNext(deviceName, deviceDescription)) {
        // Remembered so that later calls return false without asking the SCSI transport again.
        aspiWalkEnded_ = true;
        return false;
    }
    return true;
}

bool SDKSTIPassthroughC::Match(const char* inquiryPattern, const char* mask, LONG length) {
    if (simulated_)
        return true;
    // In this class a record is selected after MatchSTI has accepted it, so a selected device
    // needs no check of its INQUIRY pattern.
    if (!IoObject().IsSelected())
        return SDKScsiC::Match(inquiryPattern, mask, length);
    return true;
}

// Leaves the buffer untouched and returns 0; data from the device comes through Execute instead.
LONG SDKSTIPassthroughC::Read(void*, LONG) {
    return 0;
}

void SDKSTIPassthroughC::Send(const void*, LONG) {}

LONG SDKSTIPassthroughC::CheckError(LONG code, void* request) {
    if (aspiPath_)
        return SDKScsiC::CheckError(code, request);
    // On this path any code but 0 is thrown, positive ones too, unlike in SDKDevC::CheckError.
    if (code != 0)
        throw code;
    // A null request means that the caller had just a code to check. Otherwise it must point to a
    // StiStatusBlock, because the cast below does not verify it.
    if (request == nullptr)
        return 0;
    const DWORD status = static_cast<const StiStatusBlock*>(request)->status;
    // The passthrough lets these four request outcomes through as done.
    if (status == SS_ABORT_FAIL || status == SS_INVALID_SRB || status == SS_FAILED_INIT ||
        status == SS_BUFFER_TO_BIG)
        return 0;
    if (const LONG error = IsisErrorOfRequestStatus(status))
        throw error;
    return 0;
}

LONG SDKSTIPassthroughC::GetAspiVersion() {
    return SDKScsiC::GetAspiVersion();
}

void SDKSTIPassthroughC::StoreScsiId() {
    SDKScsiC::StoreScsiId();
}

void SDKSTIPassthroughC::RestoreScsiId() {
    SDKScsiC::RestoreScsiId();
}

void SDKSTIPassthroughC::DoLockDevice() {
    // On the SCSI path, or before an I/O object exists, there is nothing to lock here, but
    // LockDevice has still counted the holder.
    if (aspiPath_ || !io_)
        return;
    // A negative timeout becomes 0, since a plain cast to DWORD would turn -1 into a huge wait.
    if (!io_->LockDevice(static_cast<DWORD>(std::max<LONG>(lockTimeout_, 0)))) {
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Lock failed!  Returning error.\n");
        throw PIX_ERR_LOCK_FAILED;
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Lock succeeded!\n");
}

void SDKSTIPassthroughC::DoUnlockDevice() {
    if (!aspiPath_ && io_)
        io_->UnlockDevice();
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Unlock succeeded!\n");
}

bool SDKSTIPassthroughC::SetTransferBufferSize(LONG size) {
    // The still-image path refuses the size with false and changes nothing.
    return aspiPath_ ? SDKScsiC::SetTransferBufferSize(size) : false;
}

void SDKSTIPassthroughC::ExecuteData(const BYTE* cdb, void* buffer, LONG length, DWORD flags) {
    // Length 0 makes Execute work out the block's length from its opcode, so cdb must hold that
    // many bytes.
    Execute(cdb, 0, buffer, length, flags);
}

// Returns normally when the command is accepted and throws otherwise. The shared request_ and
// status_ are overwritten by each still-image command that is sent, including the nested one for
// sense data.
void SDKSTIPassthroughC::Execute(const BYTE* cdb, LONG cdbLength, void* buffer, LONG length,
                                 DWORD flags) {
    if (aspiPath_) {
        SDKScsiC::Execute(cdb, cdbLength, buffer, length, flags);
        return;
    }
    // The nested sense command locks again, taking the count from 1 to 2 and back, so the unlock
    // hook waits for the outer command to finish.
    LockDevice();
    try {
        if (simulated_) {
            // A simulated command sends nothing and succeeds; data-in buffers are zeroed so that
            // the caller reads defined bytes.
            if (flags == SRB_DIR_IN && buffer != nullptr && length > 0)
                std::memset(buffer, 0, static_cast<size_t>(length));
        } else {
            if (cdbLength == 0)
                cdbLength = CdbLengthByGroup(cdb[0]);
            if (cdbLength == 0) {
                SDKDebugPrint(
                    SDK_DEBUG_SCSI_CMD,
                    "throwing PIX_ERR_PARAM.  Couldn't calculate CDB Length.  must specify");
                // This relies on CheckError throwing for a code other than 0. An override that
                // returned would let a length of 0 run on into the request.
                CheckError(PIX_ERR_PARAM, nullptr);
            }
            // The request's CDB field holds 10 bytes: a longer block is refused before anything
            // is sent.
            if (cdbLength < 0 || cdbLength > static_cast<LONG>(StiRequest::CdbSize) || length < 0 ||
                (length > 0 && buffer == nullptr))
                CheckError(PIX_ERR_PARAM, nullptr);
            // After the checks above the length lies between 1 and 10, so the cast loses nothing
            // and the copy fits the request's CDB field.
            request_.cdbLength = static_cast<WORD>(cdbLength);
            std::memcpy(request_.cdb, cdb, static_cast<size_t>(cdbLength));
            request_.dataLength = static_cast<DWORD>(length);
            request_.data = buffer;
            request_.statusBlock = &status_;
            // Data in is tested first: 8 gives DataIn, 16 gives DataOut, 0 gives NoData, and both
            // bits together (24) give DataIn.
            request_.direction = (flags & SRB_DIR_IN) != 0    ? StiRequest::DataIn
                                 : (flags & SRB_DIR_OUT) != 0 ? StiRequest::DataOut
                                                              : StiRequest::NoData;
            request_.reserved = 0;
            // A command that is never completed (no device, a failed or short escape) must not
            // find the status of the one before.
            status_.status = SS_PENDING;
            // The outcome is read from status_, which the request points to.
            IoObject().Execute(request_);
            SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Command done; status == 0x%x\n",
                          static_cast<unsigned>(status_.status));
            // Any status but SS_COMP counts as a failure, including the SS_PENDING set above when
            // nothing completed the request.
            if (status_.status != SS_COMP) {
                SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "SCSI command did NOT complete successfully\n");
                // A failing REQUEST SENSE comes through here as well. Without this test it would
                // ask for sense data about itself again and again.
                if (!senseInProgress) {
                    SenseCDB sense;
                    // Capped at the size of senseData, so the device is not asked for more than
                    // the array holds.
                    const LONG senseLength = std::min(SDKScsiC::GetSenseLength(), MostSense);
                    sense.Length().SetByte(static_cast<DWORD>(senseLength));
                    BYTE senseData[StiStatusBlock::SenseSize] = {};
                    senseInProgress = true;
                    try {
                        // This re-enters Execute and reuses request_ and status_, so the bytes go
                        // into a local array first. If the nested command throws, its error
                        // replaces that of the original command.
                        ReadData(sense, senseData, senseLength);
                    } catch (...) {
                        // The flag belongs to the thread and outlives this call; left set, it
                        // would stop every later command on this thread from fetching sense data.
                        senseInProgress = false;
                        throw;
                    }
                    senseInProgress = false;
                    // status_ now describes the sense command. The bytes are put back and the
                    // status is set to SS_ERR, or CheckError would see a completed request and
                    // miss the original failure.
                    std::memcpy(status_.sense, senseData, sizeof senseData);
                    status_.status = SS_ERR;
                }
            }
            CheckError(0, &status_);
        }
    } catch (...) {
        // Gives the lock back before the error goes on to the caller, so a failed command does not
        // leave the device locked.
        UnlockDevice();
        throw;
    }
    UnlockDevice();
}

void SDKSTIPassthroughC::ExecuteRaw(const BYTE* cdb, LONG cdbLength) {
    if (aspiPath_) {
        SDKScsiC::ExecuteRaw(cdb, cdbLength);
        return;
    }
    // No buffer, length 0 and flags 0 make this a command without a data phase.
    Execute(cdb, cdbLength, nullptr, 0, 0);
}

void SDKSTIPassthroughC::ExecuteCommand(SDKCmdC& cdb) {
    if (aspiPath_) {
        SDKScsiC::ExecuteCommand(cdb);
        return;
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Execute Commmand:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    ExecuteRaw(cdb.GetBuffer(), cdb.GetSize());
}

void SDKSTIPassthroughC::ReadRaw(const BYTE* cdb, void* buffer, LONG length) {
    if (aspiPath_) {
        SDKScsiC::ReadRaw(cdb, buffer, length);
        return;
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    // No block length is passed in, so it is derived from the opcode; ReadData uses the size of
    // its command block instead.
    ExecuteData(cdb, buffer, length, SRB_DIR_IN);
    // Reached after a successful command, as Execute throws on failure.
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Read Data", buffer, length);
}

void SDKSTIPassthroughC::ReadCommand(SDKCmdC& cdb, SDKCmdC& data, LONG length) {
    if (aspiPath_) {
        SDKScsiC::ReadCommand(cdb, data, length);
        return;
    }
    // The helper gets this object's error check and sender as callables. Both call virtual methods
    // through this, so a derived class's overrides are used.
    tovex::devicecommands::ReadCommandThrough(
        cdb, data, length, [this](LONG code) { CheckError(code, nullptr); },
        [this](const BYTE* block, LONG blockLength, void* target, LONG bytes, DWORD flags) {
            Execute(block, blockLength, target, bytes, flags);
        });
}

void SDKSTIPassthroughC::ReadData(SDKCmdC& cdb, void* buffer, LONG length) {
    if (aspiPath_) {
        SDKScsiC::ReadData(cdb, buffer, length);
        return;
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    // Also the way Execute fetches sense data, so a change here affects each failed command.
    Execute(cdb.GetBuffer(), cdb.GetSize(), buffer, length, SRB_DIR_IN);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Read Data", buffer, length);
}

void SDKSTIPassthroughC::WriteRaw(const BYTE* cdb, const void* buffer, LONG length) {
    if (aspiPath_) {
        SDKScsiC::WriteRaw(cdb, buffer, length);
        return;
    }
    // Execute takes one non-const pointer for both directions; its own code does not write to the
    // buffer for SRB_DIR_OUT, so the const_cast keeps the caller's data unchanged there.
    ExecuteData(cdb, const_cast<void*>(buffer), length, SRB_DIR_OUT);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Write Data", buffer, length);
}

void SDKSTIPassthroughC::WriteCommand(SDKCmdC& cdb, SDKCmdC& data, LONG length) {
    if (aspiPath_) {
        SDKScsiC::WriteCommand(cdb, data, length);
        return;
    }
    tovex::devicecommands::WriteCommandThrough(
        cdb, data, length, [this](LONG code) { CheckError(code, nullptr); },
        [this](const BYTE* block, LONG blockLength, void* target, LONG bytes, DWORD flags) {
            Execute(block, blockLength, target, bytes, flags);
        });
}

void SDKSTIPassthroughC::WriteData(SDKCmdC& cdb, const void* buffer, LONG length) {
    if (aspiPath_) {
        SDKScsiC::WriteData(cdb, buffer, length);
        return;
    }
    // No error callable is passed here, unlike in WriteCommand; errors come from Execute.
    tovex::devicecommands::WriteDataThrough(
        cdb, buffer, length,
        [this](const BYTE* block, LONG blockLength, void* target, LONG bytes, DWORD flags) {
            Execute(block, blockLength, target, bytes, flags);
        });
}

void SDKSTIPassthroughC::GetSenseData(SDKCmdC& block) {
    if (aspiPath_) {
        SDKScsiC::GetSenseData(block);
        return;
    }
    // Copies no more than the smaller of the two sizes: a short block gets the first bytes, and a
    // longer one keeps its remaining bytes as they were. Execute stores these bytes after a failed
    // command, so call this before another command replaces them.
    const size_t count =
        std::min<size_t>(static_cast<size_t>(block.GetSize()), StiStatusBlock::SenseSize);
    std::memcpy(block.GetBuffer(), status_.sense, count);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Got Sense Data:\n");
    block.Dump(SDK_DEBUG_SCSI_DATA);
}

void SDKSTIPassthroughC::SetSenseLength(LONG length) {
    SDKScsiC::SetSenseLength(length);
    // The SCSI transport has the new length by now. The notice is skipped on the SCSI path, for
    // the default length, and when no I/O object exists to receive it.
    if (aspiPath_ || length == SDKScsiC::DefaultSenseLength || !io_)
        return;
    StiRequest notice;
    notice.direction = StiRequest::SenseLengthNotice;
    notice.cdbLength = 2;
    // The length travels low byte first: 300 (0x012C) becomes 0x2C, then 0x01.
    notice.cdb[0] = static_cast<BYTE>(length);
    notice.cdb[1] = static_cast<BYTE>(length >> 8);
    notice.statusBlock = &status_;
    // The notice goes straight to the I/O object instead of through Execute, so the lock must be
    // taken and released here, also when the call throws.
    LockDevice();
    try {
        io_->Execute(notice);
    } catch (...) {
        UnlockDevice();
        throw;
    }
    UnlockDevice();
}

void SDKSTIPassthroughC::Inquire(LONG length) {
    // Cleared first, so that a refused or failed inquiry leaves length 0 and old bytes are not
    // taken for a new answer.
    inquiryLength_ = 0;
    if (length < 0 || length > InquiryData::Size)
        throw PIX_ERR_PARAM;
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "About to run Inquiry on Device %d Target %d", 0, 0);
    InquiryCDB cdb("reserved_618", "reserved_620");
    InquiryData data("reserved_625", "reserved_629", "reserved_634");
    cdb.ucAllocationLength().SetByte(static_cast<DWORD>(length));
    ReadData(cdb, inquiry_, length);
    inquiryLength_ = length;
    // This copy serves the debug dump; the answer that is kept is in inquiry_.
    std::memcpy(data.GetBuffer(), inquiry_, static_cast<size_t>(length));
    data.Dump(SDK_DEBUG_SCSI_DATA);
}

HRESULT SDKSTIPassthroughC::CustomEscape(void* input, DWORD inputSize, DWORD code, void* output,
                                         DWORD outputSize, DWORD* returned) {
    // With no I/O object the result is 0, the value of S_OK, and the output buffer and returned
    // are left untouched.
    return io_ ? io_->CustomEscape(input, inputSize, code, output, outputSize, returned) : 0;
}

void SDKSTIPassthroughC::ReadBuffer(SDKCmdC& cdb, SDKMsgDataBaseC& message, LONG length) {
    if (aspiPath_) {
        SDKScsiC::ReadBuffer(cdb, message, length);
        return;
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    // A length of 0 stands for the message's current size, which is then checked against its
    // capacity like any other length.
    if (length == 0)
        length = static_cast<LONG>(message.GetSize());
    // The sign is tested first because a negative length cast to DWORD is huge. Asking for 600
    // bytes with a capacity of 512 throws before anything is sent.
    if (length < 0 || static_cast<DWORD>(length) > message.GetCapacity())
        CheckError(PIX_ERR_PARAM, nullptr);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "** Attempting to read %u bytes\n",
                  static_cast<unsigned>(length));
    Execute(cdb.GetBuffer(), cdb.GetSize(), message.GetPtr(), length, SRB_DIR_IN);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Read Data", message.GetPtr(), length);
}
