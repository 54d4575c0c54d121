// Moving the Window tag for a while.
#include "settings/windows/WindowAssignment.h"

#include "logs/DriverLog.h"
#include "tags/SDKTagBaseC.h"

// The value to go back to is read once at construction, and m_bMoved tells the destructor whether
// a move is still to be undone.
WindowAssignment::WindowAssignment(SDKTagBaseC& window)
    : m_Window(window), m_lFirstValue(window.GetLong(0)) {}

WindowAssignment::~WindowAssignment() {
    if (!m_bMoved) {
        return;
    }
    // An exception leaving a destructor would end the program, so none gets out.
    try {
        m_Window.SetLongAll(m_lFirstValue);
    } catch (LONG code) {
        DriverLogPrintf("Window could not be set back to %d (error %d)",
                        static_cast<int>(m_lFirstValue), static_cast<int>(code));
    } catch (...) {
        DriverLogPrintf("Window could not be set back to %d", static_cast<int>(m_lFirstValue));
    }
}

void WindowAssignment::Assign(LONG value) {
    // Set before the tag is touched, so a move that throws halfway is still undone.
    m_bMoved = true;
    m_Window.SetLongAll(value);
}

void WindowAssignment::Restore() {
    m_Window.SetLongAll(m_lFirstValue);
    // Not reached when the set throws, so the destructor then tries once more.
    m_bMoved = false;
}
