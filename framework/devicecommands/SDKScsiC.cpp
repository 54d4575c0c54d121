// The SCSI transport over ASPI.
#include "devicecommands/SDKScsiC.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "IsisErrorCodes.h"
#include "devicecommands/CdbLength.h"
#include "devicecommands/CommandFlow.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "devicecommands/InquiryBlocks.h"
#include "debuglog/SDKDebugLogC.h"
#include "devicecommands/DeviceDriverLink.h"
#include "messages/SDKMsgDataC.h"
#include "tovex/FileVersion.h"

// The struct has no destructor, so freeing it never closes the event. While a command is current,
// its event is only a copy of completionEvent_. Once the command is in abandoned_, the handle
// belongs to it alone, and ForgetFinishedAbandoned closes it.
struct SDKScsiC::PendingCommand {
    AspiRequestBlock block{};
    std::vector<BYTE> data;
    HANDLE event = nullptr;
};

namespace {

constexpr const char* HungCommandText =
    "Retry means wait for command to abort, Cancel means exit loop.  Note that cancelling may "
    "cause unexpected results including crashing your computer";
constexpr const char* HungCommandCaption = "SCSI Command Hung";
// Added to the current time-out in WaitForCompletion: with the default 5000 ms the wait lasts
// 15000 ms, so the time-out given to ASPI can take effect before the user is asked anything.
constexpr LONG HungGrace = 10000;   // beyond the time-out before a command counts as hung
constexpr DWORD RetryPause = 5000;  // between two questions to the user about a hung command
constexpr LONG LargestTransferRequest = 0x80000;
constexpr LONG TransferRequestStep = 8192;

template <typename Entry>
Entry LibraryEntry(HMODULE module, const char* name) {
    // A missing export gives null and the casts keep it null, so LoadAspi can test the result.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Digits at `text`, moved past; nothing when there are none or the number is too big.
bool ReadNumber(const char*& text, int& number) {
    // The cast matters for characters above 0x7F: std::isdigit is undefined for negative values
    // other than EOF, and plain char may be signed.
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    number = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        number = number * 10 + (*text++ - '0');
        // Checking after each digit keeps the int from overflowing on a long run of digits. "255"
        // passes and "256" fails at its third digit, so an accepted number fits the BYTE that Open
        // stores it in.
        if (number > 255)
            return false;
    }
    return true;
}

InquiryCDB MakeInquiryCdb() {
    return InquiryCDB("reserved_533", "reserved_535");
}
InquiryData MakeInquiryData() {
    return InquiryData("reserved_540", "reserved_544", "reserved_549");
}

}  // namespace

SDKScsiC::SDKScsiC() = default;

SDKScsiC::~SDKScsiC() {
    // Derived parts are already destroyed here, so the call names the version that runs.
    // Uninitialize leaves everything null or empty, which makes an earlier explicit call harmless.
    SDKScsiC::Uninitialize();
}

