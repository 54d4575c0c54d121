// The test side of this copy of the library: scripting and inspection over its state, and
// calls into the driver's call-backs the way the library makes them.
#include "PanelLibraryState.h"
#include "tovex/export.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

// Gives a test its handle on the library's shared state: setters store scripted answers there, and
// Record hands back a copy of what was received. Each method holds the one state mutex while it
// touches that state. CallPanel and CallString instead go the other way, into the driver, through
// call-back addresses read from the same state.
class PanelLibraryTesting final : public QorPanelTesting {
public:
    QorPanelRecord Record() override {
        Lock lock(State().lock);
        return State().record;
    }
    void ClearRecord() override {
        Lock lock(State().lock);
        // These three values describe a condition that outlasts the clearing, not past events.
        // With 2 blocks still allocated, a count reset to 0 would no longer match the 2 frees to
        // come.
        const LONG memoryBlocks = State().record.memoryBlocks;
        const DWORD logMaxSize = State().record.logMaxSize;
        const std::string logFile = State().record.logFile;
        State().record = QorPanelRecord{};
        State().record.memoryBlocks = memoryBlocks;
        State().record.logMaxSize = logMaxSize;
        State().record.logFile = logFile;
    }
    void ScriptButtons(std::vector<DWORD> states) override {
        Lock lock(State().lock);
        State().scriptedButtons = std::move(states);
    }
    void SetStateBits(DWORD bits) override {
        Lock lock(State().lock);
        State().stateBits = bits;
    }
    void ScriptItems(std::vector<ScriptedItem> items) override {
        Lock lock(State().lock);
        // Replaces the whole queue, so answers left over from an earlier script are dropped.
        State().scriptedItems.assign(items.begin(), items.end());
    }
    void SetItemKind(DWORD itemId, PanelItemKind kind) override {
        Lock lock(State().lock);
        State().itemKinds[itemId] = kind;
    }
    void SetNotifyResult(UINT code, LONG result) override {
        Lock lock(State().lock);
        State().notifyResults[code] = result;
    }
    void SetPrescanAction(std::function<LONG(HWND, QorPanelPrescanFunction)> action) override {
        Lock lock(State().lock);
        State().prescanAction = std::move(action);
    }
    void SetCreateAction(std::function<void()> action) override {
        Lock lock(State().lock);
        State().createAction = std::move(action);
    }
    // The call-back runs without the library's lock: the driver calls back into the library.
    LONG CallPanel(LPVOID driver, HWND window, UINT code, WPARAM wParam, LPARAM lParam) override {
        QorPanelCallbackFunction callback = nullptr;
        {
            // The inner block ends the lock before the call. The mutex is not recursive, so a
            // driver call that re-entered the library on this thread while it was held could
            // deadlock.
            Lock lock(State().lock);
            callback = State().callback;
        }
        return callback != nullptr ? callback(driver, window, code, wParam, lParam)
                                   : kNoCallbackKnown;
    }
    LONG CallString(PanelStringRequest* request) override {
        QorPanelStringCallbackFunction callback = nullptr;
        {
            Lock lock(State().lock);
            callback = State().stringCallback;
        }
        return callback != nullptr ? callback(request) : kNoCallbackKnown;
    }

private:
    static PanelLibraryState& State() { return PanelLibraryState::Instance(); }
};

}  // namespace

extern "C" TOVEX_EXPORT QorPanelTesting* QorPanelTestingInterface() {
    // Built once, on the first call, and owned by the module: callers must not delete it or use it
    // after unloading.
    static PanelLibraryTesting testing;
    return &testing;
}
