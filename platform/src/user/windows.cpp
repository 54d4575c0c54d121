// The life of a window: creating it (with the creation messages its procedure sees),
// destroying it (with the destruction messages, parents before children and back), the
// default window procedure, and announcing top-level windows to other processes.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "controls/ControlState.h"
#include "controls/ScrollBars.h"
#include "controls/SystemClasses.h"
#include "dialogs/DialogManager.h"
#include "paint/Painting.h"
#include "paint/WindowFrame.h"
#include "paint/WindowGeometry.h"
#include "system/CallFailure.h"
#include "input/InputDelivery.h"
#include "input/InputState.h"
#include "user/MessageDelivery.h"
#include "user/MessageQueue.h"
#include "user/MessageReceiver.h"
#include "user/Screen.h"
#include "user/WindowClass.h"
#include "user/WindowDirectory.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "winuser.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// Size of a top-level window created with CW_USEDEFAULT: three quarters of the screen.
constexpr int kDefaultWidth = kScreenWidth * 3 / 4;
constexpr int kDefaultHeight = kScreenHeight * 3 / 4;

RECT InitialPlacement(int x, int y, int width, int height, bool child) {
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : kDefaultWidth;
        height = child ? 0 : kDefaultHeight;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    return RECT{x, y, x + width, y + height};
}

// The top-level window that `window` belongs to (itself when it is one).
HWND TopLevelOf(HWND window) {
    for (;;) {
        HWND parent = nullptr;
        WindowTable::Instance().With(window, [&](WindowRecord& record) { parent = record.parent; });
        if (parent == nullptr)
            return window;
        window = parent;
    }
}

// Tells other processes about a top-level window, or about its new title.
void Publish(HWND window) {
    PublishedWindow entry;
    bool publish = false;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        publish = record.parent == nullptr && !record.messageOnly && !record.destroying &&
                  record.threadId != 0;
        entry = PublishedWindow{window, GetCurrentProcessId(), record.threadId,
                                record.windowClass->name, record.text};
        record.published = publish;
    });
    if (!publish)
        return;
    MessageReceiver::Start(DeliverFromOtherProcess);
    WindowDirectory::Publish(entry);
}

void SetText(HWND window, const char* text) {
    bool published = false;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        record.text = text;
        published = record.published;
    });
    if (published)
        Publish(window);
}

// Drops a window with no more messages: its timers, queued messages and announcement go.
void Release(HWND window) {
    auto record = WindowTable::Instance().Remove(window);
    if (!record)
        return;
    // What the controls and scroll bars keep by handle goes with the window.
    DetachControlState(window);
    ForgetWindowScrollBars(window);
    WindowClassRegistry::Instance().RemoveWindow(*record->windowClass);
    if (auto queue = MessageQueue::ForThread(record->threadId)) {
        queue->RemoveMessagesFor(window);
        queue->KillTimersOf(window);
    }
    if (record->published)
        WindowDirectory::Withdraw(window);
    InputState::Instance().Forget(window);
}

void MarkDestroying(HWND window) {
    auto& table = WindowTable::Instance();
    auto tree = table.Descendants(window);
    tree.push_back(window);
    for (HWND member : tree) {
        table.With(member, [](WindowRecord& record) {
            record.destroying = true;
            record.style &= ~WS_VISIBLE;
        });
    }
}

// WM_DESTROY goes to a window before its children.
void SendDestroy(HWND window) {
    SendMessageA(window, WM_DESTROY, 0, 0);
    for (HWND child : WindowTable::Instance().Children(window))
        SendDestroy(child);
}

// WM_NCDESTROY goes to the children first and to the window last; then it is gone.
void SendFinalDestroy(HWND window) {
    for (HWND child : WindowTable::Instance().Children(window))
        SendFinalDestroy(child);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    Release(window);
}