bool SDKScsiC::ShiftAndControlHeld() const {
    // The high bit means the key is down at this moment. The two keys together make IterateNext
    // offer the simulated device, and make Initialize keep a library that reports no usable
    // support.
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0 &&
           (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Only the system folder's library is loaded: a library of that name elsewhere on the search
// path is never picked up.
void SDKScsiC::LoadAspi() {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small,
    // so a length that reaches the buffer size means the folder was not written.
    if (length == 0 || length >= sizeof folder)
        return;
    const std::string path = std::string(folder) + "\\wnaspi32.dll";
    aspiLibrary_ = LoadLibraryA(path.c_str());
    if (aspiLibrary_ == nullptr)
        return;
    sendCommand_ = LibraryEntry<SendASPI32CommandFunction>(aspiLibrary_, "SendASPI32Command");
    getSupportInfo_ =
        LibraryEntry<GetASPI32SupportInfoFunction>(aspiLibrary_, "GetASPI32SupportInfo");
    // Both entry points are required. Initialize calls getSupportInfo_ without testing it, relying
    // on a loaded library always having it. The two buffer functions below are optional, and their
    // users test for null.
    if (sendCommand_ == nullptr || getSupportInfo_ == nullptr) {
        FreeAspi();
        return;
    }
    getBuffer_ = LibraryEntry<GetASPI32BufferFunction>(aspiLibrary_, "GetASPI32Buffer");
    freeBuffer_ = LibraryEntry<FreeASPI32BufferFunction>(aspiLibrary_, "FreeASPI32Buffer");
}

// The major and minor version of the library's file; without a version, 0 and not newer.
void SDKScsiC::ReadAspiVersion() {
    aspiVersion_ = 0;
    newerAspi_ = false;
    if (aspiLibrary_ == nullptr)
        return;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(aspiLibrary_, path, MAX_PATH);
    // A result equal to the size passed in means the path was cut off, and a cut path could name
    // another file.
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::optional<VS_FIXEDFILEINFO> info = tovex::base::ReadFixedFileVersion(path);
    if (!info)
        return;
    // The high word holds the major version and the low word the minor one. Version 4.60 is
    // 0x0004003C, giving major 4 and minor 60, which counts as newer; 4.1 does not.
    aspiVersion_ = static_cast<LONG>(info->dwFileVersionMS);
    const WORD major = HIWORD(info->dwFileVersionMS);
    const WORD minor = LOWORD(info->dwFileVersionMS);
    newerAspi_ = major > 4 || (major == 4 && minor >= 5);
}

void SDKScsiC::FreeAspi() {
    // Uninitialize sets aspiLibrary_ to null beforehand when the library must stay loaded. The
    // entry points are still cleared then, so no new request can go out.
    if (aspiLibrary_ != nullptr)
        FreeLibrary(aspiLibrary_);
    aspiLibrary_ = nullptr;
    sendCommand_ = nullptr;
    getSupportInfo_ = nullptr;
    getBuffer_ = nullptr;
    freeBuffer_ = nullptr;
}

DWORD SDKScsiC::SendRequest(void* request) {
    // Without a library the block comes back untouched. Callers that read the status therefore
    // preset it to SS_ERR, so that silence does not look like success.
    return sendCommand_ != nullptr ? sendCommand_(request) : 0;
}

// Needs adapterCount_ to be set and adapterPresent_ to be all false. An answer with SCSI id 0xFF
// marks the adapter absent, and the walk and Reset then skip it. A failed inquiry ends the loop,
// so the adapters after it stay absent.
void SDKScsiC::InquireAdapters() {
    for (BYTE adapter = 0; adapter < adapterCount_; ++adapter) {
        adapterPresent_[adapter] = true;
        request_ = {};
        request_.header.SRB_Cmd = SC_HA_INQUIRY;
        request_.header.SRB_Status = SS_ERR;
        request_.header.SRB_HaId = adapter;
        request_.header.SRB_Flags = 8;
        SendRequest(&request_);
        if (request_.header.SRB_Status != SS_COMP)
            break;
        if (request_.inquiry.HA_SCSI_ID == 0xFF) {
            adapterPresent_[adapter] = false;
            continue;
        }
        const BYTE* unique = request_.inquiry.HA_Unique;
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Alignment: HA_Unique[0] = 0x%x, HA_Unique[1] = 0x%x\n",
                      unique[0], unique[1]);
        // The mask arrives low byte first and is one less than the alignment: bytes 0x0F, 0x00
        // give 15, hence an alignment of 16. A later adapter with mask 7 changes nothing because 7
        // is below 16, so the strictest demand is kept.
        const WORD mask = static_cast<WORD>(unique[0] | (unique[1] << 8));
        if (mask != 0 && mask >= alignment_ && mask <= 256)
            alignment_ = static_cast<WORD>(mask + 1);
    }
}

// The order matters: old resources go first, then the address tables are cleared, then the library
// is loaded, and only then can its version and adapters be read. Without a library the call still
// succeeds, with no adapters. Only a failure to create the event throws.
void SDKScsiC::Initialize(DWORD options) {
    walkTest_ = false;
    Uninitialize();  // the most derived one
    options_ = options;
    // Zero differs from the default time-out, so the first command sends the time-out to ASPI.
    timeoutSent_ = 0;
    SetTimeout(DefaultTimeout);  // the most derived one
    senseLength_ = DefaultSenseLength;
    adapterPresent_.fill(false);
    adapterCount_ = 0;
    LoadAspi();
    if (aspiLibrary_ != nullptr) {
        const DWORD support = getSupportInfo_();
        // The second byte is the status and the lowest byte the number of adapters: 0x0102 means
        // SS_COMP with two adapters.
        if (((support >> 8) & 0xFF) == SS_COMP) {
            // Only eight adapters are provided for; any beyond them are not used.
            adapterCount_ = static_cast<BYTE>(std::min<DWORD>(support & 0xFF, MaximumAdapters));
        } else if (!ShiftAndControlHeld()) {
            // Without adapters the library is of no use and the transport goes idle. With Shift
            // and Control held it stays loaded, though adapterCount_ remains 0.
            FreeAspi();
        }
    }
    ReadAspiVersion();
    InquireAdapters();
    // Applies when no adapter asked for an alignment. It has to follow InquireAdapters, because
    // starting from 16 would hide smaller demands such as 4 or 8.
    if (aspiLibrary_ != nullptr && alignment_ <= 1)
        alignment_ = 16;
    // Manual reset: the event stays signalled after a completion until Execute resets it for the
    // next command.
    completionEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (completionEvent_ == nullptr)
        throw PIX_ERR_NOMEM;
}

void SDKScsiC::Uninitialize() {
    if (completionEvent_ != nullptr)
        CloseHandle(completionEvent_);
    completionEvent_ = nullptr;
    // The buffer has to go back through freeBuffer_ before FreeAspi clears that pointer. A nonzero
    // AB_BufLen is the sign that a buffer is held.
    if (bufferRequest_.AB_BufLen != 0 && freeBuffer_ != nullptr)
        freeBuffer_(&bufferRequest_);
    bufferRequest_.AB_BufLen = 0;
    transferBuffer_ = nullptr;
    transferBufferSize_ = 0;
    // Commands that have ended by now are freed normally, so the library is kept loaded only for
    // those still pending.
    ForgetFinishedAbandoned();
    if (!abandoned_.empty()) {
        // ASPI still holds these: the library stays loaded and their memory is never handed
        // back, so that a late completion writes nowhere it must not.
        for (auto& command : abandoned_)
            command.release();
        abandoned_.clear();
        // With the handle null, FreeAspi below skips FreeLibrary and just clears the entry points.
        aspiLibrary_ = nullptr;
    }
    lastCommand_.reset();
    FreeAspi();
}

void SDKScsiC::Reset() {
    if (aspiLibrary_ == nullptr)
        return;
    // The wait cursor covers the loop, in which one rescan request goes to each present adapter.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    for (BYTE adapter = 0; adapter < adapterCount_; ++adapter) {
        if (!adapterPresent_[adapter])
            continue;
        request_ = {};
        request_.header.SRB_Cmd = SC_RESCAN_SCSI_BUS;
        request_.header.SRB_HaId = adapter;
        SendRequest(&request_);
    }
    SetCursor(previous);
}

