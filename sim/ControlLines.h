// The one grammar for working the simulated scanner from outside, as a person at the scanner
// would: keys, the stop switch, the feeder, the cover, the cable, the lamp, the carriage and the
// faults that come with a given sheet. `ScannerDevice` reads these lines on its standard input
// (--commands), on its control socket (scannerctl) and from --fault; tests and the fuzz target
// give them to a ControlDesk directly. Every line is answered, or refused with a message that
// names it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Lamp.h"
#include "ScannerController.h"

namespace tovex::sim {

// One line, parsed.
struct ControlLine {
    enum class Verb {
        Press,       // press N, press NAME: a key (number is its index)
        PressStop,   // press stop: the stop switch for one key poll
        Stop,        // stop on|off: the stop switch held or let go
        Jam,         // jam on|off (off takes the sheet out of the path)
        Cover,       // cover open|close
        Unplug,      // unplug
        Plug,        // plug
        Stall,       // stall N: the next N bulk reads hang until the host cancels
        Lamp,        // lamp dark|dead|ok
        Carriage,    // carriage lock|free
        DoubleFeed,  // double-feed: the next sheet picked takes two
        Feeder,      // feeder on|off: the feeder connected
        Sheets,      // sheets N: N more chart sheets into the tray
        Empty,       // empty: the tray emptied
        Chute,       // chute open|close: the business-card chute
        Refeed,      // refeed N: chart sheet N back into the tray, under those there
        Tray,        // tray: answers "tray N", the sheets left in the tray
    };
    Verb verb = Verb::Press;
    unsigned number = 0;  // the key index, the stall's reads, the sheets or the chart number
    bool on = false;      // on, open, lock
    Lamp::Failure lamp = Lamp::Failure::None;
    // A fault that waits for sheet N to enter the path (`LINE@N`).
    std::optional<unsigned> atSheet;

    // The line as the grammar writes it ("jam on@2" for "jam@2").
    std::string Text() const;
};

// Lines longer than this are refused unread.
inline constexpr std::size_t kLongestControlLine = 200;
// `sheets N` and the tray together hold at most this many sheets.
inline constexpr unsigned kMostSheetsInTray = 100000;
// `stall N` and `@N` take numbers up to these.
inline constexpr unsigned kMostStalledReads = 1000;
inline constexpr unsigned kLastSheetNumber = 1000000;

// A parsed line, or the reason it was refused.
struct ControlParse {
    std::optional<ControlLine> line;
    std::string reason;
};
ControlParse ParseControlLine(std::string_view text);

// What became of a line: its answer, or a refusal naming it ("refused \"LINE\": reason", the
// line's unprintable bytes written as \xHH), always one line of text.
struct ControlAnswer {
    bool accepted = false;
    std::string text;
};
std::string RefusalText(std::string_view line, std::string_view reason);

// The key index a name of the panel's key record stands for (start, up, down, power, Ez1-Ez3,
// a-e, any case), or nothing.
std::optional<unsigned> KeyIndexNamed(std::string_view name);

// Carries out lines on one controller, one at a time from any thread.
class ControlDesk {
public:
    // The scanner's cable: what `unplug` and `plug` do beside marking the controller.
    class Cable {
    public:
        virtual ~Cable() = default;
        virtual void Unplug() = 0;
        // False, with `error` set, when the device cannot be plugged in again.
        virtual bool Plug(std::string& error) = 0;
    };

    // Without a cable, `unplug` and `plug` only mark the controller (SetCablePulled).
    explicit ControlDesk(ScannerController& controller, Cable* cable = nullptr)
        : controller_(controller), cable_(cable) {}

    ControlAnswer Obey(std::string_view line);
    // A scheduled unplug came (the controller pulled its cable): pulls the cable as well,
    // unless a `plug` came since.
    void FinishScheduledUnplug();

private:
    ControlAnswer Carry(const ControlLine& line, std::string_view text);
    ControlAnswer Schedule(const ControlLine& line, std::string_view text);

    std::mutex lock_;
    ScannerController& controller_;
    Cable* cable_;
    // The chart sheet the last `refeed` put into the tray, and its number (under lock_): the
    // same number again puts that sheet back, so that the scanner streams the lines it kept of
    // its pages instead of rendering them anew (a batch refed sheet by sheet, a benchmark's
    // batches). Another number replaces it.
    std::optional<std::pair<unsigned, Sheet>> refed_;
};

}  // namespace tovex::sim
