// The engine's life: construction and destruction, the key-polling thread, the status tests,
// the timers, raw mode, the idle state of the motor outputs and gamma tables.
#include "engine/CLLDScanner.h"

#include <algorithm>

#include "protocol/ControllerProtocol.h"

namespace tovex::lld {
namespace {

// The polling thread's every wait is bounded (transfers, the semaphore, its 50 ms sleep), so
// it ends well within this.
constexpr DWORD kThreadEndWait = 120000;
constexpr DWORD kPollingThreadStack = 4096;
// The polling thread's rest during export calls looks again at least this often, so that a
// call that ends without waking it delays the next poll by no more.
constexpr DWORD kRestWait = 1000;

}  // namespace

CLLDScanner::CLLDScanner(UsbScanPort& port) : port_(port) {
    // The set-up's pauses below look at the polling, which has not started yet.
    InitializeCriticalSection(&pollLock_);
    profile_.Load();
    profile_.ApplyInit();
    profile_.ClearRegisterLists();
    usb_ = std::make_unique<LLDUsbRegisters>(port_);
    registers_ = std::make_unique<LLDRegisters>(*usb_);
    afe_ = std::make_unique<LLDAfeRegisters>(*registers_);

    ClearMailbox();
    for (int i = 0; i < kWarmParamCount; ++i)
        warmParam_[i] = profile_.Value("WarmParam", static_cast<std::size_t>(i));
    usb_->WriteTwo(protocol::kUsbSetUpIndexA, 0x01, 0x00);
    usb_->WriteTwo(protocol::kUsbSetUpIndexB, 0x8B, 0x09);
    registers_->SetAndWrite(protocol::kRegisterEngineMode, 2);
    registers_->Mark(protocol::kRegisterEngineMode);
    registers_->WriteField(protocol::kRegisterMemoryMode, 6, 1, 1);
    registers_->SetShadowMarked(
        protocol::kRegisterMemoryMode,
        registers_->Shadow(protocol::kRegisterMemoryMode) | protocol::kMemoryModeSetUpBit);
    registers_->SetShadowMarked(
        protocol::kRegisterFeedControl,
        registers_->Shadow(protocol::kRegisterFeedControl) | protocol::kFeederPathBit);
    SetBackLight(true);

    endEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    pollWake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    running_ = true;
    thread_ = CreateThread(nullptr, kPollingThreadStack, PollingThreadBody, this, 0, nullptr);
    if (thread_ != nullptr)
        SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
    else
        running_ = false;
}

CLLDScanner::~CLLDScanner() {
    // A bulk read under way writes into the scan road's buffers, which go with the engine.
    port_.CancelAsyncRead();
    StopPolling();
    DeleteCriticalSection(&pollLock_);
    if (endEvent_ != nullptr)
        CloseHandle(endEvent_);
    if (pollWake_ != nullptr)
        CloseHandle(pollWake_);
}

void CLLDScanner::RestartPollingIfEnded() {
    if (running_ || thread_ == nullptr)
        return;
    SetEvent(pollWake_);
    if (WaitForSingleObject(thread_, kThreadEndWait) != WAIT_OBJECT_0)
        return;  // still polling after all
    CloseHandle(thread_);
    running_ = true;
    thread_ = CreateThread(nullptr, kPollingThreadStack, PollingThreadBody, this, 0, nullptr);
    if (thread_ != nullptr)
        SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
    else
        running_ = false;
}

void CLLDScanner::StopPolling() {
    running_ = false;
    if (thread_ == nullptr)
        return;
    SetEvent(pollWake_);
    if (WaitForSingleObject(thread_, kThreadEndWait) != WAIT_OBJECT_0)
        OutputDebugStringA("KLDV3150: the key-polling thread did not end\n");
    CloseHandle(thread_);
    thread_ = nullptr;
}

bool CLLDScanner::IdentityMatches() const {
    const ProfileKey* ids = profile_.Key("HardwareID");
    if (ids == nullptr || !port_.IsOpen())
        return false;
    // Pairs of product and vendor.
    for (std::size_t i = 0; i + 1 < ids->Count(); i += 2) {
        if (ids->Number(i) == port_.ProductId() && ids->Number(i + 1) == port_.VendorId())
            return true;
    }
    return false;
}

bool CLLDScanner::ReopenPort(const char* devicePath) {
    EnterCriticalSection(&pollLock_);
    const bool opened = port_.Open(devicePath);
    LeaveCriticalSection(&pollLock_);
    return opened;
}

void CLLDScanner::ClosePort() {
    EnterCriticalSection(&pollLock_);
    port_.Close();
    LeaveCriticalSection(&pollLock_);
}

// --- Keys ---

DWORD WINAPI CLLDScanner::PollingThreadBody(LPVOID engine) {
    try {
        static_cast<CLLDScanner*>(engine)->PollKeys();
    } catch (...) {
        OutputDebugStringA("KLDV3150: the key-polling thread failed\n");
    }
    return 0;
}

void CLLDScanner::PollKeys() {
    while (running_) {
        // A call waiting in a pause polls at the same tick as this thread would.
        if (exportCalls_.load() > 0 && keyPollingWaits_.load() > 0) {
            RestWhileExportsPoll();
            continue;
        }
        PollInTurn(true);
        if (running_)
            WaitForSingleObject(pollWake_, UntilKeyPoll());
    }
    SetEvent(endEvent_);
}

// The port's turn before the lock, never the other way round: a call that polls during a wait
// may hold the turn already (a fill's wait for image data), and waiting for the turn under the
// lock would wait for that call while it waits for the lock. Without the turn (the semaphore
// not had within its bound) no poll is made: no read has failed. A poll not yet due takes
// nothing; under the lock PollKeysIfDue looks again, since another thread may have polled.
void CLLDScanner::PollInTurn(bool endPollingOnFailure) {
    if (UntilKeyPoll() != 0)
        return;
    const UsbScanPort::Turn turn(port_);
    if (!turn.Held())
        return;
    EnterCriticalSection(&pollLock_);
    // A scanner that is gone ends the polling, decided under the lock so that a reconnect,
    // which opens the port under it, knows to start the polling again.
    if (!PollKeysIfDue() && endPollingOnFailure)
        running_ = false;
    LeaveCriticalSection(&pollLock_);
}

bool CLLDScanner::PollKeysIfDue() {
    const std::uint64_t now = GetTickCount64();
    if (now < nextKeyPoll_.load(std::memory_order_relaxed))
        return true;
    nextKeyPoll_.store(now + kKeyPollInterval, std::memory_order_relaxed);
    return PollOnce();
}

void CLLDScanner::PollKeysIfDueDuringCall() {
    // Nothing while the polling has not started or has ended with the scanner.
    if (!running_)
        return;
    // A failed poll leaves the polling's end to the polling thread, which finds the same.
    PollInTurn(false);
}

DWORD CLLDScanner::KeyPollSlice() const {
    return running_ ? std::max<DWORD>(UntilKeyPoll(), 1) : INFINITE;
}

DWORD CLLDScanner::UntilKeyPoll() const {
    const std::uint64_t now = GetTickCount64();
    const std::uint64_t next = nextKeyPoll_.load(std::memory_order_relaxed);
    return next > now ? static_cast<DWORD>(std::min<std::uint64_t>(next - now, kKeyPollInterval))
                      : 0;
}

// The rest and the call's end decide in opposite orders (each writes its own flag, then reads
// the other's), so that either the rest sees no call under way or the last call to end sees the
// rest and wakes it.
void CLLDScanner::RestWhileExportsPoll() {
    pollingRests_.store(true);
    if (exportCalls_.load() > 0 && running_)
        WaitForSingleObject(pollWake_, kRestWait);
    pollingRests_.store(false);
}

CLLDScanner::ExportCall::ExportCall(CLLDScanner& engine) : engine_(engine) {
    engine_.exportCalls_.fetch_add(1);
}

CLLDScanner::ExportCall::~ExportCall() {
    // One wake for the rest: the calls that end before the polling thread has run again find
    // the flag taken.
    if (engine_.exportCalls_.fetch_sub(1) == 1 && engine_.pollingRests_.exchange(false))
        SetEvent(engine_.pollWake_);
}

void CLLDScanner::Pause(DWORD milliseconds) {
    if (milliseconds == 0) {
        Sleep(0);
        return;
    }
    const KeyPollingWait polling(*this);
    const std::uint64_t end = GetTickCount64() + milliseconds;
    for (;;) {
        PollKeysIfDueDuringCall();
        const std::uint64_t now = GetTickCount64();
        if (now >= end)
            return;
        Sleep(static_cast<DWORD>(std::min<std::uint64_t>(end - now, KeyPollSlice())));
    }
}

// One poll, in the caller's turn at the port (its few transfers pass the semaphore once). It
// talks to the port directly, never through the register objects, whose shadows belong to the
// caller's thread.
bool CLLDScanner::PollOnce() {
    std::uint8_t input = 0;
    if (port_.ReadRegisters(protocol::kRequestReadInput, 1, &input, protocol::kGeneralInputIndex) &&
        (input & protocol::kInputStopSwitch) != 0) {
        rawKey_ = protocol::kStopSwitchKey;
        std::uint8_t none = 0;
        pendingKey_.compare_exchange_strong(none, protocol::kStopSwitchKey);
        if (scanning_ && !lastSheet_ && !flatbedPath_ && !stopHandled_ && !stopRequested_ &&
            warmUpDone_) {
            lastSheet_ = true;
            stopRequested_ = true;
            std::uint8_t answer[2] = {};
            if (port_.ReadRegisters(
                    protocol::kRequestReadRegister, 2, answer,
                    protocol::MainRegisterReadIndex(protocol::kRegisterLampClutch)) &&
                answer[1] == protocol::kRegisterAnswerMarker) {
                const std::uint8_t pair[2] = {protocol::kRegisterLampClutch,
                                              static_cast<std::uint8_t>(answer[0] & ~0x40)};
                port_.WriteRegisters(protocol::kRequestWriteRegisters, 2, pair, 0);
            }
        }
    }
    std::uint8_t event = 0;
    if (!port_.ReadRegisters(protocol::kRequestReadRegister, 1, &event, protocol::kUsbKeyEvent))
        return false;
    event &= protocol::kUsbKeyPendingBit;
    if (event != 0) {
        std::uint8_t answer[2] = {};
        if (port_.ReadRegisters(protocol::kRequestReadRegister, 2, answer,
                                protocol::MainRegisterReadIndex(protocol::kRegisterKeyCode)) &&
            answer[1] == protocol::kRegisterAnswerMarker)
            event |= answer[0];
        const std::uint8_t taken[2] = {protocol::kRegisterKeyCode, 0};
        port_.WriteRegisters(protocol::kRequestWriteRegisters, 2, taken, 0);
    }
    const unsigned key = KeyIndexFromEvent(event);
    rawKey_ = static_cast<std::uint8_t>(key);
    // Only while nothing is pending: one compare-and-set, so that ReadPushButton's exchange
    // can neither lose nor repeat a press.
    if (key != 0) {
        std::uint8_t none = 0;
        pendingKey_.compare_exchange_strong(none, static_cast<std::uint8_t>(key));
    }
    return true;
}

unsigned CLLDScanner::KeyIndexFromEvent(std::uint8_t event) {
    if ((event & protocol::kUsbKeyPendingBit) == 0)
        return 0;
    const unsigned key = event & 0x7F;
    return key > protocol::kLastKey || key == protocol::kStopSwitchKey ? 0 : key;
}

void CLLDScanner::RequestStop() {
    lastSheet_ = true;
    stopRequested_ = true;
    registers_->WriteField(protocol::kRegisterLampClutch, 6, 1, 0);
}

// --- Status tests ---

std::optional<bool> CLLDScanner::TestBit(std::uint8_t reg, std::uint8_t bit) {
    std::uint8_t value = 0;
    if (!registers_->Read(reg, &value))
        return std::nullopt;
    return (value & bit) != 0;
}

bool CLLDScanner::SelectSensor(unsigned select) {
    return registers_->WriteField(protocol::kRegisterMotorSelect, 6, 2, select);
}

std::optional<bool> CLLDScanner::TestWithSensor(std::uint8_t reg, std::uint8_t bit,
                                                unsigned select) {
    if (!SelectSensor(select))
        return std::nullopt;
    return TestBit(reg, bit);
}

std::optional<bool> CLLDScanner::MotorRunning() {
    return TestBit(protocol::kRegisterStatus, protocol::kStatusMotorRunningBit);
}
std::optional<bool> CLLDScanner::HomeSensor() {
    return TestWithSensor(protocol::kRegisterStatus, protocol::kStatusHomeBit,
                          protocol::kSelectHome);
}
std::optional<bool> CLLDScanner::PowerOnPending() {
    const auto configured = TestBit(protocol::kRegisterStatus, protocol::kStatusConfiguredBit);
    if (!configured)
        return std::nullopt;
    return !*configured;
}
std::optional<bool> CLLDScanner::LampSignal() {
    return TestBit(protocol::kRegisterStatus, protocol::kStatusLampOnBit);
}
std::optional<bool> CLLDScanner::CoverClosed() {
    return TestBit(protocol::kRegisterSensors, protocol::kSensorCoverClosedBit);
}
std::optional<bool> CLLDScanner::Jammed() {
    return TestBit(protocol::kRegisterSensors, protocol::kSensorJamBit);
}
std::optional<bool> CLLDScanner::SensorANoSheet() {
    return TestWithSensor(protocol::kRegisterSensors, protocol::kSensorANoSheetBit,
                          protocol::kSelectSensorA);
}
std::optional<bool> CLLDScanner::SensorBNoSheet() {
    return TestWithSensor(protocol::kRegisterSensors, protocol::kSensorBNoSheetBit,
                          protocol::kSelectSensorB);
}
std::optional<bool> CLLDScanner::DocumentSet() {
    return TestBit(protocol::kRegisterDocumentSet, protocol::kDocumentSetBit);
}
std::optional<bool> CLLDScanner::SecondPathSelected() {
    const auto main = TestBit(protocol::kRegisterFeedPath, protocol::kFeedPathMainBit);
    if (!main)
        return std::nullopt;
    return !*main;
}

bool CLLDScanner::WaitUntilMotorStops(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        const auto running = MotorRunning();
        if (!running)
            return false;
        if (!*running)
            return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        Pause(kStatusPollInterval);
    }
}

