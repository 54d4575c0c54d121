// The panel entry points of our qorpanel.dll stand-in. The panel window is a real (headless)
// window on a thread of its own (PanelWindowThread.h); requests, records and state changes are
// kept for tests to inspect; the buttons and the items the panel hands back are scripted by
// tests.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "base/TextCopy.h"
#include "PanelLibraryState.h"
#include "PanelWindowThread.h"
#include "tovex/export.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

PanelLibraryState& State() {
    return PanelLibraryState::Instance();
}

// The lock is not held while the window is made: the new thread takes it to enter itself in the
// window table, so holding it here would block that thread until the wait ran out. A failed
// attempt is recorded too, with a null window.
HWND MakePanelWindow(LPCSTR name, DWORD flags, bool extended) {
    std::function<void()> action;
    {
        Lock lock(State().lock);
        // Copied under the lock and run after it is released, so the action may itself call the
        // library; the mutex is not recursive.
        action = State().createAction;
    }
    if (action) {
        action();
    }
    HWND window = qorpanel::StartPanelWindow(name);
    Lock lock(State().lock);
    State().record.created.push_back({name != nullptr ? name : "", flags, extended, window});
    // A failed attempt leaves the earlier panel as the current one.
    if (window != nullptr) {
        State().panelWindow = window;
    }
    return window;
}

// The caller holds the lock. An item without an entry counts as Plain, and find is used so that
// asking adds none: with the default layout 1004 is a Slider, 1006 a List and 1009 Plain.
PanelItemKind KindOf(DWORD itemId) {
    auto found = State().itemKinds.find(itemId);
    return found == State().itemKinds.end() ? PanelItemKind::Plain : found->second;
}

// The list is a header followed directly by dwCount entries, so entry 2 starts two entry sizes
// after the header. Header and entries are copied out with memcpy, which needs no alignment of the
// byte pointer.
void CopyList(const BYTE* list, RecordedItem* item) {
    PanelChoiceListHeader header;
    std::memcpy(&header, list, sizeof header);
    item->listCount = header.dwCount;
    item->listMarker = header.dwMarker;
    for (DWORD index = 0; index < header.dwCount; ++index) {
        PanelChoiceEntry entry;
        std::memcpy(&entry, list + sizeof header + sizeof entry * index, sizeof entry);
        // Ends the local copy, so a text that fills its whole field loses its last character and
        // reading stops inside the field.
        entry.szText[kChoiceTextSize - 1] = '\0';
        item->choices.emplace_back(entry.szText, entry.lValue);
    }
}

// Copies what the block points at: it is valid only during the request.
RecordedItem CopyItem(const PanelItemBlock& block) {
    RecordedItem item;
    item.size = block.dwSize;
    item.itemId = block.dwItemId;
    item.flags = block.dwFlags;
    item.value = block.lValue;
    item.hasText = block.lpText != nullptr;
    item.text = block.lpText != nullptr ? block.lpText : "";
    item.enabled = block.dwEnabled;
    item.callerData = block.dwCallerData;
    item.hasExtension = block.lpExtension != nullptr;
    if (block.lpExtension != nullptr) {
        // The extension pointer carries no type of its own; the item's kind decides how it is
        // read. For a Plain item only its presence is noted.
        const PanelItemKind kind = KindOf(block.dwItemId);
        if (kind == PanelItemKind::Slider) {
            std::memcpy(&item.range, block.lpExtension, sizeof item.range);
        } else if (kind == PanelItemKind::List) {
            CopyList(static_cast<const BYTE*>(block.lpExtension), &item);
        }
    }
    return item;
}

// Tells when lParam may be read as a string. For the button notice wParam must lie between 1 and
// 0xFFFF: 5 carries a name, 0 and 0x10005 (which leaves 1 after the shift) do not.
bool CarriesName(UINT code, WPARAM wParam) {
    if (code == kNoticeWindowNames) {
        return true;
    }
    return code == kNoticeButtons && wParam != 0 && (wParam >> 16) == 0;
}

// Hands back the next scripted item; its text stays valid until the next request.
LONG HandBackItem(PanelItemBlock* block) {
    // The caller holds the lock for the queue and the kept text.
    auto& scripted = State().scriptedItems;
    if (scripted.empty()) {
        return kPanelResultNoMoreItems;
    }
    ScriptedItem next = scripted.front();
    scripted.pop_front();
    // The item is already off the queue here, so a scripted failure or a null block uses it up
    // too; the block is left untouched.
    if (next.result != 0 || block == nullptr) {
        return next.result;
    }
    // Kept in the library's state because `next` ends with this call and a pointer into it would
    // dangle. Block fields not set below keep what the caller put there.
    State().handedBackText = next.text;
    block->dwSize = sizeof(PanelItemBlock);
    block->dwItemId = next.itemId;
    block->lValue = next.value;
    block->lpText = State().handedBackText.c_str();
    block->dwEnabled = 1;
    return 0;
}

