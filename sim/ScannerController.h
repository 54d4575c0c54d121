// The scanner's controller as a USB device: it answers the low-level driver's vendor requests
// on its main, USB-block and front-end registers, its memory, the microcontroller mailbox and
// the image stream, drives the status bits from its mechanics (carriage, lamp, feeder, keys),
// and lets a test or a person work the scanner from outside: press keys, load sheets, open
// the cover, look at the display, inject faults and read what the host sent.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <functional>
#include <mutex>
#include <atomic>
#include <optional>
#include <span>
#include <vector>

#include "Carriage.h"
#include "ControllerMemory.h"
#include "FaultPlan.h"
#include "Feeder.h"
#include "ImageStream.h"
#include "KeyPanel.h"
#include "Lamp.h"
#include "Microcontroller.h"
#include "PageRender.h"
#include "ScannerSettings.h"
#include "SheetImage.h"
#include "TrafficLog.h"
#include "tovex/usbscan.h"

namespace tovex::sim {

class ScannerController final : public platform::UsbDevice {
public:
    // The image bytes the controller holds ready for a read answered at once.
    static constexpr std::size_t kImageBytesAtOnce = 64 * 1024;

    explicit ScannerController(const ScannerSettings& settings = {});

    // --- The USB device. ---
    std::optional<platform::UsbDeviceIdentity> Identity() override;
    // Control transfers are answered at once unless a delay or a hang is planned for them.
    bool AnswersAtOnce() const override;
    platform::UsbTransferResult ControlIn(std::uint16_t value, std::uint16_t index,
                                          std::span<std::uint8_t> data,
                                          const platform::UsbCancellation& cancellation) override;
    platform::UsbTransferResult ControlOut(std::uint16_t value, std::uint16_t index,
                                           std::span<const std::uint8_t> data,
                                           const platform::UsbCancellation& cancellation) override;
    platform::UsbTransferResult BulkIn(std::span<std::uint8_t> data, std::size_t& moved,
                                       const platform::UsbCancellation& cancellation) override;
    platform::UsbTransferResult BulkOut(std::span<const std::uint8_t> data, std::size_t& moved,
                                        const platform::UsbCancellation& cancellation) override;
    // Bulk transfers ended at once while their data is there (a memory transfer set up, the
    // image stream running) and no delay or hang is planned for them; nothing otherwise.
    std::optional<platform::UsbTransferResult> BulkInAtOnce(std::span<std::uint8_t> data,
                                                            std::size_t& moved) override;
    std::optional<platform::UsbTransferResult> BulkOutAtOnce(std::span<const std::uint8_t> data,
                                                             std::size_t& moved) override;

    // --- Working the scanner from outside. ---
    bool PressKey(unsigned keyIndex);
    void SetStopSwitch(bool pressed);
    // The stop switch held for `milliseconds` of platform-clock time from now, then let go.
    void PressStopSwitch(std::uint64_t milliseconds);
    // Key presses waiting for the host (at most KeyPanel::kQueueLength).
    std::size_t KeysQueued() const;
    // The feeder's cable to the controller: register 0xA8 bit 0 reads 1 while it is connected
    // (the default).
    void SetFeederConnected(bool connected);
    bool FeederConnected() const;
    // The next sheet picked takes the sheet under it along (Sheet::DoubleFeed); with one sheet
    // left it comes alone.
    void DoubleFeedNext();
    // Sheets taken from the tray since the device started (a double feed counts two).
    unsigned SheetsTaken() const;

