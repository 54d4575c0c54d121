// The sheet feeder as its sensors report it: sheets in the tray, a sheet left in the paper
// path, the cover, a jam and the business-card chute. Feeding sheets through and their images
// belong to the scan road; here the feeder holds the state that the status registers show.
#pragma once

namespace tovex::sim {

class Feeder {
public:
    explicit Feeder(unsigned sheets) : sheets_(sheets) {}

    void LoadSheets(unsigned count) { sheets_ += count; }
    void EmptyTray() { sheets_ = 0; }
    unsigned SheetsInTray() const { return sheets_; }
    // A sheet stuck in the path (at document sensor B), as after an interrupted scan.
    void SetSheetInPath(bool present) { sheetInPath_ = present; }
    void SetCoverOpen(bool open) { coverOpen_ = open; }
    void SetJam(bool jammed) { jam_ = jammed; }
    // The second feed path (the business-card chute) is open.
    void SetCardChuteOpen(bool open) { cardChuteOpen_ = open; }

    bool SensorANoSheet() const { return sheets_ == 0; }
    bool SensorBNoSheet() const { return !sheetInPath_; }
    bool CoverClosed() const { return !coverOpen_; }
    bool Jammed() const { return jam_; }
    bool CardChuteOpen() const { return cardChuteOpen_; }
    // The pick-up state: set while more than one sheet waits, so that the host knows the
    // sheet it takes is not the last.
    bool MoreSheetsWaiting() const { return sheets_ > 1; }

private:
    unsigned sheets_;
    bool sheetInPath_ = false;
    bool coverOpen_ = false;
    bool jam_ = false;
    bool cardChuteOpen_ = false;
};

}  // namespace tovex::sim