void SDKScsiC::Open(const char* deviceName) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "SDKScsiC::Open(%s)",
                  deviceName != nullptr ? deviceName : "");
    if (OpensSimulatedDevice(deviceName))
        return;
    // The address is cleared before parsing and set only once the whole name is accepted, so a
    // malformed name leaves 0-0.0 and not a half-read address.
    hostAdapter_ = target_ = lun_ = 0;
    const char* text = deviceName;
    if (std::strncmp(text, "SCSI ", 5) != 0)
        throw PIX_ERR_PARAM;
    text += 5;
    int first = 0;
    if (!ReadNumber(text, first))
        throw PIX_ERR_PARAM;
    int adapter = 0;
    // The first number is the target unless a '-' follows, which turns it into the adapter. "SCSI
    // 3" gives adapter 0, target 3, LUN 0; "SCSI 1-3:2" gives adapter 1, target 3, LUN 2.
    int target = first;
    int lun = 0;
    if (*text == '-') {
        ++text;
        adapter = first;
        if (!ReadNumber(text, target))
            throw PIX_ERR_PARAM;
    }
    if (*text == ':') {
        ++text;
        if (!ReadNumber(text, lun))
            throw PIX_ERR_PARAM;
    }
    // Anything left over makes the name invalid, as in "SCSI 3x" or "SCSI 1-3:2 ".
    if (*text != '\0')
        throw PIX_ERR_PARAM;
    hostAdapter_ = static_cast<BYTE>(adapter);
    target_ = static_cast<BYTE>(target);
    lun_ = static_cast<BYTE>(lun);
    // Bytes held from an earlier address must not serve Match for this one. The alignment may also
    // grow below, which moves the start of the inquiry buffer.
    inquiryLength_ = 0;
    // The open still succeeds without a library; Execute is where the missing transport shows, as
    // PIX_ERR_DEVICE_OPEN.
    if (aspiLibrary_ == nullptr)
        return;
    // Reset first, so that a limit found for an earlier adapter does not carry over when this one
    // gives none.
    maxTransfer_ = 0xFFFFFFFFu;
    request_ = {};
    request_.header.SRB_Cmd = SC_HA_INQUIRY;
    request_.header.SRB_Status = SS_ERR;
    request_.header.SRB_HaId = hostAdapter_;
    request_.header.SRB_Flags = 8;
    SendRequest(&request_);
    const BYTE* unique = request_.inquiry.HA_Unique;
    const WORD mask = static_cast<WORD>(unique[0] | (unique[1] << 8));
    if (mask != 0 && mask > alignment_ && mask <= 256)
        alignment_ = mask;
    char identifier[17] = {};
    // The identifier field has 16 bytes and need not end in a zero; the seventeenth byte, already
    // zero, ends the string. Lower case then makes the prefix tests below independent of case.
    std::memcpy(identifier, request_.inquiry.HA_Identifier, 16);
    for (char& character : identifier)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Host Adapter ID is '%s'", identifier);
    if (!newerAspi_)
        return;
    // These adapters report no usable limit: their transfers stay unlimited.
    if (std::strncmp(identifier, "adpu160m", 8) == 0 || std::strncmp(identifier, "kf650", 5) == 0)
        return;
    const DWORD pages = static_cast<DWORD>(unique[8]) | (static_cast<DWORD>(unique[9]) << 8) |
                        (static_cast<DWORD>(unique[10]) << 16) |
                        (static_cast<DWORD>(unique[11]) << 24);
    // Counted in 64 bits: a page count beyond 1 Mi cannot wrap into a small limit.
    const std::uint64_t limit = (std::uint64_t{pages} - 1) * 4096;
    // One page fewer than reported is used: 17 pages give 16 * 4096 = 65536 bytes. Counts of 0 and
    // 1 leave the transfer unlimited; for 0 the subtraction wraps, so the limit must not be used
    // then. Larger results are capped to fit a DWORD.
    if (pages != 0 && limit != 0)
        maxTransfer_ = static_cast<DWORD>(std::min<std::uint64_t>(limit, 0xFFFFFFFFu));
}

void SDKScsiC::Close() {}

