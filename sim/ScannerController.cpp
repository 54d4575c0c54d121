// The simulated controller: vendor requests, registers, memory and status bits.
#include "ScannerController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

#include "base/ByteFields.h"
#include "protocol/MemoryBlocks.h"
#include "tovex/clock.h"

namespace tovex::sim {

using platform::UsbCancellation;
using platform::UsbTransferResult;

namespace {

// While the host waits for data the device has not got, it asks again this often, on the
// platform clock; a cancel ends the wait at once.
constexpr std::uint64_t kNakIntervalMs = 1;

// Register 0xA6 bits 0-1: the feeder motor (3 is the solenoid).
constexpr unsigned kFeederMotor = 2;

// Motor steps per inch and units per inch, for the position counter.
constexpr double kStepsPerUnit = 600.0 / 1200.0;

std::uint64_t Now() {
    return platform::Clock::NowMs();
}

// Waits, answering NAK, until the host cancels: a wait in the stand-in, which the cancel ends.
UsbTransferResult WaitForCancellation(const UsbCancellation& cancellation) {
    // WaitFor returns true once the transfer is cancelled and false when its time runs out, so a
    // false return here only starts the wait again. The function has no way out but a cancel.
    while (!cancellation.WaitFor(std::numeric_limits<std::uint64_t>::max())) {
    }
    return UsbTransferResult::Cancelled;
}

// Adds the time from its making to its end to a total (the device's own work).
class BusyTime {
public:
    explicit BusyTime(std::atomic<std::uint64_t>& total)
        : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~BusyTime() {
        // The sum is atomic because the object ends outside lock_ in the control transfers, where
        // two threads may add at once, and because BusySeconds reads it without the lock.
        // Durations come from steady_clock, not from the platform clock that drives the device's
        // state.
        total_.fetch_add(
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now() - start_)
                                           .count()));
    }
    // A copy would add the same span of time a second time when it ends.
    BusyTime(const BusyTime&) = delete;
    BusyTime& operator=(const BusyTime&) = delete;

private:
    // Held by reference, so the total must outlive the object; here it is a member of the
    // controller whose method makes the object.
    std::atomic<std::uint64_t>& total_;
    std::chrono::steady_clock::time_point start_;
};

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// What the log keeps of a bulk transfer's data: its first bytes only, copied as such (a page's
// bulk data is not copied whole to be cut afterwards).
std::vector<std::uint8_t> BulkCopy(std::span<const std::uint8_t> bytes) {
    // first() needs a count no larger than the span, hence the smaller of the two sizes. Transfers
    // shorter than the limit are kept whole.
    return Copy(bytes.first(std::min(bytes.size(), TrafficLog::kBulkBytesKept)));
}

// The tail the host reads past a sheet under continuous feeding and does not deliver: 5 mm at
// the X resolution.
std::uint64_t ContinuousTailLines(unsigned xDpi) {
    // 5 mm is 50/254 inch. At 600 dpi this gives 600 x 50 / 254 = 118 lines, the fraction dropped.
    // Multiplying before dividing keeps the precision that 50 / 254 in whole numbers would lose.
    return std::uint64_t{xDpi} * 50 / 254;
}

}  // namespace

// Calls the controller's unplug callback, when a scheduled unplug came, once the transfer's
// lock is let go: made before the lock, it ends after it.
class ScannerController::UnplugAnnouncer {
public:
    explicit UnplugAnnouncer(ScannerController& controller) : controller_(controller) {}
    // Locals end in reverse order, so the announcer has to be declared before the lock guard in
    // each transfer. AnnounceUnplug takes lock_ itself and then runs outside code, and neither may
    // happen while the transfer still holds the lock.
    ~UnplugAnnouncer() { controller_.AnnounceUnplug(); }
    UnplugAnnouncer(const UnplugAnnouncer&) = delete;
    UnplugAnnouncer& operator=(const UnplugAnnouncer&) = delete;

private:
    ScannerController& controller_;
};

// The glass and the first sheet of the tray start from the same chart number: glass_ takes the
// front of firstChart, and nextChart_ hands that number to the first sheet loaded.
ScannerController::ScannerController(const ScannerSettings& settings)
    : settings_(settings),
      microcontroller_(settings.microcontroller),
      carriage_(settings.carriageUnitsPerSecond, settings.carriageStartPosition),
      lamp_(settings.lampWarmUpMs, settings.coldLampBrightness),
      feeder_(0),
      traffic_(settings.trafficKept),
      glass_(std::make_shared<TestChart>(settings.firstChart, TestChart::Side::Front)),
      nextChart_(settings.firstChart) {
    // The feeder starts at zero sheets and is filled here, so that its count and tray_ grow
    // together. With firstChart 1 and three sheets the tray holds charts 1, 2 and 3, and
    // nextChart_ stands at 4.
    LoadSheets(settings.sheetsInFeeder);
}

// --- Transfers ---

ScannerController::Prelude ScannerController::BeginTransfer(TransferKind kind,
                                                            const UsbCancellation& cancellation) {
    FaultPlan::Action action;
    std::uint64_t delay;
    {
        // The plan is read under the lock, but the waits below run without it. Holding it through
        // a delay or a hang would block every other transfer and every setter until this one
        // ended.
        std::lock_guard lock(lock_);
        action = faults_.Take(kind);
        delay = faults_.Delay();
    }
    // The delay comes before the planned action, so a cancel during it wins over a planned
    // failure. The action has been taken from the plan by then and does not pass on to the next
    // transfer.
    if (delay > 0 && cancellation.WaitFor(delay))
        return Prelude::Cancelled;
    if (action == FaultPlan::Action::Fail)
        return Prelude::Failed;
    if (action == FaultPlan::Action::Hang) {
        WaitForCancellation(cancellation);
        return Prelude::Cancelled;
    }
    // Shorten means something to the bulk transfers only, which halve the data they offer.
    // Identity and the control transfers treat it as Proceed.
    return action == FaultPlan::Action::Shorten ? Prelude::Shorten : Prelude::Proceed;
}

double ScannerController::BusySeconds() const {
    // The total is in nanoseconds: 2,500,000,000 becomes 2.5 seconds.
    return static_cast<double>(busyNs_.load()) / 1e9;
}

bool ScannerController::AnswersAtOnce() const {
    // Both directions are asked under one lock, so the answer fits a single moment of the plan. A
    // fault planned afterwards can make it out of date.
    std::lock_guard lock(lock_);
    return !faults_.MayWait(TransferKind::ControlIn) && !faults_.MayWait(TransferKind::ControlOut);
}

// The log has no lock of its own here: each caller in this class holds lock_ while it records,
// which also keeps the entries in the order in which the device handled them.
void ScannerController::Record(Transfer transfer) {
    traffic_.Record(std::move(transfer));
}

std::optional<platform::UsbDeviceIdentity> ScannerController::Identity() {
    const UsbCancellation never;
    const Prelude prelude = BeginTransfer(TransferKind::Identity, never);
    if (prelude == Prelude::Failed || prelude == Prelude::Cancelled)
        return std::nullopt;
    std::lock_guard lock(lock_);
    // Looked at after BeginTransfer, so a cable pulled during its delay is noticed. The identity
    // itself may also be empty, as SetIdentity can clear it.
    if (cablePulled_)
        return std::nullopt;
    return settings_.identity;
}

UsbTransferResult ScannerController::ControlIn(std::uint16_t value, std::uint16_t index,
                                               std::span<std::uint8_t> data,
                                               const UsbCancellation& cancellation) {
    const UnplugAnnouncer announcer(*this);
    const BusyTime busy(busyNs_);
    const Prelude prelude = BeginTransfer(TransferKind::ControlIn, cancellation);
    std::lock_guard lock(lock_);
    const auto length = static_cast<std::uint32_t>(data.size());
    // A pulled cable goes before any planned result, and such a transfer leaves no entry in the
    // log. The test stands after BeginTransfer because that may wait for a long time without the
    // lock.
    if (cablePulled_)
        return UsbTransferResult::Disconnected;
    if (prelude == Prelude::Failed || prelude == Prelude::Cancelled) {
        Record({TransferKind::ControlIn, value, index, length, {}, false});
        return prelude == Prelude::Failed ? UsbTransferResult::Stalled
                                          : UsbTransferResult::Cancelled;
    }
    // Answering can itself move paper, since WatchSheetEnd may pick a sheet whose scheduled fault
    // pulls the cable. This transfer still ends with its own answer; the next one finds the cable
    // gone, and the announcer reports it after the lock is released.
    const bool answered = AnswerControlIn(value, index, data);
    Record({TransferKind::ControlIn, value, index, length,
            answered ? Copy(data) : std::vector<std::uint8_t>{}, answered});
    return answered ? UsbTransferResult::Completed : UsbTransferResult::Stalled;
}

