// Reading dialogshot's steps.
#include "DialogScript.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "tovex/ui_testing.h"

namespace dialogshot {
namespace {

// Turns script text into a checked list of steps, or throws a ScriptError that begins with the
// place of the fault. ParseDoSteps splits at semicolons and ParseScriptText at line ends; both
// hand each piece to ParseStep. That reads the step's name, then lets small helpers take words off
// the front of one shared remainder, so the order of those calls is the order of the arguments.
// Refuse does not return, so code after a call to it can rely on the condition it checked.
[[noreturn]] void Refuse(const std::string& where, const std::string& why) {
    throw ScriptError(where + ": " + why);
}

// The carriage return is trimmed too, so lines from a file with CR LF endings parse alike.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
// which bytes above 127 can be in a signed char.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The next word of `rest`, which keeps what follows it; empty at the end.
std::string NextWord(std::string& rest) {
    rest = Trimmed(rest);
    const auto end = rest.find_first_of(" \t");
    std::string word = rest.substr(0, end);
    // Drops the one separator after the word; further blanks go when the next call trims. "click
    // 12 right" gives "click" and leaves " 12 right".
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
    return word;
}

// A decimal number (a sign only where `negative` allows one); `what` names it.
long Number(const std::string& word, const std::string& what, const std::string& where,
            bool negative, long largest) {
    if (word.empty())
        Refuse(where, "a number is missing: " + what);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    // strtol would also accept blanks and a plus sign, so the characters are checked separately. A
    // misplaced minus, as in "5-3", passes this test but stops strtol early and is refused through
    // the end pointer.
    const bool digits =
        word.find_first_not_of(negative ? "-0123456789" : "0123456789") == std::string::npos;
    if (!digits || *end != '\0' || errno != 0 || value > largest || value < -largest ||
        (!negative && value < 0))
        Refuse(where, what + " must be a number from " + (negative ? "-" : "0") + " to " +
                          std::to_string(largest) + ", not \"" + word + "\"");
    return value;
}

// Takes one word off the remainder, which then begins at the next argument. Ids run from 0 to
// 65535.
int ControlId(std::string& rest, const std::string& where) {
    return static_cast<int>(Number(NextWord(rest), "the control id", where, false, 0xFFFF));
}

// The rest of the step as text, without the quotes that may hold it.
std::string TextArgument(const std::string& rest) {
    std::string text = Trimmed(rest);
    // Quotes go only as a pair, and a lone quote stays. They preserve outer blanks: "\" a \""
    // yields " a " with its spaces.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

void NoMore(const std::string& rest, const std::string& where) {
    if (!Trimmed(rest).empty())
        Refuse(where, "too many words: \"" + Trimmed(rest) + "\"");
}

// Pairs a lower-case word with a number; kBoxAnswers reuses it, with the dialog's button id in
// virtualKey.
struct KeyName {
    const char* name;
    int virtualKey;
};

constexpr KeyName kKeyNames[] = {
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},    {"tab", VK_TAB},
    {"space", VK_SPACE},  {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"insert", VK_INSERT},
    {"home", VK_HOME},    {"end", VK_END},        {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
    {"left", VK_LEFT},    {"right", VK_RIGHT},    {"up", VK_UP},         {"down", VK_DOWN},
};

KeyStroke ParseKey(const std::string& written, const std::string& where) {
    KeyStroke stroke;
    std::string rest = Lower(written);
    for (;;) {
        const auto plus = rest.find('+');
        // A plus at the very end is left in the key part, so "ctrl+" is refused as an unknown key
        // rather than read as a modifier with nothing after it.
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "shift")
            stroke.modifiers |= tovex::platform::kModifierShift;
        else if (modifier == "ctrl" || modifier == "control")
            stroke.modifiers |= tovex::platform::kModifierControl;
        else if (modifier == "alt")
            stroke.modifiers |= tovex::platform::kModifierAlt;
        else
            Refuse(where, "unknown modifier \"" + modifier + "\" in \"" + written +
                              "\" (shift, ctrl, alt)");
        // Each turn removes one modifier: "ctrl+shift+f5" becomes "shift+f5", then "f5". Order is
        // free, and a repeated modifier sets the same bit again.
        rest = rest.substr(plus + 1);
    }
    for (const KeyName& key : kKeyNames) {
        if (rest == key.name) {
            stroke.virtualKey = key.virtualKey;
            return stroke;
        }
    }
    // The virtual key codes of letters and digits equal their upper-case ASCII codes, so no table
    // is needed.
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        stroke.virtualKey = std::toupper(static_cast<unsigned char>(rest[0]));
        return stroke;
    }
    // At least two characters are required, which leaves a plain "f" to the letter case above.
    if (rest.size() >= 2 && rest[0] == 'f' &&
        rest.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int number = std::atoi(rest.c_str() + 1);
        if (number >= 1 && number <= 12) {
            // The function key codes are consecutive: f5 is VK_F1 + 4.
            stroke.virtualKey = VK_F1 + number - 1;
            return stroke;
        }
    }
    Refuse(where, "unknown key \"" + written +
                      "\" (enter, escape, tab, space, backspace, delete, insert, home, end, "
                      "pageup, pagedown, the arrows, f1-f12, a letter or digit; shift+, ctrl+, "
                      "alt+ before)");
}

// A picture's name: letters, digits, '-', '_' and '.', not starting with '.'.
bool IsPictureName(const std::string& name) {
    // Together with the character test, which admits no slash, backslash or colon, this keeps the
    // name a single path component; the leading dot rule also excludes "..".
    if (name.empty() || name.size() > 100 || name[0] == '.')
        return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    }
    return true;
}

