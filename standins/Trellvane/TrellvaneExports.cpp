// Our stand-in of the maker's one-touch library Trellvane.dll: nothing in the driver set acts
// on the notice that a driver takes or gives back the scanner, so the stand-in records it for
// the tests.
#include <mutex>
#include <string>
#include <vector>

#include "TrellvaneTesting.h"
#include "tovex/export.h"

namespace {

struct TrellvaneState {
    std::mutex lock;
    std::vector<std::string> calls;
};

TrellvaneState& State() {
    static TrellvaneState state;
    return state;
}

}  // namespace

extern "C" TOVEX_EXPORT void WINAPI Trellvane3(LPCSTR model, BYTE flag) try {
    std::string call = "Trellvane3 ";
    call += model != nullptr ? model : "(null)";
    call += " " + std::to_string(static_cast<int>(flag));
    std::lock_guard lock(State().lock);
    State().calls.push_back(std::move(call));
}
TOVEX_EXPORT_FAILS()

namespace {

class TrellvaneStateTesting final : public TrellvaneTesting {
public:
    std::vector<std::string> Calls() override {
        std::lock_guard lock(State().lock);
        return State().calls;
    }
    void Clear() override {
        std::lock_guard lock(State().lock);
        State().calls.clear();
    }
};

}  // namespace

extern "C" TOVEX_EXPORT TrellvaneTesting* TrellvaneTestingInterface() {
    static TrellvaneStateTesting testing;
    return &testing;
}