UsbTransferResult ScannerController::ControlOut(std::uint16_t value, std::uint16_t index,
                                                std::span<const std::uint8_t> data,
                                                const UsbCancellation& cancellation) {
    const UnplugAnnouncer announcer(*this);
    const BusyTime busy(busyNs_);
    const Prelude prelude = BeginTransfer(TransferKind::ControlOut, cancellation);
    std::optional<DisplayPicture> announce;
    std::function<void(const DisplayPicture&)> callback;
    bool answered = false;
    {
        std::lock_guard lock(lock_);
        if (cablePulled_)
            return UsbTransferResult::Disconnected;
        const auto length = static_cast<std::uint32_t>(data.size());
        // A failed or cancelled write changes no register, but it is logged with its data and
        // marked as not answered.
        if (prelude == Prelude::Proceed || prelude == Prelude::Shorten)
            answered = AnswerControlOut(value, index, data);
        Record({TransferKind::ControlOut, value, index, length, Copy(data), answered});
        // Swapping with the empty local takes the picture and clears the member in one step, so
        // each stored picture is announced once. The callback is copied under the lock too, as
        // OnDisplayChanged may replace it from another thread.
        announce.swap(displayToAnnounce_);
        callback = displayChanged_;
    }
    // Called with lock_ released, so the callback can use the controller's public methods, which
    // take that lock.
    if (announce && callback)
        callback(*announce);
    if (prelude == Prelude::Cancelled)
        return UsbTransferResult::Cancelled;
    return answered ? UsbTransferResult::Completed : UsbTransferResult::Stalled;
}

UsbTransferResult ScannerController::BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                                            const UsbCancellation& cancellation) {
    // Reading can end a sheet and pull the next one from the tray, which is where a scheduled
    // unplug comes due.
    const UnplugAnnouncer announcer(*this);
    moved = 0;
    const auto length = static_cast<std::uint32_t>(data.size());
    const Prelude prelude = BeginTransfer(TransferKind::BulkIn, cancellation);
    if (prelude == Prelude::Failed || prelude == Prelude::Cancelled) {
        std::lock_guard lock(lock_);
        Record({TransferKind::BulkIn, 0, 0, length, {}, false});
        return prelude == Prelude::Failed ? UsbTransferResult::Stalled
                                          : UsbTransferResult::Cancelled;
    }
    // A transfer the host has given up on takes nothing, even if data came meanwhile.
    while (!cancellation.IsCancelled()) {
        {
            // Made anew on each pass and ended before the wait below, so the time spent answering
            // NAK does not count as work of the device.
            const BusyTime busy(busyNs_);
            std::lock_guard lock(lock_);
            if (cablePulled_)
                return UsbTransferResult::Disconnected;
            // A shortened transfer is offered half the buffer: of 512 bytes asked for, at most 256
            // are filled. The log still gets the full length asked for, next to the bytes that
            // were really moved.
            const auto piece = prelude == Prelude::Shorten ? data.first(data.size() / 2) : data;
            if (const std::optional<std::size_t> count = TryBulkIn(piece)) {
                moved = *count;
                Record({TransferKind::BulkIn, 0, 0, length, BulkCopy(data.first(moved)), true});
                return UsbTransferResult::Completed;
            }
        }
        // The lock is free during this wait, so a control transfer from another thread can set up
        // the read or start the scan that this transfer waits for. The result needs no look, as
        // the loop's condition tests for a cancel.
        cancellation.WaitFor(kNakIntervalMs);
    }
    return UsbTransferResult::Cancelled;
}

UsbTransferResult ScannerController::BulkOut(std::span<const std::uint8_t> data, std::size_t& moved,
                                             const UsbCancellation& cancellation) {
    moved = 0;
    const auto length = static_cast<std::uint32_t>(data.size());
    const Prelude prelude = BeginTransfer(TransferKind::BulkOut, cancellation);
    if (prelude == Prelude::Failed || prelude == Prelude::Cancelled) {
        std::lock_guard lock(lock_);
        Record({TransferKind::BulkOut, 0, 0, length, BulkCopy(data), false});
        return prelude == Prelude::Failed ? UsbTransferResult::Stalled
                                          : UsbTransferResult::Cancelled;
    }
    while (!cancellation.IsCancelled()) {
        {
            const BusyTime busy(busyNs_);
            std::lock_guard lock(lock_);
            if (cablePulled_)
                return UsbTransferResult::Disconnected;
            // TryBulkOut returns no count for two reasons that need different answers. Without a
            // write set up the device answers NAK and this loop tries again; with refused set the
            // memory did not take the address, and trying again would not help, so the transfer
            // stalls.
            bool refused = false;
            const auto piece = prelude == Prelude::Shorten ? data.first(data.size() / 2) : data;
            if (const std::optional<std::size_t> count = TryBulkOut(piece, refused)) {
                moved = *count;
                Record({TransferKind::BulkOut, 0, 0, length, BulkCopy(data), true});
                return UsbTransferResult::Completed;
            }
            if (refused) {
                Record({TransferKind::BulkOut, 0, 0, length, BulkCopy(data), false});
                return UsbTransferResult::Stalled;
            }
        }
        // As in BulkIn, the wait runs without the lock, so that the control request that sets up
        // the write can get through.
        cancellation.WaitFor(kNakIntervalMs);
    }
    return UsbTransferResult::Cancelled;
}

std::optional<UsbTransferResult> ScannerController::BulkInAtOnce(std::span<std::uint8_t> data,
                                                                 std::size_t& moved) {
    // No value returned means that the transfer would have to wait. Nothing has been taken, logged
    // or moved by then, so the caller can hand the same transfer to BulkIn.
    const UnplugAnnouncer announcer(*this);
    moved = 0;
    const BusyTime busy(busyNs_);
    std::lock_guard lock(lock_);
    if (cablePulled_)
        return UsbTransferResult::Disconnected;
    // Planned faults are taken only by a transfer that goes ahead here.
    if (faults_.MayWait(TransferKind::BulkIn) || !BulkInReady(data.size()))
        return std::nullopt;
    const auto length = static_cast<std::uint32_t>(data.size());
    // Taken under the same lock as the readiness test above, so no other transfer can use up the
    // data or the fault in between.
    const FaultPlan::Action action = faults_.Take(TransferKind::BulkIn);
    if (action == FaultPlan::Action::Fail) {
        Record({TransferKind::BulkIn, 0, 0, length, {}, false});
        return UsbTransferResult::Stalled;
    }
    const auto piece = action == FaultPlan::Action::Shorten ? data.first(data.size() / 2) : data;
    // BulkInReady has made sure of a memory read or of a stream that is not stuck, the two cases
    // in which TryBulkIn gives a count; the 0 is only a fallback.
    moved = TryBulkIn(piece).value_or(0);
    Record({TransferKind::BulkIn, 0, 0, length, BulkCopy(data.first(moved)), true});
    return UsbTransferResult::Completed;
}

std::optional<UsbTransferResult> ScannerController::BulkOutAtOnce(
    std::span<const std::uint8_t> data, std::size_t& moved) {
    // Set before any return, so the caller reads 0 bytes moved unless the write succeeds. There is
    // no announcer here or in BulkOut, since a write takes no sheet from the tray.
    moved = 0;
    const BusyTime busy(busyNs_);
    std::lock_guard lock(lock_);
    if (cablePulled_)
        return UsbTransferResult::Disconnected;
    if (faults_.MayWait(TransferKind::BulkOut) || !BulkOutReady())
        return std::nullopt;
    const auto length = static_cast<std::uint32_t>(data.size());
    const FaultPlan::Action action = faults_.Take(TransferKind::BulkOut);
    if (action == FaultPlan::Action::Fail) {
        Record({TransferKind::BulkOut, 0, 0, length, BulkCopy(data), false});
        return UsbTransferResult::Stalled;
    }
    const auto piece = action == FaultPlan::Action::Shorten ? data.first(data.size() / 2) : data;
    bool refused = false;
    const std::optional<std::size_t> count = TryBulkOut(piece, refused);
    Record({TransferKind::BulkOut, 0, 0, length, BulkCopy(data), count.has_value()});
    // BulkOutReady has already ruled out a missing write, so no count can only mean that the
    // memory refused the address. That is why refused is not looked at.
    if (!count)
        return UsbTransferResult::Stalled;
    moved = *count;
    return UsbTransferResult::Completed;
}

bool ScannerController::BulkInReady(std::size_t length) const {
    // The size limit holds for image data alone; a memory read of any length can go at once. After
    // a transfer that ended a sheet, sheetEndedTransfer_ sends the next image read through the
    // waiting path, where TryBulkIn works the flag out again.
    return (memoryTransfer_ && !memoryTransfer_->write) ||
           (stream_.Active() && length <= kImageBytesAtOnce && !PaperStuck() &&
            !sheetEndedTransfer_);
}

