// The low-level driver's one engine object: the register objects on the library's transport,
// the profile, the status byte every failing export leaves, the key-polling thread, the
// microcontroller mailbox (display, back light, power settings), gamma tables, raw mode, the
// idle state of the motor outputs, the status tests, two timers, carriage and feeder moves, and
// the lamp and stand-by power functions. The caller serialises its calls; only the pending key,
// the stop request and the keys' poll are shared with the polling thread.
#pragma once

#include <atomic>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "LLDAfeRegisters.h"
#include "LLDProfile.h"
#include "LLDRecords.h"
#include "LLDRegisters.h"
#include "LLDStatus.h"
#include "LLDUsbRegisters.h"
#include "UsbScanPort.h"
#include "engine/LLDCalibrationState.h"
#include "engine/LLDScanComputations.h"
#include "engine/LLDScanRoad.h"
#include "windows.h"

namespace tovex::lld {

// The longest move towards the home sensor, in inches.
inline constexpr int kHomeSearchInches = 15;

class CLLDScanner {
public:
    // How long the engine waits for the motor to stop before anything that moves it.
    static constexpr DWORD kMotorStopWait = 20000;
    static constexpr DWORD kKeyPollInterval = 50;
    // Every wait on the status register polls it this often.
    static constexpr DWORD kStatusPollInterval = 10;
    static constexpr DWORD kHomeWait = 5000;
    static constexpr int kWarmParamCount = 18;
    static constexpr int kMoveTypes = 8;
    // Move types with a table of their own in the profile (0 is the plain move).
    static constexpr int kFeedOutMove = 2;
    static constexpr int kSolenoidMove = 4;
    static constexpr int kPickUpRollerDown1Move = 5;
    static constexpr int kPickUpRollerDown2Move = 6;
    static constexpr int kPickUpRollerUpMove = 7;
    // The lamp stand-by minutes when the stand-by file cannot be read.
    static constexpr int kDefaultStandbyMinutes = 12;

    enum class Motor { Flatbed, Feeder };
    enum class Timer { Zero = 0, One = 1 };

    // Builds the engine on the library's transport: profile, register objects, mailbox
    // cleared, the controller's USB block and engine registers set up, back light on, and the
    // key-polling thread started.
    explicit CLLDScanner(UsbScanPort& port);
    // Stops the polling thread first.
    ~CLLDScanner();
    CLLDScanner(const CLLDScanner&) = delete;
    CLLDScanner& operator=(const CLLDScanner&) = delete;

    LLDProfile& Profile() { return profile_; }
    LLDRegisters& Registers() { return *registers_; }
    LLDUsbRegisters& UsbRegisters() { return *usb_; }
    UsbScanPort& Port() { return port_; }

    std::uint8_t Status() const { return status_; }
    void SetStatus(std::uint8_t status) { status_ = status; }
    // A failure with a status: 0, so that callers can write `return Fail(...)`.
    int Fail(std::uint8_t status) {
        status_ = status;
        return 0;
    }

    // The profile's HardwareID pairs (product, vendor) against the open device's identity.
    bool IdentityMatches() const;
    // Opening and closing the device while no poll is under way (the polling thread reads
    // the port's handles).
    bool ReopenPort(const char* devicePath);
    void ClosePort();

    // --- Initialisation (behind InitializeScanner). ---
    int InitializeScannerCore();
    // Applies the source, bits and resolution's mode section and the clock set-up.
    bool ApplyScanModeToHardware(int source, int bitsPerPixel, int resolution);
    // A section's USB-block, register and front-end pairs, each written at once.
    bool ApplySectionDirectly(const char* name);
    bool SelectMotor(Motor motor);
    // When the controller cannot be read, looks for the scanner again on every port.
    bool ReconnectIfNeeded();

    // --- Keys. ---
    // Takes the press the polling thread holds (0 = none) in one exchange.
    unsigned TakePendingKey() { return pendingKey_.exchange(0); }
    // The key index of a key event (USB-block bit 7 with register 0xCB): its low seven bits,
    // but 0 without bit 7 and for 0, 11 (only the stop switch is 11) and indexes above 13.
    static unsigned KeyIndexFromEvent(std::uint8_t event);
    // What the stop switch does during a feeder scan, asked for by the caller.
    void RequestStop();
    bool StopRequested() const { return stopRequested_.load(); }
    bool Scanning() const { return scanning_.load(); }

