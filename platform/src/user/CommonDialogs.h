// The headless common dialogs' share of ResetUserInterface.
#pragma once

namespace tovex::platform::user {

// Forgets scripted open-file and colour answers and the dialogs recorded.
void ResetCommonDialogs();

}  // namespace tovex::platform::user