// A thread that ends takes its windows with it, without messages: the objects their
// procedures would touch may be gone already. What the dialog manager keeps of a dialog among
// them (its record, its font) goes with it.
void DiscardWindowsOfThread(DWORD threadId) {
    auto& table = WindowTable::Instance();
    for (HWND window : table.WindowsOfThread(threadId)) {
        auto tree = table.Descendants(window);
        tree.insert(tree.begin(), window);
        for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
            DialogDestroyed(*it);
            Release(*it);
        }
    }
}

void WatchThreadExits() {
    static std::once_flag once;
    std::call_once(once, [] { MessageQueue::SetThreadExitHook(DiscardWindowsOfThread); });
}

// Checks the parent and works out where the new window hangs: `parent` for a child window,
// `owner` for a top-level one. Returns ERROR_SUCCESS or the error.
DWORD ResolveParent(HWND given, DWORD style, HWND& parent, HWND& owner, bool& messageOnly) {
    auto& table = WindowTable::Instance();
    messageOnly = given == HWND_MESSAGE;
    parent = nullptr;
    owner = nullptr;
    if (given == nullptr || messageOnly || given == table.Desktop())
        return (style & WS_CHILD) && !messageOnly ? ERROR_TLW_WITH_WSCHILD : ERROR_SUCCESS;
    bool usable = false;
    table.With(given, [&](WindowRecord& record) { usable = !record.destroying; });
    if (!usable)
        return ERROR_INVALID_WINDOW_HANDLE;
    if (style & WS_CHILD)
        parent = given;
    else
        owner = TopLevelOf(given);
    return ERROR_SUCCESS;
}