bool CLLDScanner::WaitForHome(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        std::uint8_t status = 0;
        if (!registers_->Read(protocol::kRegisterStatus, &status))
            return false;
        if ((status & protocol::kStatusMotorRunningBit) == 0)
            return (status & protocol::kStatusHomeBit) != 0;
        if (GetTickCount() - start > milliseconds)
            return false;
        Pause(kStatusPollInterval);
    }
}

// --- Timers ---

void CLLDScanner::ArmTimer(Timer timer, DWORD milliseconds) {
    timers_[Index(timer)] = {GetTickCount64(), milliseconds, TimerState::Armed};
}

bool CLLDScanner::TimerExpired(Timer timer) {
    EngineTimer& slot = timers_[Index(timer)];
    if (slot.state == TimerState::Armed && GetTickCount64() - slot.startMs >= slot.durationMs)
        slot.state = TimerState::Expired;
    return slot.state == TimerState::Expired;
}

// --- Raw mode and idle outputs ---

bool CLLDScanner::SetRawMode() {
    const bool written = registers_->WriteField(protocol::kRegisterControl, 5, 1, 0);
    rawMode_ = true;
    return written;
}

bool CLLDScanner::IdleMotorOutputs() {
    const UsbScanPort::Turn turn(port_);
    struct Cleared {
        std::uint8_t reg;
        std::uint8_t bits;
    };
    const Cleared cleared[] = {{protocol::kRegisterMotorOutputA, 0x80},
                               {protocol::kRegisterMotorOutputB, 0x10},
                               {protocol::kRegisterStepDivider, 0xE0}};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> kept;
    for (std::uint8_t reg : {protocol::kRegisterMotorOutputA, protocol::kRegisterMotorOutputB,
                             protocol::kRegisterStepDivider, protocol::kRegisterMotorEnable})
        kept.emplace_back(reg, registers_->Shadow(reg));
    for (unsigned i = 0; i < protocol::kPhaseOutputCount; ++i)
        kept.emplace_back(protocol::kRegisterPhaseOutputs + i,
                          registers_->Shadow(protocol::kRegisterPhaseOutputs + i));

    const std::uint8_t zeros[protocol::kPhaseOutputCount] = {};
    bool written =
        registers_->WriteRun(protocol::kRegisterPhaseOutputs, protocol::kPhaseOutputCount, zeros);
    for (const Cleared& clear : cleared) {
        std::uint8_t value = 0;
        written = registers_->Read(clear.reg, &value) &&
                  registers_->SetAndWrite(clear.reg, value & ~clear.bits) && written;
    }
    if (warmUpDone_) {
        std::uint8_t value = 0;
        written = registers_->Read(protocol::kRegisterMotorEnable, &value) &&
                  registers_->SetAndWrite(protocol::kRegisterMotorEnable, value & ~1) && written;
    }
    // The next batch write brings the scan's values back.
    for (const auto& [reg, value] : kept)
        registers_->SetShadowMarked(reg, value);
    return written;
}