// States are handed out in order and the last one stays: a script of 4, 2 answers 4, 2, 2 and so
// on, an empty one 0. The caller holds the lock.
DWORD NextButtons() {
    auto& buttons = State().scriptedButtons;
    if (buttons.empty()) {
        return 0;
    }
    const DWORD state = buttons.front();
    if (buttons.size() > 1) {
        buttons.erase(buttons.begin());
    }
    return state;
}

}  // namespace

extern "C" {

TOVEX_EXPORT HWND WINAPI CreatePanelA(LPCSTR panelFileName) {
    return MakePanelWindow(panelFileName, 0, false);
}

#ifndef QORPANEL_MINIMAL
TOVEX_EXPORT HWND WINAPI CreatePanelExA(LPCSTR panelFileName, DWORD panelFlags) {
    return MakePanelWindow(panelFileName, panelFlags, true);
}
#endif

TOVEX_EXPORT LONG WINAPI DestroyPanel(HWND window) {
    // A window of the library's own goes with its thread; any other is destroyed here.
    const std::optional<bool> stopped = qorpanel::StopPanelWindow(window);
    // DestroyWindow is tried only when the library has no record of the window; a window thread
    // that did not end in time counts as not destroyed. This runs before the lock is taken, since
    // stopping takes the lock itself and waits for a thread that may need it.
    const bool destroyed = stopped ? *stopped : DestroyWindow(window) != FALSE;
    Lock lock(State().lock);
    State().record.destroyed.push_back(window);
    // After a failed attempt the panel stays current, so GetWindowHandle still returns it.
    if (destroyed && State().panelWindow == window) {
        State().panelWindow = nullptr;
    }
    return destroyed ? 1 : 0;
}

TOVEX_EXPORT LONG WINAPI ShowPanel(HWND window, LONG show) {
    // Called without the lock: showing another thread's window waits for that thread, which may
    // itself be waiting for the lock to deliver a device change.
    ShowWindow(window, show != 0 ? SW_SHOW : SW_HIDE);
    Lock lock(State().lock);
    State().record.shows.emplace_back(window, show);
    return 1;
}

TOVEX_EXPORT LONG WINAPI PrescanA(HWND window, QorPanelPrescanFunction callback) {
    std::function<LONG(HWND, QorPanelPrescanFunction)> action;
    {
        Lock lock(State().lock);
        State().record.prescans.push_back(window);
        action = State().prescanAction;
    }
    // Runs without the lock, since the action is given the driver's call-back, which may call the
    // library again. Without an action the answer is 0.
    return action ? action(window, callback) : 0;
}

TOVEX_EXPORT LONG WINAPI CancelPrescan(HWND window) {
    Lock lock(State().lock);
    State().record.cancelledPrescans.push_back(window);
    return 1;
}

// A panel comes forward when its state changes, as the maker's does. The panel runs on a thread
// of its own, so a state set on another thread (the scan thread, the application's) never waits
// for the window's thread: asked from another thread, the panel stays where it is.
TOVEX_EXPORT LONG WINAPI SetPanelState(HWND window, DWORD state) {
    // A handle that is no window gives thread 0, which never matches, so the state is then only
    // recorded.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        SetForegroundWindow(window);
    }
    Lock lock(State().lock);
    State().record.statesSet.emplace_back(window, state);
    return 1;
}

TOVEX_EXPORT DWORD WINAPI GetPanelState(HWND, DWORD selector) {
    Lock lock(State().lock);
    // Asking for the buttons moves the script on, so each such call counts; asking for the state
    // bits changes nothing.
    if (selector == kButtonSelector) {
        return NextButtons();
    }
    return selector == kStateSelector ? State().stateBits : 0;
}

TOVEX_EXPORT LPVOID WINAPI QorMemoryAlloc(DWORD byteCount) {
    // malloc may answer null for zero bytes, which a caller would take for a failure, so one byte
    // is asked for instead.
    LPVOID block = std::malloc(byteCount != 0 ? byteCount : 1);
    if (block != nullptr) {
        Lock lock(State().lock);
        ++State().record.memoryBlocks;
    }
    return block;
}

#ifndef QORPANEL_MINIMAL
TOVEX_EXPORT LONG WINAPI QorMemoryFree(LPVOID block) {
    if (block == nullptr) {
        return 0;
    }
    std::free(block);
    Lock lock(State().lock);
    // The count is blocks handed out less blocks freed: three allocations and two frees leave 1. A
    // null block returns earlier and does not change it.
    --State().record.memoryBlocks;
    return 1;
}
#endif

TOVEX_EXPORT LONG WINAPI SetScannerInfoW(const PanelScannerInfo* information) {
    // Only a record of exactly the expected size is copied; any other is refused and changes
    // nothing.
    if (information == nullptr || information->dwSize != sizeof(PanelScannerInfo)) {
        return 0;
    }
    Lock lock(State().lock);
    State().record.scannerInfos.push_back(*information);
    State().callback = information->lpCallback;
    State().stringCallback = information->lpStringCallback;
    // A window takes its driver from here when it is made, so this call must come before
    // CreatePanelA; windows already open keep theirs. The call-back pointer, by contrast, is read
    // at each device change and so is shared by all windows.
    State().scannerInfoDriver = information->lpDriver;
    return 1;
}