bool ScannerController::PaperStuck() const {
    // A held path alone is not enough: a scan from the glass moves no paper and goes on while the
    // feeder is jammed. Without a page, as with a source set from outside, nothing counts as
    // stuck.
    return PathHeld() && scanActive_ && page_ && !page_->Geometry().flatbed;
}

bool ScannerController::BulkOutReady() const {
    return memoryTransfer_ && memoryTransfer_->write;
}

std::optional<std::size_t> ScannerController::TryBulkIn(std::span<std::uint8_t> data) {
    if (memoryTransfer_ && !memoryTransfer_->write) {
        // A memory read that has been set up goes before the image stream. It may be fetched in
        // pieces: with 100 bytes left, a request for 512 gets 100 and ends the set-up, while one
        // for 64 gets 64 and leaves 36 at the advanced address.
        const std::size_t count = std::min<std::size_t>(data.size(), memoryTransfer_->remaining);
        ReadControllerMemory(memoryTransfer_->address, data.first(count));
        memoryTransfer_->address += static_cast<std::uint32_t>(count);
        memoryTransfer_->remaining -= static_cast<std::uint32_t>(count);
        if (memoryTransfer_->remaining == 0)
            memoryTransfer_.reset();
        return count;
    }
    // A jammed sheet does not move: no line comes until the host gives up.
    if (stream_.Active() && !PaperStuck()) {
        const std::uint64_t now = Now();
        std::span<std::uint8_t> piece = data;
        // Under continuous feeding a transfer ends with the sheet: the next byte is the first
        // of the sheet behind it.
        const std::uint64_t sheetBytes =
            sheetStreamLines_ != 0 && page_ ? sheetStreamLines_ * page_->Geometry().LineBytes() : 0;
        // With sheetStreamLines_ 100 and lines of 1000 bytes the sheet has 100,000 bytes. After
        // 99,000 delivered, a request for 4096 is cut to 1000. The inner min keeps the subtraction
        // from wrapping below zero if more than the sheet was delivered already.
        if (sheetBytes != 0)
            piece = data.first(static_cast<std::size_t>(std::min<std::uint64_t>(
                data.size(), sheetBytes - std::min(sheetBytes, stream_.Delivered()))));
        const std::size_t count = stream_.Take(piece);
        // sheetBytes is 0 outside continuous feeding and until the trailing edge has been seen, so
        // the flag stays false then and the transfer has no sheet limit.
        sheetEndedTransfer_ = sheetBytes != 0 && stream_.Delivered() >= sheetBytes;
        if (sheetEndedTransfer_)
            FollowWithNextSheet(now);
        // Runs after the change of sheets, so that it looks at the sheet now in the path, with the
        // stream counted from that sheet's first byte.
        WatchSheetEnd(now);
        return count;
    }
    return std::nullopt;
}

std::optional<std::size_t> ScannerController::TryBulkOut(std::span<const std::uint8_t> data,
                                                         bool& refused) {
    if (!memoryTransfer_ || !memoryTransfer_->write)
        return std::nullopt;
    const std::size_t count = std::min<std::size_t>(data.size(), memoryTransfer_->remaining);
    // The line-count word is the controller's own; a write there (the host's packet-parity
    // filler) is taken and dropped.
    if (memoryTransfer_->address != protocol::kSheetLineCount &&
        !memory_.Write(memoryTransfer_->address, data.first(count))) {
        // The set-up is left standing at the same address, so further writes are refused too until
        // the host sets up another transfer.
        refused = true;
        return std::nullopt;
    }
    // The address moves on by what was taken, so that a block sent in several transfers lands in
    // one piece. The set-up is dropped with its last byte, after which further data has to wait
    // for a new one.
    memoryTransfer_->address += static_cast<std::uint32_t>(count);
    memoryTransfer_->remaining -= static_cast<std::uint32_t>(count);
    if (memoryTransfer_->remaining == 0)
        memoryTransfer_.reset();
    return count;
}

// --- Vendor requests ---

bool ScannerController::AnswerControlIn(std::uint16_t value, std::uint16_t index,
                                        std::span<std::uint8_t> data) {
    // Under continuous feeding the paper moves on while the host does not read.
    WatchSheetEnd(Now());
    switch (value) {
        case protocol::kRequestReadRegister:
            return AnswerRegisterRead(index, data);
        case protocol::kRequestReadInput:
            return AnswerInputRead(index, data);
        default:
            return false;
    }
}

bool ScannerController::AnswerRegisterRead(std::uint16_t index, std::span<std::uint8_t> data) {
    // For a main register the low byte of the index is the selector and the high byte is the
    // register, and the answer is the value followed by a marker byte. A USB register is named by
    // the whole index and answered by one byte.
    if (data.size() == 2 && (index & 0xFF) == protocol::kMainRegisterSelector) {
        data[0] = ReadMain(static_cast<std::uint8_t>(index >> 8));
        // A planned corruption spoils the marker only; the value before it is still the right one.
        // Reads of USB registers have no marker and use up none of the planned corruptions.
        data[1] = faults_.TakeCorruptMarker() ? 0 : protocol::kRegisterAnswerMarker;
        return true;
    }
    if (data.size() == 1 && index < protocol::kUsbRegisterCount) {
        data[0] = ReadUsb(static_cast<std::uint8_t>(index));
        return true;
    }
    return false;
}

bool ScannerController::AnswerInputRead(std::uint16_t index, std::span<std::uint8_t> data) {
    if (index == protocol::kWordReadIndex && data.size() == 4) {
        // The address comes from an earlier set-word-address request and does not move on, so
        // reading again gives the word at the same place as it stands then.
        base::WriteLittle32(data, 0, WordAt(wordAddress_));
        return true;
    }
    if (index == protocol::kGeneralInputIndex && data.size() == 1) {
        // A scheduled press is reported at least once, even if its time ran out before the host
        // asked, because stopPressUnread_ stays set until this read. Without it, a host that asks
        // rarely could miss the press altogether.
        const bool pressed = Now() < stopSwitchUntilMs_ || stopPressUnread_;
        stopPressUnread_ = false;
        const bool held = keys_.StopSwitch() || pressed;
        data[0] = held ? protocol::kInputStopSwitch : 0;
        return true;
    }
    return false;
}

bool ScannerController::AnswerControlOut(std::uint16_t value, std::uint16_t index,
                                         std::span<const std::uint8_t> data) {
    switch (value) {
        case protocol::kRequestWriteRegisters:
            // The data is a row of pairs, register then value. Its shape is checked before the
            // first write, so an odd or too long block changes nothing. The writes then act one by
            // one in the order sent, which matters for a start trigger that follows its settings.
            if (index != 0 || data.empty() || data.size() % 2 != 0 ||
                data.size() > protocol::kMaxControlBytes)
                return false;
            for (std::size_t i = 0; i < data.size(); i += 2)
                WriteMain(data[i], data[i + 1]);
            return true;
        case protocol::kRequestWriteUsbBlock:
            // The sum is formed in size_t, so a high index cannot wrap round and pass the test. At
            // most the last two registers can be reached by the longest write.
            if (data.empty() || data.size() > 2 ||
                index + data.size() > protocol::kUsbRegisterCount)
                return false;
            // These registers are stored without side effects, unlike those that go through
            // WriteMain. The speed and key bits are put in when the register is read, so writing
            // them has no lasting effect on what the host sees.
            std::copy(data.begin(), data.end(), usb_.begin() + index);
            return true;
        case protocol::kRequestSetUpMemoryTransfer:
            return SetUpMemoryTransfer(index, data);
        case protocol::kRequestSetWordAddress:
            if (index != protocol::kWordAddressIndex || data.size() != protocol::kWordAddressBytes)
                return false;
            wordAddress_ = protocol::DecodeWordAddress(data.first<protocol::kWordAddressBytes>());
            return true;
        case protocol::kRequestEndImageStream:
            // The request must carry exactly one byte, but its value is not looked at.
            if (index != 0 || data.size() != 1)
                return false;
            stream_.End();
            return true;
        default:
            return false;
    }
}

bool ScannerController::SetUpMemoryTransfer(std::uint16_t index,
                                            std::span<const std::uint8_t> data) {
    if (data.size() != protocol::kMemoryTransferSetUpBytes ||
        (index != protocol::kMemoryTransferRead && index != protocol::kMemoryTransferWrite))
        return false;
    const auto [address, length] =
        protocol::DecodeMemoryTransferSetUp(data.first<protocol::kMemoryTransferSetUpBytes>());
    const bool write = index == protocol::kMemoryTransferWrite;
    // A transfer that was not finished is given up here, before the stream test, since TryBulkIn
    // would otherwise go on serving the old memory read instead of the image. A malformed request
    // returns above and leaves the old set-up as it was.
    memoryTransfer_.reset();
    // A read at the image stream's address starts the stream; a write there loads motor
    // table 1, which shares the address.
    if (!write && address == protocol::kImageStream) {
        stream_.Start(length);
        return true;
    }
    // A length of zero sets nothing up, which keeps the rule that a set-up transfer has at least
    // one byte remaining.
    if (length > 0)
        memoryTransfer_ = MemoryTransfer{write, address, length};
    return true;
}