constexpr KeyName kBoxAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                   {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                   {"no", IDNO}};

// Fills argument with the kind of answer and value with the rest as text. Value keeps its case
// here, and comparisons lower a copy. A file answer is checked only for not being empty.
void ParseAnswer(Step& step, std::string& rest, const std::string& where) {
    step.argument = Lower(NextWord(rest));
    step.value = TextArgument(rest);
    if (step.argument != "box" && step.argument != "file" && step.argument != "colour")
        Refuse(where, "answer takes box, file or colour, not \"" + step.argument + "\"");
    if (step.value.empty())
        Refuse(where, "answer " + step.argument + " needs a value");
    if (step.argument == "box") {
        for (const KeyName& answer : kBoxAnswers) {
            if (Lower(step.value) == answer.name) {
                // A box answer is stored as the button's id in number as well as in value.
                step.number = static_cast<unsigned>(answer.virtualKey);
                return;
            }
        }
        Refuse(where, "answer box takes ok, cancel, abort, retry, ignore, yes or no");
    }
    if (step.argument == "colour" && Lower(step.value) != "cancel") {
        // Seven characters: the "#" and six hex digits in either case, such as "#FF8000".
        const bool hex =
            step.value.size() == 7 && step.value[0] == '#' &&
            step.value.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!hex)
            Refuse(where, "answer colour takes #RRGGBB or cancel, not \"" + step.value + "\"");
    }
}

}  // namespace

