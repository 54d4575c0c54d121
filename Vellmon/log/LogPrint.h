// The monitor's log: one entry a call, appended to "Vellmon.log" in the user's temporary folder
// when the value writelog (a non-zero REG_DWORD) under HKEY_CURRENT_USER
// "SOFTWARE\Varkon Electronics Inc.\Vellmon" switches it on. The switch is read once per process.
// Every entry begins on a new line with its local time and the calling thread's id; the file is
// opened and closed for each entry, so other processes may read it at any time. The caller's
// last error is kept.
#pragma once

namespace vellmon {

inline constexpr char kLogKey[] = "SOFTWARE\\Varkon Electronics Inc.\\Vellmon";
inline constexpr char kLogSwitchValue[] = "writelog";
inline constexpr char kLogFileName[] = "Vellmon.log";

// printf-style; an entry of any length is written whole.
void LogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Forgets the switch and the file name, so that the next entry reads them again: for tests,
// which run many machines in one process.
void ForgetLogSettingsForTesting();

}  // namespace vellmon
