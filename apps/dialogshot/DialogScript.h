// The steps of a dialogshot script, read from "--do" text and script files before anything is
// opened, so that a script with a bad step never starts.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace dialogshot {

// A key with the modifiers held around it (tovex/ui_testing.h's kModifier* bits).
struct KeyStroke {
    int virtualKey = 0;
    unsigned modifiers = 0;
};

enum class StepKind {
    Click,
    DoubleClick,
    ClickAt,
    Drag,
    Key,
    Type,
    Select,
    Shot,
    Tree,
    Expect,
    Answer,
    Wait,
    End,
};

struct Step {
    StepKind kind = StepKind::Tree;
    std::string where;  // "FILE:LINE" or "--do:N", for messages
    std::string text;   // the step as written
    int id = 0;         // the control of click, dblclick, drag, select and expect
    bool right = false;
    int x = 0;  // click-at's point, drag's offset
    int y = 0;
    std::vector<KeyStroke> keys;
    // type's and select's text, expect's text, shot's name, answer's kind ("box", "file",
    // "colour"), end's "ok" or "cancel".
    std::string argument;
    std::string value;    // answer's value
    unsigned number = 0;  // wait's milliseconds, answer box's button
};

// A step the script cannot take; the text names the place and says why.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One step of text; throws ScriptError.
Step ParseStep(const std::string& text, const std::string& where);
// The steps of "--do" text ("STEP; STEP").
std::vector<Step> ParseDoSteps(const std::string& text);
// The steps of a script file: one a line, blank lines and lines starting with '#' skipped.
std::vector<Step> ParseScriptText(const std::string& text, const std::string& fileName);
// Throws ScriptError for a step after "end".
void CheckNothingAfterEnd(const std::vector<Step>& steps);

}  // namespace dialogshot
