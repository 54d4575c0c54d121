// The help and shell calls' records, forgotten with the rest of the user interface's.
#pragma once

namespace tovex::platform::user {

// Forgets the help and shell requests recorded and the shell failures queued.
void ResetShellRequests();

}  // namespace tovex::platform::user