void ScannerController::ReadControllerMemory(std::uint32_t address,
                                             std::span<std::uint8_t> out) const {
    memory_.Read(address, out);
    // The line count reads the same by word and by bulk transfer: its four bytes in address
    // order, over whatever memory holds there.
    std::array<std::uint8_t, 4> count;
    base::WriteLittle32(count, 0, sheetLineCount_);
    // Each byte is placed on its own, so a read that covers only part of the count is right too:
    // one of four bytes that starts two bytes before the count gets count[0] and count[1] as its
    // last two.
    for (std::size_t i = 0; i < count.size(); ++i) {
        // Worked out in 64 bits so that adding i cannot wrap round at the top of the address
        // range.
        const std::uint64_t at = std::uint64_t{protocol::kSheetLineCount} + i;
        if (at >= address && at - address < out.size())
            out[at - address] = count[i];
    }
}

std::uint32_t ScannerController::WordAt(std::uint32_t address) const {
    std::array<std::uint8_t, 4> bytes;
    ReadControllerMemory(address, bytes);
    return base::ReadLittle32(bytes, 0);  // the bytes in address order
}

// --- Registers ---

std::uint8_t ScannerController::ReadMain(std::uint8_t reg) const {
    const std::uint64_t now = Now();
    // The sensors share their register bits with a selection: sensors A and B and the home sensor
    // show only while selected. A clear bit may therefore just mean that another sensor is
    // selected.
    const unsigned select = SensorSelect();
    switch (reg) {
        case protocol::kRegisterSensors: {
            std::uint8_t value = 0;
            if (feeder_.Jammed())
                value |= protocol::kSensorJamBit;
            if (feeder_.CoverClosed())
                value |= protocol::kSensorCoverClosedBit;
            if (select == protocol::kSelectSensorB && feeder_.SensorBNoSheet(now))
                value |= protocol::kSensorBNoSheetBit;
            if (select == protocol::kSelectSensorA && feeder_.SensorANoSheet())
                value |= protocol::kSensorANoSheetBit;
            return value;
        }
        case protocol::kRegisterStatus: {
            // No timer switches the lamp off in the background. Its stand-by is worked out when
            // something asks, so it has to be brought up to now before the lamp bit is read.
            SettleLampStandby(now);
            std::uint8_t value = 0;
            if (carriage_.MotorRunning(now))
                value |= protocol::kStatusMotorRunningBit;
            if (lamp_.SignalOn())
                value |= protocol::kStatusLampOnBit;
            if (select == protocol::kSelectHome && carriage_.AtHome(now))
                value |= protocol::kStatusHomeBit;
            if (configured_)
                value |= protocol::kStatusConfiguredBit;
            if (scanActive_ && (page_ || pageSourceOverridden_) && !PaperStuck())
                value |= protocol::kStatusDataReadyBit;
            return value;
        }
        case protocol::kRegisterAfeResultHigh:
        case protocol::kRegisterAfeResultLow: {
            // The two result registers are the halves of one 16-bit word, picked by the
            // read-select register. A selection beyond the table reads as 0 instead of running
            // past its end.
            const std::uint8_t selected = main_[protocol::kRegisterAfeReadSelect];
            const std::uint16_t word = selected < afe_.size() ? afe_[selected] : 0;
            return reg == protocol::kRegisterAfeResultHigh ? static_cast<std::uint8_t>(word >> 8)
                                                           : static_cast<std::uint8_t>(word);
        }
        case protocol::kRegisterCarriagePosition:
        case protocol::kRegisterCarriagePosition + 1:
        case protocol::kRegisterCarriagePosition + 2: {
            // The position is a 24-bit count in three registers, highest byte first, capped at
            // 2^24 - 1. At 1200 units with step-type bits of 2 the factor is 4: 1200 x 0.5 x 4 =
            // 2400 = 0x000960, so the registers read 0x00, 0x09 and 0x60.
            const unsigned factor = 1u << ((main_[protocol::kRegisterScanStepType] >> 5) & 7);
            const auto steps = static_cast<std::uint32_t>(
                std::min(carriage_.Position(now) * kStepsPerUnit * factor, 16777215.0));
            return static_cast<std::uint8_t>(
                steps >> (8 * (2 - (reg - protocol::kRegisterCarriagePosition))));
        }
        case protocol::kRegisterFeedPath: {
            // The two sensed bits are cleared first and then set from the feeder, so a value the
            // host wrote there cannot show through. The other bits read back as written.
            std::uint8_t value =
                main_[reg] & static_cast<std::uint8_t>(
                                 ~(protocol::kFeedPathMainBit | protocol::kFeedPathPickUpBit));
            if (!feeder_.CardChuteOpen())
                value |= protocol::kFeedPathMainBit;
            if (feeder_.MoreSheetsWaiting())
                value |= protocol::kFeedPathPickUpBit;
            return value;
        }
        case protocol::kRegisterDocumentSet:
            // Bit 0: the feeder is connected (the virtual scanner takes a clear bit as a
            // feeder that is not).
            return feederConnected_
                       ? static_cast<std::uint8_t>(main_[reg] | protocol::kDocumentSetBit)
                       : static_cast<std::uint8_t>(main_[reg] & ~protocol::kDocumentSetBit);
        case protocol::kRegisterTrailingEdge:
            // Kept apart from main_, so what the host writes to this register is not what it
            // reads; WatchSheetEnd sets it and a new sheet clears it.
            return trailingEdge_;
        case protocol::kRegisterKeyCode:
            return keys_.KeyCode();
        default:
            if (reg >= protocol::kRegisterDataCount && reg < protocol::kRegisterDataCount + 4) {
                // During a scan the count of a line's bytes waiting; 0 outside one.
                const std::uint32_t count =
                    scanActive_ && page_ && !PaperStuck() ? page_->Geometry().LineBytes() : 0;
                // Four registers, highest byte first: a line of 5100 bytes, 0x000013EC, reads as
                // 0x00, 0x00, 0x13 and 0xEC.
                return static_cast<std::uint8_t>(count >>
                                                 (8 * (3 - (reg - protocol::kRegisterDataCount))));
            }
            return main_[reg];
    }
}

std::uint8_t ScannerController::ReadUsb(std::uint8_t reg) const {
    // The register must lie within usb_, as there is no range test here: AnswerRegisterRead and
    // UsbRegister check it before they call.
    switch (reg) {
        case protocol::kUsbSpeed:
            return settings_.highSpeed
                       ? static_cast<std::uint8_t>(usb_[reg] & ~protocol::kUsbSpeedFullSpeedBit)
                       : static_cast<std::uint8_t>(usb_[reg] | protocol::kUsbSpeedFullSpeedBit);
        case protocol::kUsbKeyEvent:
            return keys_.KeyWaiting()
                       ? static_cast<std::uint8_t>(usb_[reg] | protocol::kUsbKeyPendingBit)
                       : static_cast<std::uint8_t>(usb_[reg] & ~protocol::kUsbKeyPendingBit);
        default:
            return usb_[reg];
    }
}

void ScannerController::WriteMain(std::uint8_t reg, std::uint8_t value) {
    // The old value is kept because several registers act on a change, such as a bit that falls,
    // and not on the value alone. The new one is stored before the action, so the methods called
    // below find it in main_.
    const std::uint8_t previous = main_[reg];
    main_[reg] = value;
    switch (reg) {
        case protocol::kRegisterReset:
            if (value == protocol::kTriggerValue)
                ResetController();
            break;
        case protocol::kRegisterStart:
            if (value == protocol::kTriggerValue) {
                main_[reg] = 0;  // a trigger, not a setting
                // A scan's start (scan enable set) brings the next sheet: its stream starts
                // at its first byte. A plain move leaves the stream where it stands.
                if ((main_[protocol::kRegisterControl] & protocol::kScanEnableBit) != 0)
                    StartScan();
                // Comes after StartScan, which takes the scan's geometry from where the carriage
                // stands before the move and puts the sheet into the path that the feed rollers
                // then carry.
                StartMotion();
            }
            break;
        case protocol::kRegisterControl:
            // The fall of the scan-enable bit ends the scan. Writing the register again with the
            // bit already clear does nothing more to the paper.
            if ((previous & protocol::kScanEnableBit) != 0 &&
                (value & protocol::kScanEnableBit) == 0)
                EndScan();
            break;
        case protocol::kRegisterLampClutch: {
            const std::uint64_t now = Now();
            // Done before the old state is read: a lamp whose stand-by had run out counts as off,
            // so switching it on now starts a fresh stand-by time.
            SettleLampStandby(now);
            const bool wasOn = lamp_.SwitchedOn();
            lamp_.Switch((value & protocol::kLampOnBit) != 0, now);
            // A lamp switched on starts its stand-by time afresh.
            if (!wasOn && (value & protocol::kLampOnBit) != 0)
                lampTimerFromMs_ = now;
            break;
        }
        case protocol::kRegisterLampTimer: {
            // Setting bit 7 (the automatic lamp-off) starts the stand-by time afresh.
            const std::uint64_t now = Now();
            SettleLampStandby(now);
            if ((previous & 0x80) == 0 && (value & 0x80) != 0)
                lampTimerFromMs_ = now;
            break;
        }
        case protocol::kRegisterClock:
            // Programming the clock and memory size is what makes the controller ready.
            configured_ = true;
            break;
        case protocol::kRegisterAfeValueLow: {
            // The low byte commits the word, joined with whatever the high register holds, so the
            // host has to write the target and the high byte first. A target beyond the table is
            // ignored.
            const std::uint8_t target = main_[protocol::kRegisterAfeSelect];
            if (target < afe_.size())
                afe_[target] = static_cast<std::uint16_t>(
                    (main_[protocol::kRegisterAfeValueHigh] << 8) | value);
            break;
        }
        case protocol::kRegisterDocumentSet:
            StrobeMailbox(previous, value);
            break;
        case protocol::kRegisterKeyCode:
            // Zero acknowledges the key at hand. Other values are stored but change nothing that
            // the host reads, as the key code comes from keys_.
            if (value == 0)
                keys_.Acknowledge();
            break;
        default:
            break;
    }
}