LONG SDKScsiC::SetTimeout(LONG milliseconds) {
    // The previous value is returned so that a caller can put it back. ASPI hears of the new one
    // only with the next command, through SendTimeoutIfChanged.
    const LONG previous = timeout_;
    timeout_ = milliseconds;
    return previous;
}

void SDKScsiC::IterateBegin() {
    // Has to come before the address is cleared: the walk overwrites it, and StepToNextAddress
    // restores it when the walk runs out.
    StoreScsiId();
    hostAdapter_ = target_ = lun_ = 0;
    // Bit 0 of the options selects a walk over LUNs as well. The fastest-moving number starts at
    // 255, so the first step wraps it to 0 and address 0 is not skipped.
    if ((options_ & 1) != 0)
        lun_ = 255;
    else
        target_ = 255;
    inquiryLength_ = 0;
    firstEntryPending_ = true;
    simulated_ = true;
}

// Counts like an odometer: LUN 0 to 7 if wanted, then target 0 to 15, then the next present
// adapter. After 0-0.7 comes 0-1.0, and after 0-15.7 comes 1-0.0 if adapter 1 is present. At the
// end the stored address is back in place.
bool SDKScsiC::StepToNextAddress() {
    if ((options_ & 1) != 0) {
        lun_ = static_cast<BYTE>(lun_ + 1);
        if (lun_ <= 7)
            return true;
        lun_ = 0;
    }
    target_ = static_cast<BYTE>(target_ + 1);
    if (target_ <= 15)
        return true;
    target_ = 0;
    for (BYTE adapter = static_cast<BYTE>(hostAdapter_ + 1); adapter < adapterCount_; ++adapter) {
        if (adapterPresent_[adapter]) {
            hostAdapter_ = adapter;
            return true;
        }
    }
    RestoreScsiId();
    return false;
}

bool SDKScsiC::IterateNext(char* deviceName, char* deviceDescription) {
    // The simulated entry can come only first and once per walk. simulated_ stays true after it is
    // returned, so Match accepts it and Execute answers without hardware; the next call clears the
    // flag.
    if (firstEntryPending_) {
        firstEntryPending_ = false;
        if (ShiftAndControlHeld()) {
            if (deviceName != nullptr)
                std::strcpy(deviceName, SimulatedDeviceName);
            if (deviceDescription != nullptr)
                std::strcpy(deviceDescription, "Simulated Connection");
            return true;
        }
    }
    simulated_ = false;
    if (adapterCount_ == 0 || aspiLibrary_ == nullptr)
        return false;
    // The walk starts on the first present adapter.
    while (hostAdapter_ < adapterCount_ && !adapterPresent_[hostAdapter_])
        ++hostAdapter_;
    if (hostAdapter_ >= adapterCount_) {
        RestoreScsiId();
        return false;
    }
    while (StepToNextAddress()) {
        // An empty address is expected here, so its error must go to this class's own check and
        // not to a driver's override, which might treat it as a device failure.
        walkTest_ = true;
        bool answered = true;
        try {
            Inquire(36);
        } catch (LONG) {
            // Inquire fills the buffer with 0xFF first, and Execute copies data back before it
            // throws. A byte other than 0xFF thus shows that something answered despite the error.
            // All 36 bytes still 0xFF means nobody is there.
            const BYTE* buffer = GetInquiryBuffer();
            answered = std::any_of(buffer, buffer + 36, [](BYTE value) { return value != 0xFF; });
        }
        walkTest_ = false;
        if (!answered)
            continue;
        char name[SDKDevC::IterateBufferSize];
        const bool withLun = (options_ & 1) != 0;
        // The names follow the syntax Open reads, with adapter 0 left out: target 3 on adapter 0
        // is "SCSI 3", and on adapter 1 with LUN 2 it is "SCSI 1-3:2".
        if (hostAdapter_ == 0 && !withLun)
            std::snprintf(name, sizeof name, "SCSI %d", target_);
        else if (hostAdapter_ == 0)
            std::snprintf(name, sizeof name, "SCSI %d:%d", target_, lun_);
        else if (!withLun)
            std::snprintf(name, sizeof name, "SCSI %d-%d", hostAdapter_, target_);
        else
            std::snprintf(name, sizeof name, "SCSI %d-%d:%d", hostAdapter_, target_, lun_);
        if (deviceName != nullptr)
            std::strcpy(deviceName, name);
        if (deviceDescription != nullptr) {
            const BYTE* inquiry = GetInquiryBuffer();
            // Three digits of INQUIRY byte 0 come first, so 6 becomes "006". The 28 bytes from
            // offset 8 (vendor, product and revision) then overwrite the terminator and fill
            // positions 3 to 30, and a new terminator goes to 31.
            std::snprintf(deviceDescription, SDKDevC::IterateBufferSize, "%03d", inquiry[0]);
            std::memcpy(deviceDescription + 3, inquiry + 8, 28);
            deviceDescription[31] = '\0';
        }
        return true;
    }
    return false;
}