    // A fault that comes when a given sheet enters the paper path.
    enum class SheetFault {
        Jam,
        CoverOpen,
        Stall,
        LampDark,
        LampDead,
        CarriageLock,
        PressStop,
        DoubleFeed,
        Unplug
    };
    static constexpr std::size_t kMostFaultsWaiting = 64;
    // How long `press stop` holds the stop switch: one key poll of the low-level driver. A
    // press scheduled on a sheet, which comes while the sheet is scanned, stays held past that
    // until a poll has read it, as a person holds the key until the scanner takes it (a busy
    // host polls late).
    static constexpr std::uint64_t kStopPressMs = 60;
    // `fault` comes when sheet `sheet` (counted from 1 since the device started) is taken
    // from the tray; `count` is a stall's number of bulk reads. False when that sheet was
    // taken already or kMostFaultsWaiting faults wait.
    bool ScheduleFault(unsigned sheet, SheetFault fault, unsigned count = 1);
    std::size_t FaultsWaiting() const;
    // The cable pulled as far as the controller can tell: every transfer ends as with a device
    // gone. A scheduled unplug pulls it and then calls the callback (outside the lock, on the
    // transfer's thread), which must not wait for transfers: it takes the port away.
    void SetCablePulled(bool pulled);
    bool CablePulled() const;
    void OnUnplugDue(std::function<void()> callback);
    // `count` chart sheets (numbered on from the last) into the tray, under those there.
    void LoadSheets(unsigned count);
    void LoadSheet(Sheet sheet);
    // The sheet `make` makes for the next chart number into the tray: a sheet that carries the
    // chart's marks takes its number, and the chart sheets loaded later go on after it.
    void LoadNumberedSheet(const std::function<Sheet(unsigned number)>& make);
    // What lies on the glass (chart 1 until something else is put there).
    void SetGlass(std::shared_ptr<const SheetImage> picture);
    void EmptyFeeder();
    void SetSheetInPath(bool present);
    void SetCoverOpen(bool open);
    void SetPaperJam(bool jammed);
    void SetCardChuteOpen(bool open);
    // A lamp that draws no current (the controller reports it off, SetLampFailed) or that is
    // on and gives no light; None mends it.
    void SetLampFailed(bool failed);
    void SetLampFailure(Lamp::Failure failure);
    // The upper lamp, which lights the back reference for the back sensor, gives no light.
    void SetUpperLampFailed(bool failed);
    // Takes the reference sheet out (false) or puts it back.
    void SetCalibrationTargetPresent(bool present);
    void SetCarriageStuck(bool stuck);
    void SetCarriagePosition(double units);
    void SetHighSpeed(bool highSpeed);
    void SetAutoPowerOffSupported(bool supported);
    // What the device descriptor reports; nothing makes the request fail.
    void SetIdentity(std::optional<platform::UsbDeviceIdentity> identity);
    // Switched off and on: registers, memory, keys and streams start afresh; the
    // microcontroller keeps its stored settings; the carriage stays where it is.
    void PowerCycle();
    // Replaces what scans stream (tests of the stream itself); nothing: scans stream pages.
    void SetImageSource(ImageStream::Source source);
    // The sheet line count the controller keeps at 0x1100000 (the paper path sets it when a
    // sheet's trailing edge passes).
    void SetSheetLineCount(std::uint32_t lines);
    // Called (outside the controller's lock) whenever the display shows a new picture.
    void OnDisplayChanged(std::function<void(const DisplayPicture&)> callback);

    // Transfer faults.
    void FailNext(TransferKind kind, unsigned count = 1);
    void HangNext(TransferKind kind, unsigned count = 1);
    void ShortenNext(TransferKind kind, unsigned count = 1);
    void SetTransferDelay(std::uint64_t milliseconds);
    void CorruptRegisterMarker(unsigned count = 1);
    void ClearFaults();

    // --- What the host did. ---
    // A main register as the host would read it now (device-driven bits included).
    std::uint8_t MainRegister(std::uint8_t reg) const;
    std::uint8_t UsbRegister(std::uint8_t reg) const;
    std::uint16_t AfeRegister(unsigned reg) const;
    std::vector<std::uint8_t> ReadMemory(std::uint32_t address, std::size_t length) const;
    DisplayPicture Display() const;
    unsigned PicturesShown() const;
    Microcontroller::Settings MicrocontrollerState() const;
    double CarriagePosition() const;
    bool MotorRunning() const;
    bool LampOn() const;
    // When the lamp's stand-by time ends, if register 0x03 bit 7 asks for one.
    std::optional<std::uint64_t> LampStandbyEndsMs() const;
    // The lamp's light now: 0 dark, 1 full (a cold lamp gives less until it is warm).
    double LampBrightness() const;
    bool PickUpRollerDown() const;
    // A sheet in the paper path at document sensor B.
    bool SheetAtSensorB() const;
    unsigned SheetsInTray() const;
    // The sheets in the tray, the next one to be picked first (their sides, not copies).
    std::vector<Sheet> TraySheets() const;
    bool SolenoidAtChute() const;
    std::uint32_t StreamRemaining() const;
    // The bytes of the rendered lines kept for the pages of sheets still in the machine.
    std::uint64_t KeptPageBytes() const;
    std::vector<Transfer> Traffic() const;
    // The time spent so far answering transfers (their work, not their waits for data or
    // for a planned delay's end): what the simulated device costs its host.
    double BusySeconds() const;
    void ClearTraffic();

private:
    class UnplugAnnouncer;
    enum class Prelude { Proceed, Shorten, Failed, Cancelled };

