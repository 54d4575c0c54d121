// The script of input a test queues (tovex/ui_testing.h): steps of mouse and key events, and
// checks, each delivered to the thread that owns its target when that thread looks for a
// message and nothing is sent, posted or to be painted, one event at a time.
#pragma once

namespace tovex::platform::user {

// Registers the script with the message queues (once).
void StartInputScript();
// Forgets every step and failure.
void ResetInputScript();

}  // namespace tovex::platform::user