    // An export's call on the engine, from its start to its end. Meanwhile the call's own waits
    // poll the keys when a poll falls due (Pause, the waits for image data), and a polling
    // thread that finds such a wait under way rests until the call ends: it would otherwise take
    // the processor from the waiting call and give it back at every poll, 32 times in a page's
    // second and a half of mechanics, which the auto-advancing clock passes in a millisecond.
    // Between calls the polling thread polls.
    class ExportCall {
    public:
        explicit ExportCall(CLLDScanner& engine);
        ~ExportCall();
        ExportCall(const ExportCall&) = delete;
        ExportCall& operator=(const ExportCall&) = delete;

    private:
        CLLDScanner& engine_;
    };
    // A pause of `milliseconds` in the engine's work, the keys polled whenever a poll falls due
    // within it (every engine wait that is a plain sleep is one of these).
    void Pause(DWORD milliseconds);

    // --- Mailbox and display. ---
    bool ShowPicture(std::span<const std::uint8_t, LLDBitmapData::kSize> record);
    bool SetBackLight(bool on);
    bool QueryPowerOnWithPc(bool& on);
    bool SetPowerOnWithPc(bool on);
    // True when the controller answered in either accepted form; `supported` tells which.
    bool QueryAutoPowerOff(bool& supported);
    bool SetAutoPowerOff(bool on);

    // --- Gamma, raw mode, idle outputs. ---
    // False when a transfer failed; a curve that is not monotonic stores nothing (true).
    bool SetGamma(std::span<const std::uint16_t, 65536> curve, unsigned channel);
    bool SetRawMode();
    bool RawMode() const { return rawMode_; }
    bool IdleMotorOutputs();

    // --- Status tests (nullopt when the register cannot be read). ---
    std::optional<bool> MotorRunning();
    std::optional<bool> HomeSensor();
    std::optional<bool> PowerOnPending();
    std::optional<bool> LampSignal();
    std::optional<bool> CoverClosed();
    std::optional<bool> Jammed();
    std::optional<bool> SensorANoSheet();
    std::optional<bool> SensorBNoSheet();
    std::optional<bool> DocumentSet();
    std::optional<bool> SecondPathSelected();
    // True once the motor stands; false after `milliseconds` or when the register cannot be read.
    bool WaitUntilMotorStops(DWORD milliseconds = kMotorStopWait);
    // True when the motor stopped at the home sensor within `milliseconds`.
    bool WaitForHome(DWORD milliseconds);
    // Waiting for image data: at once when the data-ready bit is set; else while the busy bit
    // is set, and then (with `expectDataCount`) until the data count is nonzero, each for at
    // most `milliseconds`. The scan start maps the outcome to its status.
    enum class DataWait { Ready, TimedOut, CoverOpen, ReadFailed };
    DataWait WaitForImageData(DWORD milliseconds, bool expectDataCount);
    // The feeder watchdog with the profile's WatchDogTime, switched and written at once; arming
    // switches it on, reads the phase table word and starts it (0x6B bit 7, 50 ms, 0x0D bit 4);
    // releasing stops it (0x6B bit 7 cleared). False when a transfer failed.
    // The sheet length once the trailing edge is seen: 0xBF, the line count word at 0x1100000
    // and 0x92-0x93 read into `request`, then ComputeSheetLength. Nothing when a read failed.
    std::optional<LLDSheetLength> ReadSheetLength(LLDSheetLengthRequest request);
    bool SwitchFeederWatchdog(bool on);
    bool ArmFeederWatchdog();
    bool ReleaseFeederWatchdog();
    void ArmTimer(Timer timer, DWORD milliseconds);
    // True once the timer's time passed (and from then on); false while it runs or is unarmed.
    bool TimerExpired(Timer timer);
    bool TimerArmed(Timer timer) const { return timers_[Index(timer)].state != TimerState::Idle; }
    void StopTimer(Timer timer) { timers_[Index(timer)].state = TimerState::Idle; }

