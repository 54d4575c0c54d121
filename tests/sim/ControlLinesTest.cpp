// The control grammar: every line parses to its one meaning or is refused with a message that
// names it, and each line does to the controller what a person at the scanner would do, as the
// host sees it through registers and transfers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ControlLines.h"
#include "ControllerTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

using namespace tovex::test;
using tovex::platform::Clock;
using tovex::sim::ControlDesk;
using tovex::sim::ParseControlLine;
using tovex::sim::ScannerController;
using tovex::sim::Sheet;

namespace {

// One accepted spelling and its canonical form. The title also goes to the printers and the
// suite's name generator. gtest wants parameter names in a suite to be unique and made of letters,
// digits and underscores, so new titles should keep to that.
struct ParseCase {
    const char* title;
    std::string line;
    std::string text;  // the line as the grammar writes it
};

// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of its
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const ParseCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class ControlLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ControlLineParse, HasItsOneMeaning) {
    const auto parse = ParseControlLine(GetParam().line);
    // An assertion that ends the test, because the next line dereferences the parsed line. The
    // parser's reason is printed to explain the failure.
    ASSERT_TRUE(parse.line) << parse.reason;
    // Comparing the text written back shows that different spellings reach one meaning: "press
    // Ez2" comes back as "press 2", and "  jam   on \r" as "jam on".
    EXPECT_EQ(parse.line->Text(), GetParam().text);
}

// Key names turn into their index (start is 12, e is 9, down is 13), while stop keeps its word
// because it is a switch and not a queued key. A bare "jam@2" gains the word it implies and
// becomes "jam on@2". A trailing carriage return counts as a blank.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlLineParse,
    ::testing::Values(
        ParseCase{"press_index", "press 3", "press 3"},
        ParseCase{"press_start", "press start", "press 12"},
        ParseCase{"press_names_in_any_case", "press Ez2", "press 2"},
        ParseCase{"press_power", "press power", "press 5"},
        ParseCase{"press_e", "press e", "press 9"},
        ParseCase{"press_down", "press down", "press 13"},
        ParseCase{"press_stop", "press stop", "press stop"},
        ParseCase{"stop_on", "stop on", "stop on"}, ParseCase{"stop_off", "stop off", "stop off"},
        ParseCase{"jam_on", "jam on", "jam on"}, ParseCase{"jam_off", "jam off", "jam off"},
        ParseCase{"jam_at_sheet", "jam@2", "jam on@2"},
        ParseCase{"cover_open", "cover open", "cover open"},
        ParseCase{"cover_close", "cover close", "cover close"},
        ParseCase{"cover_open_at_sheet", "cover open@3", "cover open@3"},
        ParseCase{"unplug", "unplug", "unplug"},
        ParseCase{"unplug_at_sheet", "unplug@2", "unplug@2"}, ParseCase{"plug", "plug", "plug"},
        ParseCase{"stall", "stall 2", "stall 2"},
        ParseCase{"stall_at_sheet", "stall 1@2", "stall 1@2"},
        ParseCase{"lamp_dark", "lamp dark", "lamp dark"},
        ParseCase{"lamp_dead", "lamp dead", "lamp dead"},
        ParseCase{"lamp_ok", "lamp ok", "lamp ok"},
        ParseCase{"lamp_dark_at_sheet", "lamp dark@1", "lamp dark@1"},
        ParseCase{"carriage_lock", "carriage lock", "carriage lock"},
        ParseCase{"carriage_free", "carriage free", "carriage free"},
        ParseCase{"double_feed", "double-feed", "double-feed"},
        ParseCase{"double_feed_at_sheet", "double-feed@2", "double-feed@2"},
        ParseCase{"press_stop_at_sheet", "press stop@2", "press stop@2"},
        ParseCase{"feeder_on", "feeder on", "feeder on"},
        ParseCase{"feeder_off", "feeder off", "feeder off"},
        ParseCase{"sheets", "sheets 5", "sheets 5"}, ParseCase{"empty", "empty", "empty"},
        ParseCase{"refeed", "refeed  12", "refeed 12"}, ParseCase{"tray", " tray ", "tray"},
        ParseCase{"chute_open", "chute open", "chute open"},
        ParseCase{"chute_close", "chute close", "chute close"},
        ParseCase{"blanks_around", "  jam   on \r", "jam on"}),
    TitleName());