void ScannerController::StrobeMailbox(std::uint8_t previous, std::uint8_t value) {
    // The microcontroller acts when the strobe bit falls while the enable bit is set.
    const bool strobeFell =
        (previous & protocol::kMailboxStrobeBit) != 0 && (value & protocol::kMailboxStrobeBit) == 0;
    // One call to the mailbox thus takes two writes: the strobe bit set, then clear with the
    // enable bit still set. Clearing both bits together does nothing.
    if (!strobeFell || (value & protocol::kMailboxEnableBit) == 0)
        return;
    // Serving the mailbox may or may not show a picture, so the count before and after decides
    // whether there is one to announce.
    const unsigned picturesBefore = microcontroller_.PicturesShown();
    microcontroller_.ServeMailbox(memory_);
    NotifyDisplay(picturesBefore);
}

void ScannerController::NotifyDisplay(unsigned picturesBefore) {
    // Only stored here, since lock_ is held; ControlOut hands it to the callback later. If one
    // block of register writes shows several pictures, the last one alone is announced.
    if (microcontroller_.PicturesShown() != picturesBefore)
        displayToAnnounce_ = microcontroller_.Display();
}

void ScannerController::StartMotion() {
    // The programmed move: f = R + 2 x 2^c x A microsteps of step type m = 2^x, which is
    // 2f/m units of 1/1200 inch.
    const std::uint32_t remaining =
        (static_cast<std::uint32_t>(main_[protocol::kRegisterRemainingSteps]) << 16) |
        (main_[protocol::kRegisterRemainingSteps + 1] << 8) |
        main_[protocol::kRegisterRemainingSteps + 2];
    const std::uint32_t groups = main_[protocol::kRegisterAccelerationGroups];
    const unsigned tableCode = (main_[protocol::kRegisterTableCode] >> 1) & 7;
    const unsigned stepType = 1u << ((main_[protocol::kRegisterStepType] >> 5) & 7);
    // With R = 1000, table code 2 and A = 10 this is 1000 + 2 x 4 x 10 = 1080 microsteps. At a
    // step type of 2 the distance is 2 x 1080 / 2 = 1080 units, or 0.9 inch.
    const double microsteps = remaining + 2.0 * (1u << tableCode) * groups;
    const double distance = 2.0 * microsteps / stepType;
    const bool backward =
        (main_[protocol::kRegisterDirection] & protocol::kDirectionBackwardBit) != 0;
    const unsigned motor = main_[protocol::kRegisterMotorSelect] & 3;
    const std::uint64_t now = Now();
    if (motor <= 1) {
        // A carriage move takes the time its table gives (the carriage's own speed without
        // one).
        carriage_.Start(distance, backward, now, ScanGeometry::MoveDurationMs(main_, memory_));
        return;
    }
    // The other motors have no table time here: their move lasts as long as the carriage would
    // take for the distance. The carriage object is given that time because the motor-running
    // status bit is read from it.
    const std::uint64_t duration = carriage_.DurationMs(distance);
    carriage_.RunWithoutCarriage(duration, now);
    if (motor != kFeederMotor)
        return;
    // With the solenoid engaged (register 0xA6 bit 3) the feeder motor drives the solenoid:
    // forward to the feeder path, backward to the card chute.
    if ((main_[protocol::kRegisterMotorSelect] & protocol::kSolenoidEngagedBit) != 0) {
        // The feed rollers stand still during such a move, so neither the sheet nor the pick-up
        // roller is touched.
        feeder_.SetSolenoidAtChute(backward);
        return;
    }
    // Otherwise it turns the feed rollers, which carry the sheet in the path. A backward turn
    // lifts the pick-up roller; a forward turn with the clutch (register 0x6D bit 6) on, which
    // couples the pick-up roller, lowers it.
    // A jammed sheet stays where it is; with the cover open the rollers do not reach it.
    if (!PathHeld())
        feeder_.Transport(backward ? -distance : distance, now, duration);
    // The pick-up roller follows the motor even when the path is held, since only the sheet's
    // transport depends on that. A forward turn without the clutch leaves the roller as it was.
    if (backward)
        feeder_.SetPickUpRollerDown(false);
    else if ((main_[protocol::kRegisterLampClutch] & protocol::kClutchBit) != 0)
        feeder_.SetPickUpRollerDown(true);
}

void ScannerController::StartScan() {
    // A scan keeps the lamp from its stand-by.
    SettleLampStandby(Now());
    // Settled first, then restarted: a lamp whose time ran out before this scan goes dark and
    // stays so. Moving the start time alone would light it again as if it had never gone off.
    lampTimerFromMs_ = Now();
    stream_.BeginSheet();
    scanActive_ = true;
    // The marks of the sheet before are cleared, as WatchSheetEnd does nothing while trailingEdge_
    // is set and would miss the end of this sheet.
    trailingEdge_ = 0;
    sheetLineCount_ = 0;
    sheetStreamLines_ = 0;
    // A source set from outside supplies the image by itself, so no geometry is read and no sheet
    // leaves the tray.
    if (pageSourceOverridden_)
        return;
    const std::uint64_t now = Now();
    sheetFedFromMs_ = now;
    std::optional<ScanGeometry> geometry =
        ScanGeometry::FromRegisters(main_, memory_, carriage_.Position(now));
    // Registers that describe no scan leave the controller without a page. The scan counts as
    // active, but the data-ready bit stays clear.
    if (!geometry) {
        page_.reset();
        return;
    }
    // The lamps, the brightness and the calibration target are fixed in the geometry as they stand
    // at the start. A change during the scan shows from a later one.
    geometry->lampLit = lamp_.Lit();
    geometry->upperLampOn = geometry->upperLampOn && !upperLampFailed_;
    geometry->lampBrightness = lamp_.Brightness(now);
    geometry->targetPresent = targetPresent_;
    if (geometry->flatbed) {
        StreamPage(*geometry, glass_, nullptr, ScanGeometry::kGlassWidth,
                   ScanGeometry::kGlassLength);
        return;
    }
    // A sheet fed out of the path (past sensor B) is gone; one picked behind the last sheet
    // of a batch waits at sensor B.
    if (sheetInPath_ && feeder_.SensorBNoSheet(now))
        sheetInPath_.reset();
    // The sheet picked early under continuous feeding goes before the tray, or the pages would
    // come out of order. It was counted and given its faults when it was picked, so that is not
    // repeated here.
    if (!sheetInPath_ && followingSheet_) {
        EnterPath(std::move(*followingSheet_));
        followingSheet_.reset();
    }
    // The pick-up roller brings the top sheet to sensor B, unless one waits there or the
    // cover is open.
    if (!sheetInPath_ && !tray_.empty() && feeder_.CoverClosed() && feeder_.PickSheet())
        EnterPath(TakeTopSheet(now));
    // With an empty tray, an open cover or a failed pick there is nothing to scan; dropping the
    // page keeps data-ready clear and stops the last sheet from being sent again.
    if (!sheetInPath_) {
        page_.reset();
        return;
    }
    StreamPage(*geometry, sheetInPath_->front, sheetInPath_->back, sheetInPath_->width,
               sheetInPath_->length);
    // A sheet no longer than an inch already has its trailing edge past sensor B, so the check
    // must not wait for the first line.
    WatchSheetEnd(now);
}

