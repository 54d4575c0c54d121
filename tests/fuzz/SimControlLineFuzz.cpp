// Fuzz target: the simulated scanner's control grammar, fed what a person or a program may type
// at its control socket. The input is lines separated by newlines, each carried out on one
// controller: every line is answered, or refused with a message that quotes it, always on one
// line; the tray holds what the lines put there, and no more than eight key presses wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ControlLines.h"
#include "KeyPanel.h"
#include "ScannerController.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovex::sim::ScannerController controller;
    tovex::sim::ControlDesk desk(controller);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::uint64_t sheets = 0;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);

        const tovex::sim::ControlParse parse = tovex::sim::ParseControlLine(line);
        const tovex::sim::ControlAnswer answer = desk.Obey(line);
        Check(answer.text.find('\n') == std::string::npos && !answer.text.empty());
        if (!answer.accepted) {
            Check(answer.text.starts_with("refused \""));
        } else {
            // Only a line of the grammar is carried out, and its answer names it.
            Check(parse.line.has_value());
            const std::string text = parse.line->Text();
            if (parse.line->verb == tovex::sim::ControlLine::Verb::Press)
                Check(answer.text == "pressed " + std::to_string(parse.line->number));
            else if (parse.line->verb == tovex::sim::ControlLine::Verb::PressStop &&
                     !parse.line->atSheet)
                Check(answer.text == "pressed stop");
            else if (parse.line->verb == tovex::sim::ControlLine::Verb::Tray)
                Check(answer.text == "tray " + std::to_string(sheets));
            else
                Check(answer.text == text);
            // The canonical text parses to the same line.
            const tovex::sim::ControlParse again = tovex::sim::ParseControlLine(text);
            Check(again.line && again.line->Text() == text);
            if (parse.line->verb == tovex::sim::ControlLine::Verb::Sheets)
                sheets += parse.line->number;
            if (parse.line->verb == tovex::sim::ControlLine::Verb::Refeed)
                ++sheets;
            if (parse.line->verb == tovex::sim::ControlLine::Verb::Empty)
                sheets = 0;
        }
        Check(controller.SheetsInTray() == sheets);
        Check(sheets <= tovex::sim::kMostSheetsInTray);
        Check(controller.KeysQueued() <= tovex::sim::KeyPanel::kQueueLength);
        Check(controller.FaultsWaiting() <= tovex::sim::ScannerController::kMostFaultsWaiting);
        Check(controller.SheetsTaken() == 0);
    }
    return 0;
}
