// The log entry points of our qorpanel.dll stand-in: the log file name, its size limit and
// every log call are kept for tests; constant names come from the driver's error texts and, for
// tag numbers, from the names of the maker's later tag numbers (those the driver's own name
// table leaves out), which the stand-in calls by the driver's setting names.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "base/TextCopy.h"
#include "DriverErrorTexts.h"
#include "IsisTagNumbers.h"
#include "PanelLibraryState.h"
#include "tovex/export.h"

namespace {

using Lock = std::lock_guard<std::mutex>;

PanelLibraryState& State() {
    return PanelLibraryState::Instance();
}

void CopyCut(LPSTR buffer, LONG size, const std::string& text) {
    if (size > 0) {
        tovex::base::CopyText(buffer, static_cast<size_t>(size), text);
    }
}

const char* FindTagNumberName(LONG number) {
    for (const IsisTagName& pair : kIsisLaterTagNames) {
        if (pair.number == number) {
            return pair.name;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

TOVEX_EXPORT LONG WINAPI GetLogMaxSize() {
    Lock lock(State().lock);
    return static_cast<LONG>(State().record.logMaxSize);
}

TOVEX_EXPORT void WINAPI SetLogMaxSize(DWORD byteCount) {
    Lock lock(State().lock);
    State().record.logMaxSize = byteCount;
}

TOVEX_EXPORT void WINAPI GetLogFileA(LPSTR buffer, LONG size) try {
    Lock lock(State().lock);
    CopyCut(buffer, size, State().record.logFile);
}
TOVEX_EXPORT_FAILS()

TOVEX_EXPORT LONG WINAPI SetLogFileA(LPCSTR fileName) try {
    if (fileName == nullptr) {
        return 0;
    }
    Lock lock(State().lock);
    State().record.logFile = fileName;
    return 1;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI WriteLogA(LPCSTR text) try {
    Lock lock(State().lock);
    State().record.logLines.emplace_back(text != nullptr ? text : "(null)");
    return 1;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI WriteMemoryLog(LONG first, LONG second) try {
    Lock lock(State().lock);
    State().record.memoryLogs.emplace_back(first, second);
    return 1;
}
TOVEX_EXPORT_FAILS(0)

// The English text of an error code, or the name of one of the maker's later tag numbers.
TOVEX_EXPORT LONG WINAPI GetConstantStringA(LONG value, LPSTR buffer, LONG size, LONG kind,
                                            LONG) try {
    const char* text = kind == kConstantErrorCode   ? FindDriverErrorText(value)
                       : kind == kConstantTagNumber ? FindTagNumberName(value)
                                                    : nullptr;
    if (text == nullptr) {
        return -1;
    }
    CopyCut(buffer, size, text);
    return static_cast<LONG>(std::strlen(text));
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI WriteHandleMessageLog(LPVOID handle, WORD message, LONG_PTR first,
                                               LONG_PTR second, LONG* result) try {
    Lock lock(State().lock);
    State().record.handleMessages.push_back(
        {handle, message, first, second, result != nullptr, result != nullptr ? *result : 0});
    return 1;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT void WINAPI VMMap(QorLogLineFunction line, DWORD processId, LONG) try {
    {
        Lock lock(State().lock);
        State().record.memoryMapProcesses.push_back(processId);
    }
    if (line == nullptr) {
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "Virtual memory map of process %u",
                  static_cast<unsigned>(processId));
    line(text);
    line("End of virtual memory map");
}
TOVEX_EXPORT_FAILS()

}  // extern "C"

static_assert(std::is_same_v<decltype(&GetLogMaxSize), GetLogMaxSizeEntry>);
static_assert(std::is_same_v<decltype(&SetLogMaxSize), SetLogMaxSizeEntry>);
static_assert(std::is_same_v<decltype(&GetLogFileA), GetLogFileAEntry>);
static_assert(std::is_same_v<decltype(&SetLogFileA), SetLogFileAEntry>);
static_assert(std::is_same_v<decltype(&WriteLogA), WriteLogAEntry>);
static_assert(std::is_same_v<decltype(&WriteMemoryLog), WriteMemoryLogEntry>);
static_assert(std::is_same_v<decltype(&GetConstantStringA), GetConstantStringAEntry>);
static_assert(std::is_same_v<decltype(&WriteHandleMessageLog), WriteHandleMessageLogEntry>);
static_assert(std::is_same_v<decltype(&VMMap), VMMapEntry>);