void ScannerController::StreamPage(const ScanGeometry& geometry,
                                   std::shared_ptr<const SheetImage> front,
                                   std::shared_ptr<const SheetImage> back, double width,
                                   double length) {
    // The same scan of the same picture keeps its page and the lines rendered for it. The stream
    // needs no new source then: a page that is set is the one the source reads, since
    // SetImageSource clears page_ when it installs another.
    if (page_ && page_->SameScan(geometry, front.get(), back.get(), width, length))
        return;
    // The page before lets go of its sheet first: a sheet that has left the machine takes its
    // lines with it now, not a page later.
    page_.reset();
    // A scan under a failed lamp is a fault's: no scan asks for those lines again once the lamp
    // is mended, so they go with the page instead of staying with the pages kept (the glass
    // never leaves: its dark calibration scans would stay for the rest of the run).
    if (lamp_.Failed())
        page_ = std::make_shared<PageRender>(geometry, std::move(front), std::move(back), width,
                                             length);
    else
        page_ = renderedPages_.Page(geometry, std::move(front), std::move(back), width, length);
    // The stream's source holds the page weakly, so it does not keep a dropped page in memory.
    // Bytes read once the page is gone come out as 0xFF.
    std::weak_ptr<PageRender> weak = page_;
    stream_.SetSource([weak](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (const auto page = weak.lock())
            page->Fill(offset, out);
        else
            std::fill(out.begin(), out.end(), 0xFF);
    });
}

void ScannerController::WatchSheetEnd(std::uint64_t nowMs) {
    // trailingEdge_ makes this act once per sheet, so it can be called on each control read and
    // after each piece of image data. Scans from the glass and stuck sheets have no moving edge to
    // watch.
    if (!scanActive_ || !page_ || page_->Geometry().flatbed || trailingEdge_ != 0 ||
        !sheetInPath_ || PaperStuck())
        return;
    const ScanGeometry& geometry = page_->Geometry();
    const std::uint64_t lineBytes = geometry.LineBytes();
    // Whole lines only; a line of zero bytes would divide by zero and counts as no progress.
    std::uint64_t linesFed = lineBytes == 0 ? 0 : stream_.Delivered() / lineBytes;
    if (geometry.continuousFeeding) {
        // The paper moves on at the carriage's speed while the controller keeps the lines the
        // host has not taken yet.
        const double fed = static_cast<double>(nowMs - std::min(nowMs, sheetFedFromMs_)) *
                           settings_.carriageUnitsPerSecond * geometry.yDpi / 1200000.0;
        // 1,200,000 is 1200 units per inch times 1000 ms. At 12,000 units per second, 300 dpi and
        // 500 ms the paper has moved 500 x 12000 x 300 / 1200000 = 1500 lines. Whichever is
        // further on counts, the paper or what the host has read.
        linesFed = std::max(linesFed, static_cast<std::uint64_t>(fed));
    }
    // At 300 dpi a sheet of 3300 lines has its trailing edge at sensor B once 3000 lines are fed,
    // since 3000 + 300 reaches 3300.
    const std::uint32_t sheetLines = page_->SheetLines();
    // The trailing edge passes sensor B an inch before the scan line reaches it.
    if (linesFed + geometry.yDpi < sheetLines)
        return;
    trailingEdge_ = 1;
    // The host takes post-feed h (0x92-0x93) plus this count, halved for two sides with the
    // count made even; without continuous feeding it delivers 0.2 inch less, with it 5 mm.
    const std::uint32_t postFeed =
        (main_[protocol::kRegisterPostFeed] << 8) | main_[protocol::kRegisterPostFeed + 1];
    // Example without continuous feeding: 3300 lines, 300 dpi and a post-feed of 360. Wanted is
    // 3300 + 60 = 3360, so one side gets 3000 and the host delivers 360 + 3000 - 60 = 3300. For
    // two sides the count is 6720 - 360 = 6360, and (360 + 6360) / 2 - 60 is 3300 again.
    std::uint64_t wanted = sheetLines;
    wanted += geometry.continuousFeeding ? ContinuousTailLines(geometry.xDpi) : geometry.xDpi / 5;
    std::uint64_t count;
    if (geometry.duplex) {
        const std::uint64_t both = 2 * wanted;
        count = both > postFeed ? both - postFeed : 0;
        // Adds one line to an odd count, so that two sides share it evenly. A post-feed larger
        // than the lines wanted gives 0 instead of wrapping round.
        count += count & 1;
    } else {
        count = wanted > postFeed ? wanted - postFeed : 0;
    }
    sheetLineCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
    // sheetStreamLines_ stays 0 here, which tells TryBulkIn not to cut transfers at the sheet's
    // end.
    if (!geometry.continuousFeeding)
        return;
    // The host reads the sheet's lines as it counts them (and the stagger span); the next
    // byte belongs to the sheet behind, which the pick-up roller takes now, clutch on.
    sheetStreamLines_ =
        (geometry.duplex ? (postFeed + count) / 2 : postFeed + count) + geometry.span;
    // The feeder is asked last because asking makes it take the sheet; the tests before it must
    // have passed. One sheet at most waits behind, and its scheduled faults apply now, while the
    // sheet ahead is still being read.
    if ((main_[protocol::kRegisterLampClutch] & protocol::kClutchBit) != 0 && !followingSheet_ &&
        !tray_.empty() && feeder_.TakeFollowingSheet())
        followingSheet_ = TakeTopSheet(nowMs);
}

void ScannerController::FollowWithNextSheet(std::uint64_t nowMs) {
    // Called by TryBulkIn once the last byte of a sheet is delivered. Clearing these lets
    // WatchSheetEnd work afresh on the next sheet; the limit has to go as well, as it belongs to
    // the sheet that has left.
    sheetStreamLines_ = 0;
    trailingEdge_ = 0;
    sheetLineCount_ = 0;
    // sheetInPath_ and the feeder's own mark describe the same paper and change together.
    sheetInPath_.reset();
    feeder_.SetSheetInPath(false);
    // Without a sheet behind, the stream goes on with what the sensor sees: nothing.
    if (!followingSheet_)
        return;
    EnterPath(std::move(*followingSheet_));
    followingSheet_.reset();
    stream_.BeginSheet();
    sheetFedFromMs_ = nowMs;
    // A copy, not a reference: StreamPage drops page_ before it builds the new page, and a
    // reference into the old one could dangle. The registers are not read again, so each sheet of
    // the run is scanned with the settings of the first.
    const ScanGeometry geometry = page_->Geometry();
    StreamPage(geometry, sheetInPath_->front, sheetInPath_->back, sheetInPath_->width,
               sheetInPath_->length);
}

void ScannerController::EndScan() {
    // page_ is kept, so the next scan can go on with it in StreamPage if nothing about it has
    // changed.
    scanActive_ = false;
    sheetStreamLines_ = 0;
    sheetEndedTransfer_ = false;
    // A sheet scanned through the feeder has left the path, unless a jam or the open cover
    // holds it there; one picked behind it waits at sensor B.
    if (page_ && !page_->Geometry().flatbed && sheetInPath_ && !PathHeld()) {
        sheetInPath_.reset();
        feeder_.SetSheetInPath(false);
    }
    // The sheet picked early moves up into the path, where the next StartScan finds it and takes
    // no other from the tray.
    if (!sheetInPath_ && followingSheet_) {
        EnterPath(std::move(*followingSheet_));
        followingSheet_.reset();
    }
}

// The tray must not be empty, which both callers check. They have also had the feeder take the
// sheet from its own count already, so only tray_ shrinks here.
Sheet ScannerController::TakeTopSheet(std::uint64_t nowMs) {
    Sheet sheet = std::move(tray_.front());
    tray_.pop_front();
    // ApplyFaultsFor has to stand first: with the operands the other way round, a pending
    // doubleFeedNext_ would skip the call and this sheet's faults would never come.
    bool doubled = ApplyFaultsFor(++sheetsTaken_, nowMs) || doubleFeedNext_;
    doubleFeedNext_ = false;
    // A double feed needs a second sheet. On the last one the request is used up and the sheet
    // goes in alone.
    if (doubled && !tray_.empty() && feeder_.TakeFollowingSheet()) {
        Sheet under = std::move(tray_.front());
        tray_.pop_front();
        // The sheet underneath counts too: after four sheets, a double feed takes numbers 5 and 6.
        // Its own faults apply, but its double-feed result is dropped, so no third sheet is pulled
        // in.
        ApplyFaultsFor(++sheetsTaken_, nowMs);
        sheet = Sheet::DoubleFeed(std::move(sheet), std::move(under));
    }
    // With the chute open the card comes through it, not from the tray's edge.
    if (feeder_.CardChuteOpen())
        sheet = Sheet::ThroughChute(std::move(sheet));
    return sheet;
}

