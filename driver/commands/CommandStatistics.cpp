// The command statistics of READ(10) transfers and their report.
#include "commands/CommandStatistics.h"

#include <cstdio>
#include <new>

#include "settings/profile/SetupProfileC.h"

namespace {

// The value is in ticks; BuildReport needs the counter's frequency to turn sums of them into time.
std::int64_t PerformanceCounter() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

}  // namespace

void CCommandStatistics::Start() {
    m_llPendingStart = PerformanceCounter();
}

// Read the clock first, so that searching the list and adding an entry do not count as transfer
// time.
void CCommandStatistics::AddSample(LONG length) {
    const std::int64_t now = PerformanceCounter();
    // Zero means no timing is open. Data-in commands other than READ(10) end here, since they are
    // closed without having been started.
    if (m_llPendingStart == 0)
        return;
    const std::int64_t start = m_llPendingStart;
    // Cleared before the length is checked, so a start is used at most once, even when its sample
    // is dropped.
    m_llPendingStart = 0;
    if (length <= 0)
        return;
    auto entry = m_Entries.begin();
    while (entry != m_Entries.end() && entry->length != length)
        ++entry;
    if (entry == m_Entries.end()) {
        try {
            // A new length starts with zero counts and falls through to the addition below.
            // Entries therefore keep the order in which their lengths first occurred.
            entry = m_Entries.insert(m_Entries.end(), CommandStatisticsEntry{length, 0, 0});
        } catch (const std::bad_alloc&) {
            // The sample is lost, but the command being timed does not fail for it.
            return;
        }
    }
    entry->executions += 1;
    entry->ticks += now - start;
}

void CCommandStatistics::Clear() {
    m_Entries.clear();
    m_llPendingStart = 0;
}

std::int64_t CCommandStatistics::GetEntry(LONG index, LONG* length, DWORD* executions) const {
    if (index < 0 || index >= GetCount())
        return 0;
    auto entry = m_Entries.begin();
    std::advance(entry, index);
    if (length != nullptr)
        *length = entry->length;
    if (executions != nullptr)
        *executions = entry->executions;
    return entry->ticks;
}

std::string CCommandStatistics::BuildReport(std::int64_t frequency) const {
    std::string report;
    if (frequency <= 0)
        return report;
    for (const CommandStatisticsEntry& entry : m_Entries) {
        // Also keeps the division by ticks below from dividing by zero.
        if (entry.executions == 0 || entry.ticks <= 0)
            continue;
        const std::int64_t milliseconds = entry.ticks * 1000 / frequency;
        // For 10 transfers of 65536 bytes in 5000000 ticks at a frequency of 10000000, the time is
        // 500 ms and the rate 655360 / 5000000 * 10000000 = 1310720 bytes per second, printed as
        // 1280.000000 KB/s.
        const double bytesPerSecond = static_cast<double>(entry.length) * entry.executions /
                                      static_cast<double>(entry.ticks) *
                                      static_cast<double>(frequency);
        const auto wholeBytes = static_cast<std::int64_t>(bytesPerSecond);
        char line[160];
        std::snprintf(line, sizeof line, "%d bytes x %d: total %d ms: %f KB/s\r\n",
                      static_cast<int>(entry.length), static_cast<int>(entry.executions),
                      static_cast<int>(milliseconds), static_cast<double>(wholeBytes) / 1024.0);
        // The text stays inside its buffer, terminator included.
        if (report.size() + std::char_traits<char>::length(line) + 1 > ReportSize)
            break;
        report += line;
    }
    return report;
}

// Built at its first use, after the settings store that the library builds when it loads.
CCommandStatistics& CommandStatistics() {
    static CCommandStatistics recorder(
        SetupProfile().GetSetupProfileInt("Options", "CommandStatistics", 0) != 0);
    return recorder;
}

void ClearCommandStatistics() {
    CommandStatistics().Clear();
}

void ShowCommandStatistics(HWND owner) {
    CCommandStatistics& recorder = CommandStatistics();
    if (!recorder.IsEnabled())
        return;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // With nothing recorded the report is empty and the box still appears.
    const std::string report = recorder.BuildReport(frequency.QuadPart);
    MessageBoxA(owner, report.c_str(), "Statistics", MB_OK);
}