TOVEX_EXPORT LONG WINAPI DeleteScannerInfo(LPVOID driver) {
    Lock lock(State().lock);
    State().record.deletedScannerInfos.push_back(driver);
    // No window calls back for a driver whose record is gone.
    for (auto& [window, panel] : State().windows) {
        if (panel.driver == driver) {
            panel.driver = nullptr;
        }
    }
    if (State().scannerInfoDriver == driver) {
        State().scannerInfoDriver = nullptr;
    }
    return 1;
}

// The lock is held throughout, so the helpers called here must not take it. The notice is recorded
// first, whatever the answer turns out to be.
TOVEX_EXPORT LONG WINAPI NotifyPanel(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    Lock lock(State().lock);
    RecordedNotice notice{window, code, wParam, lParam, {}, false, {}};
    if (CarriesName(code, wParam) && lParam != 0) {
        notice.name = reinterpret_cast<LPCSTR>(lParam);
    }
    if (code == kNoticeItemBlock && lParam != 0) {
        notice.hasItem = true;
        notice.item = CopyItem(*reinterpret_cast<const PanelItemBlock*>(lParam));
    }
    State().record.notices.push_back(notice);
    // A result scripted for the code wins over the item queue: with one set for kNoticeNextItem,
    // no item is taken and the block is not filled.
    auto scriptedResult = State().notifyResults.find(code);
    if (scriptedResult != State().notifyResults.end()) {
        return scriptedResult->second;
    }
    if (code == kNoticeNextItem) {
        return HandBackItem(reinterpret_cast<PanelItemBlock*>(lParam));
    }
    return 0;
}

#ifndef QORPANEL_MINIMAL
constexpr LPCSTR kVersionText = "qorpanel stand-in 1.0";

TOVEX_EXPORT LONG WINAPI GetVersionA(LPSTR text, LONG size) {
    // The size is checked while still signed; a negative one would become a huge count in the cast
    // below.
    if (text == nullptr || size <= 0) {
        return 0;
    }
    tovex::base::CopyText(text, static_cast<size_t>(size), kVersionText);
    return 1;
}
#endif

TOVEX_EXPORT LONG WINAPI GetWindowType(LONG) {
    return 0;
}

TOVEX_EXPORT HWND WINAPI GetWindowHandle(LONG selector) {
    Lock lock(State().lock);
    // The current panel is the last one made successfully, and null once that one is destroyed,
    // even if an earlier panel is still open.
    return selector == 1 ? State().panelWindow : nullptr;
}

TOVEX_EXPORT LONG WINAPI SetScrollMode(LONG value) {
    Lock lock(State().lock);
    const LONG previous = State().scrollMode;
    State().scrollMode = value;
    return previous;
}

}  // extern "C"

// Each entry point must match the pointer type the interface declares for it, so a changed
// parameter or result stops the build instead of failing at a call.
static_assert(std::is_same_v<decltype(&CreatePanelA), CreatePanelAEntry>);
static_assert(std::is_same_v<decltype(&DestroyPanel), DestroyPanelEntry>);
static_assert(std::is_same_v<decltype(&ShowPanel), ShowPanelEntry>);
static_assert(std::is_same_v<decltype(&PrescanA), PrescanAEntry>);
static_assert(std::is_same_v<decltype(&CancelPrescan), CancelPrescanEntry>);
static_assert(std::is_same_v<decltype(&SetPanelState), SetPanelStateEntry>);
static_assert(std::is_same_v<decltype(&GetPanelState), GetPanelStateEntry>);
static_assert(std::is_same_v<decltype(&QorMemoryAlloc), QorMemoryAllocEntry>);
static_assert(std::is_same_v<decltype(&SetScannerInfoW), SetScannerInfoWEntry>);
static_assert(std::is_same_v<decltype(&DeleteScannerInfo), DeleteScannerInfoEntry>);
static_assert(std::is_same_v<decltype(&NotifyPanel), NotifyPanelEntry>);
static_assert(std::is_same_v<decltype(&GetWindowType), GetWindowTypeEntry>);
static_assert(std::is_same_v<decltype(&GetWindowHandle), GetWindowHandleEntry>);
static_assert(std::is_same_v<decltype(&SetScrollMode), SetScrollModeEntry>);
#ifndef QORPANEL_MINIMAL
static_assert(std::is_same_v<decltype(&CreatePanelExA), CreatePanelExAEntry>);
static_assert(std::is_same_v<decltype(&QorMemoryFree), QorMemoryFreeEntry>);
static_assert(std::is_same_v<decltype(&GetVersionA), GetVersionAEntry>);
#endif