    // --- Moves. ---
    void SetMoveType(int type) { moveType_ = type; }
    int MoveType() const { return moveType_; }
    // Programs and starts a move of `distance` units (negative: backward).
    bool MoveCarriageCore(int distance);
    // The move, then waiting until the motor stops (20 s).
    bool MoveAndWait(int distance);
    // Loads the phase table of a step type for the flatbed or the feeder; false for a step
    // type without one or a failed transfer.
    bool LoadPhaseTable(int stepType, Motor motor);
    bool FeedOutLeftoverSheet();
    bool FeedThroughAfterScan();
    // The solenoid to the card chute (true) or to the feeder path.
    bool SwitchSolenoid(bool toChute);
    // GetADFMode on its record.
    int FeederState(std::span<std::uint8_t, LLDAdfParam::kSize> record);
    // MoveCarriageEx: a move table of its own, then the move.
    bool MoveWithSpeeds(int distance, int gamma, int minimumSpeed, int speed);

    // --- The scan road (CLLDScannerScan.cpp, CLLDScannerRead.cpp). ---
    // The block for the caller's record, the mode applied; 151 for an area or record refused.
    int SetScanParameter(const LLDScanParam& param);
    // The size of the last block set; 0 before any, and 0 with status 151 for a size whose
    // total does not fit 32 bits (SetScanParameter refuses such a block).
    int FillDataStatus(LLDDataStatus& status);
    // The size GetDataStatus announces for a block.
    static LLDDataStatus DataStatusOf(const LLDScanBlock& block);
    // The full start; `byStartScan` marks the scan as started by StartScan.
    int StartScanCore(bool byStartScan);
    // Ends the page: a bulk read under way is cancelled and finished before the buffers go.
    int StopScanCore();
    bool ScanRunning() const { return road_.running; }
    // `length` bytes of whole lines into `buffer`; 1 with status 112 once the page ends.
    int ReadScan(std::uint8_t* buffer, std::uint32_t length);
    // `length` bytes per side of whole lines; 1, 2 (a front line held back), 3 (a back line
    // held back) or 0.
    int DuplexReadScan(std::uint8_t* front, std::uint32_t length, std::uint8_t* back);
    const LLDScanRoad& ScanRoad() const { return road_; }

    // --- Calibration and shading (CLLDScannerCalibration.cpp). ---
    // DoCalibration: source 1-3 fail with status 7; levels 0-2 calibrate at 600, 1200 and
    // 2400 dpi, level 3 and above once with the scan parameters in force.
    int DoCalibrationCore(std::uint8_t source, std::uint8_t level);
    // GetCalibrationStatus: 0 (calibrated) or 2 (calibration needed) into `answer`.
    int CalibrationStatusCore(std::uint8_t& answer);
    const LLDCalibrationState& Calibration() const { return calibration_; }
    // The folder shading files are kept in (the user's temporary folder).
    static std::string ShadingFolder();

    // --- Lamp and power. ---
    bool LampOn();
    bool LampOff();
    // Minutes -1 reads the stand-by file; 255 turns the automatic lamp-off off.
    bool ApplyStandby(int minutes);
    // The mode's register lists program register 0x03 too: they keep the stand-by time (bits
    // 0-3) and its switch (bit 7) that the stand-by timer programmed last.
    void KeepStandbyBits();
    // TestScanner 32: keeps `minutes` for every later reset and applies them; -1 applies the
    // stand-by file's minutes now and makes the next resets read the file again.
    bool KeepStandby(int minutes);
    int StandbyMinutes() const { return standbyMinutes_; }
    bool ResetScanner();
    // SetTPUMode: 1 once the lamp is ready; 0 with 164 while it warms, 178 for a lamp too
    // dark when the warm-up time ends, 150 or 155.
    int SetLampMode(std::span<const std::uint8_t, LLDLampParam::kSize> record);
    // One lamp measurement: the R, G and B averages of one line of the front (and, with both
    // sides, of the back) at half the sensor resolution across the window's middle third.
    struct LampReading {
        std::array<std::uint8_t, 6> values{};
        bool bothSides = false;
    };
    std::optional<LampReading> MeasureLamp(bool bothSides);
    void SetFeederRequest(std::uint8_t request) { feederRequest_ = request; }
    // Where the stand-by minutes are kept.
    static std::string StandbyFilePath();
    static int ReadStandbyFile();

private:
    enum class TimerState { Idle, Armed, Expired };
    struct EngineTimer {
        std::uint64_t startMs = 0;
        DWORD durationMs = 0;
        TimerState state = TimerState::Idle;
    };
    static std::size_t Index(Timer timer) { return static_cast<std::size_t>(timer); }

