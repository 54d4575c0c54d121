// Message queues and the message loop: getting, peeking, posting, sending and dispatching
// messages, waiting for messages together with kernel objects, and message numbers
// registered by name.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/AnsiCodePage.h"
#include "system/CallFailure.h"
#include "kernel/HexText.h"
#include "kernel/KernelObject.h"
#include "user/MessageDelivery.h"
#include "input/UsKeyboard.h"
#include "user/MessageQueue.h"
#include "user/WindowDirectory.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "tovex/root.h"
#include "winerror.h"
#include "winuser.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// The window argument that asks for messages posted to the thread itself and not to any window.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// The filter of a GetMessageA or PeekMessageA call; false when hWnd is not a window of the
// calling thread.
bool BuildFilter(HWND window, UINT first, UINT last, MessageFilter& filter) {
    // A null window leaves the window list empty and threadMessagesOnly unset, so only the message
    // range is filled in.
    filter.first = first;
    filter.last = last;
    if (window == nullptr)
        return true;
    if (window == kThreadMessagesOnly) {
        filter.threadMessagesOnly = true;
        return true;
    }
    DWORD threadId = 0;
    // The desktop's record has thread id 0, so it is refused here like another thread's window.
    if (!WindowTable::Instance().With(window,
                                      [&](WindowRecord& record) { threadId = record.threadId; }) ||
        threadId != GetCurrentThreadId())
        return false;
    // The descendants are a snapshot: a child created while GetMessageA is still waiting is not
    // covered by that call's filter. Descendants leaves out the window itself, so it is added
    // separately.
    filter.windows = WindowTable::Instance().Descendants(window);
    filter.windows.push_back(window);
    return true;
}

// A key press becomes a character for the keys that stand for one.
std::optional<char> CharacterOf(WPARAM virtualKey, bool shift) {
    return CharacterOfKey(static_cast<int>(virtualKey), shift);
}

// --- Registered message numbers. ---
// The table lives in the runtime folder so that every process of the user gives the same
// name the same number: one line per name, "<number> <name in hexadecimal>", written under
// an exclusive file lock.
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

// Reads at explicit offsets, so the descriptor's own file position plays no part. End of file and
// a read error both end the loop with the text gathered so far.
std::string ReadAll(int file) {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t length = ::pread(file, buffer, sizeof(buffer), offset);
        if (length <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(length));
        offset += length;
    }
}

