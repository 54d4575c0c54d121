// Message boxes without a screen. A box never waits for anybody: it writes one line to
// standard error ("MessageBox [caption] text -> answer"), is recorded for tests, and
// answers with the next answer a test queued, else with its default button. A beep is
// accepted and makes no sound.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "user/CommonDialogs.h"
#include "input/InputScript.h"
#include "input/InputState.h"
#include "shell/Shell.h"
#include "user/MessageDelivery.h"
#include "errhandlingapi.h"
#include "text/TextLines.h"
#include "tovex/ui_testing.h"
#include "winerror.h"
#include "winuser.h"

using tovex::platform::TextLines;

namespace {

struct MessageBoxLog {
    std::mutex lock;
    std::deque<int> answers;
    std::vector<tovex::platform::MessageBoxRecord> shown;
};

MessageBoxLog& Log() {
    static auto* log = new MessageBoxLog;
    return *log;
}

// The buttons of each button set, left to right.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return {IDOK};
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE:
            return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default:
            return {};
    }
}

// The default button is the first unless MB_DEFBUTTON2..4 names one that exists.
int DefaultAnswer(const std::vector<int>& buttons, UINT type) {
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

}  // namespace

int WINAPI MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const std::vector<int> buttons = ButtonsOf(uType);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    tovex::platform::MessageBoxRecord record;
    record.caption = lpCaption != nullptr ? lpCaption : "Error";  // Windows' default caption
    record.text = lpText != nullptr ? lpText : "";
    record.type = uType;
    {
        MessageBoxLog& log = Log();
        std::lock_guard lock(log.lock);
        if (!log.answers.empty()) {
            record.answer = log.answers.front();
            log.answers.pop_front();
        } else {
            record.answer = DefaultAnswer(buttons, uType);
        }
        log.shown.push_back(record);
    }
    const std::string line = "MessageBox [" + TextLines::AsOneLine(record.caption) + "] " +
                             TextLines::AsOneLine(record.text) + " -> " +
                             std::to_string(record.answer) + "\n";
    std::fputs(line.c_str(), stderr);
    return record.answer;
}

BOOL WINAPI MessageBeep(UINT /*uType*/) {
    return TRUE;
}

namespace tovex::platform {

void QueueMessageBoxAnswer(int answer) {
    MessageBoxLog& log = Log();
    std::lock_guard lock(log.lock);
    log.answers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxesShown() {
    MessageBoxLog& log = Log();
    std::lock_guard lock(log.lock);
    return log.shown;
}

void ResetUserInterface() {
    {
        MessageBoxLog& log = Log();
        std::lock_guard lock(log.lock);
        log.answers.clear();
        log.shown.clear();
    }
    user::InputState::Instance().Reset();
    user::ResetInputScript();
    user::ResetProcedureExceptions();
    user::ResetCommonDialogs();
    user::ResetShellRequests();
}

}  // namespace tovex::platform
