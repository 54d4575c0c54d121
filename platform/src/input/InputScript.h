// The script of input a test queues (tovex/ui_testing.h): steps of mouse and key events, and
// checks, each delivered to the thread that owns its target when that thread looks for a
// message and nothing is sent, posted or to be painted, one event at a time.
#pragma once

#include "windef.h"

namespace tovex::platform::user {

// Registers the script with the message queues (once).
void StartInputScript();
// Forgets every step and failure.
void ResetInputScript();

// True when steps were queued since the last reset and every one has been delivered: a modal
// loop that then waits with nothing to do would wait for ever.
bool InputScriptUsedUp();
// The modal loop of `dialog` found the script used up: the first time it presses Escape
// (recorded); the second time (`stillOpen`) the test is failed and the dialog ended with -1.
void NoteScriptEndEscape(HWND dialog, bool stillOpen);

}  // namespace tovex::platform::user
