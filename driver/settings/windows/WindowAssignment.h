// Moves the Window tag for a while and gives it back the value it had when this began: at
// Restore, or when the assignment goes out of scope, also when an error passes. Every move is
// an assignment of the tag (each element through the tag's own setter), so Window's side
// effects run each time.
#pragma once

#include <windows.h>

class SDKTagBaseC;

class WindowAssignment {
public:
    explicit WindowAssignment(SDKTagBaseC& window);
    WindowAssignment(const WindowAssignment&) = delete;
    WindowAssignment& operator=(const WindowAssignment&) = delete;
    // Puts the first value back when it was moved; a failure here is only logged, so that an
    // error that brought us here is not replaced.
    ~WindowAssignment();

    void Assign(LONG value);
    // Puts the first value back now; a failure is thrown.
    void Restore();

private:
    SDKTagBaseC& m_Window;
    LONG m_lFirstValue;
    bool m_bMoved = false;
};