// --- Gamma ---

bool CLLDScanner::SetGamma(std::span<const std::uint16_t, 65536> curve, unsigned channel) {
    constexpr std::size_t kInputs = 65536;
    auto output = [&](std::size_t i) { return static_cast<unsigned>(curve[i] >> 8); };
    int direction = 0;
    for (std::size_t i = 1; i < kInputs; ++i) {
        const int step = static_cast<int>(output(i)) - static_cast<int>(output(i - 1));
        if (step == 0)
            continue;
        const int sign = step > 0 ? 1 : -1;
        if (direction != 0 && sign != direction)
            return true;  // not monotonic: nothing is stored
        direction = sign;
    }
    // A falling curve is walked from its last input back to the first.
    auto position = [&](std::size_t n) { return direction < 0 ? kInputs - 1 - n : n; };
    std::array<std::uint16_t, 256> table{};
    unsigned level = output(position(0));
    std::uint32_t levelStart = static_cast<std::uint32_t>(position(0));
    table[level] = static_cast<std::uint16_t>(levelStart);
    for (std::size_t n = 1; n < kInputs; ++n) {
        const unsigned value = output(position(n));
        if (value <= level)
            continue;
        // Levels the curve skips take the position where the level before them began.
        for (unsigned skipped = level + 1; skipped < value; ++skipped)
            table[skipped] = static_cast<std::uint16_t>(levelStart);
        levelStart = static_cast<std::uint32_t>(position(n));
        table[value] = static_cast<std::uint16_t>(levelStart);
        level = value;
    }
    for (unsigned above = level + 1; above < table.size(); ++above)
        table[above] = 0xFFFF;

    std::array<std::uint8_t, protocol::kGammaTableBytes> bytes{};
    for (std::size_t v = 0; v < table.size(); ++v) {
        bytes[2 * v] = static_cast<std::uint8_t>(table[v]);
        bytes[2 * v + 1] = static_cast<std::uint8_t>(table[v] >> 8);
    }
    std::vector<std::uint32_t> addresses;
    if (channel == 0 || channel == 1)
        addresses.push_back(protocol::kGammaTableRed);
    if (channel == 0 || channel == 2 || channel == 4)
        addresses.push_back(protocol::kGammaTableGreen);
    if (channel == 0 || channel == 3)
        addresses.push_back(protocol::kGammaTableBlue);
    WaitUntilMotorStops();
    bool written = registers_->SetAndWrite(protocol::kRegisterGammaSetUp, 0) &&
                   registers_->SetAndWrite(protocol::kRegisterGammaMode, 7);
    for (std::uint32_t address : addresses)
        written = written && registers_->MemoryWrite(address, bytes.data(), bytes.size());
    return written;
}

}  // namespace tovex::lld