Step ParseStep(const std::string& text, const std::string& where) {
    Step step;
    step.where = where;
    step.text = Trimmed(text);
    // A working copy that the helpers consume; step.text keeps the whole trimmed step for later
    // messages.
    std::string rest = step.text;
    const std::string name = Lower(NextWord(rest));
    if (name == "click" || name == "dblclick") {
        step.kind = name == "click" ? StepKind::Click : StepKind::DoubleClick;
        step.id = ControlId(rest, where);
        const std::string button = Lower(NextWord(rest));
        // "click 12 right" sets right. The word is refused after dblclick, and so is any other
        // word in this place.
        if (button == "right" && name == "click")
            step.right = true;
        else if (!button.empty())
            Refuse(where, "too many words: \"" + button + "\"");
        NoMore(rest, where);
    } else if (name == "click-at") {
        step.kind = StepKind::ClickAt;
        step.x = static_cast<int>(Number(NextWord(rest), "x", where, false, 32767));
        step.y = static_cast<int>(Number(NextWord(rest), "y", where, false, 32767));
        NoMore(rest, where);
    } else if (name == "drag") {
        step.kind = StepKind::Drag;
        step.id = ControlId(rest, where);
        // Drag distances may be negative, unlike the click-at coordinates above.
        step.x = static_cast<int>(Number(NextWord(rest), "dx", where, true, 32767));
        step.y = static_cast<int>(Number(NextWord(rest), "dy", where, true, 32767));
        NoMore(rest, where);
    } else if (name == "key") {
        step.kind = StepKind::Key;
        // One step can hold several strokes, kept in the order written: "key tab tab enter" gives
        // three.
        for (std::string word = NextWord(rest); !word.empty(); word = NextWord(rest))
            step.keys.push_back(ParseKey(word, where));
        if (step.keys.empty())
            Refuse(where, "key needs a key");
    } else if (name == "type") {
        step.kind = StepKind::Type;
        step.argument = TextArgument(rest);
        if (step.argument.empty())
            Refuse(where, "type needs a text");
    } else if (name == "select") {
        step.kind = StepKind::Select;
        step.id = ControlId(rest, where);
        step.argument = TextArgument(rest);
        if (step.argument.empty())
            Refuse(where, "select needs the item's text");
    } else if (name == "shot") {
        step.kind = StepKind::Shot;
        step.argument = NextWord(rest);
        if (!IsPictureName(step.argument))
            Refuse(where, "shot needs a name of letters, digits, '-', '_' and '.'");
        NoMore(rest, where);
    } else if (name == "tree") {
        step.kind = StepKind::Tree;
        NoMore(rest, where);
    } else if (name == "expect") {
        step.kind = StepKind::Expect;
        step.id = ControlId(rest, where);
        // An empty text is accepted here, unlike in select, so a step can expect a control without
        // text.
        step.argument = TextArgument(rest);
    } else if (name == "answer") {
        step.kind = StepKind::Answer;
        ParseAnswer(step, rest, where);
    } else if (name == "wait") {
        step.kind = StepKind::Wait;
        // The upper limit of 3600000 milliseconds is one hour.
        step.number = static_cast<unsigned>(
            Number(NextWord(rest), "the milliseconds", where, false, 3600000));
        NoMore(rest, where);
    } else if (name == "end") {
        step.kind = StepKind::End;
        step.argument = Lower(NextWord(rest));
        if (step.argument != "ok" && step.argument != "cancel")
            Refuse(where, "end takes ok or cancel");
        NoMore(rest, where);
    } else if (name.empty()) {
        Refuse(where, "an empty step");
    } else {
        Refuse(where, "unknown step \"" + name +
                          "\" (click, dblclick, click-at, drag, key, type, select, shot, tree, "
                          "expect, answer, wait, end)");
    }
    return step;
}

std::vector<Step> ParseDoSteps(const std::string& text) {
    std::vector<Step> steps;
    std::size_t start = 0;
    // Numbers the steps for messages and, while still 1, shows that none has been parsed. So
    // "tree;" gives one step, but an empty text reaches ParseStep and is refused as an empty step
    // at --do:1.
    int number = 1;
    for (;;) {
        const auto end = text.find(';', start);
        const std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A ";" at the very end closes the last step.
        if (!(end == std::string::npos && Trimmed(piece).empty() && number > 1))
            steps.push_back(ParseStep(piece, "--do:" + std::to_string(number++)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return steps;
}

std::vector<Step> ParseScriptText(const std::string& text, const std::string& fileName) {
    std::vector<Step> steps;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's number in the text.
        ++number;
        const std::string step = Trimmed(line);
        // "#" starts a comment only as the first character after blanks, so "answer colour
        // #FF8000" stays whole.
        if (step.empty() || step[0] == '#')
            continue;
        steps.push_back(ParseStep(step, fileName + ":" + std::to_string(number)));
    }
    return steps;
}

void CheckNothingAfterEnd(const std::vector<Step>& steps) {
    // index + 1 is compared, rather than 1 subtracted from the size, because an empty list would
    // wrap the unsigned size around. An end step in last place passes.
    for (std::size_t index = 0; index + 1 < steps.size(); ++index) {
        // The parsers above do not call this check, so it has to be run on the finished list. The
        // error is placed at the step that follows and names the end step too.
        if (steps[index].kind == StepKind::End)
            Refuse(steps[index + 1].where,
                   "a step after \"" + steps[index].text + "\" (" + steps[index].where + ")");
    }
}

}  // namespace dialogshot
