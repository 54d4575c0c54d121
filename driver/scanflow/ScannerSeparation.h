// The batch separation that the scanner's separation key asks for: none, the next page starts
// a new document, or this page does.
#pragma once

#include <windows.h>

class ScannerSeparation {
public:
    static constexpr LONG None = 0;
    static constexpr LONG NextPage = 1;
    static constexpr LONG ThisPage = 2;

    void SetNone() { m_lState = None; }
    // Logged.
    void SetNextPage();
    void SetThisPage() { m_lState = ThisPage; }
    LONG State() const { return m_lState; }

private:
    LONG m_lState = None;
};
