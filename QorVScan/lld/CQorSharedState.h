// What the virtual scanner shares beyond one process: the two named 4-byte words that carry the
// scanner's blocking error and the chute's solenoid state from one process of a user to the next,
// and the status key TovexStatus with the lamp stand-by and USB power settings and the stand-by
// time stamps. Both fail silently: a word that cannot be mapped reads 0 and takes no writes, a
// value that cannot be read gives its default.
#pragma once

#include <mutex>

#include "windows.h"

// One named word: a 4-byte file mapping backed by the paging file, created (or opened, when
// another process made it) on first use and kept open while the library is loaded. Each access
// maps the word, copies and unmaps; the last write of any process wins.
class CQorSharedWord {
public:
    explicit CQorSharedWord(const char* name) : m_name(name) {}
    ~CQorSharedWord();
    CQorSharedWord(const CQorSharedWord&) = delete;
    CQorSharedWord& operator=(const CQorSharedWord&) = delete;

    DWORD Read();
    void Write(DWORD value);
    // Lets go of the mapping (the library's unload); the next use makes or opens it again.
    void Close();
    const char* Name() const { return m_name; }

private:
    HANDLE Mapping();

    const char* m_name;
    std::mutex m_lock;
    HANDLE m_hMapping = nullptr;
};

// The blocking error (an LLD status, 500 double feed, 501 feeder not connected, 0 none).
CQorSharedWord& SharedErrorWord();
// Non-zero once the chute picture and the solenoid have been set in this logon.
CQorSharedWord& SharedSolenoidWord();
// Closes both words' mappings: when the library unloads.
void CloseSharedWords();

namespace tovexstatus {

inline constexpr const char* kKey = "SOFTWARE\\Varkon Electronics Inc.\\TovexStatus";
inline constexpr const char* kKeyWow64 =
    "SOFTWARE\\Wow6432Node\\Varkon Electronics Inc.\\TovexStatus";
// Local machine: the lamp stand-by time in minutes (below 1: never), default 12; non-zero
// USBPower: the scanner powers on with the PC's USB, default 0.
inline constexpr const char* kStandbyTime = "standbytime";
inline constexpr int kDefaultStandbyTime = 12;
inline constexpr const char* kUsbPower = "USBPower";
// Current user: tick counts from which the stand-by time runs, and of its last re-arm.
inline constexpr const char* kStartTime = "starttime";
inline constexpr const char* kLastTime = "lasttime";

// IsWow64Process of kernel32 for this process; false when it is missing or fails.
bool IsWow64();
// The key's path for this process.
const char* KeyPath();
// A DWORD value under `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER); the default when the
// key cannot be opened or the value is not 4 bytes.
int ReadValue(HKEY root, const char* name, int defaultValue);
// A DWORD value under the current user; failures ignored.
void WriteValue(const char* name, DWORD value);

}  // namespace tovexstatus