    // Applies the planned faults and delay of a transfer, outside the lock.
    Prelude BeginTransfer(TransferKind kind, const platform::UsbCancellation& cancellation);
    void Record(Transfer transfer);

    bool AnswerControlIn(std::uint16_t value, std::uint16_t index, std::span<std::uint8_t> data);
    bool AnswerControlOut(std::uint16_t value, std::uint16_t index,
                          std::span<const std::uint8_t> data);
    bool AnswerRegisterRead(std::uint16_t index, std::span<std::uint8_t> data);
    bool AnswerInputRead(std::uint16_t index, std::span<std::uint8_t> data);
    bool SetUpMemoryTransfer(std::uint16_t index, std::span<const std::uint8_t> data);
    // Whether a bulk transfer would be ended at once (under the lock): a memory transfer is
    // set up, or the image stream runs and the read asks for no more than the controller's
    // image buffer holds ready. A larger image read goes to a device thread, so that the
    // host's work on the lines it has overlaps the device delivering the next ones.
    bool BulkInReady(std::size_t length) const;
    bool BulkOutReady() const;
    // Moves bulk data if a transfer is set up; nothing when the host must wait.
    std::optional<std::size_t> TryBulkIn(std::span<std::uint8_t> data);
    std::optional<std::size_t> TryBulkOut(std::span<const std::uint8_t> data, bool& refused);

    std::uint8_t ReadMain(std::uint8_t reg) const;
    std::uint8_t ReadUsb(std::uint8_t reg) const;
    void WriteMain(std::uint8_t reg, std::uint8_t value);
    void StrobeMailbox(std::uint8_t previous, std::uint8_t value);
    void StartMotion();
    // A scan's start: the geometry from the registers, the next sheet into the paper path for
    // the feeder, and the page it streams.
    void StartScan();
    void EndScan();
    // The stream carries a page of `front` (and `back`) under `geometry` from its first byte.
    void StreamPage(const ScanGeometry& geometry, std::shared_ptr<const SheetImage> front,
                    std::shared_ptr<const SheetImage> back, double width, double length);
    // After bytes were streamed or time passed: the trailing edge and the sheet line count of
    // a feeder page, and under continuous feeding the pick of the sheet behind it.
    void WatchSheetEnd(std::uint64_t nowMs);
    // Continuous feeding: the sheet's last line was taken; the sheet behind it follows.
    void FollowWithNextSheet(std::uint64_t nowMs);
    void ResetController();
    // Switches the lamp off when its stand-by time has passed by `nowMs`.
    void SettleLampStandby(std::uint64_t nowMs) const;
    std::optional<std::uint64_t> StandbyEndsMs() const;
    // Memory as the host reads it: the sheet line count lies over the bytes at 0x1100000.
    void ReadControllerMemory(std::uint32_t address, std::span<std::uint8_t> out) const;
    std::uint32_t WordAt(std::uint32_t address) const;
    unsigned SensorSelect() const { return main_[protocol::kRegisterMotorSelect] >> 6; }
    void NotifyDisplay(unsigned picturesBefore);
    // The top sheet out of the tray (the feeder has counted it), with the faults due for it
    // and, on a double feed, the sheet under it.
    Sheet TakeTopSheet(std::uint64_t nowMs);
    // Applies the faults scheduled for sheet `number`; true when a double feed is among them.
    bool ApplyFaultsFor(unsigned number, std::uint64_t nowMs);
    // A sheet enters the path at sensor B.
    void EnterPath(Sheet sheet);
    // A jam holds the sheet in the path (not a jammed sheet still behind it): the feed rollers
    // do not move it, and it stays in the path when the scan ends.
    bool JamHoldsPath() const { return feeder_.Jammed() && !jamBehind_; }
    // The paper in the path does not move: a jam holds it, or the cover is open.
    bool PathHeld() const { return JamHoldsPath() || !feeder_.CoverClosed(); }
    // A feeder scan's paper is stuck: the stream brings none of its lines.
    bool PaperStuck() const;
    // Calls the unplug callback when a scheduled unplug came (outside the lock).
    void AnnounceUnplug();

