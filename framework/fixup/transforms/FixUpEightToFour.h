// 8-bit grey to 4-bit grey for applications that asked for 16 grey levels while the scanner
// delivers 256: the high half of each sample is kept, two samples per byte, every line starting
// on a byte boundary (an odd line ends with a byte whose low half is 0).
#pragma once

#include <windows.h>

#include <span>
#include <vector>

class FixUpEightToFour {
public:
    // Starts a window whose lines are `width` samples wide; a width of 0 is PIX_ERR_PARAM.
    void Start(LONG width);
    // Converts the next bytes of the window and appends the result to `output`. A sample that
    // waits for its partner stays pending until the next call or Finish.
    void Convert(std::span<const BYTE> input, std::vector<BYTE>& output);
    // Writes a pending sample at the end of the window, so that no line loses its last byte.
    void Finish(std::vector<BYTE>& output);

private:
    DWORD m_width = 1;
    DWORD m_column = 0;
    bool m_pending = false;
    BYTE m_pendingByte = 0;
};
