// The script of input: queued steps, their events, and their delivery.
#include "input/InputScript.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "input/InputDelivery.h"
#include "input/InputState.h"
#include "input/UsKeyboard.h"
#include "paint/Painting.h"
#include "paint/WindowGeometry.h"
#include "user/MessageQueue.h"
#include "user/WindowTable.h"
#include "processthreadsapi.h"
#include "tovex/ui_testing.h"

namespace tovex::platform::user {
namespace {

// Holds one process-wide queue of steps and plays it back one event at a time through the message
// queues. The Queue functions build a complete step, fix its thread and append it; the message
// queue then calls Pending to ask whether the front step belongs to a thread, and Deliver to play
// its next event. Steps run strictly in order, so a step for one thread holds back those behind it
// for others. One lock guards the list, failures and counters, and it is released while an event
// is played, because handlers may queue more or run a message loop of their own.
struct Event {
    enum class Kind { Mouse, Key, HoldKey, Check };
    Kind kind = Kind::Mouse;
    MouseAction action = MouseAction::Move;
    POINT screen{};         // for mouse events of steps given a point
    bool atTarget = false;  // the point is the step's target's middle, found when delivered
    int virtualKey = 0;
    bool down = false;
    std::function<void()> check;
};

struct Step {
    // Fixed when the step is queued and not worked out again, even if another window becomes
    // active before the step's turn.
    DWORD threadId = 0;
    std::string what;  // for failure messages
    // A click aimed at a control: found in `dialog` (null: the active window) by its id when
    // the step starts.
    bool findsControl = false;
    HWND dialog = nullptr;
    int controlId = 0;
    HWND window = nullptr;  // a step given a window and a client point
    std::vector<Event> events;
    // Index of the next event to play. The step leaves the list at the moment its last event is
    // taken.
    std::size_t next = 0;
    // Set by Start, so the target is looked up once and the events of a click all share one point.
    bool started = false;
};

struct Script {
    std::mutex lock;
    std::deque<std::shared_ptr<Step>> steps;
    std::vector<std::string> failures;
    bool used = false;  // steps were queued since the last reset
    int escapesAtEnd = 0;
};

Script& TheScript() {
    // Created on first use and never deleted, so threads still running while the process exits can
    // go on using it.
    static auto* script = new Script;
    return *script;
}

// Leaves 0 for a window the table does not know, which callers take to mean that it is not a
// window of this process.
DWORD ThreadOf(HWND window) {
    DWORD threadId = 0;
    WindowTable::Instance().With(window, [&](WindowRecord& record) { threadId = record.threadId; });
    return threadId;
}

// The thread a step without a window of its own goes to: the active window's, else the
// caller's.
DWORD ActiveThread() {
    HWND active = InputState::Instance().Active();
    const DWORD threadId = active != nullptr ? ThreadOf(active) : 0;
    return threadId != 0 ? threadId : GetCurrentThreadId();
}

// Takes the script's lock itself, so it must not be called with that lock held: std::mutex is not
// recursive.
void Fail(const std::string& message) {
    std::fprintf(stderr, "input script: %s\n", message.c_str());
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    script.failures.push_back(message);
}

void Queue(std::shared_ptr<Step> step) {
    StartInputScript();
    auto& script = TheScript();
    // Copied out first, because the step is moved into the list and may already be playing on its
    // own thread by the time the wake-up below needs the id.
    const DWORD threadId = step->threadId;
    {
        std::lock_guard lock(script.lock);
        script.steps.push_back(std::move(step));
        script.used = true;
    }
    // A thread waiting for messages looks again.
    if (auto queue = MessageQueue::ForThread(threadId))
        queue->NoteInput();
}

// The middle of the largest visible part of a window, on the screen.
bool MiddleOfVisiblePart(HWND window, POINT& middle) {
    // A click reaches whatever window lies at its point, so the point must be on a part that
    // nothing covers. With visible parts (0,0)-(10,10) and (20,0)-(60,20), the areas are 100 and
    // 800 and the middle is (40,10).
    const std::vector<RECT> parts = VisibleScreenRects(window);
    const RECT* largest = nullptr;
    LONG largestArea = 0;
    for (const RECT& part : parts) {
        const LONG area = (part.right - part.left) * (part.bottom - part.top);
        // Strictly greater, starting from 0: empty parts are never chosen, and the first of
        // equally large ones stays.
        if (area > largestArea) {
            largestArea = area;
            largest = &part;
        }
    }
    if (largest == nullptr)
        return false;
    middle = POINT{(largest->left + largest->right) / 2, (largest->top + largest->bottom) / 2};
    return true;
}

HWND FindControl(HWND dialog, int id) {
    for (HWND window : WindowTable::Instance().Descendants(dialog)) {
        // When an id occurs more than once, the first window in the table's order is taken.
        if (GetDlgCtrlID(window) == id)
            return window;
    }
    return nullptr;
}

// Works out where a step's mouse events go; false (and the step fails) when its target
// cannot be reached.
bool Start(Step& step) {
    step.started = true;
    // Steps without a control to find already carry their screen points, or need none.
    if (!step.findsControl)
        return true;
    // A null dialog means the window active now, at delivery, so a click can be queued before the
    // dialog it is meant for has opened.
    HWND dialog = step.dialog != nullptr ? step.dialog : InputState::Instance().Active();
    if (dialog == nullptr || !IsWindow(dialog)) {
        Fail(step.what + ": there is no such dialog");
        return false;
    }
    HWND control = FindControl(dialog, step.controlId);
    if (control == nullptr) {
        Fail(step.what + ": the dialog has no control " + std::to_string(step.controlId));
        return false;
    }
    POINT middle{};
    if (!MiddleOfVisiblePart(control, middle)) {
        Fail(step.what + ": control " + std::to_string(step.controlId) + " is not visible");
        return false;
    }
    // Only events marked atTarget receive the point; key events around the click stay as they were
    // built.
    for (Event& event : step.events) {
        if (event.atTarget)
            event.screen = middle;
    }
    return true;
}

bool Pending(DWORD threadId) {
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    // Only the front step counts. A thread whose step lies further back is told there is nothing
    // yet, which keeps the order across threads.
    return !script.steps.empty() && script.steps.front()->threadId == threadId;
}

bool Deliver(DWORD threadId) {
    auto& script = TheScript();
    std::shared_ptr<Step> step;
    Event event;
    {
        std::lock_guard lock(script.lock);
        if (script.steps.empty() || script.steps.front()->threadId != threadId)
            return false;
        // The shared pointer keeps the step alive after it leaves the list, whether it is popped
        // here or cleared by ResetInputScript.
        step = script.steps.front();
    }
    // Start runs without the lock because it may call Fail, which takes it. A step that cannot
    // start is dropped whole before its first event, so no modifier key is left held.
    if (!step->started && !Start(*step)) {
        std::lock_guard lock(script.lock);
        // The lock was released meanwhile and a reset may have emptied the list, so the front is
        // popped only if it is still this step.
        if (!script.steps.empty() && script.steps.front() == step)
            script.steps.pop_front();
        // True although no event was played: the list has changed, and the step behind may be
        // ready.
        return true;
    }
    {
        std::lock_guard lock(script.lock);
        // Reached by a step without events, such as the one QueueText builds for an empty string.
        if (step->next >= step->events.size()) {
            if (!script.steps.empty() && script.steps.front() == step)
                script.steps.pop_front();
            return true;
        }
        // The index moves on under the lock, before the event is played. If playing it runs a
        // nested message loop, that loop gets the following event and not this one again.
        event = step->events[step->next++];
        // Popped before its last event is played, so a modal loop opened by that event already
        // finds the script used up and does not wait on its own step.
        if (step->next >= step->events.size() && !script.steps.empty() &&
            script.steps.front() == step)
            script.steps.pop_front();
    }
    switch (event.kind) {
        case Event::Kind::Mouse:
            DeliverMouse(event.action, event.screen);
            break;
        case Event::Kind::Key:
            DeliverKey(event.virtualKey, event.down);
            break;
        case Event::Kind::HoldKey:
            // Changes the recorded key state without any message. A Control click thus shows
            // MK_CONTROL in its mouse messages, while the focus window sees no Control key.
            InputState::Instance().SetKey(event.virtualKey, event.down);
            break;
        case Event::Kind::Check:
            if (event.check)
                event.check();
            break;
    }
    return true;
}

// The order is fixed as Control, Shift, Alt. Callers press in this order and release in reverse,
// so the keys nest.
std::vector<int> ModifierKeys(UINT modifiers) {
    std::vector<int> keys;
    if (modifiers & kModifierControl)
        keys.push_back(VK_CONTROL);
    if (modifiers & kModifierShift)
        keys.push_back(VK_SHIFT);
    if (modifiers & kModifierAlt)
        keys.push_back(VK_MENU);
    return keys;
}

Event MouseEvent(MouseAction action, POINT screen, bool atTarget) {
    Event event;
    event.kind = Event::Kind::Mouse;
    event.action = action;
    event.screen = screen;
    event.atTarget = atTarget;
    return event;
}

Event KeyEvent(Event::Kind kind, int virtualKey, bool down) {
    Event event;
    event.kind = kind;
    event.virtualKey = virtualKey;
    event.down = down;
    return event;
}

// Press and release of a button at a point, with modifier keys held around it.
void AddClick(Step& step, POINT screen, bool atTarget, MouseButton button, UINT modifiers) {
    const auto keys = ModifierKeys(modifiers);
    for (int key : keys)
        step.events.push_back(KeyEvent(Event::Kind::HoldKey, key, true));
    const bool left = button == MouseButton::Left;
    // The pointer arrives before the button goes down, so the target gets its hit test and
    // WM_SETCURSOR for a move first, as with a real mouse.
    step.events.push_back(MouseEvent(MouseAction::Move, screen, atTarget));
    step.events.push_back(
        MouseEvent(left ? MouseAction::LeftDown : MouseAction::RightDown, screen, atTarget));
    step.events.push_back(
        MouseEvent(left ? MouseAction::LeftUp : MouseAction::RightUp, screen, atTarget));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        step.events.push_back(KeyEvent(Event::Kind::HoldKey, *it, false));
}

// A step aimed at a window of this process at a client point; null (the failure recorded)
// when the window is not one.
std::shared_ptr<Step> StepAt(HWND window, POINT client, const std::string& what, POINT& screen) {
    auto step = std::make_shared<Step>();
    step->what = what;
    step->window = window;
    step->threadId = ThreadOf(window);
    screen = client;
    // The point is converted when the step is queued, so moving the window afterwards does not
    // move the click. The thread id is checked first, so an unknown window fails without being
    // converted.
    if (step->threadId == 0 || !ClientToScreen(window, &screen)) {
        Fail(what + ": the window is not one of this process");
        return nullptr;
    }
    return step;
}

}  // namespace

void StartInputScript() {
    static std::once_flag started;
    // Called for each queued step; call_once makes repeated and simultaneous calls register the
    // source a single time.
    std::call_once(started, [] { MessageQueue::SetInputSource({Pending, Deliver}); });
}

void ResetInputScript() {
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    script.steps.clear();
    script.failures.clear();
    // Also makes InputScriptUsedUp false again, so the next test's modal loops are not ended
    // before it queues anything.
    script.used = false;
    script.escapesAtEnd = 0;
}

bool InputScriptUsedUp() {
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    // An empty list alone is not enough: a test that never queued input must not have its dialogs
    // closed for it.
    return script.used && script.steps.empty();
}

void NoteScriptEndEscape(HWND dialog, bool stillOpen) {
    char text[64] = "";
    GetWindowTextA(dialog, text, sizeof text);
    if (stillOpen) {
        // Fail is called before this function takes the lock itself. A dialog that stays open is a
        // failure and does not add to the count of Escapes.
        Fail(std::string("the dialog \"") + text +
             "\" stayed open after the script ended and Escape was pressed; ended with -1");
        return;
    }
    std::fprintf(stderr, "input script: used up; Escape pressed on the dialog \"%s\"\n", text);
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    ++script.escapesAtEnd;
}

}  // namespace tovex::platform::user