    mutable std::mutex lock_;
    std::atomic<std::uint64_t> busyNs_{0};
    ScannerSettings settings_;
    std::array<std::uint8_t, protocol::kMainRegisterCount> main_{};
    std::array<std::uint8_t, protocol::kUsbRegisterCount> usb_{};
    std::array<std::uint16_t, protocol::kAfeRegisterCount> afe_{};
    bool configured_ = false;  // register 0x41 bit 7
    bool targetPresent_ = true;
    bool upperLampFailed_ = false;
    ControllerMemory memory_;
    Microcontroller microcontroller_;
    KeyPanel keys_;
    Carriage carriage_;
    // The lamp switches itself off when its stand-by time has passed (register 0x03 bit 7 set,
    // bits 0-3 the count, register 0x05 bits 4-5 the unit); reading the lamp's state settles
    // that first, so the lamp and the timer's start change under const reads.
    mutable Lamp lamp_;
    mutable std::uint64_t lampTimerFromMs_ = 0;
    Feeder feeder_;
    ImageStream stream_;
    FaultPlan faults_;
    TrafficLog traffic_;

    struct MemoryTransfer {
        bool write = false;
        std::uint32_t address = 0;
        std::uint32_t remaining = 0;
    };
    std::optional<MemoryTransfer> memoryTransfer_;
    std::uint32_t wordAddress_ = 0;
    std::uint32_t sheetLineCount_ = 0;  // the word at 0x1100000
    std::uint8_t trailingEdge_ = 0;     // register 0xBF bits 0-5

    std::shared_ptr<const SheetImage> glass_;
    unsigned nextChart_ = 1;
    std::deque<Sheet> tray_;
    std::optional<Sheet> sheetInPath_;
    // Continuous feeding: the sheet picked behind the one in the path, the lines of the one in
    // the path in the stream (known once its count is; 0 before), and when it began to pass
    // the scan line.
    std::optional<Sheet> followingSheet_;
    std::uint64_t sheetStreamLines_ = 0;
    std::uint64_t sheetFedFromMs_ = 0;
    // A bulk read ended with the sheet: the stream's next bytes are not there at once (the read
    // that takes them waits on a device thread), so that no read moved in several transfers of
    // the host's runs on past the sheet's end. Cleared by the next image read.
    bool sheetEndedTransfer_ = false;
    std::shared_ptr<PageRender> page_;
    // The lines of the pages streamed so far, kept while their sheets exist: a sheet fed again
    // under the same scan is not rendered again.
    RenderedPages renderedPages_;
    bool pageSourceOverridden_ = false;
    bool scanActive_ = false;

    // A jam that came with a sheet picked behind the one in the path: the sheet ahead goes
    // out whole, the jam holds the paper once the jammed sheet enters the path.
    bool jamBehind_ = false;
    bool feederConnected_ = true;
    bool doubleFeedNext_ = false;
    unsigned sheetsTaken_ = 0;
    struct ScheduledFault {
        unsigned sheet;
        SheetFault fault;
        unsigned count;
    };
    std::vector<ScheduledFault> scheduled_;
    std::uint64_t stopSwitchUntilMs_ = 0;
    bool stopPressUnread_ = false;  // a scheduled press no general input read has shown yet
    bool cablePulled_ = false;
    std::atomic<bool> unplugDue_{false};
    std::function<void()> unplugCallback_;

    std::function<void(const DisplayPicture&)> displayChanged_;
    std::optional<DisplayPicture> displayToAnnounce_;
};

}  // namespace tovex::sim
