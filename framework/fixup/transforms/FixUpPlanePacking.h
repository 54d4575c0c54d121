// Line-planar colour to pixel order: the scanner may send each colour line as its red, green and
// blue sample lines one after another (each padded to the line alignment); the applications get
// the samples of each pixel together. Works at any bits per sample from 1 to 16.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

class FixUpPlanePacking {
public:
    // Starts a window of `width` pixels of three `bitsPerSample`-bit samples whose plane lines
    // are padded to `alignment` bytes (0 or 1: none). PIX_ERR_PARAM for a width below 1, a
    // sample size outside 1 to 16, or lines whose bits do not fit 32 bits.
    void Start(LONG bitsPerSample, LONG width, DWORD alignment);
    // Packs the next bytes of the window; every completed pixel line is appended to `output`.
    void Convert(std::span<const BYTE> input, std::vector<BYTE>& output);

    DWORD InputPlaneLineBytes() const { return m_planeLineBytes; }
    DWORD OutputLineBytes() const { return m_outputLineBytes; }

private:
    // Packs the three plane lines that start at `planes` into a zeroed pixel line.
    void PackLine(const BYTE* planes, BYTE* output) const;
    // Places one plane line into a pixel line that is zero where the plane's bits go.
    void PlacePlane(const BYTE* planeLine, int plane, BYTE* outputLine) const;

    LONG m_bitsPerSample = 8;
    DWORD m_width = 1;
    DWORD m_planeLineBytes = 1;
    DWORD m_outputLineBytes = 1;
    std::vector<BYTE> m_pending;  // the planes of a pixel line split between messages
};
