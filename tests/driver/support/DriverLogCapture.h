// The driver log of a test: switched on for the capture's lifetime, written to the machine's
// temporary folder, and read back whole.
#pragma once

#include <string>

class DriverLogCapture {
public:
    DriverLogCapture();
    ~DriverLogCapture();
    DriverLogCapture(const DriverLogCapture&) = delete;
    DriverLogCapture& operator=(const DriverLogCapture&) = delete;

    // Everything written so far.
    std::string Text() const;
    // The log holds `line` as a whole line.
    bool HasLine(const std::string& line) const;
    // How many lines hold `text`.
    int CountLinesWith(const std::string& text) const;
};