// A line the grammar must refuse. The reason is matched as a substring, so a case can name just
// the part of the message that matters to it.
struct RefusalCase {
    const char* title;
    std::string line;
    std::string reason;  // a part of the refusal
};

void PrintTo(const RefusalCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

// Kept apart from the accepting fixture so that each TEST_P runs over its own table. Both tables
// can use the prefix "Lines" because gtest adds the fixture's name to it.
class ControlLineRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refusal quotes the line (unprintable bytes as \xHH) and says why, on one line.
TEST_P(ControlLineRefusal, NamesTheLine) {
    const RefusalCase& entry = GetParam();
    // These lines fail in the parser already, before there is a controller. Refusals that depend
    // on the controller's state, such as a full tray or key queue, parse well and have their own
    // tests further down.
    EXPECT_FALSE(ParseControlLine(entry.line).line);
    ScannerController device;
    ControlDesk desk(device);
    const tovex::sim::ControlAnswer answer = desk.Obey(entry.line);
    EXPECT_FALSE(answer.accepted);
    std::string quoted;
    // substr clamps its length, so shorter lines are taken whole. The line of 300 characters is
    // expected to be quoted just up to the limit.
    for (const char c : entry.line.substr(0, tovex::sim::kLongestControlLine)) {
        // Where char is signed, a byte from 0x80 up would be negative and print as a long run of f
        // digits. The cast keeps it in the range 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        // Blank (0x20) up to tilde (0x7E) stand as they are; DEL and all higher bytes are escaped.
        // The byte 0x01 in "jam\x01on" is thus expected as a backslash, x, 0 and 1.
        if (byte < 0x20 || byte >= 0x7F) {
            // An escape takes four characters and the terminating null, five bytes in all, so it
            // fits.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            quoted += hex;
        } else {
            quoted += c;
        }
    }
    // The prefix stops before the closing quote, which leaves open how the answer ends a quote
    // that was cut at the limit.
    EXPECT_TRUE(answer.text.starts_with("refused \"" + quoted)) << answer.text;
    EXPECT_NE(answer.text.find(entry.reason), std::string::npos) << answer.text;
    EXPECT_EQ(answer.text.find('\n'), std::string::npos) << answer.text;
}

// Numeric ranges are tried just outside their ends: stall with 0 and 1001 for 1 to 1000, sheets
// with 0 and 100001 for 1 to 100000. The escape in "jam\x01on" ends before the o, which is no hex
// digit. The @ cases show that lines which mend or load something cannot wait for a sheet.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlLineRefusal,
    ::testing::Values(
        RefusalCase{"empty", "", "an empty line says nothing"},
        RefusalCase{"unknown", "bogus", "no such command"},
        RefusalCase{"bad_switch", "jam sideways", "say jam on|off"},
        RefusalCase{"extra_word", "cover open now", "say cover open|close"},
        RefusalCase{"unknown_key_name", "press nothing", "press takes a key index"},
        RefusalCase{"no_stall_count", "stall", "stall takes a number of bulk reads"},
        RefusalCase{"stall_zero", "stall 0", "from 1 to 1000"},
        RefusalCase{"stall_too_many", "stall 1001", "from 1 to 1000"},
        RefusalCase{"no_sheets", "sheets 0", "sheets takes a number of sheets from 1 to 100000"},
        RefusalCase{"too_many_sheets", "sheets 100001", "from 1 to 100000"},
        RefusalCase{"negative_sheets", "sheets -1", "sheets takes"},
        RefusalCase{"sheet_zero", "jam@0", "@ takes a sheet number"},
        RefusalCase{"sheet_not_a_number", "jam@two", "@ takes a sheet number"},
        RefusalCase{"not_a_fault_at_sheet", "jam off@2", "only a fault waits for a sheet"},
        RefusalCase{"sheets_at_sheet", "sheets 3@2", "only a fault waits"},
        RefusalCase{"refeed_without_chart", "refeed", "refeed takes a chart number"},
        RefusalCase{"refeed_chart_zero", "refeed 0", "from 1 to 1000000"},
        RefusalCase{"refeed_at_sheet", "refeed 3@2", "only a fault waits"},
        RefusalCase{"tray_with_a_number", "tray 2", "say tray"},
        RefusalCase{"tray_at_sheet", "tray@2", "only a fault waits"},
        RefusalCase{"lamp_ok_at_sheet", "lamp ok@1", "only a fault waits"},
        RefusalCase{"key_not_on_the_panel", "press 11", "the panel has no key 11"},
        RefusalCase{"key_zero", "press 0", "the panel has no key 0"},
        RefusalCase{"control_character", std::string("jam\x01on"), "no control characters"},
        RefusalCase{"too_long", std::string(300, 'x'), "at most 200 characters"}),
    TitleName());

