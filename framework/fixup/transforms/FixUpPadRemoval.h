// Removal of the pad bytes that the scanner appends to every line to reach its line alignment.
// The applications receive lines without padding. A line and its pad bytes may be split across
// any number of data messages, so the remover keeps its place in the line from one message to the
// next and works in place: the kept bytes move down, the message only shrinks.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>

class FixUpPadRemoval {
public:
    // The pad bytes that follow a line of `lineBytes` bytes at an alignment of `alignment` bytes:
    // none when the line is already aligned or the alignment is 0 or 1.
    static DWORD PadBytes(DWORD lineBytes, DWORD alignment);

    // Starts a new window whose lines hold `lineBytes` image bytes followed by `padBytes` bytes.
    // A line of 0 bytes is PIX_ERR_PARAM.
    void Start(DWORD lineBytes, DWORD padBytes);

    // Removes the pad bytes from `data` in place and answers how many bytes are kept at its start.
    std::size_t Apply(std::span<BYTE> data);

private:
    DWORD m_lineBytes = 1;
    DWORD m_padBytes = 0;
    bool m_skipping = false;
    DWORD m_segmentLeft = 1;
};
