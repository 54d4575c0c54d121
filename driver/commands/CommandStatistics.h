// The command statistics: how long the scanner takes for READ(10) transfers, grouped by
// transfer length, for diagnosis. Off unless setscan.ini [Options] CommandStatistics is
// non-zero (read once, at the recorder's first use). The execution operations feed it inside the
// command lock; the scan flow clears it at batch start and shows its report at batch finish.
#pragma once

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>

class CCommandStatistics {
public:
    // The report's text buffer; lines that would not fit are left out.
    static constexpr size_t ReportSize = 10240;

    explicit CCommandStatistics(bool enabled) : m_bEnabled(enabled) {}
    ~CCommandStatistics() { Clear(); }
    CCommandStatistics(const CCommandStatistics&) = delete;
    CCommandStatistics& operator=(const CCommandStatistics&) = delete;

    bool IsEnabled() const { return m_bEnabled; }
    // The library reads the setting once; tests switch the recorder directly.
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }

    // Opens a timing at the current performance counter.
    void Start();
    // Closes a pending timing into the entry of `length`; nothing without one. A length of 0 or
    // below is no entry's key and records nothing (the pending start is dropped).
    void AddSample(LONG length);
    void Clear();
    LONG GetCount() const { return static_cast<LONG>(m_Entries.size()); }
    // The tick sum of entry `index` (from the first), with its length and executions when
    // asked; 0 and the outputs untouched beyond the count.
    std::int64_t GetEntry(LONG index, LONG* length, DWORD* executions) const;
    // The report's text: one line per entry with executions and ticks, cut before the line
    // that would pass the buffer's end.
    std::string BuildReport(std::int64_t frequency) const;

private:
    struct CommandStatisticsEntry {
        LONG length;
        DWORD executions;
        std::int64_t ticks;
    };

    bool m_bEnabled;
    std::int64_t m_llPendingStart = 0;
    std::list<CommandStatisticsEntry> m_Entries;
};

// The library's recorder.
CCommandStatistics& CommandStatistics();
// Empties the library's recorder (batch start).
void ClearCommandStatistics();
// Shows the report in a message box "Statistics" owned by `owner`, when the recorder is on.
void ShowCommandStatistics(HWND owner);