// A bulk read of a memory transfer answered at once, or nothing when it would wait.
bool ReadAnsweredAtOnce(ScannerController& device) {
    // The transfer has to be set up before bytes can be read. A set-up that fails also counts as
    // not answered.
    if (SetUpMemory(device, false, 0x1000, 16) != UsbTransferResult::Completed)
        return false;
    std::vector<std::uint8_t> bytes(16);
    std::size_t moved = 0;
    // An empty optional means the read would wait. The probe does not use up a stalled read, and
    // the stall case below relies on that.
    return device.BulkInAtOnce(bytes, moved).has_value();
}

// A backward carriage move of 3000 units from 3000, given a minute: at home unless locked.
double CarriageAfterMoveHome(ScannerController& device) {
    // Starting away from home makes both outcomes visible: a free carriage ends at 0, a locked one
    // still stands at 3000.
    device.SetCarriagePosition(3000);
    // The list alternates register and value, as in the other WritePairs calls, so entries have to
    // be added or removed in twos.
    WritePairs(device, {0xA6, 0x01, 0x3D, 0x00, 0x3E, 0x05, 0x3F, 0xDC, 0x02, 0x04, 0x0F, 0xFF});
    // The time passes on the test clock that the calling test has created, so nobody waits a real
    // minute.
    Clock::Advance(60000);
    return device.CarriagePosition();
}

// A scene, one line to obey, and its effect. The answer is compared whole and may differ from the
// line: "press start" answers "pressed 12", and "tray" answers "tray 3" with three sheets loaded.
struct DeskCase {
    const char* title;
    std::vector<std::string> before;  // lines that set the scene
    std::string line;
    std::string answer;
    // Takes the controller by non-const reference because many checks act as the host: they write
    // registers, start transfers or move the clock on. It runs once, after the line was obeyed.
    std::function<bool(ScannerController&)> holds;
};

