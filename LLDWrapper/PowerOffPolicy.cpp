// The power-off policy: the support query, reading the user's time and switching the scanner.
#include "PowerOffPolicy.h"

#include "CDataAccess.h"

namespace lldwrapper {
namespace {

// The low-level driver's scan parameter record, and where it reports the support.
constexpr std::size_t kScanParamSize = 36;
constexpr std::size_t kSupportByte = 34;
constexpr BYTE kSupportBit = 0x01;

// IsWow64Process is looked up at run time, so the wrapper does not depend on kernel32 exporting
// it; a missing entry counts as not running under WOW64. GetModuleHandleA adds no reference, so
// there is nothing to free.
bool RunsUnderWow64() {
    using IsWow64ProcessProc = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const FARPROC entry = kernel != nullptr ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
    if (entry == nullptr)
        return false;
    BOOL wow64 = FALSE;
    const auto isWow64 = reinterpret_cast<IsWow64ProcessProc>(reinterpret_cast<void (*)()>(entry));
    return isWow64(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

const char* PowerOffPolicy::StatusKey() {
    return RunsUnderWow64() ? kldv3150wrapper::kStatusKeyWow64 : kldv3150wrapper::kStatusKey;
}

// Both answers go together: the next driver is asked for its support afresh, and the next refresh
// finds no applied time to compare with.
void PowerOffPolicy::Forget() {
    supported_.reset();
    applied_.reset();
}

std::optional<bool> PowerOffPolicy::QuerySupport(const LLDEntries& entries) {
    if (!supported_) {
        BYTE record[kScanParamSize] = {};
        // A failed question is not remembered, so the next call asks the scanner again.
        if (entries.GetScanParameter == nullptr || entries.GetScanParameter(record) == 0)
            return std::nullopt;
        supported_ = (record[kSupportByte] & kSupportBit) != 0;
    }
    // Only the scanner's answer is cached; the registry value is written on each call that has an
    // answer. A failed open or write does not change what is returned.
    CDataAccess key;
    if (key.Open(KEY_WRITE, StatusKey(), true) == 0)
        key.WriteDword(kldv3150wrapper::kPowerOffTimeSupportedValue, *supported_ ? 1 : 0);
    return supported_;
}

// A stored 0 is a real setting and comes back as 0 (off); only an unreadable value turns into 240.
DWORD PowerOffPolicy::ReadPowerOffTime() const {
    CDataAccess key;
    if (key.Open(KEY_READ, StatusKey(), false) != 0)
        return kldv3150wrapper::kDefaultPowerOffTime;
    return key.ReadDword(kldv3150wrapper::kPowerOffTimeValue)
        .value_or(kldv3150wrapper::kDefaultPowerOffTime);
}

// Only zero or non-zero reaches the scanner.
void PowerOffPolicy::Apply(DWORD minutes, const LLDEntries& entries) {
    // 30 and 240 minutes both send 1; the length of time is not passed on.
    const bool on = minutes != 0;
    log_.Write(LogKind::Information, on ? "Enable Lot6" : "Disable Lot6");
    if (entries.SetPowerControl != nullptr)
        entries.SetPowerControl(on ? 1 : 0);
    // The time is recorded even when the driver lacks SetPowerControl, and whatever that call
    // returns, so RefreshBeforeKeyRead does not repeat it on each key read.
    applied_ = minutes;
}

void PowerOffPolicy::ApplyAfterInitialize(const LLDEntries& entries) {
    const std::optional<bool> supported = QuerySupport(entries);
    if (supported.value_or(false)) {
        log_.Write(LogKind::Information, "Lot6");
        Apply(ReadPowerOffTime(), entries);
    } else {
        log_.Write(LogKind::Information, "Not support Lot6");
    }
}

void PowerOffPolicy::RefreshBeforeKeyRead(const LLDEntries& entries) {
    if (!QuerySupport(entries).value_or(false))
        return;
    const DWORD minutes = ReadPowerOffTime();
    // The minutes are compared, not the on/off state: going from 240 to 30 logs the change and
    // sends 1 again. With no time applied yet, the first refresh applies one.
    if (applied_ && *applied_ == minutes)
        return;
    log_.Write(LogKind::Warning, "!!!!!!!!!!!!!Lot6 setting has been changed!!!!!!!!!!!!!!");
    Apply(minutes, entries);
}

}  // namespace lldwrapper
