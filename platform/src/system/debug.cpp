// Messages for a debugger. None watches a program here: as on Windows without a debugger they
// are seen by nobody, unless the variable TOVEX_DEBUG_OUTPUT is 1, which sends them to the
// standard error stream, each line marked as the debugger's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "text/AnsiCodePage.h"
#include "debugapi.h"

using tovex::platform::AnsiCodePage;

namespace {

constexpr std::string_view kLinePrefix = "[debugger] ";

// A debugger shows texts that do not end their line as the start of a line that the next
// text goes on with; so whether the next text starts a line is remembered.
struct DebuggerLine {
    std::mutex mutex;
    bool atLineStart = true;
};

DebuggerLine& Line() {
    static auto* line = new DebuggerLine;  // outlives every static destructor
    return *line;
}

// The text as UTF-8, with the prefix at the start of every line.
std::string Marked(std::string_view text, bool& atLineStart) {
    std::string marked;
    while (!text.empty()) {
        if (atLineStart)
            marked += kLinePrefix;
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        marked += AnsiCodePage::ToUtf8(text.substr(0, length));
        atLineStart = end != std::string_view::npos;
        text.remove_prefix(length);
    }
    return marked;
}

// Whether someone asked to see the debugger output (TOVEX_DEBUG_OUTPUT=1), asked at each call.
bool DebuggerListens() {
    const char* value = std::getenv("TOVEX_DEBUG_OUTPUT");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString == nullptr || *lpOutputString == '\0' || !DebuggerListens())
        return;
    DebuggerLine& line = Line();
    std::lock_guard lock(line.mutex);
    const std::string marked = Marked(lpOutputString, line.atLineStart);
    // One write of the whole text, so that a line of one thread never breaks into another's.
    std::fwrite(marked.data(), 1, marked.size(), stderr);
    std::fflush(stderr);
}