    static DWORD WINAPI PollingThreadBody(LPVOID engine);
    void PollKeys();
    bool PollOnce();
    // The keys' poll if one is due, in the caller's turn at the port and under pollLock_
    // (which the caller holds); false when the port failed.
    bool PollKeysIfDue();
    // PollKeysIfDue, when a poll is due, in a turn at the port and under pollLock_, taken in
    // that order; a failed poll ends the polling when asked (the polling thread's polls).
    void PollInTurn(bool endPollingOnFailure);
    // PollInTurn for the waits of an export's call, which leave the polling's end to the
    // polling thread.
    void PollKeysIfDueDuringCall();
    // Milliseconds until the next poll is due (0: due now), at most kKeyPollInterval.
    DWORD UntilKeyPoll() const;
    // How long a wait of an export's call may last before it looks at the keys: at least 1 ms,
    // and without bound while the polling has not started or has ended with the scanner.
    DWORD KeyPollSlice() const;
    // The polling thread's rest while an export's call polls the keys.
    void RestWhileExportsPoll();
    // A wait that polls the keys itself (Pause, AwaitImageRead), for its whole length.
    class KeyPollingWait {
    public:
        explicit KeyPollingWait(CLLDScanner& engine) : engine_(engine) {
            engine_.keyPollingWaits_.fetch_add(1);
        }
        ~KeyPollingWait() { engine_.keyPollingWaits_.fetch_sub(1); }
        KeyPollingWait(const KeyPollingWait&) = delete;
        KeyPollingWait& operator=(const KeyPollingWait&) = delete;

    private:
        CLLDScanner& engine_;
    };
    // Waits for the image read under way (ImageReadWait), polling the keys between.
    void AwaitImageRead();
    void StopPolling();
    // After a reconnect: a new polling thread when the old one ended with the old device.
    void RestartPollingIfEnded();

    enum class MailboxRequestKind { Query, Command, Picture };
    bool MailboxRequest(std::uint32_t slot, std::uint8_t command, DWORD settleMs,
                        MailboxRequestKind kind, std::uint8_t answer[2]);
    bool ClearMailbox();
    bool StrobeMailbox();
    std::optional<bool> TestBit(std::uint8_t reg, std::uint8_t bit);
    std::optional<bool> TestWithSensor(std::uint8_t reg, std::uint8_t bit, unsigned select);
    bool SelectSensor(unsigned select);
    bool WriteClockSetUp();

    // The move table of a move type with its code and step type.
    struct MoveSetUp {
        const ProfileKey* table = nullptr;
        std::optional<int> stepType;  // nothing: keep register 0x63
        unsigned code = 0;
        bool feederPhaseTable = false;
    };
    MoveSetUp SetUpForMoveType(int type) const;