BYTE* SDKScsiC::InquiryBufferStart() {
    const auto start = reinterpret_cast<uintptr_t>(inquiryArea_);
    // Guards the division below against zero. Rounding up by division also works for alignments
    // that are not powers of two: a start of 0x1005 with alignment 16 becomes 0x1010, 11 bytes in.
    const uintptr_t alignment = alignment_ == 0 ? 1 : alignment_;
    const uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    return inquiryArea_ + (aligned - start);
}

const BYTE* SDKScsiC::GetInquiryBuffer() const {
    // The cast only reuses the calculation; InquiryBufferStart changes no member.
    return const_cast<SDKScsiC*>(this)->InquiryBufferStart();
}

size_t SDKScsiC::InquiryCapacity() const {
    // Bytes skipped for alignment are lost: 11 skipped bytes leave 394 of the 405.
    return InquiryAreaSize - static_cast<size_t>(GetInquiryBuffer() - inquiryArea_);
}

void SDKScsiC::Inquire(LONG length) {
    // Cleared before anything can throw, so after a failed inquiry no old length vouches for the
    // buffer's bytes.
    inquiryLength_ = 0;
    if (length < 0 || static_cast<size_t>(length) > InquiryCapacity())
        throw PIX_ERR_PARAM;
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "About to run Inquiry on %d-%d.%d", hostAdapter_, target_,
                  lun_);
    InquiryCDB cdb = MakeInquiryCdb();
    InquiryData data = MakeInquiryData();
    BYTE* buffer = InquiryBufferStart();
    // The fill lets IterateNext tell an address that delivered nothing from one that answered with
    // an error.
    std::memset(buffer, 0xFF, InquiryData::Size);
    cdb.ucAllocationLength().SetByte(static_cast<DWORD>(length));
    ReadData(cdb, buffer, length);
    // This is the length asked for; Execute reports no count of bytes actually received.
    inquiryLength_ = length;
    std::memcpy(data.GetBuffer(), buffer,
                std::min<size_t>(static_cast<size_t>(length), InquiryData::Size));
    data.Dump(SDK_DEBUG_SCSI_DATA);
}

// The mask has one character per INQUIRY byte and the pattern two upper-case hex digits per byte.
// Only positions with '1' are compared: a '1' at position 8 checks byte 8 against pattern
// characters 16 and 17. The end of the mask ends the comparison, and a pattern too short for a
// masked byte fails.
bool SDKScsiC::Match(const char* inquiryPattern, const char* mask, LONG length) {
    if (simulated_)
        return true;
    if (aspiLibrary_ == nullptr)
        return false;
    if (inquiryPattern == nullptr || mask == nullptr)
        return false;
    const size_t patternLength = std::strlen(inquiryPattern);
    auto compare = [&]() {
        const BYTE* inquiry = GetInquiryBuffer();
        for (LONG position = 0; position < inquiryLength_ && position < length; ++position) {
            if (mask[position] == '\0')
                break;
            if (mask[position] != '1')
                continue;
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", inquiry[position]);
            const size_t at = static_cast<size_t>(position) * 2;
            if (at + 2 > patternLength || hex[0] != inquiryPattern[at] ||
                hex[1] != inquiryPattern[at + 1])
                return false;
        }
        return true;
    };
    // The bytes already held are tested first, which spares most devices a second command. With
    // none held the comparison passes and the inquiry below decides.
    if (!compare())
        return false;
    // The walk reads 36 bytes, so a length up to 36 is settled here; a longer one needs the device
    // asked again.
    if (inquiryLength_ >= length)
        return true;
    walkTest_ = true;
    try {
        // Any error thrown by the longer inquiry simply means no match. walkTest_ is put back on
        // both ways out, or later commands would bypass the driver's check.
        Inquire(length);
    } catch (LONG) {
        walkTest_ = false;
        return false;
    }
    walkTest_ = false;
    return compare();
}

void SDKScsiC::SendTimeoutIfChanged() {
    if (timeout_ == timeoutSent_)
        return;
    timeoutSent_ = timeout_;
    // Rounded up to whole seconds, so the device never gets less time than asked: 5000 gives 5 and
    // 5001 gives 6. The sum is made in 64 bits because adding 999 could overflow a LONG.
    const LONG seconds = static_cast<LONG>((static_cast<LONGLONG>(timeout_) + 999) / 1000);
    SDKDebugPrint(SDK_DEBUG_UNKNOWN,
                  "About to set new timeout to %dms or %d seconds (why not half-seconds]\n",
                  static_cast<int>(timeout_), static_cast<int>(seconds));
    request_ = {};
    request_.timeouts.header.SRB_Cmd = SC_GETSET_TIMEOUTS;
    request_.timeouts.header.SRB_HaId = hostAdapter_;
    request_.timeouts.header.SRB_Flags = 0x10;
    request_.timeouts.SRB_Target = target_;
    request_.timeouts.SRB_Lun = lun_;
    request_.timeouts.SRB_Timeout = static_cast<DWORD>(seconds);
    const DWORD result = SendRequest(&request_);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Timeout set; return code %d SRB_Status %d\n",
                  static_cast<int>(result), request_.header.SRB_Status);
}