bool ScannerController::ApplyFaultsFor(unsigned number, std::uint64_t nowMs) {
    bool doubled = false;
    // Faults due for this number are applied and removed in one pass, several for one sheet
    // included; those for other sheets stay. lock_ is held throughout, so members are changed
    // directly and not through the public setters, which take it.
    std::erase_if(scheduled_, [&](const ScheduledFault& due) {
        if (due.sheet != number)
            return false;
        switch (due.fault) {
            case SheetFault::Jam:
                // The sheet jams as it enters the path: one ahead of it still goes out.
                feeder_.SetJam(true);
                // Marks the jam as belonging to a sheet that is not yet in the path. EnterPath
                // clears the mark when a sheet moves in.
                jamBehind_ = true;
                break;
            case SheetFault::CoverOpen:
                feeder_.SetCoverOpen(true);
                break;
            case SheetFault::Stall:
                // The count gives the number of bulk reads that hang; no other fault here uses it.
                faults_.HangNext(TransferKind::BulkIn, due.count);
                break;
            case SheetFault::LampDark:
                lamp_.SetFailure(Lamp::Failure::NoLight, nowMs);
                break;
            case SheetFault::LampDead:
                lamp_.SetFailure(Lamp::Failure::NoCurrent, nowMs);
                break;
            case SheetFault::CarriageLock:
                carriage_.SetStuck(true, nowMs);
                break;
            case SheetFault::PressStop:
                stopSwitchUntilMs_ = nowMs + kStopPressMs;
                // Makes sure that the next read of the input sees the press, however late it
                // comes.
                stopPressUnread_ = true;
                break;
            case SheetFault::DoubleFeed:
                doubled = true;
                break;
            case SheetFault::Unplug:
                // The cable counts as pulled at once, but the callback must not run under lock_.
                // unplugDue_ carries the news to the announcer, which acts when the transfer ends.
                cablePulled_ = true;
                unplugDue_ = true;
                break;
        }
        return true;
    });
    return doubled;
}

void ScannerController::EnterPath(Sheet sheet) {
    // Callers finish taking the sheet before they come here, so a jam that TakeTopSheet has just
    // raised for this very sheet is no longer one behind it.
    jamBehind_ = false;
    feeder_.SetSheetInPath(true);
    // The length has to be read before the sheet is moved from below.
    feeder_.SetSheetLength(sheet.length);
    sheetInPath_ = std::move(sheet);
}

void ScannerController::AnnounceUnplug() {
    // The exchange lets one thread alone make the announcement when several transfers end
    // together, and lets the usual case return without touching the lock. If no callback is set,
    // the news is dropped while the cable stays pulled.
    if (!unplugDue_.exchange(false))
        return;
    std::function<void()> callback;
    {
        std::lock_guard lock(lock_);
        callback = unplugCallback_;
    }
    if (callback)
        callback();
}

std::optional<std::uint64_t> ScannerController::StandbyEndsMs() const {
    const std::uint8_t timer = main_[protocol::kRegisterLampTimer];
    // Bit 7 clear, or no time in bits 0-3: the lamp stays lit.
    if ((timer & 0x80) == 0 || (timer & 0x0F) == 0)
        return std::nullopt;
    // Bits 0-3 count units of 2^u minutes, u = register 0x05 bits 4-5: the host's stand-by
    // minutes / 4 with u = 2 is its time.
    const unsigned unit = (main_[protocol::kRegisterScanSwitches] >> 4) & 3;
    // A timer of 0x84 with u = 2 gives 4 x (60000 << 2) = 960,000 ms, or 16 minutes after the
    // stand-by time began.
    return lampTimerFromMs_ + std::uint64_t{timer & 0x0Fu} * (60000u << unit);
}

void ScannerController::SettleLampStandby(std::uint64_t nowMs) const {
    const auto ends = StandbyEndsMs();
    // The lamp goes off at the moment its time ran out and not at the moment somebody asked, so
    // its state does not depend on how often it is read. SettledMs keeps that moment from falling
    // before the time the lamp has already been worked out to.
    if (ends && nowMs >= *ends && lamp_.SwitchedOn())
        lamp_.Switch(false, std::max(*ends, lamp_.SettledMs()));
}

std::optional<std::uint64_t> ScannerController::LampStandbyEndsMs() const {
    std::lock_guard lock(lock_);
    return StandbyEndsMs();
}

// Leaves controller memory, the USB and AFE registers, the keys and the paper as they are;
// PowerCycle clears more. The lock must be held by the caller.
void ScannerController::ResetController() {
    scanActive_ = false;
    // This also clears the trigger value that WriteMain has just stored in the reset register.
    main_.fill(0);
    lamp_.Switch(false, Now());
    configured_ = false;
    stream_.End();
    stream_.BeginSheet();
    memoryTransfer_.reset();
    carriage_.Stop(Now());
}

// --- Working the scanner from outside ---

bool ScannerController::PressKey(unsigned keyIndex) {
    std::lock_guard lock(lock_);
    return keys_.Press(keyIndex);
}

void ScannerController::SetStopSwitch(bool pressed) {
    std::lock_guard lock(lock_);
    keys_.SetStopSwitch(pressed);
}

void ScannerController::PressStopSwitch(std::uint64_t milliseconds) {
    std::lock_guard lock(lock_);
    // A new press replaces the time left of an earlier one. Unlike a scheduled press it does not
    // set stopPressUnread_, so the host sees it only if it reads the input in time.
    stopSwitchUntilMs_ = Now() + milliseconds;
}

std::size_t ScannerController::KeysQueued() const {
    std::lock_guard lock(lock_);
    return keys_.Queued();
}

void ScannerController::SetFeederConnected(bool connected) {
    std::lock_guard lock(lock_);
    feederConnected_ = connected;
}

bool ScannerController::FeederConnected() const {
    std::lock_guard lock(lock_);
    return feederConnected_;
}

void ScannerController::DoubleFeedNext() {
    std::lock_guard lock(lock_);
    // Stays pending until a sheet is next taken from the tray.
    doubleFeedNext_ = true;
}

unsigned ScannerController::SheetsTaken() const {
    std::lock_guard lock(lock_);
    return sheetsTaken_;
}

bool ScannerController::ScheduleFault(unsigned sheet, SheetFault fault, unsigned count) {
    std::lock_guard lock(lock_);
    // Numbers count all sheets taken since the controller was made. After three sheets a fault for
    // sheet 3 could never come due and is refused, while sheet 4 is accepted as long as the list
    // is not full.
    if (sheet <= sheetsTaken_ || scheduled_.size() >= kMostFaultsWaiting)
        return false;
    scheduled_.push_back({sheet, fault, count});
    return true;
}

std::size_t ScannerController::FaultsWaiting() const {
    std::lock_guard lock(lock_);
    return scheduled_.size();
}

void ScannerController::SetCablePulled(bool pulled) {
    std::lock_guard lock(lock_);
    // Does not call the unplug callback, which is kept for scheduled unplugs. Plugging in again
    // lets transfers through with the device's state unchanged.
    cablePulled_ = pulled;
}

bool ScannerController::CablePulled() const {
    std::lock_guard lock(lock_);
    return cablePulled_;
}

void ScannerController::OnUnplugDue(std::function<void()> callback) {
    std::lock_guard lock(lock_);
    // Runs on the thread of the transfer that met the unplug, after that transfer has released the
    // lock.
    unplugCallback_ = std::move(callback);
}

void ScannerController::LoadSheets(unsigned count) {
    std::lock_guard lock(lock_);
    // The sheets go into tray_ and the same number into the feeder. The two counts must agree,
    // since the feeder decides whether a sheet can be picked and tray_ supplies it.
    for (unsigned i = 0; i < count; ++i)
        tray_.push_back(Sheet::Chart(nextChart_++));
    feeder_.LoadSheets(count);
}

void ScannerController::LoadSheet(Sheet sheet) {
    std::lock_guard lock(lock_);
    tray_.push_back(std::move(sheet));
    feeder_.LoadSheets(1);
}

void ScannerController::LoadNumberedSheet(const std::function<Sheet(unsigned number)>& make) {
    std::lock_guard lock(lock_);
    // make runs while lock_ is held, so it must not wait for another thread that is using the
    // controller. It receives the next chart number, which is then used up.
    tray_.push_back(make(nextChart_++));
    feeder_.LoadSheets(1);
}

void ScannerController::SetGlass(std::shared_ptr<const SheetImage> picture) {
    std::lock_guard lock(lock_);
    // A null picture brings back the chart the glass had at the start. A scan in progress keeps
    // its picture; the new one is taken at the next scan's start.
    glass_ = picture ? std::move(picture)
                     : std::make_shared<TestChart>(settings_.firstChart, TestChart::Side::Front);
}

void ScannerController::EmptyFeeder() {
    std::lock_guard lock(lock_);
    // A sheet in the path, or one picked behind it, is not in the tray any more and stays.
    tray_.clear();
    feeder_.EmptyTray();
}

void ScannerController::SetSheetInPath(bool present) {
    std::lock_guard lock(lock_);
    feeder_.SetSheetInPath(present);
    // The sheet is a fresh chart, not one from the tray. sheetsTaken_ does not go up, so no
    // scheduled fault is set off by it.
    if (present)
        EnterPath(Sheet::Chart(nextChart_++));
    else
        sheetInPath_.reset();
}