    // The scan road's steps.
    int FailScan(std::uint8_t status);
    // The motor currents and step type of the block's resolution (the motor tables' index).
    bool ApplyMotorCurrents(const LLDScanBlock& block, bool feederMotor);
    void SetMotorCurrents(const LLDScanBlock& block, bool feederMotor);
    std::size_t MotorTableIndex(const LLDScanBlock& block, bool feederMotor,
                                std::string& prefix) const;
    void AlignStagger(LLDScanBlock& block);
    bool ProgramFeedGeometry(const LLDScanBlock& block, std::uint16_t top);
    LLDStatus ProgramScanRegisters(const LLDScanBlock& block, std::uint32_t& acceleration,
                                   std::vector<std::uint16_t> (&tables)[3]);
    bool WriteMotorTables(const std::vector<std::uint16_t> (&tables)[3]);
    void ResetPageCounters();
    int WaitForPaper(const LLDScanBlock& block);
    // On the last sheet, once no further sheet waits at the pick-up roller: the time the sheet
    // needs to pass the roller, then the clutch lets go.
    void LetClutchGoAfterLastSheet(const LLDScanBlock& block);
    bool ReturnCarriageToLock();
    // The feeder's start from a carriage elsewhere: the carriage to the feeder's home offset,
    // the clutch on and the pick-up roller lowered while more sheets wait.
    bool PrepareFeederPath(const LLDScanBlock& block);
    // Continuous feeding: the next page of the running scan, without setting the scanner up.
    int ContinuePage(bool byStartScan);
    int StopContinuousPage(bool failed);
    // The stop of a feeder page without continuous feeding.
    bool LetFeederSheetGo();
    // The sheet out, the pick-up roller up and the carriage back.
    bool EjectSheet();
    // The flatbed motor selected, the feed registers cleared, the carriage to its lock position.
    bool ReturnCarriageFromFeeder();
    // A feed of `distance` units with a move type; a feed of nothing is no move.
    bool FeedBy(int moveType, int distance);
    // Continuous feeding: the rest of the sheet read past the page, so that the next page
    // starts with the next sheet.
    bool ReadSheetTail();
    DWORD ImageReadWait() const;
    // Ends the running scan and lets its buffers go (a read under way first).
    void EndScanRoad();
    std::uint32_t DeviceLinesLeft() const;
    bool EnsureStream(std::uint32_t bytes);
    bool StartFill(int half);
    bool FinishFill(std::uint32_t lines);
    int PrepareFirstRead(std::uint32_t lines);
    // A read of the image stream that brought nothing in time: a scanner whose sensors cannot
    // be read is gone (155); on a feeder whose cover is open the open cover stopped the paper
    // (104); otherwise no image data (173).
    int FailImageRead();
    int TakeNextHalf();
    int CheckSheet();
    // One line of the device into `out`, turned round when `mirror` (a flatbed line).
    void HandOutLine(std::uint8_t* out, std::uint32_t outBytes, bool mirror);
    void HandOutSide(std::uint8_t* out, std::uint32_t outBytes, std::span<const std::uint8_t> half,
                     std::uint32_t skip) const;
    void HandOutTurnedBitLine(std::uint8_t* out, std::uint32_t outBytes);
    const std::uint8_t* CurrentHalfLine() const;
    void PassOverLine();
    int ReadLines(std::uint8_t* out, std::uint32_t lines, std::uint32_t outLineBytes,
                  std::uint32_t& handed);
    bool TakeStopKeyDuringScan() const { return stopRequested_.load(); }
    int WarmUp(std::span<const std::uint8_t, LLDLampParam::kSize> record);
    // The warm-up of the measured lamp modes: two measurements compared.
    int MeasuredWarmUp();
    // The duplex (or simplex) register set-up of the feeder's two sides.
    void MarkDuplexRegisters(bool duplex);
    // The carrier's path and lamp: register 0xA6 bit 2 set, register 0x6C bit 1 cleared.
    void MarkCarrierPath();
    // The mode section of a scan block applied (again), the carrier's path over it: the feeder
    // sections write 0x6C whole, which would take the carrier path back. Every place that
    // applies the caller's mode (set-up, after calibration, after a lamp measurement) uses it.
    bool ApplyBlockMode(int sourceKind, const LLDScanBlock& block);

    // The calibration's steps.
    int Calibrate();
    int FailCalibration(std::uint8_t status);
    bool ParkCarriageForCalibration();
    bool CarriagePositionUnits(std::int64_t& units);
    bool MoveCarriageTo(std::int64_t units);
    // Where a measurement scans: the carriage position it starts from (units from home) and
    // the stagger of its rows.
    struct MeasurementPlace {
        std::int64_t position = 0;
        std::vector<std::int32_t> staggerOffsets;
        std::int32_t sectionDpi = 0;
    };
    // One measurement through the scan road (start, read, stop) into `out`; the caller keeps
    // the road (LLDSavedScanRoad) and sets calibrating_ or the lamp check.
    int MeasureLines(const LLDScanBlock& block, std::vector<std::uint8_t>& out);
    int MeasureLines(const LLDScanBlock& block, std::vector<std::uint8_t>& out,
                     const MeasurementPlace& place);
    int FindEdgeStage(const LLDScanBlock& caller);
    int AdjustAfeStage(const LLDShadingLayout& layout);
    bool WriteAfeCodes();
    int DarkStage(const LLDShadingLayout& layout);
    int WhiteStage(const LLDShadingLayout& layout);
    bool ReadImageMemoryOffset();
    bool WriteShadingTable(const LLDShadingLayout& layout);
    bool SaveShadingFile(const LLDShadingLayout& layout);
    int LoadShadingFile(bool scaleByAgData);
    std::optional<LLDShadingLayout> ShadingLayoutFor(const LLDScanBlock& block);
    void SaveRawData(const std::string& name, const LLDScanBlock& block,
                     std::span<const std::uint8_t> data);

