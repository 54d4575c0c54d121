// Our stand-in of the maker's helper library Pradlet.dll: the driver's exchange record kept
// between a save and a restore, the multi-start question, and the crash handler's installation,
// each call recorded for the tests.
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "PradletTesting.h"
#include "tovex/export.h"

namespace {

// Two DWORDs of 4 bytes each, the exact size of the saved array. Both copies use this length, so
// the constant and the array must change together.
constexpr DWORD RecordSize = 8;

// One lock guards all the other fields. The saved record starts as zeros, so a restore before any
// save hands back two zeros.
struct PradletState {
    std::mutex lock;
    std::vector<std::string> calls;
    std::array<DWORD, 2> saved{};
    BOOL multiStartChecked = TRUE;
};

// Built on first use, which C++ makes safe even when several threads arrive at once.
PradletState& State() {
    static PradletState state;
    return state;
}

// Takes the lock and lets it go before returning. The mutex is not recursive, so an export must
// call this before locking for itself, never while holding the lock.
void Record(std::string call) {
    std::lock_guard lock(State().lock);
    State().calls.push_back(std::move(call));
}

}  // namespace

extern "C" {

TOVEX_EXPORT LONG WINAPI SuSaveBuffer(LPVOID record, DWORD size) try {
    Record("SuSaveBuffer");
    // Checked after recording, so refused calls show up in the list too. Any size but 8 is refused
    // and leaves the earlier record in place; an accepted save replaces it.
    if (record == nullptr || size != RecordSize) {
        return 0;
    }
    std::lock_guard lock(State().lock);
    std::memcpy(State().saved.data(), record, RecordSize);
    return 1;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI SuRestoreBuffer(LPVOID record, DWORD size) try {
    Record("SuRestoreBuffer");
    if (record == nullptr || size != RecordSize) {
        return 0;
    }
    std::lock_guard lock(State().lock);
    // The record is copied, not consumed, so repeated restores give the same values until the next
    // save.
    std::memcpy(record, State().saved.data(), RecordSize);
    return 1;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT BOOL WINAPI SuIsMultiStartChecked() try {
    Record("SuIsMultiStartChecked");
    std::lock_guard lock(State().lock);
    return State().multiStartChecked;
}
TOVEX_EXPORT_FAILS(FALSE)

TOVEX_EXPORT LONG WINAPI SuSetExceptionHandler(LONG first, LONG second, LONG third) try {
    // Arguments 1, 2 and 3 are recorded as "SuSetExceptionHandler 1 2 3".
    Record("SuSetExceptionHandler " + std::to_string(first) + " " + std::to_string(second) + " " +
           std::to_string(third));
    return 1;
}
TOVEX_EXPORT_FAILS(0)

}  // extern "C"

namespace {

class StateTesting final : public PradletTesting {
public:
    std::vector<std::string> Calls() override {
        std::lock_guard lock(State().lock);
        // The copy is made while the lock is still held, so the caller's list does not change with
        // later calls.
        return State().calls;
    }
    void SetMultiStartChecked(BOOL checked) override {
        std::lock_guard lock(State().lock);
        State().multiStartChecked = checked;
    }
    std::vector<DWORD> SavedRecord() override {
        std::lock_guard lock(State().lock);
        return {State().saved[0], State().saved[1]};
    }
};

}  // namespace

// The object is static and stays owned by the library; callers must not delete it.
extern "C" TOVEX_EXPORT PradletTesting* PradletTestingInterface() {
    static StateTesting testing;
    return &testing;
}
