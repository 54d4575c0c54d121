// The sheet feeder as its sensors report it: sheets in the tray, a sheet in the paper path, the
// cover, a jam and the business-card chute. The feed rollers carry the sheet in the path along
// while the feeder motor runs; a sheet carried past its length has left the path. Picking
// sheets from the tray and their images belong to the scan road.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tovex::sim {

class Feeder {
public:
    explicit Feeder(unsigned sheets) : sheets_(sheets) {}

    void LoadSheets(unsigned count) { sheets_ += count; }
    void EmptyTray() { sheets_ = 0; }
    // The pick-up roller takes the top sheet into the path, its front at sensor B.
    bool PickSheet() {
        if (sheets_ == 0)
            return false;
        --sheets_;
        SetSheetInPath(true);
        return true;
    }
    // Under continuous feeding the pick-up roller takes the next sheet while the one before is
    // still in the path: it leaves the tray now and enters the path when the one before leaves.
    bool TakeFollowingSheet() {
        if (sheets_ == 0)
            return false;
        --sheets_;
        return true;
    }
    bool SheetInPath() const { return sheetInPath_; }
    unsigned SheetsInTray() const { return sheets_; }
    // A letter-size sheet long, in units of 1/1200 inch.
    static constexpr double kSheetLength = 13200;

    // A sheet stuck in the path (its front at document sensor B), as after an interrupted scan.
    void SetSheetInPath(bool present) {
        sheetInPath_ = present;
        position_ = 0;
        travel_ = 0;
    }
    // The feed rollers carry the sheet in the path by `distance` units (negative: back, at
    // most to where it started) over `durationMs` from `nowMs`.
    void Transport(double distance, std::uint64_t nowMs, std::uint64_t durationMs) {
        position_ = SheetPosition(nowMs);
        travel_ = std::max(distance, -position_);
        startMs_ = nowMs;
        durationMs_ = std::max<std::uint64_t>(durationMs, 1);
    }
    // How far the sheet has been carried past sensor B.
    double SheetPosition(std::uint64_t nowMs) const {
        const double done =
            static_cast<double>(std::min(nowMs - std::min(nowMs, startMs_), durationMs_)) /
            static_cast<double>(durationMs_);
        return position_ + travel_ * done;
    }
    void SetCoverOpen(bool open) { coverOpen_ = open; }
    void SetJam(bool jammed) { jam_ = jammed; }
    // The second feed path (the business-card chute) is open.
    void SetCardChuteOpen(bool open) { cardChuteOpen_ = open; }

    bool SensorANoSheet() const { return sheets_ == 0; }
    // The pick-up roller rests up (off the tray) until the feeder lowers it.
    void SetPickUpRollerDown(bool down) { pickUpRollerDown_ = down; }
    bool PickUpRollerDown() const { return pickUpRollerDown_; }
    // The solenoid switches the paper path between the feeder and the business-card chute.
    void SetSolenoidAtChute(bool atChute) { solenoidAtChute_ = atChute; }
    bool SolenoidAtChute() const { return solenoidAtChute_; }

    // The sheet in the path leaves sensor B once carried a letter sheet's length past it, or
    // its own length when it is longer (a double feed).
    void SetSheetLength(double length) { sheetLength_ = std::max(length, kSheetLength); }
    bool SensorBNoSheet(std::uint64_t nowMs) const {
        return !sheetInPath_ || SheetPosition(nowMs) >= sheetLength_;
    }
    bool CoverClosed() const { return !coverOpen_; }
    bool Jammed() const { return jam_; }
    bool CardChuteOpen() const { return cardChuteOpen_; }
    // The pick-up state: set while more than one sheet waits, so that the host knows the
    // sheet it takes is not the last.
    bool MoreSheetsWaiting() const { return sheets_ > 1; }

private:
    unsigned sheets_;
    bool sheetInPath_ = false;
    double sheetLength_ = kSheetLength;
    bool pickUpRollerDown_ = false;
    bool solenoidAtChute_ = false;
    double position_ = 0;  // where the running transport started
    double travel_ = 0;
    std::uint64_t startMs_ = 0;
    std::uint64_t durationMs_ = 1;
    bool coverOpen_ = false;
    bool jam_ = false;
    bool cardChuteOpen_ = false;
};

}  // namespace tovex::sim