    UsbScanPort& port_;
    LLDProfile profile_;
    std::unique_ptr<LLDUsbRegisters> usb_;
    std::unique_ptr<LLDRegisters> registers_;
    std::unique_ptr<LLDAfeRegisters> afe_;

    std::uint8_t status_ = FB_NO_ERROR;
    std::array<EngineTimer, 2> timers_{};

    // Shared with the polling thread.
    std::atomic<std::uint8_t> pendingKey_{0};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> lastSheet_{false};
    std::atomic<bool> stopHandled_{false};
    std::atomic<bool> scanning_{false};
    std::atomic<bool> flatbedPath_{true};
    std::atomic<bool> warmUpDone_{true};
    std::atomic<bool> running_{false};
    std::uint8_t rawKey_ = 0;  // under pollLock_, written by whichever thread polls
    // The platform tick at which the next poll of the keys is due: written under pollLock_ by
    // whichever thread polls (the polling thread, or an export's call in its waits), read
    // without it to see whether taking the lock is worth it.
    std::atomic<std::uint64_t> nextKeyPoll_{0};
    // Export calls under way (ExportCall) and waits that poll the keys (KeyPollingWait): counted
    // by their threads, read by the polling thread, which rests when a call waits so.
    std::atomic<int> exportCalls_{0};
    std::atomic<int> keyPollingWaits_{0};
    // The polling thread rests on pollWake_ until the export calls end: written by the polling
    // thread, read by the thread whose call ends last, which then sets pollWake_.
    std::atomic<bool> pollingRests_{false};

    bool rawMode_ = false;
    int moveType_ = 0;
    Motor motor_ = Motor::Flatbed;
    // The stand-by minutes every reset programs; -1 reads the stand-by file at the reset.
    int standbyMinutes_ = 15;
    std::optional<std::uint8_t> standbyBits_;
    std::array<std::int32_t, kWarmParamCount> warmParam_{};
    LLDAGData agData_;
    std::uint8_t feederRequest_ = 0;
    // A business-card set-up has answered "no document" once (GetADFMode).
    bool cardEmptyAnswered_ = false;
    // Continuous feeding: the next sheet comes without a new start.
    bool continuousFeed_ = false;
    // The feed set-up in force: the carriage waits at the feeder's home offset, from a feeder
    // start until it returns to its lock position.
    bool feedSetUp_ = false;
    bool pendingCarriageReturn_ = false;
    unsigned stopCounter_ = 0;
    bool calibrated_ = false;
    bool calibrating_ = false;
    LLDCalibrationState calibration_;
    // The leading edge calibration finds (0: the profile's DefaultEdge).
    std::int32_t leadingEdge_ = 0;
    LLDScanRoad road_;
    // MoveCarriageEx's move table and step type, kept for later plain moves.
    std::optional<std::array<int, 4>> moveTableOverride_;
    std::optional<int> moveStepOverride_;

    // Lamp state.
    std::uint8_t lampMode_ = 0;
    std::uint8_t lampValue5_ = 0;
    std::uint8_t lampValue8_ = 0;
    bool warm_ = false;
    bool lampFoundOn_ = false;
    bool twentyFourVoltPhase_ = false;
    bool flatbedLampSwitch_ = false;

    CRITICAL_SECTION pollLock_;
    HANDLE thread_ = nullptr;
    HANDLE endEvent_ = nullptr;
    // Ends the polling thread's wait early: at the end of the last export call and at its stop.
    HANDLE pollWake_ = nullptr;

public:
    // Read by the library's exports that report on the engine.
    LLDAGData& AGData() { return agData_; }
};

}  // namespace tovex::lld