void SDKScsiC::ForgetFinishedAbandoned() {
    std::erase_if(abandoned_, [](const std::unique_ptr<PendingCommand>& command) {
        // While the status is SS_PENDING, ASPI may still write to the block and its data and
        // signal the event. Only after that may the handle be closed and the memory freed.
        if (command->block.header.SRB_Status == SS_PENDING)
            return false;
        CloseHandle(command->event);
        return true;
    });
}

// Returns no result: the caller must read the block's status again, since a command the user gave
// up on is still SS_PENDING on return.
void SDKScsiC::WaitForCompletion(PendingCommand& command) {
    // A negative time-out counts as 0, leaving 10000 ms; converted directly to DWORD it would
    // become an enormous wait.
    const DWORD patience = static_cast<DWORD>(std::max<LONG>(timeout_, 0)) + HungGrace;
    if (WaitForSingleObject(command.event, patience) == WAIT_OBJECT_0)
        return;
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "timed out command; SHOULD NEVER HAPPEN.  about to abort\n");
    AspiRequestBlock abort{};
    abort.abort.header.SRB_Cmd = SC_ABORT_SRB;
    abort.abort.header.SRB_HaId = hostAdapter_;
    // ASPI identifies the command by the address of its block, so the block must not move. The
    // unique_ptr guarantees that, even when ownership passes to abandoned_.
    abort.abort.SRB_ToAbort = &command.block;
    SendRequest(&abort);
    while (command.block.header.SRB_Status == SS_PENDING) {
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Prompting user for abort/retry\n");
        // The texts in the language of the driver's run-time context; English without a
        // translation.
        const std::vector<std::string> texts =
            TranslateForDriver(driver_, {HungCommandText, HungCommandCaption});
        const int answer = MessageBoxA(nullptr, texts[0].c_str(), texts[1].c_str(),
                                       MB_RETRYCANCEL | MB_ICONWARNING);
        // Retry sends no second abort; it pauses and looks at the status again. Any other answer
        // leaves the command pending for Execute to set aside.
        if (answer != IDRETRY) {
            SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "User answered cancel; this may not be safe.\n");
            break;
        }
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "User answered try again.\n");
        Sleep(RetryPause);
    }
}

// The command methods, raw or typed, end up here. The data travels in a private copy, the call
// waits for completion, and errors are raised through CheckAs. The simulated device answers reads
// with zeros and ignores the rest.
void SDKScsiC::Execute(const BYTE* cdb, LONG cdbLength, void* buffer, LONG length, DWORD flags) {
    if (simulated_) {
        if (flags == SRB_DIR_IN && buffer != nullptr && length > 0)
            std::memset(buffer, 0, static_cast<size_t>(length));
        return;
    }
    if (length < 0 || (length > 0 && buffer == nullptr))
        SDKDevC::CheckError(PIX_ERR_PARAM, nullptr);
    // A longer transfer is not split: one command carries at most maxTransfer_ bytes, which
    // GetMaxTransfer reports. The comparison is unsigned because the unlimited value 0xFFFFFFFF
    // would be -1 as a LONG.
    length = static_cast<LONG>(std::min<DWORD>(static_cast<DWORD>(length), maxTransfer_));
    if (cdbLength == 0)
        cdbLength = CdbLengthByGroup(cdb[0]);
    if (cdbLength == 0 || cdbLength > 16) {
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD,
                      "throwing PIX_ERR_PARAM.  Couldn't calculate CDB Length.  must specify");
        // This class's check throws, but an override may return instead, so the return below keeps
        // an invalid length from reaching the copy into CDBByte.
        CheckError(PIX_ERR_PARAM, nullptr);  // the most derived check
        return;
    }
    if (aspiLibrary_ == nullptr) {
        // An address opened without the library has no way to carry a command.
        CheckAs(PIX_ERR_DEVICE_OPEN, nullptr);
        return;
    }
    ForgetFinishedAbandoned();
    SendTimeoutIfChanged();
    auto command = std::make_unique<PendingCommand>();
    command->event = completionEvent_;
    // The copy starts as the caller's bytes, so that what ASPI does not write stays as it was.
    command->data.assign(static_cast<size_t>(length), 0);
    if (length > 0)
        std::memcpy(command->data.data(), buffer, static_cast<size_t>(length));
    SRB_ExecSCSICmd& exec = command->block.exec;
    exec.header.SRB_Cmd = SC_EXEC_SCSI_CMD;
    exec.header.SRB_HaId = hostAdapter_;
    // The notify flag makes ASPI treat SRB_PostProc as an event handle to signal on completion.
    exec.header.SRB_Flags = static_cast<BYTE>(flags | SRB_EVENT_NOTIFY);
    exec.SRB_Target = target_;
    exec.SRB_Lun = lun_;
    exec.SRB_BufLen = static_cast<DWORD>(length);
    exec.SRB_BufPointer = command->data.data();
    exec.SRB_SenseLen = static_cast<BYTE>(senseLength_);
    exec.SRB_CDBLen = static_cast<BYTE>(cdbLength);
    exec.SRB_PostProc = completionEvent_;
    std::memcpy(exec.CDBByte, cdb, static_cast<size_t>(cdbLength));
    // Must come before the request is sent: the event may still be signalled from the previous
    // command, and resetting it afterwards could wipe out this command's completion.
    ResetEvent(completionEvent_);
    SendRequest(&command->block);
    // A request that ended at once needs no wait.
    if (exec.header.SRB_Status == SS_PENDING) {
        WaitForCompletion(*command);
        if (exec.header.SRB_Status == SS_PENDING) {
            // Given up: ASPI keeps the block, the data and the event until it ends the command;
            // later commands get new ones.
            completionEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            // The pointer stays valid after the move, because abandoned_ then owns the same
            // object.
            PendingCommand* hung = command.get();
            abandoned_.push_back(std::move(command));
            // Tested only after the command is stored, so that its memory outlives the exception.
            if (completionEvent_ == nullptr)
                throw PIX_ERR_NOMEM;
            CheckAs(PIX_ERR_SCANNER_TIMEOUT, &hung->block);
            return;
        }
    }
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Command done; status == 0x%x(srb), 0x%x(ha), 0x%x(targ)\n",
                  exec.header.SRB_Status, exec.SRB_HaStat, exec.SRB_TargStat);
    if (exec.header.SRB_Status != SS_COMP)
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "SCSI command did NOT complete successfully\n");
    // Copied back whatever the status, before any error is raised; IterateNext relies on this to
    // recognise a device that answered with an error.
    if (flags == SRB_DIR_IN && length > 0)
        std::memcpy(buffer, command->data.data(), static_cast<size_t>(length));
    // Stored before the check, which may throw, so that the sense bytes of the failed command are
    // available to GetSenseData afterwards.
    lastCommand_ = std::move(command);
    CheckAs(0, &lastCommand_->block);
}