void PrintTo(const DeskCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class ControlDeskLines : public ::testing::TestWithParam<DeskCase> {};

// Each case gets a new controller and desk, so no fault, sheet or key press carries over from
// another case. What a case needs beforehand goes into its list of earlier lines.
TEST_P(ControlDeskLines, DoWhatAPersonDoes) {
    // Created before the controller and therefore destroyed after it, so the controller lives
    // entirely under the test clock.
    tovex::platform::AutoAdvancingClock clock;
    const DeskCase& entry = GetParam();
    ScannerController device;
    ControlDesk desk(device);
    // A refused line here ends the test, since the check would otherwise judge a scene that was
    // never set.
    for (const std::string& line : entry.before)
        ASSERT_TRUE(desk.Obey(line).accepted) << line;
    const tovex::sim::ControlAnswer answer = desk.Obey(entry.line);
    EXPECT_TRUE(answer.accepted) << answer.text;
    EXPECT_EQ(answer.text, entry.answer);
    EXPECT_TRUE(entry.holds(device));
}

// The argument is a mask and not a bit number. Each call reads the register anew, so the result is
// the state at that moment.
bool SensorBit(ScannerController& device, std::uint8_t bit) {
    return (ReadMain(device, protocol::kRegisterSensors) & bit) != 0;
}

// Cases that mend something first break it through an earlier line. Otherwise "jam off" or "cover
// close" would pass on a new controller without doing anything.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlDeskLines,
    ::testing::Values(
        DeskCase{"jam_on",
                 {},
                 "jam on",
                 "jam on",
                 [](ScannerController& d) { return SensorBit(d, protocol::kSensorJamBit); }},
        DeskCase{"jam_off_clears_the_path",
                 {"jam on"},
                 "jam off",
                 "jam off",
                 [](ScannerController& d) {
                     // Both conditions matter: the sensor bit must drop and the sheet must be gone
                     // from sensor B, as when a person pulls the jammed sheet out.
                     return !SensorBit(d, protocol::kSensorJamBit) && !d.SheetAtSensorB();
                 }},
        DeskCase{
            "cover_open",
            {},
            "cover open",
            "cover open",
            [](ScannerController& d) { return !SensorBit(d, protocol::kSensorCoverClosedBit); }},
        DeskCase{
            "cover_close",
            {"cover open"},
            "cover close",
            "cover close",
            [](ScannerController& d) { return SensorBit(d, protocol::kSensorCoverClosedBit); }},
        DeskCase{"feeder_off",
                 {},
                 "feeder off",
                 "feeder off",
                 [](ScannerController& d) {
                     return (ReadMain(d, protocol::kRegisterDocumentSet) &
                             protocol::kDocumentSetBit) == 0;
                 }},
        DeskCase{"feeder_on",
                 {"feeder off"},
                 "feeder on",
                 "feeder on",
                 [](ScannerController& d) {
                     return (ReadMain(d, protocol::kRegisterDocumentSet) &
                             protocol::kDocumentSetBit) != 0;
                 }},
        DeskCase{"lamp_dark_is_on_without_light",
                 {},
                 "lamp dark",
                 "lamp dark",
                 [](ScannerController& d) {
                     // The lamp fault shows once the host switches the lamp on, hence the write
                     // before the check. A dark lamp reports that it is on and yet gives no light.
                     WritePairs(d, {protocol::kRegisterLampClutch, 0x20});
                     return d.LampOn() && d.LampBrightness() == 0;
                 }},
        DeskCase{"lamp_dead_reads_off",
                 {},
                 "lamp dead",
                 "lamp dead",
                 [](ScannerController& d) {
                     // The same write as for the dark lamp, with the other result: the lamp reads
                     // off. Without the write, an off lamp could simply be one that nobody had
                     // switched on.
                     WritePairs(d, {protocol::kRegisterLampClutch, 0x20});
                     return !d.LampOn() && d.LampBrightness() == 0;
                 }},
        DeskCase{"lamp_ok_mends",
                 {"lamp dark"},
                 "lamp ok",
                 "lamp ok",
                 [](ScannerController& d) {
                     // Brightness runs from 0 for no light to 1 here, and the case does not wait
                     // between the write and the comparison.
                     WritePairs(d, {protocol::kRegisterLampClutch, 0x20});
                     return d.LampOn() && d.LampBrightness() == 1;
                 }},
        DeskCase{"carriage_lock",
                 {},
                 "carriage lock",
                 "carriage lock",
                 [](ScannerController& d) { return CarriageAfterMoveHome(d) == 3000; }},
        DeskCase{"carriage_free",
                 {"carriage lock"},
                 "carriage free",
                 "carriage free",
                 [](ScannerController& d) { return CarriageAfterMoveHome(d) == 0; }},
        DeskCase{"chute_open",
                 {},
                 "chute open",
                 "chute open",
                 [](ScannerController& d) {
                     // The bit has the opposite sense to the command: an open chute clears it, a
                     // closed one sets it.
                     return (ReadMain(d, protocol::kRegisterFeedPath) &
                             protocol::kFeedPathMainBit) == 0;
                 }},
        DeskCase{"chute_close",
                 {"chute open"},
                 "chute close",
                 "chute close",
                 [](ScannerController& d) {
                     return (ReadMain(d, protocol::kRegisterFeedPath) &
                             protocol::kFeedPathMainBit) != 0;
                 }},
        DeskCase{"sheets",
                 {"sheets 2"},
                 "sheets 3",
                 "sheets 3",
                 [](ScannerController& d) { return d.SheetsInTray() == 5; }},
        DeskCase{"refeed",
                 {"sheets 2"},
                 "refeed 1",
                 "refeed 1",
                 [](ScannerController& d) { return d.SheetsInTray() == 3; }},
        // Chart sheet 4 given back twice is the same sheet (its pages are kept, not rendered
        // anew); another chart is a sheet of its own.
        DeskCase{"refeed_the_same_chart_again",
                 {"refeed 4"},
                 "refeed 4",
                 "refeed 4",
                 [](ScannerController& d) {
                     // The size is tested first so that both indexes exist. The front must also be
                     // set, because two missing fronts would compare equal as well.
                     const std::vector<Sheet> tray = d.TraySheets();
                     return tray.size() == 2 && tray[0].front && tray[0].front == tray[1].front &&
                            tray[0].back == tray[1].back;
                 }},
        DeskCase{"refeed_another_chart",
                 {"refeed 4"},
                 "refeed 5",
                 "refeed 5",
                 [](ScannerController& d) {
                     // Front and back are both compared, so a sheet that shared one page with the
                     // other chart would fail.
                     const std::vector<Sheet> tray = d.TraySheets();
                     return tray.size() == 2 && tray[0].front != tray[1].front &&
                            tray[0].back != tray[1].back;
                 }},
        DeskCase{"tray_counts_the_sheets_left",
                 {"sheets 2", "refeed 7"},
                 "tray",
                 "tray 3",
                 [](ScannerController& d) { return d.SheetsInTray() == 3; }},
        DeskCase{"empty",
                 {"sheets 2"},
                 "empty",
                 "empty",
                 [](ScannerController& d) { return d.SheetsInTray() == 0; }},
        DeskCase{
            "press_by_name",
            {},
            "press start",
            "pressed 12",
            [](ScannerController& d) { return ReadMain(d, protocol::kRegisterKeyCode) == 12; }},
        DeskCase{"press_stop_for_one_key_poll",
                 {},
                 "press stop",
                 "pressed stop",
                 [](ScannerController& d) {
                     // The whole input byte is compared, so any other input bit that was up would
                     // fail the case too.
                     const bool held = GeneralInputByte(d) == protocol::kInputStopSwitch;
                     // Pins the length of the press to the millisecond: still held at kStopPressMs
                     // - 1, released at kStopPressMs. The readings are stored as they are taken
                     // because the clock moves between them.
                     Clock::Advance(ScannerController::kStopPressMs - 1);
                     const bool stillHeld = GeneralInputByte(d) == protocol::kInputStopSwitch;
                     Clock::Advance(1);
                     return held && stillHeld && GeneralInputByte(d) == 0;
                 }},
        DeskCase{"stop_on_is_held",
                 {},
                 "stop on",
                 "stop on",
                 [](ScannerController& d) {
                     // Unlike a press, the held switch has no time limit; it stays up until "stop
                     // off".
                     Clock::Advance(60000);
                     return GeneralInputByte(d) == protocol::kInputStopSwitch;
                 }},
        DeskCase{"stop_off",
                 {"stop on"},
                 "stop off",
                 "stop off",
                 [](ScannerController& d) { return GeneralInputByte(d) == 0; }},
        DeskCase{"stall_hangs_that_many_reads",
                 {},
                 "stall 2",
                 "stall 2",
                 [](ScannerController& d) {
                     bool stalled = !ReadAnsweredAtOnce(d);
                     // Each stalled read waits until the host cancels it.
                     UsbCancellation cancelled;
                     // Cancelled before the reads begin, so that a stalled BulkIn returns instead
                     // of waiting with nobody to end it.
                     cancelled.Cancel();
                     std::vector<std::uint8_t> bytes(16);
                     std::size_t moved = 0;
                     // Two rounds to match "stall 2": each cancelled read uses up one of the
                     // stalls, and the read after them has to be answered again.
                     for (int i = 0; i < 2; ++i) {
                         stalled = stalled && d.BulkIn(bytes, moved, cancelled) ==
                                                  UsbTransferResult::Cancelled;
                     }
                     return stalled && ReadAnsweredAtOnce(d);
                 }},
        DeskCase{"unplug",
                 {},
                 "unplug",
                 "unplug",
                 [](ScannerController& d) {
                     std::vector<std::uint8_t> answer(2);
                     // Goes to the control transfer directly because the check needs its result
                     // code: the host must see a disconnect and not some other failure. The
                     // identity has to be gone as well.
                     return d.ControlIn(protocol::kRequestReadRegister,
                                        protocol::MainRegisterReadIndex(0x40), answer,
                                        UsbCancellation()) == UsbTransferResult::Disconnected &&
                            !d.Identity();
                 }},
        DeskCase{"plug",
                 {"unplug"},
                 "plug",
                 "plug",
                 [](ScannerController& d) { return ReadMain(d, 0x40) >= 0 && d.Identity(); }},
        DeskCase{"double_feed_takes_two_sheets",
                 {"sheets 3"},
                 "double-feed",
                 "double-feed",
                 [](ScannerController& d) {
                     // The pairs are written one at a time in the order FeederScan gives them, as
                     // a host would set up and start a feeder scan.
                     for (const auto& [reg, value] : FeederScan(false))
                         WritePairs(d, {reg, value});
                     // Of three sheets, one feed takes two and leaves one in the tray. An ordinary
                     // feed would have taken one and left two.
                     return d.SheetsTaken() == 2 && d.SheetsInTray() == 1 && d.SheetAtSensorB();
                 }}),
    TitleName());

