// The control grammar: one small parser for the lines, and the desk that carries them out on
// the controller.
#include "ControlLines.h"

#include "protocol/ControllerProtocol.h"

#include <array>
#include <cctype>
#include <vector>

namespace tovex::sim {

namespace {

using Verb = ControlLine::Verb;

// The key record's names for the panel's key indexes (the stop switch is `press stop`).
struct KeyName {
    // Must be lower case: KeyIndexNamed lowers the typed letters only, so a capital here would
    // match nothing.
    std::string_view name;
    // Goes into the press as it stands; the range check in ParseBody covers typed numbers only, so
    // an entry must name a key the panel has.
    unsigned index;
};
constexpr std::array<KeyName, 12> kKeyNames = {{
    {"ez1", 1},
    {"ez2", 2},
    {"ez3", 3},
    {"a", 4},
    {"power", 5},
    {"b", 6},
    {"c", 7},
    {"d", 8},
    {"e", 9},
    {"up", 10},
    {"start", 12},
    {"down", 13},
}};

// A carriage return counts as blank, so a line ending in CR LF that was split at the LF still
// parses. A line feed does not, and ParseControlLine refuses it as a control character.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits at runs of blanks, so two spaces between words count as one gap. The words are views into
// `text`, whose characters have to outlive them.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
        std::size_t end = 0;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end > 0)
            words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

// A whole number of decimal digits from 1 (or 0 with `zero`) to `limit`.
std::optional<unsigned> Number(std::string_view text, unsigned limit, bool zero = false) {
    // Ten digits reach at most 9,999,999,999, which the 64-bit sum holds, so an overlong number is
    // refused instead of wrapping round. Leading zeros pass: 007 is 7.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit || (value == 0 && !zero))
        return std::nullopt;
    return static_cast<unsigned>(value);
}

// A word of two: `first` sets `on`, `second` clears it.
bool Switch(const std::vector<std::string_view>& words, std::string_view first,
            std::string_view second, bool& on) {
    // Exactly one word may follow the verb. On a mismatch `on` keeps the value the caller gave it.
    if (words.size() != 2 || (words[1] != first && words[1] != second))
        return false;
    on = words[1] == first;
    return true;
}

// The line without its `@N`.
ControlParse ParseBody(std::string_view body) {
    const std::vector<std::string_view> words = Words(body);
    ControlParse parse;
    if (words.empty()) {
        parse.reason = "an empty line says nothing";
        return parse;
    }
    // Filled in branch by branch and copied into the parse only at the end, so a refusal on the
    // way leaves parse.line empty, which is what the callers test. Branches with a message of
    // their own return at once; the others leave `good` false and get the usage text.
    ControlLine line;
    const std::string_view verb = words[0];
    bool good = false;
    if (verb == "press" && words.size() == 2) {
        if (words[1] == "stop") {
            line.verb = Verb::PressStop;
            good = true;
        } else if (const auto index = Number(words[1], 127, true)) {
            // Number lets zero through here, so that 0 meets the panel's own range check. A number
            // above 127 is not parsed at all and ends in the general message below.
            if (*index < protocol::kFirstKey || *index > protocol::kLastKey ||
                *index == protocol::kStopSwitchKey) {
                parse.reason = "the panel has no key " + std::to_string(*index);
                return parse;
            }
            line.verb = Verb::Press;
            line.number = *index;
            good = true;
        } else if (const auto named = KeyIndexNamed(words[1])) {
            line.verb = Verb::Press;
            line.number = *named;
            good = true;
        } else {
            parse.reason =
                "press takes a key index, a key name (start, up, down, power, Ez1-Ez3, "
                "a-e) or stop";
            return parse;
        }
    } else if (verb == "stop") {
        line.verb = Verb::Stop;
        good = Switch(words, "on", "off", line.on);
    } else if (verb == "jam") {
        line.verb = Verb::Jam;
        // A bare `jam` means `jam on`: it keeps this value, as Switch is not called for a single
        // word.
        line.on = true;
        good = words.size() == 1 || Switch(words, "on", "off", line.on);
    } else if (verb == "cover") {
        line.verb = Verb::Cover;
        good = Switch(words, "open", "close", line.on);
    } else if (verb == "unplug" || verb == "plug") {
        line.verb = verb == "plug" ? Verb::Plug : Verb::Unplug;
        good = words.size() == 1;
    } else if (verb == "stall") {
        line.verb = Verb::Stall;
        const auto count = words.size() == 2 ? Number(words[1], kMostStalledReads) : std::nullopt;
        if (!count) {
            parse.reason =
                "stall takes a number of bulk reads from 1 to " + std::to_string(kMostStalledReads);
            return parse;
        }
        line.number = *count;
        good = true;
    } else if (verb == "lamp") {
        line.verb = Verb::Lamp;
        if (words.size() == 2 && words[1] == "dark") {
            line.lamp = Lamp::Failure::NoLight;
            good = true;
        } else if (words.size() == 2 && words[1] == "dead") {
            line.lamp = Lamp::Failure::NoCurrent;
            good = true;
        } else if (words.size() == 2 && words[1] == "ok") {
            line.lamp = Lamp::Failure::None;
            good = true;
        }
    } else if (verb == "carriage") {
        line.verb = Verb::Carriage;
        good = Switch(words, "lock", "free", line.on);
    } else if (verb == "double-feed") {
        line.verb = Verb::DoubleFeed;
        good = words.size() == 1;
    } else if (verb == "feeder") {
        line.verb = Verb::Feeder;
        good = Switch(words, "on", "off", line.on);
    } else if (verb == "sheets") {
        line.verb = Verb::Sheets;
        const auto count = words.size() == 2 ? Number(words[1], kMostSheetsInTray) : std::nullopt;
        if (!count) {
            parse.reason =
                "sheets takes a number of sheets from 1 to " + std::to_string(kMostSheetsInTray);
            return parse;
        }
        line.number = *count;
        good = true;
    } else if (verb == "refeed") {
        line.verb = Verb::Refeed;
        const auto chart = words.size() == 2 ? Number(words[1], kLastSheetNumber) : std::nullopt;
        if (!chart) {
            parse.reason =
                "refeed takes a chart number from 1 to " + std::to_string(kLastSheetNumber);
            return parse;
        }
        line.number = *chart;
        good = true;
    } else if (verb == "tray") {
        line.verb = Verb::Tray;
        good = words.size() == 1;
    } else if (verb == "empty") {
        line.verb = Verb::Empty;
        good = words.size() == 1;
    } else if (verb == "chute") {
        line.verb = Verb::Chute;
        good = Switch(words, "open", "close", line.on);
    } else {
        parse.reason =
            "no such command; say press, stop, jam, cover, unplug, plug, stall, lamp, carriage, "
            "double-feed, feeder, sheets, refeed, tray, empty or chute";
        return parse;
    }
    if (!good) {
        // Indexed by the verb's numeric value, so the order of these forms has to follow the order
        // of the Verb enumerators; a verb added in the middle needs its form at the same place.
        static const char* const kForms[] = {"press N|NAME|stop",
                                             "press stop",
                                             "stop on|off",
                                             "jam on|off",
                                             "cover open|close",
                                             "unplug",
                                             "plug",
                                             "stall N",
                                             "lamp dark|dead|ok",
                                             "carriage lock|free",
                                             "double-feed",
                                             "feeder on|off",
                                             "sheets N",
                                             "empty",
                                             "chute open|close",
                                             "refeed N",
                                             "tray"};
        parse.reason = std::string("say ") + kForms[static_cast<std::size_t>(line.verb)];
        return parse;
    }
    parse.line = line;
    return parse;
}

// The fault a line brings when it waits for a sheet; nothing for a line that is no fault.
std::optional<ScannerController::SheetFault> SheetFaultOf(const ControlLine& line) {
    using Fault = ScannerController::SheetFault;
    // Only the side of a switch that brings trouble counts: `jam on` gives a fault, `jam off`
    // gives nothing, so ParseControlLine refuses `jam off@3`. A stall's read count is not part of
    // the result; Schedule passes it beside the fault.
    switch (line.verb) {
        case Verb::Jam:
            return line.on ? std::optional(Fault::Jam) : std::nullopt;
        case Verb::Cover:
            return line.on ? std::optional(Fault::CoverOpen) : std::nullopt;
        case Verb::Carriage:
            return line.on ? std::optional(Fault::CarriageLock) : std::nullopt;
        case Verb::Lamp:
            if (line.lamp == Lamp::Failure::None)
                return std::nullopt;
            return line.lamp == Lamp::Failure::NoLight ? Fault::LampDark : Fault::LampDead;
        case Verb::Unplug:
            return Fault::Unplug;
        case Verb::Stall:
            return Fault::Stall;
        case Verb::DoubleFeed:
            return Fault::DoubleFeed;
        case Verb::PressStop:
            return Fault::PressStop;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Compares without regard to case, letter by letter after a length check, so `EZ1` gives 1 and
// `ez` gives nothing.
std::optional<unsigned> KeyIndexNamed(std::string_view name) {
    for (const KeyName& key : kKeyNames) {
        if (key.name.size() != name.size())
            continue;
        bool same = true;
        // std::tolower is undefined for negative values other than EOF, so a byte above 0x7F goes
        // through unsigned char first.
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == key.name[i];
        if (same)
            return key.index;
    }
    return std::nullopt;
}

// Writes the command in one fixed spelling that ParseControlLine reads back to the same command:
// `press start` becomes `press 12`, and a bare `jam` for sheet 3 becomes `jam on@3`. A change of
// wording here has to go with one in ParseBody, or answers would no longer be valid lines.
std::string ControlLine::Text() const {
    std::string text;
    switch (verb) {
        case Verb::Press:
            text = "press " + std::to_string(number);
            break;
        case Verb::PressStop:
            text = "press stop";
            break;
        case Verb::Stop:
            text = on ? "stop on" : "stop off";
            break;
        case Verb::Jam:
            text = on ? "jam on" : "jam off";
            break;
        case Verb::Cover:
            text = on ? "cover open" : "cover close";
            break;
        case Verb::Unplug:
            text = "unplug";
            break;
        case Verb::Plug:
            text = "plug";
            break;
        case Verb::Stall:
            text = "stall " + std::to_string(number);
            break;
        case Verb::Lamp:
            text = lamp == Lamp::Failure::NoLight     ? "lamp dark"
                   : lamp == Lamp::Failure::NoCurrent ? "lamp dead"
                                                      : "lamp ok";
            break;
        case Verb::Carriage:
            text = on ? "carriage lock" : "carriage free";
            break;
        case Verb::DoubleFeed:
            text = "double-feed";
            break;
        case Verb::Feeder:
            text = on ? "feeder on" : "feeder off";
            break;
        case Verb::Sheets:
            text = "sheets " + std::to_string(number);
            break;
        case Verb::Empty:
            text = "empty";
            break;
        case Verb::Chute:
            text = on ? "chute open" : "chute close";
            break;
        case Verb::Refeed:
            text = "refeed " + std::to_string(number);
            break;
        case Verb::Tray:
            text = "tray";
            break;
    }
    if (atSheet)
        text += "@" + std::to_string(*atSheet);
    return text;
}

// Checks length and characters first, then splits off the sheet number and hands the command part
// to ParseBody. On success `line` is set; on a refusal it is empty and `reason` says why.
ControlParse ParseControlLine(std::string_view text) {
    ControlParse parse;
    if (text.size() > kLongestControlLine) {
        parse.reason =
            "a line holds at most " + std::to_string(kLongestControlLine) + " characters";
        return parse;
    }
    for (const char c : text) {
        // The cast keeps bytes of 0x80 and up out of this test where char is signed; tab and
        // carriage return pass as blanks.
        if (static_cast<unsigned char>(c) < 0x20 && !IsBlank(c)) {
            parse.reason = "a line holds no control characters";
            return parse;
        }
    }
    const std::string_view trimmed = Trim(text);
    // The last `@` splits the line: `jam@2@3` has sheet 3 and the command `jam@2`, which ParseBody
    // then refuses as no command.
    const std::size_t at = trimmed.rfind('@');
    if (at == std::string_view::npos)
        return ParseBody(trimmed);
    // Blanks round the number are allowed, so `jam @ 3` works; `jam@` leaves an empty number and
    // is refused.
    const auto sheet = Number(Trim(trimmed.substr(at + 1)), kLastSheetNumber);
    if (!sheet) {
        parse.reason = "@ takes a sheet number from 1 to " + std::to_string(kLastSheetNumber);
        return parse;
    }
    parse = ParseBody(trimmed.substr(0, at));
    if (!parse.line)
        return parse;
    if (!SheetFaultOf(*parse.line)) {
        // The body parsed well, so its line has to be removed again; callers take a present line
        // as success.
        parse.line.reset();
        parse.reason =
            "only a fault waits for a sheet (jam, cover open, unplug, stall N, lamp "
            "dark|dead, carriage lock, double-feed, press stop)";
        return parse;
    }
    parse.line->atSheet = *sheet;
    return parse;
}

// Quotes the line in printable ASCII: double quotes, backslashes and bytes outside 0x20 to 0x7E
// become \x and two hex digits, so a tab reads \x09 (high nibble 0, low nibble 9). The reason is
// added as it is.
std::string RefusalText(std::string_view line, std::string_view reason) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "refused \"";
    // At most the longest line is quoted, so that a refusal stays short.
    const std::string_view quoted = line.substr(0, kLongestControlLine);
    for (const char c : quoted) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
    if (quoted.size() < line.size())
        text += "...";
    text += "\": ";
    text += reason;
    return text;
}

// Parses before taking the lock, as parsing touches no member. The lock then covers the whole
// action, so lines from several threads reach the controller, the cable and the kept refeed sheet
// one at a time. A line with a sheet number only schedules its fault; the others act at once.
ControlAnswer ControlDesk::Obey(std::string_view text) {
    const ControlParse parse = ParseControlLine(text);
    if (!parse.line)
        return {false, RefusalText(text, parse.reason)};
    std::lock_guard lock(lock_);
    return parse.line->atSheet ? Schedule(*parse.line, text) : Carry(*parse.line, text);
}

// Second half of an unplug that waited for its sheet: Schedule hands the fault to the controller
// alone and does not touch the cable, so the cable is pulled here once the controller reports it.
// Without a cable, or while the controller does not report it pulled, nothing is unplugged.
void ControlDesk::FinishScheduledUnplug() {
    std::lock_guard lock(lock_);
    if (cable_ && controller_.CablePulled())
        cable_->Unplug();
}

// Expects a line that passed ParseControlLine with atSheet set, since both optionals are read
// unchecked. The controller decides whether the fault is accepted; the two refusals below only
// work out afterwards why it was not.
ControlAnswer ControlDesk::Schedule(const ControlLine& line, std::string_view text) {
    // The parse let only a fault wait for a sheet.
    const ScannerController::SheetFault fault = *SheetFaultOf(line);
    const unsigned sheet = *line.atSheet;
    if (controller_.ScheduleFault(sheet, fault, line.number))
        return {true, line.Text()};
    // A sheet already taken is tested first; whatever else is refused is put down to the full
    // waiting list.
    if (sheet <= controller_.SheetsTaken())
        return {false, RefusalText(text, "sheet " + std::to_string(sheet) +
                                             " has entered the paper path already")};
    return {false, RefusalText(text, std::to_string(ScannerController::kMostFaultsWaiting) +
                                         " faults wait for their sheets already")};
}

// Acts on the controller at once, and on the cable for plug and unplug. A success answers with the
// line's fixed spelling from Text, except for presses and `tray`, which answer with words of their
// own: `press start` gives `pressed 12`.
ControlAnswer ControlDesk::Carry(const ControlLine& line, std::string_view text) {
    switch (line.verb) {
        case Verb::Press:
            if (!controller_.PressKey(line.number))
                return {false, RefusalText(text, "eight presses wait for the host already")};
            return {true, "pressed " + std::to_string(line.number)};
        case Verb::PressStop:
            controller_.PressStopSwitch(ScannerController::kStopPressMs);
            return {true, "pressed stop"};
        case Verb::Stop:
            controller_.SetStopSwitch(line.on);
            break;
        case Verb::Jam:
            controller_.SetPaperJam(line.on);
            // Clearing a jam takes the sheet out of the path, as a person does.
            if (!line.on)
                controller_.SetSheetInPath(false);
            break;
        case Verb::Cover:
            controller_.SetCoverOpen(line.on);
            break;
        case Verb::Unplug:
            controller_.SetCablePulled(true);
            if (cable_)
                cable_->Unplug();
            break;
        case Verb::Plug: {
            controller_.SetCablePulled(false);
            std::string error;
            if (cable_ && !cable_->Plug(error))
                return {false, RefusalText(text, "cannot plug the scanner in again: " + error)};
            break;
        }
        case Verb::Stall:
            controller_.HangNext(TransferKind::BulkIn, line.number);
            break;
        case Verb::Lamp:
            controller_.SetLampFailure(line.lamp);
            break;
        case Verb::Carriage:
            controller_.SetCarriageStuck(line.on);
            break;
        case Verb::DoubleFeed:
            controller_.DoubleFeedNext();
            break;
        case Verb::Feeder:
            controller_.SetFeederConnected(line.on);
            break;
        case Verb::Sheets:
            // The count is widened to 64 bits so that the sum cannot wrap round and slip under the
            // limit. A batch that does not fit is refused whole: with two places free, `sheets 3`
            // loads none.
            if (controller_.SheetsInTray() + std::uint64_t{line.number} > kMostSheetsInTray)
                return {false,
                        RefusalText(text, "the tray holds at most " +
                                              std::to_string(kMostSheetsInTray) + " sheets")};
            controller_.LoadSheets(line.number);
            break;
        case Verb::Empty:
            controller_.EmptyFeeder();
            break;
        case Verb::Chute:
            controller_.SetCardChuteOpen(line.on);
            break;
        case Verb::Refeed:
            if (controller_.SheetsInTray() >= kMostSheetsInTray)
                return {false,
                        RefusalText(text, "the tray holds at most " +
                                              std::to_string(kMostSheetsInTray) + " sheets")};
            // Keeps the last refed sheet and loads that same one while the number stays the same:
            // `refeed 3` twice calls Sheet::Chart once, but `refeed 3`, `refeed 4`, `refeed 3`
            // calls it three times.
            if (!refed_ || refed_->first != line.number)
                refed_.emplace(line.number, Sheet::Chart(line.number));
            controller_.LoadSheet(refed_->second);
            break;
        case Verb::Tray:
            return {true, "tray " + std::to_string(controller_.SheetsInTray())};
    }
    return {true, line.Text()};
}

}  // namespace tovex::sim