// Lets the procedure see and change the size limits of a new top-level window.
void ApplySizeLimits(HWND window) {
    MINMAXINFO limits{};
    limits.ptMaxSize = POINT{kScreenWidth, kScreenHeight};
    limits.ptMaxTrackSize = POINT{kScreenWidth, kScreenHeight};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        RECT& place = record.placement;
        const LONG width = std::clamp(place.right - place.left, limits.ptMinTrackSize.x,
                                      std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
        const LONG height = std::clamp(place.bottom - place.top, limits.ptMinTrackSize.y,
                                       std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
        place.right = place.left + width;
        place.bottom = place.top + height;
    });
}

}  // namespace

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) try {
    auto& table = WindowTable::Instance();
    RegisterSystemClasses();
    auto windowClass = WindowClassRegistry::Instance().Find(lpClassName, hInstance);
    if (!windowClass)
        return FailWith<HWND>(ERROR_CANNOT_FIND_WND_CLASS);
    HWND parent = nullptr;
    HWND owner = nullptr;
    bool messageOnly = false;
    if (DWORD error = ResolveParent(hWndParent, dwStyle, parent, owner, messageOnly))
        return FailWith<HWND>(error);

    MessageQueue::ForCurrentThread();
    WatchThreadExits();
    auto record = std::make_shared<WindowRecord>();
    record->handle = table.NewHandle();
    if (record->handle == nullptr)
        return FailWith<HWND>(ERROR_ACCESS_DENIED);  // no private runtime folder to share handles
    record->windowClass = windowClass;
    record->threadId = GetCurrentThreadId();
    record->parent = parent;
    record->owner = owner;
    // Windows are made hidden and shown once created.
    DWORD style = dwStyle;
    DWORD exStyle = dwExStyle;
    FixCreationStyles(style, exStyle, parent == nullptr && !messageOnly);
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->id = parent != nullptr ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
    record->instance = hInstance;
    record->procedure = windowClass->procedure;
    record->extraBytes.assign(static_cast<size_t>(windowClass->windowExtraBytes), 0);
    record->placement = InitialPlacement(X, Y, nWidth, nHeight, parent != nullptr);
    record->messageOnly = messageOnly;
    const HWND window = record->handle;
    WindowClassRegistry::Instance().AddWindow(*windowClass);
    table.Insert(std::move(record));

    if (parent == nullptr && !messageOnly)
        ApplySizeLimits(window);
    CREATESTRUCTA create{lpParam,
                         hInstance,
                         hMenu,
                         hWndParent,
                         nHeight,
                         nWidth,
                         Y,
                         X,
                         static_cast<LONG>(dwStyle),
                         lpWindowName,
                         lpClassName,
                         dwExStyle};
    if (!SendMessageA(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        MarkDestroying(window);
        SendFinalDestroy(window);
        return nullptr;
    }
    CalculateClientArea(window);
    if (SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (!table.Exists(window))
        return nullptr;  // the procedure destroyed its window while it was being created
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    if (!table.Exists(window))
        return nullptr;
    Publish(window);
    return window;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HWND>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI DestroyWindow(HWND hWnd) try {
    auto& table = WindowTable::Instance();
    DWORD threadId = 0;
    bool destroying = false;
    if (!table.With(hWnd, [&](WindowRecord& record) {
            threadId = record.threadId;
            destroying = record.destroying;
        }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    // The desktop is nobody's to destroy, and a window only by its own thread.
    if (threadId == 0 || threadId != GetCurrentThreadId())
        return FailWith(ERROR_ACCESS_DENIED);
    if (destroying)
        return TRUE;  // already on its way, e.g. destroyed again from its own WM_DESTROY
    for (HWND owned : table.OwnedWindows(hWnd))
        DestroyWindow(owned);
    // A visible child leaves its place in the parent to be painted again.
    HWND parent = nullptr;
    RECT place{};
    table.With(hWnd, [&](WindowRecord& record) {
        parent = record.parent;
        place = record.placement;
    });
    if (parent != nullptr && IsWindowVisible(hWnd))
        Invalidate(parent, &place, true);
    MarkDestroying(hWnd);
    SendDestroy(hWnd);
    SendFinalDestroy(hWnd);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            if (create != nullptr && create->lpszName != nullptr &&
                !IS_INTRESOURCE(create->lpszName))
                SetText(hWnd, create->lpszName);
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const char*>(lParam);
            SetText(hWnd, text != nullptr ? text : "");
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (buffer == nullptr || wParam == 0)
                return 0;
            std::string text;
            WindowTable::Instance().With(hWnd, [&](WindowRecord& record) { text = record.text; });
            const size_t length = std::min<size_t>(text.size(), wParam - 1);
            std::memcpy(buffer, text.data(), length);
            buffer[length] = '\0';
            return static_cast<LRESULT>(length);
        }
        case WM_GETTEXTLENGTH: {
            size_t length = 0;
            WindowTable::Instance().With(
                hWnd, [&](WindowRecord& record) { length = record.text.size(); });
            return static_cast<LRESULT>(length);
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE)
                SendMessageA(hWnd, WM_CLOSE, 0, 0);
            else if ((wParam & 0xFFF0) == SC_CONTEXTHELP)
                InputState::Instance().SetHelpMode(true);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_NCCALCSIZE:
            return DefaultCalcSize(hWnd, wParam, lParam);
        case WM_NCHITTEST:
            return DefaultHitTest(hWnd, POINT{static_cast<SHORT>(LOWORD(lParam)),
                                              static_cast<SHORT>(HIWORD(lParam))});
        case WM_WINDOWPOSCHANGED:
            DefaultPositionChanged(hWnd, reinterpret_cast<const WINDOWPOS*>(lParam));
            return 0;
        case WM_PAINT:
            return DefaultPaint(hWnd);
        case WM_ERASEBKGND:
            return DefaultEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
        case WM_NCPAINT:
            DefaultFramePaint(hWnd);
            return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return DefaultControlColour(Msg, reinterpret_cast<HDC>(wParam));
        default:
            return DefaultInput(hWnd, Msg, wParam, lParam).value_or(0);
    }
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
    if (lpPrevWndFunc == nullptr)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}