// During the walk's own tests errors go to this transport's check, else to the driver's.
LONG SDKScsiC::CheckAs(LONG code, void* request) {
    // The qualified call bypasses overrides; the plain one is virtual and reaches the most derived
    // check.
    return walkTest_ ? SDKScsiC::CheckError(code, request) : CheckError(code, request);
}

void SDKScsiC::ExecuteData(const BYTE* cdb, void* buffer, LONG length, DWORD flags) {
    // Length 0 makes Execute derive the CDB length from the opcode, so only opcodes with a known
    // group length work here.
    Execute(cdb, 0, buffer, length, flags);
}

void SDKScsiC::ExecuteRaw(const BYTE* cdb, LONG cdbLength) {
    Execute(cdb, cdbLength, nullptr, 0, 0);
}

void SDKScsiC::ExecuteCommand(SDKCmdC& cdb) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Execute Commmand:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    ExecuteRaw(cdb.GetBuffer(), cdb.GetSize());
}

void SDKScsiC::ReadRaw(const BYTE* cdb, void* buffer, LONG length) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    ExecuteData(cdb, buffer, length, SRB_DIR_IN);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Read Data", buffer, length);
}

void SDKScsiC::ReadCommand(SDKCmdC& cdb, SDKCmdC& data, LONG length) {
    // The shared helper gets two callbacks: one raises errors through the virtual CheckError, the
    // other sends the command through Execute.
    tovex::devicecommands::ReadCommandThrough(
        cdb, data, length, [this](LONG code) { CheckError(code, nullptr); },
        [this](const BYTE* block, LONG blockLength, void* target, LONG bytes, DWORD flags) {
            Execute(block, blockLength, target, bytes, flags);
        });
}

void SDKScsiC::ReadData(SDKCmdC& cdb, void* buffer, LONG length) {
    if (lun_ != 0 || (options_ & 1) != 0)
        SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data on LUN %d\n", lun_);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    Execute(cdb.GetBuffer(), cdb.GetSize(), buffer, length, SRB_DIR_IN);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Read Data", buffer, length);
}

void SDKScsiC::WriteRaw(const BYTE* cdb, const void* buffer, LONG length) {
    // Dropping const is harmless here: Execute writes to the caller's buffer only for SRB_DIR_IN
    // and otherwise just copies from it.
    ExecuteData(cdb, const_cast<void*>(buffer), length, SRB_DIR_OUT);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Write Data", buffer, length);
}

void SDKScsiC::WriteCommand(SDKCmdC& cdb, SDKCmdC& data, LONG length) {
    tovex::devicecommands::WriteCommandThrough(
        cdb, data, length, [this](LONG code) { CheckError(code, nullptr); },
        [this](const BYTE* block, LONG blockLength, void* target, LONG bytes, DWORD flags) {
            Execute(block, blockLength, target, bytes, flags);
        });
}

void SDKScsiC::WriteData(SDKCmdC& cdb, const void* buffer, LONG length) {
    tovex::devicecommands::WriteDataThrough(
        cdb, buffer, length,
        [this](const BYTE* block, LONG blockLength, void* target, LONG bytes, DWORD flags) {
            Execute(block, blockLength, target, bytes, flags);
        });
}