// Returns the name's number, adding it when new; 0 when the table cannot be used or is full.
UINT LookUpOrAddMessageName(const std::string& hexName) {
    // RuntimeFolder can throw when the folder is unusable; RegisterWindowMessageA catches that.
    // O_APPEND makes the write below land at the end of the table.
    const auto table = RuntimeFolder() / "window_messages";
    const int file = ::open(table.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return 0;
    UINT number = 0;
    // The lock spans both the search and the append. Otherwise two processes could see the same
    // highest number and give it to different names. Closing the file releases it.
    if (::flock(file, LOCK_EX) == 0) {
        std::istringstream lines(ReadAll(file));
        // Starting one below the range makes the first name in an empty table 0xC000. With c000
        // and c001 present, the next new name gets c002.
        UINT highest = kFirstRegisteredMessage - 1;
        UINT value = 0;
        std::string name;
        while (lines >> std::hex >> value >> name) {
            if (name == hexName)
                number = value;
            highest = std::max(highest, value);
        }
        // Once 0xFFFF is taken no new name is added, but names already in the table are still
        // found.
        if (number == 0 && highest < kLastRegisteredMessage) {
            std::ostringstream line;
            line << std::hex << highest + 1 << ' ' << hexName << '\n';
            const std::string text = line.str();
            // The number is handed out only after its whole line was written, so that other
            // processes can find the same one.
            if (::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
                number = highest + 1;
        }
    }
    ::close(file);
    return number;
}

}  // namespace

// Returns -1 on bad arguments, which a loop testing only for nonzero takes for a message. FALSE is
// kept for WM_QUIT.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) try {
    MessageFilter filter;
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!BuildFilter(hWnd, wMsgFilterMin, wMsgFilterMax, filter)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto queue = MessageQueue::ForCurrentThread();
    for (;;) {
        // Sent messages are handled on every pass before the queue is searched, so a sender is
        // served even when no posted message matches the filter.
        DispatchIncomingSends(*queue);
        if (queue->Take(filter, true, *lpMsg))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        // AnyInput also counts messages that PeekMessageA has shown but left in the queue;
        // NewInput would sleep through them.
        queue->Wait({}, false, INFINITE, QS_ALLINPUT, MessageQueue::WakeOn::AnyInput, &filter);
    }
}
TOVEX_FAILS_AT_BOUNDARY(-1, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) try {
    MessageFilter filter;
    if (lpMsg == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    if (!BuildFilter(hWnd, wMsgFilterMin, wMsgFilterMax, filter))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    auto queue = MessageQueue::ForCurrentThread();
    // Peeking serves waiting senders too, so a thread that only polls still answers messages sent
    // to it. Unlike GetMessageA, WM_QUIT is reported here as TRUE like any other message.
    DispatchIncomingSends(*queue);
    return queue->Take(filter, (wRemoveMsg & PM_REMOVE) != 0, *lpMsg) ? TRUE : FALSE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI WaitMessage(void) {
    auto queue = MessageQueue::ForCurrentThread();
    // Messages already seen by a peek without removal do not end this wait, so a caller should
    // empty the queue before calling.
    queue->Wait({}, false, INFINITE, QS_ALLINPUT, MessageQueue::WakeOn::NewInput);
    return TRUE;
}

// Leaves the key message itself alone and posts a character message behind it, which the loop
// fetches later. FALSE means that nothing was posted.
BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    // The 0x8000 bit of a key state is set while the key is down.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    auto character = CharacterOf(lpMsg->wParam, shift);
    if (!character)
        return FALSE;
    // Ctrl (without Alt) turns a letter into its control character, Backspace into DEL and
    // Enter into a line feed, as the US layout does; other keys then type nothing.
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 && (GetKeyState(VK_MENU) & 0x8000) == 0) {
        // Ctrl+C gives 'C' - 'A' + 1 = 3, with or without Shift, because the virtual key is used
        // and not the character found above. Space keeps its ordinary character.
        const WPARAM key = lpMsg->wParam;
        if (key >= 'A' && key <= 'Z')
            character = static_cast<char>(key - 'A' + 1);
        else if (key == VK_BACK)
            character = static_cast<char>(0x7F);
        else if (key == VK_RETURN)
            character = '\n';
        else if (key != VK_SPACE)
            return FALSE;
    }
    const UINT message = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // Going through unsigned char keeps a character above 0x7F from being sign-extended: 0xE9 must
    // arrive as 0xE9, not as a huge value.
    const WPARAM code = static_cast<unsigned char>(*character);
    return PostMessageA(lpMsg->hwnd, message, code, lpMsg->lParam);
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) try {
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        // Only a live timer's own procedure is called: a WM_TIMER posted by anybody else
        // must not make this thread jump to an address it chose.
        auto procedure = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        // A timer without a window belongs to the calling thread, one with a window to that
        // window's thread. If no matching timer is found, the message goes on below as an ordinary
        // one.
        DWORD threadId = GetCurrentThreadId();
        if (lpMsg->hwnd != nullptr)
            WindowTable::Instance().With(lpMsg->hwnd,
                                         [&](WindowRecord& record) { threadId = record.threadId; });
        auto queue = MessageQueue::ForThread(threadId);
        if (threadId == GetCurrentThreadId() && queue &&
            queue->HasTimer(lpMsg->hwnd, lpMsg->wParam, procedure)) {
            // The exception is reported and stops here, so it does not unwind through the
            // program's message loop.
            try {
                procedure(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
            } catch (const std::exception& error) {
                ReportProcedureException(lpMsg->hwnd, WM_TIMER, error.what());
            } catch (...) {
                ReportProcedureException(lpMsg->hwnd, WM_TIMER,
                                         "an exception that is no std::exception");
            }
            return 0;
        }
    }
    // A thread message has no window procedure to go to, so it is dropped without setting an
    // error.
    if (lpMsg->hwnd == nullptr)
        return 0;
    DWORD threadId = 0;
    if (!WindowTable::Instance().With(lpMsg->hwnd,
                                      [&](WindowRecord& record) { threadId = record.threadId; })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Thread id 0 marks the desktop, which belongs to no thread, so any thread may dispatch to it.
    if (threadId != GetCurrentThreadId() && threadId != 0) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    return CallWindowProcedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<LRESULT>(0), ERROR_NOT_ENOUGH_MEMORY)

VOID WINAPI PostQuitMessage(int nExitCode) {
    MessageQueue::ForCurrentThread()->PostQuit(nExitCode);
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) try {
    // A posted message is read after this call has returned, when a pointer in it may no longer be
    // valid. Such messages have to be sent instead.
    if (CarriesPointer(Msg, wParam))
        return FailWith(ERROR_MESSAGE_SYNC_ONLY);
    auto queue = MessageQueue::ForThread(idThread);
    if (!queue)
        return FailWith(ERROR_INVALID_THREAD_ID);
    const DWORD error = queue->Post(nullptr, Msg, wParam, lParam);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) try {
    if (hWnd == nullptr) {
        // Called for its side effect: it makes sure this thread has a queue, which
        // PostThreadMessageA looks up by id and otherwise reports as an invalid thread.
        MessageQueue::ForCurrentThread();
        return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
    }
    const DWORD error = PostToWindow(hWnd, Msg, wParam, lParam);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) try {
    LRESULT result = 0;
    // On failure the result stays 0, which a window procedure may also return; only the last error
    // tells them apart.
    const DWORD error = SendToWindow(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE, result);
    if (error != ERROR_SUCCESS)
        SetLastError(error);
    return result;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<LRESULT>(0), ERROR_NOT_ENOUGH_MEMORY)

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR lpdwResult) {
    LRESULT result = 0;
    const DWORD error = SendToWindow(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, result);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    // The caller's result is written only on success, and the return value reports the outcome
    // separately, so a procedure's answer of 0 is not mistaken for a timeout.
    if (lpdwResult != nullptr)
        *lpdwResult = static_cast<DWORD_PTR>(result);
    return 1;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                         DWORD dwWakeMask, DWORD dwFlags) {
    // One of the MAXIMUM_WAIT_OBJECTS places is kept for the message queue itself, which leaves 63
    // for handles.
    if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount > 0 && pHandles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The wait works on raw pointers; these references keep the objects alive if another thread
    // closes a handle meanwhile.
    std::vector<std::shared_ptr<KernelObject>> held;
    std::vector<KernelObject*> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = LookupHandle(pHandles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(object.get());
        held.push_back(std::move(object));
    }
    auto queue = MessageQueue::ForCurrentThread();
    // Input the thread has already seen (PeekMessageA without removing) ends the wait only
    // when asked for with MWMO_INPUTAVAILABLE, as on Windows.
    const auto wakeOn = (dwFlags & MWMO_INPUTAVAILABLE) != 0 ? MessageQueue::WakeOn::AnyInput
                                                             : MessageQueue::WakeOn::NewInput;
    return queue->Wait(objects, (dwFlags & MWMO_WAITALL) != 0, dwMilliseconds, dwWakeMask, wakeOn);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                       DWORD dwMilliseconds, DWORD dwWakeMask) {
    // MWMO_INPUTAVAILABLE is not passed, so input that was already seen does not end this wait.
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask,
                                       fWaitAll ? MWMO_WAITALL : 0);
}

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) try {
    if (lpString == nullptr || *lpString == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT number = 0;
    try {
        // Capitalising makes names that differ only in case share a number. The hexadecimal form
        // has no spaces or line breaks, so each name reads back as one word.
        number = LookUpOrAddMessageName(HexText::Encode(AnsiCodePage::CapitalForm(lpString)));
    } catch (const std::exception&) {
        number = 0;  // the runtime folder is not usable
    }
    if (number == 0)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return number;
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)