void ScannerController::SetCoverOpen(bool open) {
    std::lock_guard lock(lock_);
    // The person who opened the cover takes the paper it stopped out of the path before
    // closing it again.
    if (!open && !feeder_.CoverClosed()) {
        // Happens only when an open cover is closed; closing one that is closed already leaves the
        // paper alone. Both sheets and the feeder's mark go together.
        sheetInPath_.reset();
        followingSheet_.reset();
        feeder_.SetSheetInPath(false);
    }
    feeder_.SetCoverOpen(open);
}

void ScannerController::SetPaperJam(bool jammed) {
    std::lock_guard lock(lock_);
    feeder_.SetJam(jammed);
    // A jam set by hand is not tied to a sheet still to come, so the mark of a scheduled one is
    // dropped, also when the jam is cleared.
    jamBehind_ = false;
}

void ScannerController::SetCardChuteOpen(bool open) {
    std::lock_guard lock(lock_);
    feeder_.SetCardChuteOpen(open);
}

void ScannerController::SetCalibrationTargetPresent(bool present) {
    std::lock_guard guard(lock_);
    targetPresent_ = present;
}

void ScannerController::SetLampFailed(bool failed) {
    // The plain switch stands for the failure without current; the one without light is set
    // through SetLampFailure.
    SetLampFailure(failed ? Lamp::Failure::NoCurrent : Lamp::Failure::None);
}

void ScannerController::SetLampFailure(Lamp::Failure failure) {
    std::lock_guard lock(lock_);
    lamp_.SetFailure(failure, Now());
}

void ScannerController::SetUpperLampFailed(bool failed) {
    std::lock_guard lock(lock_);
    // Read at a scan's start, so a scan that is running keeps its upper lamp as it was.
    upperLampFailed_ = failed;
}

void ScannerController::SetCarriageStuck(bool stuck) {
    std::lock_guard lock(lock_);
    carriage_.SetStuck(stuck, Now());
}

void ScannerController::SetCarriagePosition(double units) {
    std::lock_guard lock(lock_);
    carriage_.SetPosition(units, Now());
}

void ScannerController::SetHighSpeed(bool highSpeed) {
    std::lock_guard lock(lock_);
    settings_.highSpeed = highSpeed;
}

void ScannerController::SetAutoPowerOffSupported(bool supported) {
    std::lock_guard lock(lock_);
    microcontroller_.SetAutoPowerOffSupported(supported);
}

void ScannerController::SetIdentity(std::optional<platform::UsbDeviceIdentity> identity) {
    std::lock_guard lock(lock_);
    settings_.identity = identity;
}

void ScannerController::PowerCycle() {
    std::lock_guard lock(lock_);
    // The reset handles the scan, the main registers and the motor; the rest here is what a reset
    // alone keeps. Loaded paper, planned faults and a pulled cable are not touched, as they do not
    // depend on the device's power.
    ResetController();
    lamp_.PowerCycle(Now());
    usb_.fill(0);
    afe_.fill(0);
    memory_.Clear();
    keys_.Clear();
    // Rebuilt from its own State(), so the settings held there outlive the loss of power and
    // everything else starts anew.
    microcontroller_ = Microcontroller(microcontroller_.State());
    wordAddress_ = 0;
    sheetLineCount_ = 0;
    trailingEdge_ = 0;
}

void ScannerController::SetImageSource(ImageStream::Source source) {
    std::lock_guard lock(lock_);
    // Looked at before the source is moved away below. An empty one ends the override, and since
    // page_ is cleared too, the next scan's start installs its own page as the source.
    pageSourceOverridden_ = static_cast<bool>(source);
    page_.reset();
    stream_.SetSource(std::move(source));
}

void ScannerController::SetSheetLineCount(std::uint32_t lines) {
    std::lock_guard lock(lock_);
    // Holds until the next scan's start, or until the end of a sheet is seen, either of which
    // writes the count again.
    sheetLineCount_ = lines;
}

void ScannerController::OnDisplayChanged(std::function<void(const DisplayPicture&)> callback) {
    std::lock_guard lock(lock_);
    displayChanged_ = std::move(callback);
}

void ScannerController::FailNext(TransferKind kind, unsigned count) {
    std::lock_guard lock(lock_);
    faults_.FailNext(kind, count);
}

void ScannerController::HangNext(TransferKind kind, unsigned count) {
    std::lock_guard lock(lock_);
    faults_.HangNext(kind, count);
}

void ScannerController::ShortenNext(TransferKind kind, unsigned count) {
    std::lock_guard lock(lock_);
    faults_.ShortenNext(kind, count);
}

void ScannerController::SetTransferDelay(std::uint64_t milliseconds) {
    std::lock_guard lock(lock_);
    faults_.SetDelay(milliseconds);
}

void ScannerController::CorruptRegisterMarker(unsigned count) {
    std::lock_guard lock(lock_);
    faults_.CorruptRegisterMarker(count);
}

void ScannerController::ClearFaults() {
    std::lock_guard lock(lock_);
    // Clears the faults planned for transfers. Those scheduled for sheets stay until their sheet
    // is taken.
    faults_.Clear();
}

// --- What the host did ---

std::uint8_t ScannerController::MainRegister(std::uint8_t reg) const {
    std::lock_guard lock(lock_);
    // Goes through ReadMain, so the caller sees the sensor and status bits as the host would, not
    // just the value last written.
    return ReadMain(reg);
}

std::uint8_t ScannerController::UsbRegister(std::uint8_t reg) const {
    std::lock_guard lock(lock_);
    // ReadUsb has no range test of its own, so a register outside the table is caught here and
    // reads as 0.
    return reg < usb_.size() ? ReadUsb(reg) : 0;
}

std::uint16_t ScannerController::AfeRegister(unsigned reg) const {
    std::lock_guard lock(lock_);
    return reg < afe_.size() ? afe_[reg] : 0;
}

std::vector<std::uint8_t> ScannerController::ReadMemory(std::uint32_t address,
                                                        std::size_t length) const {
    std::lock_guard lock(lock_);
    std::vector<std::uint8_t> bytes(length);
    // Gives the memory as it is stored. The sheet's line count, which ReadControllerMemory lays
    // over it for the host, does not appear here.
    memory_.Read(address, bytes);
    return bytes;
}

DisplayPicture ScannerController::Display() const {
    std::lock_guard lock(lock_);
    return microcontroller_.Display();
}

unsigned ScannerController::PicturesShown() const {
    std::lock_guard lock(lock_);
    return microcontroller_.PicturesShown();
}

Microcontroller::Settings ScannerController::MicrocontrollerState() const {
    std::lock_guard lock(lock_);
    return microcontroller_.State();
}

double ScannerController::CarriagePosition() const {
    std::lock_guard lock(lock_);
    return carriage_.Position(Now());
}

bool ScannerController::MotorRunning() const {
    std::lock_guard lock(lock_);
    return carriage_.MotorRunning(Now());
}

bool ScannerController::PickUpRollerDown() const {
    std::lock_guard lock(lock_);
    return feeder_.PickUpRollerDown();
}

bool ScannerController::SheetAtSensorB() const {
    std::lock_guard lock(lock_);
    return !feeder_.SensorBNoSheet(Now());
}

unsigned ScannerController::SheetsInTray() const {
    std::lock_guard lock(lock_);
    return feeder_.SheetsInTray();
}

std::vector<Sheet> ScannerController::TraySheets() const {
    std::lock_guard lock(lock_);
    return std::vector<Sheet>(tray_.begin(), tray_.end());
}

bool ScannerController::SolenoidAtChute() const {
    std::lock_guard lock(lock_);
    return feeder_.SolenoidAtChute();
}

bool ScannerController::LampOn() const {
    std::lock_guard lock(lock_);
    // Read through the status register, so a stand-by that has run out is settled first and the
    // lamp then counts as off.
    return (ReadMain(protocol::kRegisterStatus) & protocol::kStatusLampOnBit) != 0;
}

double ScannerController::LampBrightness() const {
    std::lock_guard lock(lock_);
    // Without this the brightness would be that of a lamp still burning after its stand-by time
    // had ended.
    SettleLampStandby(Now());
    return lamp_.Brightness(Now());
}

std::uint32_t ScannerController::StreamRemaining() const {
    std::lock_guard lock(lock_);
    return stream_.Remaining();
}

std::uint64_t ScannerController::KeptPageBytes() const {
    std::lock_guard lock(lock_);
    return renderedPages_.Bytes();
}

std::vector<Transfer> ScannerController::Traffic() const {
    std::lock_guard lock(lock_);
    return traffic_.Transfers();
}

void ScannerController::ClearTraffic() {
    std::lock_guard lock(lock_);
    traffic_.Clear();
}

}  // namespace tovex::sim