void SDKScsiC::GetSenseData(SDKCmdC& block) {
    // At most 32 bytes are copied, and never more than the block holds. They belong to the last
    // command that ended; one that was given up does not replace it. Before any command the block
    // is filled with zeros.
    const size_t count = std::min<size_t>(static_cast<size_t>(block.GetSize()), 32);
    if (lastCommand_ != nullptr)
        std::memcpy(block.GetBuffer(), lastCommand_->block.exec.SenseArea, count);
    else
        std::memset(block.GetBuffer(), 0, count);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Got Sense Data:\n");
    block.Dump(SDK_DEBUG_SCSI_DATA);
}

// Goes from the general to the specific: a given code first, then the request status, the host
// adapter's status and the target's status. The first one that signals an error is thrown as a
// LONG, so a return always means success. A null request has nothing further to check.
LONG SDKScsiC::CheckError(LONG code, void* request) {
    if (code != 0)
        throw code;
    if (request == nullptr)
        return 0;
    const auto& block = *static_cast<const AspiRequestBlock*>(request);
    if (const LONG error = IsisErrorOfRequestStatus(block.header.SRB_Status))
        throw error;
    if (block.exec.SRB_HaStat != 0)
        throw PIX_ERR_CHECK_SENSE;
    switch (block.exec.SRB_TargStat) {
        case STATUS_GOOD:
            return 0;
        case STATUS_BUSY:
            throw PIX_ERR_DEVICE_OPEN;
        case STATUS_RESCONF:
            throw PIX_ERR_RESERVATION_CONFLICT;
        default:
            // Any other target status, check condition included, sends the caller to the sense
            // data.
            throw PIX_ERR_CHECK_SENSE;
    }
}

bool SDKScsiC::SetTransferBufferSize(LONG size) {
    // Zero, negative and very large sizes all mean the largest request, 0x80000 bytes, which the
    // adapter's limit may still lower.
    if (size <= 0 || size > 0x7FFFF)
        size = LargestTransferRequest;
    size = static_cast<LONG>(std::min<DWORD>(static_cast<DWORD>(size), maxTransfer_));
    if (getBuffer_ == nullptr || freeBuffer_ == nullptr)
        return false;
    // The old buffer goes first, so pointers from GetTransferBuffer are invalid after this call,
    // even when it fails.
    if (bufferRequest_.AB_BufLen != 0) {
        freeBuffer_(&bufferRequest_);
        bufferRequest_.AB_BufLen = 0;
        transferBuffer_ = nullptr;
        transferBufferSize_ = 0;
    }
    for (;;) {
        bufferRequest_.AB_BufLen = static_cast<DWORD>(size);
        bufferRequest_.AB_ZeroFill = 0;
        if (getBuffer_(&bufferRequest_) == 1) {
            transferBuffer_ = bufferRequest_.AB_BufPointer;
            transferBufferSize_ = size;
            return true;
        }
        // Each refusal lowers the request by 8192 until one is granted: 20000, 11808, 3616, then
        // failure. Stopping at 8192 or less keeps the size above zero. A caller must read the
        // granted size from GetTransferBufferSize.
        if (size <= TransferRequestStep)
            break;
        size -= TransferRequestStep;
    }
    // Marks that no buffer is held, or Uninitialize would try to free one that was never granted.
    bufferRequest_.AB_BufLen = 0;
    return false;
}

LONG SDKScsiC::GetAspiVersion() {
    return aspiVersion_;
}

void SDKScsiC::StoreScsiId() {
    // One byte per part: address 1-3.2 is stored as 0x010302. There is a single slot, so starting
    // a walk overwrites an address stored earlier.
    storedAddress_ = (DWORD{hostAdapter_} << 16) | (DWORD{target_} << 8) | lun_;
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Storing SCSI ID %d-%d.%d (0x%06x)", hostAdapter_, target_,
                  lun_, static_cast<unsigned>(storedAddress_));
}

void SDKScsiC::RestoreScsiId() {
    // Each cast keeps just the lowest byte, which drops the parts above it.
    hostAdapter_ = static_cast<BYTE>(storedAddress_ >> 16);
    target_ = static_cast<BYTE>(storedAddress_ >> 8);
    lun_ = static_cast<BYTE>(storedAddress_);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Restoring SCSI ID to %d-%d.%d", hostAdapter_, target_, lun_);
}

void SDKScsiC::ReadBuffer(SDKCmdC& cdb, SDKMsgDataBaseC& message, LONG length) {
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "Read Data Command:\n");
    cdb.Dump(SDK_DEBUG_SCSI_CMD);
    if (length == 0)
        length = static_cast<LONG>(message.GetSize());
    // The size is checked against the message's capacity, not its current size, so a read may ask
    // for more than the message holds now.
    if (length < 0 || static_cast<DWORD>(length) > message.GetCapacity())
        CheckError(PIX_ERR_PARAM, nullptr);
    SDKDebugPrint(SDK_DEBUG_SCSI_CMD, "** Attempting to read %u bytes\n",
                  static_cast<unsigned>(length));
    Execute(cdb.GetBuffer(), cdb.GetSize(), message.GetPtr(), length, SRB_DIR_IN);
    SDKDebugHexDump(SDK_DEBUG_SCSI_DATA, "Read Data", message.GetPtr(), length);
}
