// The open-file dialog without a screen. It answers at once: with the next file a test
// scripted (QueueOpenFileAnswer), checked as the dialog checks a choice (the file must exist
// when the caller asks so, the name must fit the caller's buffer), or as cancelled when no answer
// waits. Every dialog is recorded with its title, filters and flags, and logged on one line of
// standard error, as message boxes are.
#include "user/CommonDialogs.h"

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
    std::deque<std::optional<std::string>> answers;  // nullopt: the user cancels
    std::vector<tovex::platform::OpenFileDialogRecord> shown;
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
    std::optional<std::string> answer;
    {
        DialogLog& log = Log();
        std::lock_guard guard(log.lock);
        if (!log.answers.empty()) {
            answer = log.answers.front();
            log.answers.pop_front();
        }
    }
    // A file the dialog itself would not let the user pick counts as no choice.
    if (answer && (lpofn->Flags & OFN_FILEMUSTEXIST) != 0 &&
        GetFileAttributesA(answer->c_str()) == INVALID_FILE_ATTRIBUTES) {
        answer.reset();
    }
    BOOL result = FALSE;
    if (answer && answer->size() + 1 > lpofn->nMaxFile) {
        extendedError = FNERR_BUFFERTOOSMALL;
    } else if (answer) {
        std::memcpy(lpofn->lpstrFile, answer->c_str(), answer->size() + 1);
        SetNameOffsets(*lpofn, *answer);
        result = TRUE;
    }
    record.answer = result ? *answer : std::string();
    {
        DialogLog& log = Log();
        std::lock_guard guard(log.lock);
        log.shown.push_back(record);
    }
    const std::string line = "GetOpenFileName [" + record.title + "] -> " +
                             (result ? record.answer : std::string("cancelled")) + "\n";
    std::fputs(line.c_str(), stderr);
    return result;
}

DWORD WINAPI CommDlgExtendedError(void) {
    return extendedError;
}

namespace tovex::platform {

void QueueOpenFileAnswer(const std::string& path) {
    DialogLog& log = Log();
    std::lock_guard guard(log.lock);
    log.answers.emplace_back(path);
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
}

}  // namespace user
}  // namespace tovex::platform