namespace tovex::platform {

using namespace user;

void QueueClick(HWND dialog, int controlId, MouseButton button, UINT modifiers) {
    auto step = std::make_shared<Step>();
    step->what = "click on control " + std::to_string(controlId);
    step->findsControl = true;
    step->dialog = dialog;
    step->controlId = controlId;
    // ActiveThread falls back on the calling thread, so 0 can only come from a given dialog that
    // is unknown.
    step->threadId = dialog != nullptr ? ThreadOf(dialog) : ActiveThread();
    if (step->threadId == 0) {
        Fail(step->what + ": the dialog is not a window of this process");
        return;
    }
    // The empty point is a placeholder; Start replaces it with the middle of the control's largest
    // visible part.
    AddClick(*step, POINT{}, true, button, modifiers);
    Queue(std::move(step));
}

void QueueClickAt(HWND window, POINT client, MouseButton button, UINT modifiers) {
    POINT screen{};
    auto step = StepAt(window, client, "click", screen);
    if (!step)
        return;
    AddClick(*step, screen, false, button, modifiers);
    Queue(std::move(step));
}

void QueueDrag(HWND window, POINT from, POINT to, MouseButton button) {
    POINT start{};
    auto step = StepAt(window, from, "drag", start);
    if (!step)
        return;
    // Both ends are client points of the same window, but the end may lie outside it. Only `from`
    // goes through StepAt, which has already made sure that the window exists.
    POINT end = to;
    ClientToScreen(window, &end);
    const bool left = button == MouseButton::Left;
    step->events.push_back(MouseEvent(MouseAction::Move, start, false));
    step->events.push_back(
        MouseEvent(left ? MouseAction::LeftDown : MouseAction::RightDown, start, false));
    // This move happens with the button down, so its message carries the button's MK_ flag, which
    // is what tells a drag from a plain move. It is a single jump with no points between.
    step->events.push_back(MouseEvent(MouseAction::Move, end, false));
    step->events.push_back(
        MouseEvent(left ? MouseAction::LeftUp : MouseAction::RightUp, end, false));
    Queue(std::move(step));
}

void QueueKey(int virtualKey, UINT modifiers) {
    auto step = std::make_shared<Step>();
    step->what = "key " + std::to_string(virtualKey);
    step->threadId = ActiveThread();
    const auto keys = ModifierKeys(modifiers);
    // Modifiers are real key events here, unlike those of a click, so the target gets their
    // messages too. Control with a key gives four events: Control down, key down, key up, Control
    // up.
    for (int key : keys)
        step->events.push_back(KeyEvent(Event::Kind::Key, key, true));
    step->events.push_back(KeyEvent(Event::Kind::Key, virtualKey, true));
    step->events.push_back(KeyEvent(Event::Kind::Key, virtualKey, false));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        step->events.push_back(KeyEvent(Event::Kind::Key, *it, false));
    Queue(std::move(step));
}

void QueueText(const std::string& text) {
    auto step = std::make_shared<Step>();
    step->what = "text \"" + text + "\"";
    step->threadId = ActiveThread();
    for (const char character : text) {
        const auto stroke = KeyOfCharacter(character);
        if (!stroke) {
            // The step is queued only after the whole text is translated, so one character without
            // a key means that none of the text is typed.
            Fail(step->what + ": no key types '" + std::string(1, character) + "'");
            return;
        }
        // Each shifted character gets its own Shift press and release. "Ab" becomes six events:
        // Shift down, A down, A up, Shift up, B down, B up.
        if (stroke->shift)
            step->events.push_back(KeyEvent(Event::Kind::Key, VK_SHIFT, true));
        step->events.push_back(KeyEvent(Event::Kind::Key, stroke->virtualKey, true));
        step->events.push_back(KeyEvent(Event::Kind::Key, stroke->virtualKey, false));
        if (stroke->shift)
            step->events.push_back(KeyEvent(Event::Kind::Key, VK_SHIFT, false));
    }
    Queue(std::move(step));
}

void QueueStep(std::function<void()> check) {
    auto step = std::make_shared<Step>();
    step->what = "step";
    // The check runs on the thread that queued it, when that thread next looks for messages and
    // the steps ahead are done.
    step->threadId = GetCurrentThreadId();
    Event event;
    event.kind = Event::Kind::Check;
    event.check = std::move(check);
    step->events.push_back(std::move(event));
    Queue(std::move(step));
}

std::vector<std::string> InputScriptFailures() {
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    // Returns a copy made under the lock, so the caller can read it while other threads add
    // failures.
    return script.failures;
}

int EscapesAtScriptEnd() {
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    return script.escapesAtEnd;
}

bool InputScriptDone() {
    auto& script = TheScript();
    std::lock_guard lock(script.lock);
    // Unlike InputScriptUsedUp, this is also true when nothing was ever queued. The last event may
    // still be in the middle of being played.
    return script.steps.empty();
}

}  // namespace tovex::platform
