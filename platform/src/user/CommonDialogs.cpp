// The open-file and colour dialogs without a screen. They answer at once: with the next
// file (or files of one folder) or colour a test scripted (QueueOpenFileAnswer,
// QueueOpenFileAnswers, QueueColourAnswer), checked as the dialog checks a choice (the file
// must exist when the caller asks so, the names must fit the caller's buffer), or as cancelled
// when no answer waits. Every dialog is recorded and logged on one line of standard error, as
// message boxes are.
#include "user/CommonDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commdlg.h"
#include "fileapi.h"
#include "tovex/ui_testing.h"

namespace {

struct DialogLog {
    std::mutex lock;
    // nullopt: the user cancels; several paths: a choice of several files.
    std::deque<std::optional<std::vector<std::string>>> answers;
    std::vector<tovex::platform::OpenFileDialogRecord> shown;
    std::deque<std::optional<COLORREF>> colours;  // nullopt: the user cancels
    std::vector<tovex::platform::ColourDialogRecord> coloursShown;
};

DialogLog& Log() {
    static auto* log = new DialogLog;
    return *log;
}

thread_local DWORD extendedError = 0;

// The filter list is pairs of texts, each ending in a null, the list in an empty text.
std::vector<std::string> FilterTexts(LPCSTR filter) {
    std::vector<std::string> texts;
    while (filter != nullptr && *filter != '\0' && texts.size() < 64) {
        texts.emplace_back(filter);
        filter += texts.back().size() + 1;
    }
    return texts;
}

// The position of the name and of the extension behind the last dot of the name (the end of
// the text when there is none).
void SetNameOffsets(OPENFILENAMEA& dialog, const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t extension = dot == std::string::npos || dot < name ? path.size() : dot + 1;
    dialog.nFileOffset = static_cast<WORD>(name);
    dialog.nFileExtension = static_cast<WORD>(extension);
}

}  // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    extendedError = 0;
    if (lpofn == nullptr || lpofn->lStructSize != sizeof(OPENFILENAMEA)) {
        extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (lpofn->lpstrFile == nullptr || lpofn->nMaxFile == 0) {
        extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    tovex::platform::OpenFileDialogRecord record;
    record.title = lpofn->lpstrTitle != nullptr ? lpofn->lpstrTitle : "Open";
    record.filters = FilterTexts(lpofn->lpstrFilter);
    record.filterIndex = lpofn->nFilterIndex;
    record.flags = lpofn->Flags;
    record.owner = lpofn->hwndOwner;
    std::optional<std::vector<std::string>> answer;
    {
        DialogLog& log = Log();
        std::lock_guard guard(log.lock);
        if (!log.answers.empty()) {
            answer = log.answers.front();
            log.answers.pop_front();
        }
    }
    const bool several = (lpofn->Flags & (OFN_ALLOWMULTISELECT | OFN_EXPLORER)) ==
                         (OFN_ALLOWMULTISELECT | OFN_EXPLORER);
    // A choice the dialog itself would not let the user make counts as none: a file that must
    // exist and does not, several files where one is asked for or of several folders.
    if (answer && (answer->empty() || (answer->size() > 1 && !several)))
        answer.reset();
    if (answer && (lpofn->Flags & OFN_FILEMUSTEXIST) != 0) {
        for (const std::string& path : *answer)
            if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                answer.reset();
    }
    std::string folder;
    if (answer && answer->size() > 1) {
        for (const std::string& path : *answer) {
            const std::size_t slash = path.find_last_of("\\/");
            const std::string its =
                slash == std::string::npos ? std::string() : path.substr(0, slash);
            if (&path == &answer->front())
                folder = its;
            else if (its != folder || slash == std::string::npos)
                answer.reset();
            if (!answer)
                break;
        }
    }
    // What the buffer receives: the path, or the folder, a zero, each name and a zero, and a
    // final zero.
    std::string written;
    if (answer && answer->size() == 1) {
        written = answer->front();
        written.push_back('\0');
    } else if (answer) {
        written = folder;
        written.push_back('\0');
        for (const std::string& path : *answer) {
            written += path.substr(folder.size() + 1);
            written.push_back('\0');
        }
        written.push_back('\0');
    }
    BOOL result = FALSE;
    if (answer && written.size() > lpofn->nMaxFile) {
        extendedError = FNERR_BUFFERTOOSMALL;
        // A dialog of several files gives the size needed in the buffer's first two bytes, as
        // Windows gives it; a dialog of one leaves the buffer as it was.
        if (several && lpofn->nMaxFile >= sizeof(WORD)) {
            const auto needed = static_cast<WORD>(std::min<std::size_t>(written.size(), 0xFFFF));
            std::memcpy(lpofn->lpstrFile, &needed, sizeof needed);
        }
    } else if (answer) {
        std::memcpy(lpofn->lpstrFile, written.data(), written.size());
        if (answer->size() == 1) {
            SetNameOffsets(*lpofn, answer->front());
        } else {
            lpofn->nFileOffset = static_cast<WORD>(folder.size() + 1);
            lpofn->nFileExtension = 0;
        }
        result = TRUE;
    }
    if (result) {
        record.files = *answer;
        record.answer = answer->front();
    }
    {
        DialogLog& log = Log();
        std::lock_guard guard(log.lock);
        log.shown.push_back(record);
    }
    std::string chosen;
    for (const std::string& file : record.files)
        chosen += (chosen.empty() ? "" : "; ") + file;
    const std::string line = "GetOpenFileName [" + record.title + "] -> " +
                             (result ? chosen : std::string("cancelled")) + "\n";
    std::fputs(line.c_str(), stderr);
    return result;
}

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA lpcc) {
    extendedError = 0;
    if (lpcc == nullptr || lpcc->lStructSize != sizeof(CHOOSECOLORA)) {
        extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (lpcc->lpCustColors == nullptr) {
        extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    tovex::platform::ColourDialogRecord record;
    record.owner = lpcc->hwndOwner;
    record.flags = lpcc->Flags;
    record.initial = (lpcc->Flags & CC_RGBINIT) != 0 ? lpcc->rgbResult : 0;
    std::optional<COLORREF> answer;
    {
        DialogLog& log = Log();
        std::lock_guard guard(log.lock);
        if (!log.colours.empty()) {
            answer = log.colours.front();
            log.colours.pop_front();
        }
    }
    // The 16 custom colours stay as the caller keeps them: nobody defines new ones here.
    if (answer) {
        lpcc->rgbResult = *answer;
        record.chosen = true;
        record.colour = *answer;
    }
    {
        DialogLog& log = Log();
        std::lock_guard guard(log.lock);
        log.coloursShown.push_back(record);
    }
    char line[128];
    std::snprintf(line, sizeof line, "ChooseColor [%p] 0x%06lX -> ",
                  static_cast<void*>(record.owner), static_cast<unsigned long>(record.initial));
    std::string text = line;
    if (answer) {
        std::snprintf(line, sizeof line, "0x%06lX\n", static_cast<unsigned long>(*answer));
        text += line;
    } else {
        text += "cancelled\n";
    }
    std::fputs(text.c_str(), stderr);
    return answer ? TRUE : FALSE;
}

DWORD WINAPI CommDlgExtendedError(void) {
    return extendedError;
}

namespace tovex::platform {

void QueueOpenFileAnswer(const std::string& path) {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.answers.emplace_back(std::vector<std::string>{path});
}

void QueueOpenFileAnswers(const std::vector<std::string>& paths) {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.answers.emplace_back(paths);
}

void QueueColourAnswer(COLORREF colour) {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.colours.emplace_back(colour);
}

void QueueColourCancel() {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.colours.emplace_back(std::nullopt);
}

std::vector<ColourDialogRecord> ColourDialogsShown() {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    return log.coloursShown;
}

void QueueOpenFileCancel() {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.answers.emplace_back(std::nullopt);
}

std::vector<OpenFileDialogRecord> OpenFileDialogsShown() {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    return log.shown;
}

namespace user {

void ResetCommonDialogs() {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.answers.clear();
    log.shown.clear();
    log.colours.clear();
    log.coloursShown.clear();
}

}  // namespace user
}  // namespace tovex::platform