// Nothing reads the key code register in this test, so no press leaves the queue and the eighth
// fills it.
TEST(ControlDesk, TheKeyQueueHoldsEightPresses) {
    ScannerController device;
    ControlDesk desk(device);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(desk.Obey("press 1").accepted);
    // The line itself is valid, so the refusal comes from the controller's full queue and not from
    // the grammar.
    const auto ninth = desk.Obey("press up");
    EXPECT_FALSE(ninth.accepted);
    EXPECT_EQ(ninth.text, "refused \"press up\": eight presses wait for the host already");
    // Still eight: the refused press neither joined the queue nor pushed an older one out.
    EXPECT_EQ(device.KeysQueued(), 8u);
}

TEST(ControlDesk, TheTrayHoldsAtMostItsSheets) {
    ScannerController device;
    ControlDesk desk(device);
    ASSERT_TRUE(desk.Obey("sheets 99999").accepted);
    // 99999 and 2 make 100001, one over the limit. The line is refused whole: the count below
    // stays at 99999, where a partial load would have given 100000.
    const auto more = desk.Obey("sheets 2");
    EXPECT_FALSE(more.accepted);
    EXPECT_EQ(more.text, "refused \"sheets 2\": the tray holds at most 100000 sheets");
    EXPECT_EQ(device.SheetsInTray(), 99999u);
}

