// The kit's counter messages: the counters (tag 1412 and tags 1770 to 1772) as one text of
// comma-separated numbers, read and set. Tag 5777 selects where a read takes them from: in mode 1
// the values the application queued last (kept by the tag messages), the page counter and the
// first counter one on as the next page will count them; in every other mode the tags
// themselves, once the scan thread has ended.
//
// The waits for the scan thread's end go through the platform clock.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "runtime/KitText.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagBaseC.h"
#include "IsisTagNumbers.h"

namespace {
constexpr WORD CounterTagIds[] = {IsisTag::Counter1, IsisTag::Counter2, IsisTag::Counter3};

constexpr LONG QueuedValuesMode = 1;

// Indexes into the driver's kept values of tags 1763, 1770, 1771 and 1772.
constexpr int KeptPageCounter = 0;
constexpr int KeptCounters = 1;

constexpr int ScanEndWaits = 10;
constexpr DWORD ScanEndWaitMilliseconds = 500;

// Waits up to ten times half a second while the scan thread runs; true when it still runs.
bool ScanThreadStillRuns(const SDKDriverBaseC& driver) {
    for (int wait = 0; wait < ScanEndWaits && driver.IsScanThreadRunning(); ++wait) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Counter tags waiting for the scan thread's end");
        Sleep(ScanEndWaitMilliseconds);
    }
    return driver.IsScanThreadRunning();
}

void AppendNumber(std::string& text, LONG value) {
    char number[16] = {};
    std::snprintf(number, sizeof number, "%d,", static_cast<int>(value));
    text += number;
}

// A kept value as the 32-bit number it was sent as, counted one on (wrapping as the counter
// does).
LONG NextOf(LONG_PTR kept) {
    return static_cast<LONG>(static_cast<DWORD>(kept) + 1u);
}

const char* SkipBlanks(const char* position, const char* end) {
    while (position != end && (*position == ' ' || *position == '\t')) {
        ++position;
    }
    return position;
}

// The numbers of a counter text: decimal numbers (an optional minus sign and digits, within 32
// bits) separated by commas, with blanks around each and one comma at the end allowed. Anything
// else, an empty field included, is refused with PIX_ERR_PARAM.
std::vector<LONG> ParseCounterText(const char* text) {
    std::vector<LONG> numbers;
    const char* end = text + std::strlen(text);
    const char* position = SkipBlanks(text, end);
    while (position != end) {
        LONG value = 0;
        const std::from_chars_result read = std::from_chars(position, end, value);
        if (read.ec != std::errc()) {
            throw PIX_ERR_PARAM;
        }
        numbers.push_back(value);
        position = SkipBlanks(read.ptr, end);
        if (position == end) {
            break;
        }
        if (*position != ',') {
            throw PIX_ERR_PARAM;
        }
        position = SkipBlanks(position + 1, end);
    }
    return numbers;
}

}  // namespace

// The text is cut to `length` bytes with its terminator. Outside mode 1 the counters are read
// from the tags: a driver with 1770 but without 1771 or 1772 fails with PIX_ERR_NOTAG.
void SDKDriverBaseC::GetCounterTags(WORD length, char* text) {
    SDKTagBaseC* counterMode = FindTag(IsisTag::CounterMode);
    if (counterMode == nullptr || text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    const bool hasPageCounter = FindTag(IsisTag::PageCounter) != nullptr;
    const bool hasCounters = FindTag(CounterTagIds[0]) != nullptr;
    std::string counters;
    if (counterMode->GetLong(0) == QueuedValuesMode) {
        if (hasPageCounter) {
            AppendNumber(counters, NextOf(m_Session.m_lCounterTagValues[KeptPageCounter]));
        }
        if (hasCounters) {
            AppendNumber(counters, NextOf(m_Session.m_lCounterTagValues[KeptCounters]));
            AppendNumber(counters,
                         static_cast<LONG>(m_Session.m_lCounterTagValues[KeptCounters + 1]));
            AppendNumber(counters,
                         static_cast<LONG>(m_Session.m_lCounterTagValues[KeptCounters + 2]));
        }
    } else {
        ScanThreadStillRuns(*this);
        if (hasPageCounter) {
            AppendNumber(counters, GetTag(IsisTag::PageCounter)->GetLong(0));
        }
        if (hasCounters) {
            for (const WORD tagId : CounterTagIds) {
                AppendNumber(counters, GetTag(tagId)->GetLong(0));
            }
        }
    }
    if (!counters.empty()) {
        counters.pop_back();
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "GetCounterTags [%s]", counters.c_str());
    SDKStrCopyN(text, counters.c_str(), length);
}

// Numbers go to the counters the driver has, in their order, while numbers remain: tag 1412
// first, then 1770, 1771 and 1772 (a missing 1771 or 1772 is passed over as TagSetLong does).
// The whole text is checked before any counter changes.
void SDKDriverBaseC::SetCounterTags(const char* text) {
    SDKTagBaseC* counterMode = FindTag(IsisTag::CounterMode);
    if (counterMode == nullptr || text == nullptr) {
        throw PIX_ERR_PARAM;
    }
    if (ScanThreadStillRuns(*this)) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      "SetCounterTags refused: the scan thread is still running");
        throw PIX_ERR_PARAM;
    }
    if (counterMode->GetLong(0) == 0) {
        return;
    }
    const std::vector<LONG> numbers = ParseCounterText(text);
    size_t next = 0;
    if (FindTag(IsisTag::PageCounter) != nullptr && next < numbers.size()) {
        TagSetLong(IsisTag::PageCounter, 0, numbers[next++]);
    }
    if (FindTag(CounterTagIds[0]) != nullptr) {
        for (const WORD tagId : CounterTagIds) {
            if (next == numbers.size()) {
                break;
            }
            TagSetLong(tagId, 0, numbers[next++]);
        }
    }
}