// Counts the calls the desk makes on its cable and can be told to fail. It opens no real
// connection.
class RecordingCable final : public ControlDesk::Cable {
public:
    void Unplug() override { ++unplugs; }
    // Sets the error even when it succeeds, so an accepted plug also shows that the desk goes by
    // the return value and not by the text.
    bool Plug(std::string& error) override {
        ++plugs;
        error = "the port is taken";
        return plugWorks;
    }
    int unplugs = 0;
    int plugs = 0;
    bool plugWorks = true;
};

// unplug and plug work the cable as well as the controller; a cable that cannot be plugged in
// again is refused with its reason.
TEST(ControlDesk, UnplugAndPlugWorkTheCable) {
    // The desk is declared last and so destroyed first, while the controller and the cable it was
    // given still exist.
    ScannerController device;
    RecordingCable cable;
    ControlDesk desk(device, &cable);
    EXPECT_TRUE(desk.Obey("unplug").accepted);
    EXPECT_TRUE(device.CablePulled());
    EXPECT_TRUE(desk.Obey("plug").accepted);
    EXPECT_FALSE(device.CablePulled());
    // The scanner is plugged in already at this point, yet the desk asks the cable again and
    // passes its failure on.
    cable.plugWorks = false;
    const auto failed = desk.Obey("plug");
    EXPECT_FALSE(failed.accepted);
    EXPECT_EQ(failed.text, "refused \"plug\": cannot plug the scanner in again: the port is taken");
    EXPECT_EQ(cable.unplugs, 1);
    // Two, because the attempt that failed is counted too.
    EXPECT_EQ(cable.plugs, 2);
}

// A scheduled unplug pulls the program's cable when its main thread gets to it, unless a plug
// came in between: the scanner stays plugged in.
TEST(ControlDesk, AScheduledUnplugYieldsToALaterPlug) {
    ScannerController device;
    RecordingCable cable;
    ControlDesk desk(device, &cable);
    device.SetCablePulled(true);  // what the controller does when the unplug's sheet comes
    // The controller's flag alone leaves the cable untouched; this call sees the flag and pulls
    // it, which makes the count 1.
    desk.FinishScheduledUnplug();
    EXPECT_EQ(cable.unplugs, 1);
    device.SetCablePulled(true);
    // Clears the controller's flag before the desk finishes the unplug, so the next call finds
    // nothing to do and the count stays at 1.
    ASSERT_TRUE(desk.Obey("plug").accepted);
    desk.FinishScheduledUnplug();
    EXPECT_EQ(cable.unplugs, 1);
    EXPECT_FALSE(device.CablePulled());
}

}  // namespace
